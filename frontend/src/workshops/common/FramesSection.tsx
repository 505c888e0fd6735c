import type { ReactNode } from 'react';

/**
 * A sprite's frames panel: each frame with its picture and its delete button, Add frame (with
 * why it is disabled at the limit) and the copy of the selected frame to another. `id` keeps the
 * panel's element ids apart from another workshop's.
 */
export function FramesSection<F>({
  id,
  frames,
  selected,
  copyTarget,
  full,
  fullTitle,
  picture,
  onSelect,
  onDelete,
  onAdd,
  onCopyTarget,
  onCopy,
}: {
  id: string;
  frames: F[];
  selected: number;
  copyTarget: number;
  /** Whether the frame limit is reached. */
  full: boolean;
  fullTitle: string;
  picture(frame: F): ReactNode;
  onSelect(i: number): void;
  onDelete(i: number): void;
  onAdd(): void;
  onCopyTarget(i: number): void;
  onCopy(): void;
}) {
  return (
    <section className="workshop-section" aria-labelledby={`${id}-frames-h`}>
      <h2 id={`${id}-frames-h`}>Frames</h2>
      <ul className="sprite-frames" aria-labelledby={`${id}-frames-h`}>
        {frames.map((f, i) => (
          <li key={i} className="sprite-frame-row">
            <button type="button" aria-pressed={i === selected} className="sprite-frame" onClick={() => onSelect(i)}>
              {picture(f)}
              <span>Frame {i + 1}</span>
            </button>
            <button
              type="button"
              className="sprite-frame-delete"
              aria-label={`Delete frame ${i + 1}`}
              title={frames.length <= 1 ? 'A sprite must have at least one frame' : `Delete frame ${i + 1}`}
              disabled={frames.length <= 1}
              onClick={() => onDelete(i)}
            >
              ×
            </button>
          </li>
        ))}
      </ul>
      <button type="button" disabled={full} title={full ? fullTitle : undefined} onClick={onAdd}>
        Add frame
      </button>
      <div className="sprite-copy">
        <label htmlFor={`${id}-copy-target`}>Copy frame {selected + 1} to</label>
        <select id={`${id}-copy-target`} value={Math.min(copyTarget, frames.length - 1)} onChange={(e) => onCopyTarget(Number(e.target.value))}>
          {frames.map((_, i) => (
            <option key={i} value={i}>
              Frame {i + 1}
            </option>
          ))}
        </select>
        <button type="button" disabled={copyTarget === selected} onClick={onCopy}>
          Copy frame
        </button>
      </div>
    </section>
  );
}
