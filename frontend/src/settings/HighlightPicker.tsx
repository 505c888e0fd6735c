import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { DEFAULT_HIGHLIGHT, type Hsv, type SettingsRules } from './rules';

export const HIGHLIGHT_PRESETS: { name: string; colour: string }[] = [
  { name: 'Marrow amber', colour: '#f0b44d' },
  { name: 'Ember', colour: '#ef6f5a' },
  { name: 'Bubblegum', colour: '#ef86b5' },
  { name: 'Plum', colour: '#b57ae0' },
  { name: 'Arcade blue', colour: '#5b9cf5' },
  { name: 'Cavern cyan', colour: '#3fc9c0' },
  { name: 'Machine green', colour: '#6fc98a' },
  { name: 'Lemon', colour: '#e7d352' },
];

const HEX_TYPED = /^#?[0-9a-fA-F]{6}$/;
const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

/** The hue of a point around a centre: 0° at the top, growing clockwise. */
export function hueAt(dx: number, dy: number): number {
  const degrees = (Math.atan2(dx, -dy) * 180) / Math.PI;
  return (degrees + 360) % 360;
}

/** One step of the ring's keys, or null for a key it does not take. */
export function ringKeyStep(hsv: Hsv, key: string, shift: boolean): Hsv | null {
  const hueStep = shift ? 15 : 3;
  switch (key) {
    case 'ArrowLeft':
      return { ...hsv, h: (hsv.h - hueStep + 360) % 360 };
    case 'ArrowRight':
      return { ...hsv, h: (hsv.h + hueStep) % 360 };
    case 'ArrowUp':
      return { ...hsv, v: clamp01(hsv.v + 0.03) };
    case 'ArrowDown':
      return { ...hsv, v: clamp01(hsv.v - 0.03) };
    default:
      return null;
  }
}

/**
 * The highlight colour picker: a hue ring around a saturation/value square, presets, previews
 * and a hex field. It keeps its own hue and saturation, so a grey keeps the hue it was dragged
 * from; it reports a change only when the colour it makes differs from `value`.
 */
export function HighlightPicker({ value, rules, onChange }: { value: string; rules: SettingsRules; onChange(colour: string): void }) {
  const [hsv, setHsv] = useState<Hsv>(() => rules.pickerHsv(value));
  const [hexText, setHexText] = useState<string | null>(null);
  const ringRef = useRef<HTMLDivElement>(null);
  const squareRef = useRef<HTMLDivElement>(null);
  const hsvRef = useRef(hsv);
  hsvRef.current = hsv;

  // A colour from outside (a preset, the hex field, Reset, the dialog reopening) moves the
  // picker only as far as it must.
  useEffect(() => {
    const current = hsvRef.current;
    const next = rules.pickerHsv(value, { h: current.h, s: current.s });
    if (next.h !== current.h || next.s !== current.s || next.v !== current.v) setHsv(next);
  }, [value, rules]);

  const move = (next: Hsv) => {
    setHsv(next);
    const hex = rules.hsvToHex(next.h, next.s, next.v);
    if (hex !== value) onChange(hex);
  };

  const onRingPointer = (e: PointerEvent<HTMLDivElement>) => {
    if (e.type === 'pointerdown') {
      if (e.button !== 0) return;
      e.currentTarget.setPointerCapture?.(e.pointerId);
      e.currentTarget.focus();
    } else if (!e.currentTarget.hasPointerCapture?.(e.pointerId)) return;
    const box = ringRef.current!.getBoundingClientRect();
    move({ ...hsvRef.current, h: hueAt(e.clientX - (box.left + box.width / 2), e.clientY - (box.top + box.height / 2)) });
  };

  const onSquarePointer = (e: PointerEvent<HTMLDivElement>) => {
    if (e.type === 'pointerdown') {
      if (e.button !== 0) return;
      e.stopPropagation();
      e.currentTarget.setPointerCapture?.(e.pointerId);
    } else if (!e.currentTarget.hasPointerCapture?.(e.pointerId)) return;
    const box = squareRef.current!.getBoundingClientRect();
    move({ ...hsvRef.current, s: clamp01((e.clientX - box.left) / box.width), v: clamp01(1 - (e.clientY - box.top) / box.height) });
  };

  const onRingKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = ringKeyStep(hsvRef.current, e.key, e.shiftKey);
    if (!next) return;
    e.preventDefault();
    move(next);
  };

  const hueColour = rules.hsvToHex(hsv.h, 1, 1);
  const ink = rules.ink(value);
  const angle = (hsv.h * Math.PI) / 180;

  return (
    <div className="highlight-picker">
      <div className="picker-main">
        <div
          ref={ringRef}
          className="hue-ring"
          role="group"
          aria-label="Highlight colour wheel"
          aria-roledescription="colour wheel"
          aria-description={`Hue ${Math.round(hsv.h)} degrees, saturation ${Math.round(hsv.s * 100)} percent, brightness ${Math.round(hsv.v * 100)} percent. Left and Right change the hue, Up and Down the brightness.`}
          tabIndex={0}
          onPointerDown={onRingPointer}
          onPointerMove={onRingPointer}
          onKeyDown={onRingKey}
        >
          <span
            className="hue-knob"
            aria-hidden="true"
            style={{ left: `${50 + 44.9 * Math.sin(angle)}%`, top: `${50 - 44.9 * Math.cos(angle)}%`, background: hueColour }}
          />
          <div
            ref={squareRef}
            className="sv-square"
            aria-hidden="true"
            style={{ backgroundColor: hueColour }}
            onPointerDown={onSquarePointer}
            onPointerMove={onSquarePointer}
          >
            <span className="sv-dot" style={{ left: `${hsv.s * 100}%`, top: `${(1 - hsv.v) * 100}%`, background: value }} />
          </div>
        </div>

        <div className="picker-side">
          <div className="picker-presets" role="group" aria-label="Highlight colour presets">
            {HIGHLIGHT_PRESETS.map((p) => (
              <button
                key={p.colour}
                type="button"
                className="preset-swatch"
                title={p.name}
                aria-label={p.name}
                aria-pressed={p.colour === value}
                style={{ background: p.colour }}
                onClick={() => p.colour !== value && onChange(p.colour)}
              />
            ))}
          </div>

          <div className="picker-previews" aria-hidden="true">
            <span className="preview-chip filled" style={{ background: value, color: ink }}>
              Run
            </span>
            <span className="preview-chip outlined" style={{ borderColor: value }}>
              main.mbs
            </span>
            <span className="preview-tab">
              <span className="preview-tab-bar" style={{ background: value }} />
              Options
            </span>
          </div>

          <div className="picker-hex">
            <label>
              <span>Hex</span>
              <input
                type="text"
                spellCheck={false}
                maxLength={7}
                value={hexText ?? value.toUpperCase()}
                onChange={(e) => {
                  setHexText(e.target.value);
                  if (HEX_TYPED.test(e.target.value.trim())) {
                    const colour = rules.normaliseColour(e.target.value.trim());
                    if (colour !== value) onChange(colour);
                  }
                }}
                onBlur={() => setHexText(null)}
              />
            </label>
            <button className="button" type="button" disabled={value === DEFAULT_HIGHLIGHT} onClick={() => onChange(DEFAULT_HIGHLIGHT)}>
              Reset
            </button>
          </div>
        </div>
      </div>
      <p className="settings-note">
        Drag the ring to choose a hue and the square to set how strong and how bright it is. The highlight applies to the whole
        studio once you save.
      </p>
    </div>
  );
}
