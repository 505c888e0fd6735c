import { useEffect, useRef, useState } from 'react';
import type { ChooserPlacement, GoToResult } from './client';
import './language.css';

interface ChooserProps {
  title: string;
  accessibleName: string;
  results: GoToResult[];
  placement: ChooserPlacement;
  onChoose(result: GoToResult): void;
  onClose(): void;
}

/** The pop-up list of definitions or usages to go to; Escape or a press outside closes it. */
export function Chooser({ title, accessibleName, results, placement, onChoose, onClose }: ChooserProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [index, setIndex] = useState(0);

  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('[role="option"]')?.focus();
    const outside = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener('mousedown', outside, true);
    return () => document.removeEventListener('mousedown', outside, true);
  }, [onClose]);

  const move = (next: number) => {
    const clamped = Math.max(0, Math.min(results.length - 1, next));
    setIndex(clamped);
    ref.current?.querySelectorAll<HTMLElement>('[role="option"]')[clamped]?.focus();
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key === 'Escape') onClose();
    else if (e.key === 'ArrowDown') move(index + 1);
    else if (e.key === 'ArrowUp') move(index - 1);
    else if (e.key === 'Home') move(0);
    else if (e.key === 'End') move(results.length - 1);
    else if (e.key === 'Enter' || e.key === ' ') onChoose(results[index]);
    else return;
    e.preventDefault();
    e.stopPropagation();
  };

  return (
    <div
      ref={ref}
      className="lang-chooser"
      role="dialog"
      aria-label={accessibleName}
      style={{ left: placement.left, top: placement.top, width: placement.width, height: placement.height }}
      onKeyDown={onKeyDown}
    >
      <div className="lang-chooser-title" aria-hidden="true">
        {title}
      </div>
      <div role="listbox" aria-label={accessibleName} className="lang-chooser-list">
        {results.map((r, i) => (
          <div
            key={`${r.modelPath}:${r.lineNumber}:${r.startColumn}`}
            role="option"
            aria-selected={i === index}
            tabIndex={i === index ? 0 : -1}
            className="lang-chooser-entry"
            title={r.tooltip}
            onMouseEnter={() => setIndex(i)}
            onClick={() => onChoose(r)}
          >
            <span className="lang-chooser-label">{r.label}</span>
            <span className="lang-chooser-detail">{r.detail}</span>
          </div>
        ))}
      </div>
    </div>
  );
}
