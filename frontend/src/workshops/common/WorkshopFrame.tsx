import { useContext, useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { reason } from '../../editor/context';
import { StudioContext } from '../../shell/context';
import { useDropZone } from '../../shell/drops';
import { MOD } from '../../shell/keys';
import type { UndoControls } from './undo';
import './workshop.css';

const baseName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
const MIME: Record<string, string> = { png: 'image/png', gif: 'image/gif', jpg: 'image/jpeg', jpeg: 'image/jpeg', bmp: 'image/bmp', webp: 'image/webp', json: 'application/json' };
/** The type the page would give a dropped file, by its name. */
const mimeType = (path: string) => MIME[path.slice(path.lastIndexOf('.') + 1).toLowerCase()] ?? '';

/** A key of a toolbar action, pressed with Ctrl (⌘ on macOS) when `mod` is set. */
export interface ActionKey {
  key: string;
  mod?: boolean;
  shift?: boolean;
}

/** One toolbar button of a workshop. */
export interface WorkshopAction {
  label: string;
  onClick(): void;
  disabled?: boolean;
  title?: string;
  shortcut?: ActionKey;
}

export interface WorkshopDrop {
  /** The overlay's words while something is dragged over the workshop ("Drop images to import them"). */
  wording: string;
  /** The dropped files; what the workshop does not take it says in its status line. */
  onDrop(files: File[]): void;
  /**
   * Whether a drag of these file names is the workshop's (default: any files). In the desktop app
   * the shell decides this before the drop, so files the workshop would not take go on to the
   * window's import instead.
   */
  accepts?(names: string[]): boolean;
}

export interface PanelWidth {
  min: number;
  max: number;
  initial: number;
  /** The splitter's accessible name ("Resize the sprite panel"). */
  label: string;
}

export interface WorkshopFrameProps {
  /** "C64 Sprite Workshop": the heading, and the section's name unless `label` says otherwise. */
  title: string;
  label?: string;
  className?: string;
  /** The asset's file name, or the workshop's own text for one not saved yet ("Unsaved charset"). */
  fileLabel: string;
  /** "Asset editor · Commodore 64", where the workshop has one. */
  machineLine?: string;
  description?: string;
  actions: WorkshopAction[];
  /** Undo and redo buttons in the toolbar, for a workshop with a history. */
  undo?: Pick<UndoControls<unknown>, 'undo' | 'redo' | 'canUndo' | 'canRedo'>;
  onBack(): void;
  status: { text: string; label: string };
  drop?: WorkshopDrop;
  /**
   * For a workshop that takes the shell's drags itself (its own `useDropZone` on this section):
   * the section's ref, and whether a drag it takes is over it. The frame then registers no zone.
   */
  sectionRef?: RefObject<HTMLElement | null>;
  dropActive?: boolean;
  left?: ReactNode;
  leftWidth?: PanelWidth;
  centre: ReactNode;
  /** The right panel; the status line follows it, then `rightNote`. */
  right?: ReactNode;
  rightNote?: ReactNode;
  /** Dialogs and notices the workshop has open. */
  children?: ReactNode;
}

export const keyText = (k: ActionKey) => `${k.mod ? MOD : ''}${k.shift ? 'Shift+' : ''}${k.key.length === 1 ? k.key.toUpperCase() : k.key}`;

function withKey(title: string | undefined, label: string, k: ActionKey | undefined): string | undefined {
  if (!k) return title;
  return `${title ?? label} (${keyText(k)})`;
}

function inTextField(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement) return !['checkbox', 'radio', 'button', 'range', 'color', 'submit'].includes(target.type);
  return target instanceof HTMLElement && target.isContentEditable;
}

/**
 * The frame every workshop's screen is built in: the header with the title, the file and the
 * machine line; the toolbar of the workshop's actions, undo and redo, and Back to code at its
 * end; the left panel (with a splitter), the centre and the right panel; the status line; and
 * the overlay that says what a drop does while files are dragged over the workshop.
 */
