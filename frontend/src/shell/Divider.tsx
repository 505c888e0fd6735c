import { useRef, type CSSProperties, type KeyboardEvent, type PointerEvent } from 'react';

export interface DividerProps {
  label: string;
  /** Extra placement, such as where an absolutely placed divider stands. */
  style?: CSSProperties;
  orientation: 'vertical' | 'horizontal';
  value: number;
  min: number;
  max: number;
  onChange(value: number): void;
}

/** Keeps a dragged or keyed size inside its limits, in whole pixels. */
export function clampSize(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, Math.round(value)));
}

/**
 * A focusable separator that resizes a panel. The vertical one follows the pointer to the
 * right; the horizontal one grows the panel below it as the pointer moves up.
 */
export function Divider({ label, orientation, value, min, max, onChange, style }: DividerProps) {
  const drag = useRef<{ start: number; size: number } | null>(null);
  const vertical = orientation === 'vertical';

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture(e.pointerId);
    e.currentTarget.focus();
    drag.current = { start: vertical ? e.clientX : e.clientY, size: value };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    // The desktop shell scales by page zoom, under which pointer positions are already in CSS
    // pixels. Only the browser preview's CSS zoom leaves them in screen pixels, and an engine
    // that reports the element's zoom says by how much.
    const zoom = (e.currentTarget as { currentCSSZoom?: number }).currentCSSZoom ?? 1;
    const moved = ((vertical ? e.clientX : e.clientY) - drag.current.start) / zoom;
    onChange(clampSize(vertical ? drag.current.size + moved : drag.current.size - moved, min, max));
  };
  const onPointerUp = (e: PointerEvent<HTMLDivElement>) => {
    drag.current = null;
    if (e.currentTarget.hasPointerCapture(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = e.shiftKey ? 32 : 8;
    const keys: Record<string, number | undefined> = vertical
      ? { ArrowLeft: value - step, ArrowRight: value + step }
      : { ArrowUp: value + step, ArrowDown: value - step };
    let next: number | undefined = keys[e.key];
    if (e.key === 'Home') next = min;
    if (e.key === 'End') next = max;
    if (next === undefined) return;
    e.preventDefault();
    onChange(clampSize(next, min, max));
  };

  return (
    <div
      className={`divider ${orientation}`}
      style={style}
      role="separator"
      tabIndex={0}
      aria-label={label}
      aria-orientation={vertical ? 'vertical' : 'horizontal'}
      aria-valuenow={value}
      aria-valuemin={min}
      aria-valuemax={max}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      onKeyDown={onKeyDown}
    />
  );
}
