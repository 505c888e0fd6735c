import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { openFind } from '../editor/EditorArea';
import { useStudio } from './context';
import { useStore } from './store';

export const IS_MAC = typeof navigator !== 'undefined' && /Mac|iPhone|iPad|iPod/.test(`${navigator.platform} ${navigator.userAgent}`);

export type CasingMode = 'upper' | 'proper';

/** The header row of source-editor mode: build controls, the Edit toolbar, the procedure picker. */
export function HeaderRow({ buildControls, picker, onFormat }: { buildControls: ReactNode; picker: ReactNode; onFormat(mode: CasingMode): void }) {
  return (
    <div className="header-row" role="region" aria-label="Editor header">
      <div className="build-controls">{buildControls}</div>
      <EditToolbar onFormat={onFormat} />
      <div className="header-picker">{picker}</div>
    </div>
  );
}

const ICONS: Record<string, string> = {
  Undo: 'M6 5 3 8l3 3M3 8h7a3 3 0 0 1 0 6H8',
  Redo: 'm10 5 3 3-3 3m3-3H6a3 3 0 0 0 0 6h2',
  'Toggle line comment': 'M7 3 5 13m6-10-2 10',
  'Toggle block comment': 'M6 3 3 8l3 5m4-10 3 5-3 5',
  'Indent selection': 'M3 5l3 3-3 3m5-7h5M8 8h5m-5 4h5',
  'Outdent selection': 'M6 5 3 8l3 3m3-7h4M9 8h4m-4 4h4',
  'Duplicate line': 'M5 5h8v8H5zM3 11V3h8',
  'Delete line': 'M3 8h10M5 4.5l6 7m0-7-6 7',
  Format: 'M3 13 6.5 3h1L11 13M4.5 9.5h5M12 6v7',
  'Find in file': 'M7 11.5a4.5 4.5 0 1 0 0-9 4.5 4.5 0 0 0 0 9ZM10.3 10.3 14 14',
};

function Icon({ name }: { name: string }) {
  return (
    <svg viewBox="0 0 16 16" aria-hidden="true">
      <path d={ICONS[name]} />
    </svg>
  );
}

function EditToolbar({ onFormat }: { onFormat(mode: CasingMode): void }) {
  const { store, editor } = useStudio();
  const enabled = useStore(store, (s) => s.activeDocumentId !== null && !s.helpShown);
  const [formatOpen, setFormatOpen] = useState(false);
  const formatRef = useRef<HTMLButtonElement>(null);

  const button = (label: string, run: () => void, title = label) => (
    <button key={label} type="button" className="tool-button" title={title} aria-label={label} disabled={!enabled} onClick={run}>
      <Icon name={label} />
    </button>
  );
  const mod = IS_MAC ? '⌘' : 'Ctrl+';
  const shift = IS_MAC ? '⌘⇧' : 'Ctrl+Shift+';

  return (
    <div className="edit-toolbar" role="toolbar" aria-label="Edit">
      <span className="toolbar-divider" aria-hidden="true" />
      <span className="toolbar-label">Edit</span>
      {button('Undo', () => editor.undo())}
      {button('Redo', () => editor.redo())}
      <span className="toolbar-divider" aria-hidden="true" />
      {button('Toggle line comment', () => editor.toolbar('lineComment'))}
      {button('Toggle block comment', () => editor.toolbar('blockComment'))}
      {button('Indent selection', () => editor.toolbar('indent'))}
      {button('Outdent selection', () => editor.toolbar('outdent'))}
      {button('Duplicate line', () => editor.toolbar('duplicateLines'))}
      {button('Delete line', () => editor.toolbar('deleteLines'))}
      <span className="toolbar-divider" aria-hidden="true" />
      <button
        ref={formatRef}
        type="button"
        className="tool-button"
        title={IS_MAC ? 'Format (⌘⇧U/P)' : 'Format (Ctrl+Shift+U/P)'}
        aria-label="Format"
        aria-haspopup="menu"
        aria-expanded={formatOpen}
        disabled={!enabled}
        onClick={() => setFormatOpen(!formatOpen)}
      >
        <Icon name="Format" />
      </button>
      {button('Find in file', () => openFind(store, editor), `Find in file (${mod}F)`)}
      {formatOpen && (
        <FormatPopover
          anchor={formatRef.current}
          shift={shift}
          onClose={() => setFormatOpen(false)}
          onChoose={(mode) => {
            setFormatOpen(false);
            onFormat(mode);
          }}
        />
      )}
    </div>
  );
}

function FormatPopover({ anchor, shift, onClose, onChoose }: { anchor: HTMLElement | null; shift: string; onClose(): void; onChoose(mode: CasingMode): void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ top: 0, left: 0 });
  useLayoutEffect(() => {
    const r = anchor?.getBoundingClientRect();
    if (r) setAt({ top: r.bottom + 4, left: Math.max(8, Math.min(r.left, window.innerWidth - 190 - 8)) });
    ref.current?.querySelector<HTMLButtonElement>('button')?.focus();
  }, [anchor]);
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (!ref.current?.contains(e.target as Node) && !anchor?.contains(e.target as Node)) onClose();
    };
    window.addEventListener('mousedown', onDown, true);
    return () => window.removeEventListener('mousedown', onDown, true);
  }, [anchor, onClose]);
  const items: [CasingMode, string, string][] = [
    ['upper', 'UPPERCASE', `${shift}U`],
    ['proper', 'Proper Case', `${shift}P`],
  ];
  return (
    <div
      className="menu-popup"
      role="menu"
      aria-label="Format casing"
      ref={ref}
      style={{ top: at.top, left: at.left }}
      onKeyDown={(e) => {
        const buttons = [...(ref.current?.querySelectorAll<HTMLButtonElement>('button') ?? [])];
        const i = buttons.indexOf(document.activeElement as HTMLButtonElement);
        if (e.key === 'Escape') {
          e.preventDefault();
          onClose();
          anchor?.focus();
        } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
          e.preventDefault();
          buttons[(i + (e.key === 'ArrowDown' ? 1 : buttons.length - 1)) % buttons.length]?.focus();
        }
      }}
    >
      <div className="menu-heading" role="presentation">
        Format casing
      </div>
      {items.map(([mode, label, shortcut]) => (
        <button key={mode} type="button" role="menuitem" className="menu-item" onClick={() => onChoose(mode)}>
          <span className="menu-label">{label}</span>
          <span className="menu-shortcut">{shortcut}</span>
        </button>
      ))}
    </div>
  );
}