export function WorkshopFrame(p: WorkshopFrameProps) {
  // Outside the studio (a screen rendered alone) there is no shell to drag from.
  const studio = useContext(StudioContext);
  const [panelWidth, setPanelWidth] = useState(p.leftWidth?.initial ?? 220);
  const [dragging, setDragging] = useState(false);
  // The desktop shell's drags carry paths, not the page's File objects: the frame reads them.
  const ownRef = useRef<HTMLElement>(null);
  const sectionRef = p.sectionRef ?? ownRef;
  useDropZone(ownRef, {
    accepts: (paths) => Boolean(studio && p.drop && !p.sectionRef) && (p.drop?.accepts?.(paths.map(baseName)) ?? true),
    over: setDragging,
    drop: async (paths) => {
      const files: File[] = [];
      for (const path of paths) {
        try {
          const bytes = Uint8Array.from(await studio!.platform.invoke<number[]>('read_binary_file', { path }));
          files.push(new File([bytes], baseName(path), { type: mimeType(path) }));
        } catch (error) {
          studio!.report('error', `Could not read ${baseName(path)}: ${reason(error)}`);
        }
      }
      if (files.length) p.drop?.onDrop(files);
    },
  });
  // dragenter and dragleave fire for every child crossed; the overlay goes when the count is 0.
  const depth = useRef(0);
  const actions = useRef(p.actions);
  actions.current = p.actions;
  const clamp = (w: number) => (p.leftWidth ? Math.max(p.leftWidth.min, Math.min(p.leftWidth.max, w)) : w);

  useEffect(() => {
    if (!dragging) return;
    const end = () => {
      depth.current = 0;
      setDragging(false);
    };
    window.addEventListener('dragend', end);
    window.addEventListener('drop', end);
    return () => {
      window.removeEventListener('dragend', end);
      window.removeEventListener('drop', end);
    };
  }, [dragging]);

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (inTextField(e.target) || e.altKey) return;
    const mod = e.ctrlKey || e.metaKey;
    const hit = actions.current.find((a) => a.shortcut && !a.disabled && a.shortcut.key.toLowerCase() === e.key.toLowerCase() && !!a.shortcut.mod === mod && !!a.shortcut.shift === e.shiftKey);
    if (!hit) return;
    e.preventDefault();
    hit.onClick();
  };

  const onSplitterKey = (e: React.KeyboardEvent) => {
    if (e.key === 'ArrowLeft') setPanelWidth((w) => clamp(w - 10));
    if (e.key === 'ArrowRight') setPanelWidth((w) => clamp(w + 10));
  };
  const onSplitterDown = (e: React.PointerEvent) => {
    const startX = e.clientX;
    const start = panelWidth;
    const move = (m: PointerEvent) => setPanelWidth(clamp(start + m.clientX - startX));
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const hasFiles = (e: React.DragEvent) => [...(e.dataTransfer?.types ?? [])].includes('Files');
  const dropHandlers = p.drop
    ? {
        onDragEnter: (e: React.DragEvent) => {
          if (!hasFiles(e)) return;
          depth.current++;
          setDragging(true);
        },
        onDragLeave: (e: React.DragEvent) => {
          if (!hasFiles(e)) return;
          depth.current = Math.max(0, depth.current - 1);
          if (depth.current === 0) setDragging(false);
        },
        onDragOver: (e: React.DragEvent) => e.preventDefault(),
        onDrop: (e: React.DragEvent) => {
          // Files dropped on a workshop are its own; the window's drop handling opens files.
          e.preventDefault();
          e.stopPropagation();
          depth.current = 0;
          setDragging(false);
          p.drop!.onDrop([...e.dataTransfer.files]);
        },
      }
    : {};

  const status = (
    <p className="workshop-status" role="status" aria-label={p.status.label}>
      {p.status.text}
    </p>
  );

  return (
    <section ref={sectionRef as RefObject<HTMLElement>} className={`workshop${p.className ? ` ${p.className}` : ''}`} aria-label={p.label ?? p.title} onKeyDown={onKeyDown} {...dropHandlers}>
      <header className="workshop-toolbar">
        <div className="workshop-heading">
          {p.machineLine && <span className="workshop-machine">{p.machineLine}</span>}
          <h1>{p.title}</h1>
          <span className="workshop-subtitle">{p.fileLabel}</span>
          {p.description && <span className="workshop-description">{p.description}</span>}
        </div>
        <div role="toolbar" aria-label={`${p.title} toolbar`} className="workshop-actions">
          {p.actions.map((a) => (
            <button key={a.label} type="button" onClick={a.onClick} disabled={a.disabled} title={withKey(a.title, a.label, a.shortcut)}>
              {a.label}
            </button>
          ))}
          {p.undo && (
            <>
              <button type="button" aria-label="Undo" title={`Undo (${MOD}Z)`} disabled={!p.undo.canUndo} onClick={p.undo.undo}>
                ↶
              </button>
              <button type="button" aria-label="Redo" title={`Redo (${MOD}Shift+Z)`} disabled={!p.undo.canRedo} onClick={p.undo.redo}>
                ↷
              </button>
            </>
          )}
          <button type="button" className="workshop-back" onClick={p.onBack}>
            Back to code
          </button>
        </div>
      </header>
      <div className="workshop-body">
        {p.left && (
          <>
            <div className="workshop-panel" style={{ width: panelWidth }}>
              {p.left}
            </div>
            {p.leftWidth && (
              <div
                className="workshop-splitter"
                role="separator"
                aria-orientation="vertical"
                aria-label={p.leftWidth.label}
                aria-valuemin={p.leftWidth.min}
                aria-valuemax={p.leftWidth.max}
                aria-valuenow={panelWidth}
                tabIndex={0}
                onKeyDown={onSplitterKey}
                onPointerDown={onSplitterDown}
              />
            )}
          </>
        )}
        <div className="workshop-centre">
          {p.centre}
          {!p.right && status}
        </div>
        {p.right && (
          <div className="workshop-panel right">
            {p.right}
            {status}
            {p.rightNote}
          </div>
        )}
      </div>
      {(dragging || p.dropActive) && p.drop && (
        <div className="workshop-drop" aria-hidden="true">
          <p>{p.drop.wording}</p>
        </div>
      )}
      {p.children}
    </section>
  );
}
