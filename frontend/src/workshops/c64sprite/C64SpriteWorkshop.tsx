import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { Modal } from '../../shell/Modal';
import { useStudio } from '../../shell/context';
import { readKey, writeKey } from '../../shell/storage';
import { isImagePath, useDropZone } from '../../shell/drops';
import { imageToSpriteFrame } from '../common/images';
import type { WorkshopOperations } from '../common/operations';
import { WorkshopToolbar } from '../common/WorkshopToolbar';
import '../common/workshop.css';
import './c64sprite.css';
import {
  addFrame,
  frameLimitTitle,
  importRefusal,
  beginStroke,
  clearFrame,
  continueStroke,
  copyFrame,
  deleteFrame,
  flipFrame,
  importFrames,
  startEditor,
  stepPreview,
  switchMode,
  undo,
  type Slot,
  type SpriteEditor,
  type Tool,
} from './editor';
import { SpriteExportDialog } from './ExportDialog';
import { C64_PALETTE, SPRITE_SUFFIXES, spriteRules, type Frame, type SpriteMode, type SpriteProject } from './rules';

export const C64_SPRITE_WORKSHOP = 'c64Sprite';
const NOTICE_KEY = 'marrowstudio.spriteSharedColourNoticeSeen';
let noticeSeenThisRun = false;
const CELL = 16;

/** The colour of a cell value as the VIC-II shows it. */
function cellColour(p: SpriteProject, v: number): string | null {
  if (!v) return null;
  if (p.mode === 'standard') return C64_PALETTE[p.spriteColor].hex;
  return C64_PALETTE[v === 1 ? p.shared0 : v === 2 ? p.spriteColor : p.shared1].hex;
}

/** Draws a frame at `pxW` × `pxH` screen pixels per display pixel; transparent stays clear. */
function paintFrame(canvas: HTMLCanvasElement | null, p: SpriteProject, frame: Frame, pxW: number, pxH: number) {
  const g = canvas?.getContext('2d');
  if (!canvas || !g) return;
  const cellW = p.mode === 'multicolor' ? 2 * pxW : pxW;
  g.clearRect(0, 0, canvas.width, canvas.height);
  frame.forEach((row, r) =>
    row.forEach((v, c) => {
      const colour = cellColour(p, v);
      if (!colour) return;
      g.fillStyle = colour;
      g.fillRect(c * cellW, r * pxH, cellW, pxH);
    }),
  );
}

function FramePreview({ project, frame, scale }: { project: SpriteProject; frame: Frame; scale: number }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => paintFrame(ref.current, project, frame, scale, scale), [project, frame, scale]);
  return <canvas ref={ref} width={24 * scale} height={21 * scale} className="sprite-mini" aria-hidden="true" />;
}

/** The C64 Sprite Workshop: VIC-II sprites as animation frames, saved as .c64sprite.json. */
export function C64SpriteWorkshop() {
  const studio = useStudio();
  const ops = studio.workshops;
  const rules = useMemo(() => spriteRules(studio.core), [studio.core]);
  const maxFrames = useMemo(() => rules.maxFrames(), [rules]);
  const [editor, setEditor] = useState<SpriteEditor>(() => startEditor(rules.newProject()));
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  // A rename in the Explorer moves the file this workshop holds.
  useEffect(() => ops.onAssetMoved((from, to) => setCurrentPath((p) => (p === from ? to : p))), [ops]);
  const [panelWidth, setPanelWidth] = useState(220);
  const [cursor, setCursor] = useState({ row: 0, col: 0 });
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [notice, setNotice] = useState(false);
  const stroke = useRef(false);
  // The text last read from or written to the current file; null for a sprite not saved yet.
  const savedText = useRef<string | null>(null);
  // The auto-save waiting for its delay: what to write where, and the text it would replace.
  const pending = useRef<{ path: string; project: SpriteProject; saved: string | null } | null>(null);
  const pathNow = useRef<string | null>(null);
  const mounted = useRef(true);
  const gridRef = useRef<HTMLCanvasElement>(null);
  const previewRef = useRef<HTMLCanvasElement>(null);
  const p = editor.project;
  const frame = p.frames[editor.selected];
  const cols = p.mode === 'multicolor' ? 12 : 24;
  const cellW = p.mode === 'multicolor' ? 2 * CELL : CELL;
  const set = (f: (e: SpriteEditor) => SpriteEditor) => setEditor((e) => f(e));
  const status = (text: string) => setEditor((e) => ({ ...e, status: text }));

  const load = useCallback(
    (project: SpriteProject, path: string | null, message: string) => {
      setEditor(startEditor(project, message));
      setCurrentPath(path);
      // Compared in the writer's own form, so loading a file written elsewhere is not a change.
      savedText.current = path ? rules.write(project) : null;
    },
    [rules],
  );

  // Opening: an asset handed over by openWorkshop, else a blank sprite.
  useEffect(() => {
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    if (!asset) return;
    try {
      load(rules.read(asset.text), asset.path, 'Loaded from project');
    } catch (error) {
      status(`Could not load sprite: ${reason(error)}`);
    }
  }, [ops, rules, load]);

  // The grid and the preview follow the frame on screen.
  useEffect(() => {
    const canvas = gridRef.current;
    const g = canvas?.getContext('2d');
    if (!canvas || !g) return;
    paintFrame(canvas, p, frame, CELL, CELL);
    const styles = getComputedStyle(canvas);
    g.strokeStyle = styles.getPropertyValue('--grid-line') || styles.borderColor;
    g.lineWidth = 1;
    for (let c = 0; c <= cols; c++) {
      g.beginPath();
      g.moveTo(c * cellW + 0.5, 0);
      g.lineTo(c * cellW + 0.5, 21 * CELL);
      g.stroke();
    }
    for (let r = 0; r <= 21; r++) {
      g.beginPath();
      g.moveTo(0, r * CELL + 0.5);
      g.lineTo(24 * CELL, r * CELL + 0.5);
      g.stroke();
    }
    if (document.activeElement === canvas) {
      g.strokeStyle = styles.getPropertyValue('--grid-cursor') || 'orange';
      g.lineWidth = 2;
      g.strokeRect(cursor.col * cellW + 1, cursor.row * CELL + 1, cellW - 2, CELL - 2);
    }
  }, [p, frame, cols, cellW, cursor]);

  const previewFrame = p.frames[Math.min(editor.previewFrame, p.frames.length - 1)];
  const pxW = p.expandX ? 8 : 4;
  const pxH = p.expandY ? 8 : 4;
  useEffect(() => paintFrame(previewRef.current, p, previewFrame, pxW, pxH), [p, previewFrame, pxW, pxH]);

  // Play steps the preview every 280 ms.
  useEffect(() => {
    if (!editor.playing) return;
    const timer = setInterval(() => set(stepPreview), 280);
    return () => clearInterval(timer);
  }, [editor.playing]);

  const bytes = useMemo(() => rules.frameBytes(frame, p.mode).text, [rules, frame, p.mode]);

  // A sprite opened from a file saves itself 350 ms after the last change. The text is written
  // only when the delay has passed, so a long animation is not serialised on every stroke.
  const autoSave = useCallback(
    (job: { path: string; project: SpriteProject; saved: string | null }) => {
      let text: string;
      try {
        text = rules.write(job.project);
      } catch (error) {
        if (mounted.current) status(`Could not save sprite asset: ${reason(error)}`);
        return;
      }
      if (text === job.saved) return;
      void ops
        .saveAsset({ currentPath: job.path, defaultRelative: '', dialogKey: 'saveSprite', extensions: [], list: 'sprites', label: 'sprite asset', text, silent: true })
        .then((path) => {
          if (!path || path !== pathNow.current) return;
          savedText.current = text;
          if (mounted.current) status(`Auto-saved ${ops.fileName(path)}`);
        });
    },
    [rules, ops],
  );
  useEffect(() => {
    pathNow.current = currentPath;
    // Another file was opened within the delay: the edits of the one before are written first.
    const waiting = pending.current;
    if (waiting && waiting.path !== currentPath) {
      pending.current = null;
      autoSave(waiting);
    }
    if (!currentPath || !ops.manifestPath || savedText.current === null) return;
    pending.current = { path: currentPath, project: p, saved: savedText.current };
    const timer = setTimeout(() => {
      const job = pending.current;
      pending.current = null;
      if (job) autoSave(job);
    }, 350);
    return () => clearTimeout(timer);
  }, [p, currentPath, ops, autoSave]);
  // Leaving the workshop (Back to code, reopening it, opening another asset) does not wait
  // out the delay: the last edits are written at once.
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      const job = pending.current;
      pending.current = null;
      if (job) autoSave(job);
    };
  }, [autoSave]);

  const cellAt = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    const col = Math.floor(((e.clientX - box.left) / box.width) * cols);
    const row = Math.floor(((e.clientY - box.top) / box.height) * 21);
    return row >= 0 && row < 21 && col >= 0 && col < cols ? { row, col } : null;
  };
  const onPointerDown = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const cell = cellAt(e);
    if (!cell || e.button !== 0) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    stroke.current = editor.tool !== 'fill';
    set((s) => beginStroke(s, rules, cell.row, cell.col));
  };
  const onPointerMove = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (!stroke.current || !(e.buttons & 1)) return;
    const cell = cellAt(e);
    if (cell) set((s) => continueStroke(s, cell.row, cell.col));
  };
  const endStroke = () => {
    stroke.current = false;
  };
  const onGridKey = (e: React.KeyboardEvent) => {
    const moves: Record<string, [number, number]> = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
    if (moves[e.key]) {
      e.preventDefault();
      const [dr, dc] = moves[e.key];
      setCursor((c) => ({ row: Math.max(0, Math.min(20, c.row + dr)), col: Math.max(0, Math.min(cols - 1, c.col + dc)) }));
    } else if (e.key === ' ' || e.key === 'Enter') {
      e.preventDefault();
      set((s) => beginStroke(s, rules, cursor.row, Math.min(cursor.col, cols - 1)));
    }
  };

  const setColour = (index: number) => {
    const key = editor.slot === 'shared0' ? 'shared0' : editor.slot === 'shared1' ? 'shared1' : 'spriteColor';
    if (editor.slot === 'transparent') return;
    if (key !== 'spriteColor' && !noticeSeenThisRun && readKey(NOTICE_KEY) !== '1') setNotice(true);
    set((s) => ({ ...s, project: { ...s.project, [key]: index } }));
  };
  const closeNotice = () => {
    noticeSeenThisRun = true;
    writeKey(NOTICE_KEY, '1');
    setNotice(false);
  };

  const slots: { slot: Slot; label: string; colour: string | null }[] =
    p.mode === 'standard'
      ? [
          { slot: 'transparent', label: 'Transparent', colour: null },
          { slot: 'sprite', label: 'Sprite colour', colour: C64_PALETTE[p.spriteColor].hex },
        ]
      : [
          { slot: 'transparent', label: 'Transparent', colour: null },
          { slot: 'shared0', label: 'Shared 0', colour: C64_PALETTE[p.shared0].hex },
          { slot: 'sprite', label: 'Sprite colour', colour: C64_PALETTE[p.spriteColor].hex },
          { slot: 'shared1', label: 'Shared 1', colour: C64_PALETTE[p.shared1].hex },
        ];
  const slotColour = editor.slot === 'shared0' ? p.shared0 : editor.slot === 'shared1' ? p.shared1 : editor.slot === 'sprite' ? p.spriteColor : null;

  // --- toolbar operations ---------------------------------------------------------------
  const openSprite = async () => {
    const paths = await studio.dialogs.openFile('openSprite', ops.projectFolder, {
      title: 'Open sprite',
      filters: [{ name: 'C64 sprite', extensions: ['json', 'c64sprite.json'] }],
    });
    const path = paths?.[0];
    if (!path) return;
    try {
      const fileText = await ops.readText(path);
      load(rules.read(fileText), path, `Loaded ${ops.fileName(path)}`);
    } catch (error) {
      status(`Could not load sprite: ${reason(error)}`);
    }
  };

  const save = async () => {
    let text: string;
    try {
      text = rules.write(p);
    } catch (error) {
      ops.report('error', `Could not save sprite asset: ${reason(error)}`);
      return;
    }
    if (!ops.desktop) {
      ops.download('sprite.c64sprite.json', text);
      status('Sprite project downloaded');
      return;
    }
    const first = ops.rules.firstSave(C64_SPRITE_WORKSHOP);
    const path = await ops.saveAsset({
      currentPath,
      defaultRelative: first.path,
      dialogKey: first.dialogKey,
      extensions: ['c64sprite.json', 'json', 'bin'],
      list: 'sprites',
      label: 'sprite asset',
      text,
    });
    if (!path) return;
    setCurrentPath(path);
    savedText.current = text;
    status(`Saved ${ops.fileName(path)}`);
  };

  const importImages = async () => {
    const paths = await studio.dialogs.openFile('importSpriteImage', ops.projectFolder, {
      title: 'Import image into frame',
      multiple: true,
      filters: [{ name: 'Images', extensions: ['png', 'gif', 'jpg', 'jpeg', 'bmp', 'webp'] }],
    });
    if (!paths?.length) return;
    await importImagePaths(paths);
  };
  const importImagePaths = async (paths: string[]) => {
    const refused = importRefusal(paths.length, maxFrames);
    if (refused) return status(refused);
    try {
      const frames: Frame[] = [];
      for (const path of paths) {
        const fileBytes = await studio.platform.invoke<number[]>('read_binary_file', { path });
        frames.push(await convertImage(new Uint8Array(fileBytes), editor.project.mode));
      }
      const names = paths.map((path) => ops.fileName(path));
      set((s) => importFrames(s, frames, names, maxFrames));
    } catch {
      status('Could not read those images.');
    }
  };
  const convertImage = (data: Uint8Array | Blob, mode: SpriteMode): Promise<Frame> =>
    imageToSpriteFrame(data, mode === 'multicolor', (image) => rules.imageToFrame(image.rgba, image.width, image.height, mode));
  // In the desktop app the shell hands dropped files over with their paths.
  const sectionRef = useRef<HTMLElement>(null);
  useDropZone(sectionRef, { accepts: (paths) => paths.some(isImagePath), drop: (paths) => importImagePaths(paths.filter(isImagePath)) });
  const onDrop = async (e: React.DragEvent) => {
    // Pictures dropped on the workshop are its own; the window's drop handling opens files.
    e.preventDefault();
    e.stopPropagation();
    const files = [...e.dataTransfer.files].filter((f) => f.type.startsWith('image/'));
    if (files.length === 0) {
      status('Drop one or more image files to import them.');
      return;
    }
    const refused = importRefusal(files.length, maxFrames);
    if (refused) return status(refused);
    try {
      const frames: Frame[] = [];
      for (const f of files) frames.push(await convertImage(f, editor.project.mode));
      set((s) => importFrames(s, frames, files.map((f) => f.name), maxFrames));
    } catch {
      status('Could not read those images.');
    }
  };

  const copyBytes = () => {
    if (!navigator.clipboard) {
      status('Could not copy the byte data.');
      return;
    }
    navigator.clipboard.writeText(bytes).then(
      () => status('Copied the native pattern data'),
      () => status('Could not copy the byte data.'),
    );
  };

  const desktopProject = ops.desktop && !!ops.manifestPath;
  const actions = [
    ...(ops.desktop ? [{ label: 'New Sprite', onClick: () => setNewOpen(true), disabled: !desktopProject }] : []),
    { label: 'Open sprite', onClick: () => void openSprite(), disabled: !ops.desktop },
    { label: 'Save sprite', onClick: () => void save() },
    { label: 'Import image into frame', onClick: () => void importImages(), disabled: !ops.desktop },
    { label: 'Export sprite include', onClick: () => setExportOpen(true) },
  ];

  const tools: { tool: Tool; label: string }[] = [
    { tool: 'draw', label: '✎ Draw' },
    { tool: 'erase', label: '⌫ Erase' },
    { tool: 'fill', label: '▧ Fill' },
  ];

  const onSplitterKey = (e: React.KeyboardEvent) => {
    if (e.key === 'ArrowLeft') setPanelWidth((w) => Math.max(190, w - 10));
    if (e.key === 'ArrowRight') setPanelWidth((w) => Math.min(360, w + 10));
  };
  const onSplitterDown = (e: React.PointerEvent) => {
    const startX = e.clientX;
    const start = panelWidth;
    const move = (m: PointerEvent) => setPanelWidth(Math.max(190, Math.min(360, start + m.clientX - startX)));
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const label = currentPath ? ops.fileName(currentPath) : 'sprite (not saved)';

  return (
    <section ref={sectionRef} className="workshop sprite-workshop" aria-label="C64 Sprite Workshop" onDragOver={(e) => e.preventDefault()} onDrop={(e) => void onDrop(e)}>
      <WorkshopToolbar title="C64 Sprite Workshop" subtitle={label} actions={actions} onBack={() => ops.closeWorkshop()} />
      <div className="workshop-body">
        <div className="workshop-panel" style={{ width: panelWidth }}>
          <section className="workshop-section" aria-labelledby="sprite-mode-h">
            <h2 id="sprite-mode-h">Sprite mode</h2>
            <div role="radiogroup" aria-labelledby="sprite-mode-h" className="sprite-modes">
              {(
                [
                  ['standard', 'STANDARD', 'Standard / HI-RES', '24 × 21 display pixels · 1 bit'],
                  ['multicolor', 'MULTI', 'Multicolor', '12 × 21 double-width cells · 24 × 21 display pixels'],
                ] as const
              ).map(([mode, tag, name, detail]) => (
                <button
                  key={mode}
                  type="button"
                  role="radio"
                  aria-checked={p.mode === mode}
                  aria-label={name}
                  className="sprite-mode"
                  onClick={() => set((s) => switchMode(s, rules, mode))}
                >
                  <span className="sprite-tag">{tag}</span>
                  <span className="sprite-mode-name">{name}</span>
                  <span className="sprite-mode-detail">{detail}</span>
                </button>
              ))}
            </div>
          </section>

          <section className="workshop-section" aria-labelledby="sprite-frames-h">
            <h2 id="sprite-frames-h">Frames</h2>
            <ul className="sprite-frames" aria-labelledby="sprite-frames-h">
              {p.frames.map((f, i) => (
                <li key={i} className="sprite-frame-row">
                  <button type="button" aria-pressed={i === editor.selected} className="sprite-frame" onClick={() => set((s) => ({ ...s, selected: i }))}>
                    <FramePreview project={p} frame={f} scale={2} />
                    <span>Frame {i + 1}</span>
                  </button>
                  <button
                    type="button"
                    className="sprite-frame-delete"
                    aria-label={`Delete frame ${i + 1}`}
                    title={p.frames.length <= 1 ? 'A sprite must have at least one frame' : `Delete frame ${i + 1}`}
                    disabled={p.frames.length <= 1}
                    onClick={() => set((s) => deleteFrame(s, i))}
                  >
                    ×
                  </button>
                </li>
              ))}
            </ul>
            <button
              type="button"
              disabled={p.frames.length >= maxFrames}
              title={p.frames.length >= maxFrames ? frameLimitTitle(maxFrames) : undefined}
              onClick={() => set((s) => addFrame(s, maxFrames))}
            >
              Add frame
            </button>
            <div className="sprite-copy">
              <label htmlFor="sprite-copy-target">Copy frame {editor.selected + 1} to</label>
              <select
                id="sprite-copy-target"
                value={Math.min(editor.copyTarget, p.frames.length - 1)}
                onChange={(e) => {
                  const copyTarget = Number(e.target.value);
                  set((s) => ({ ...s, copyTarget }));
                }}
              >
                {p.frames.map((_, i) => (
                  <option key={i} value={i}>
                    Frame {i + 1}
                  </option>
                ))}
              </select>
              <button type="button" disabled={editor.copyTarget === editor.selected} onClick={() => set(copyFrame)}>
                Copy frame
              </button>
            </div>
          </section>

          <section className="workshop-section" aria-labelledby="sprite-tools-h">
            <h2 id="sprite-tools-h">Tools</h2>
            <div className="sprite-tools" role="group" aria-labelledby="sprite-tools-h">
              {tools.map((t) => (
                <button key={t.tool} type="button" aria-pressed={editor.tool === t.tool} onClick={() => set((s) => ({ ...s, tool: t.tool }))}>
                  {t.label}
                </button>
              ))}
              <button type="button" onClick={() => set(clearFrame)}>
                Clear
              </button>
              <button type="button" onClick={() => set((s) => flipFrame(s, rules))}>
                ⇄ Flip X
              </button>
              <button type="button" disabled={editor.undo.length === 0} onClick={() => set(undo)}>
                ↶ Undo
              </button>
            </div>
          </section>

          <section className="workshop-section" aria-labelledby="sprite-expand-h">
            <h2 id="sprite-expand-h">VIC-II expansion</h2>
            <label className="sprite-check">
              <input type="checkbox" checked={p.expandX} onChange={(e) => set((s) => ({ ...s, project: { ...s.project, expandX: e.target.checked } }))} />
              Double width <span className="workshop-note-inline">48 display px</span>
            </label>
            <label className="sprite-check">
              <input type="checkbox" checked={p.expandY} onChange={(e) => set((s) => ({ ...s, project: { ...s.project, expandY: e.target.checked } }))} />
              Double height <span className="workshop-note-inline">42 display px</span>
            </label>
            <p className="workshop-note">Expansion stretches the same 24 × 21 hardware shape. It does not add pixels or bytes.</p>
          </section>

          <section className="workshop-section" aria-labelledby="sprite-limits-h">
            <h2 id="sprite-limits-h">Hardware limits</h2>
            <p className="workshop-note">8 VIC-II sprite channels · 63 data bytes per pattern · 1 alignment byte in the 64-byte slot</p>
          </section>
        </div>
        <div
          className="workshop-splitter"
          role="separator"
          aria-orientation="vertical"
          aria-label="Resize the sprite panel"
          aria-valuemin={190}
          aria-valuemax={360}
          aria-valuenow={panelWidth}
          tabIndex={0}
          onKeyDown={onSplitterKey}
          onPointerDown={onSplitterDown}
        />

        <div className="workshop-centre">
          <canvas
            ref={gridRef}
            className="sprite-grid"
            width={24 * CELL}
            height={21 * CELL}
            role="application"
            aria-label="Sprite pixel grid"
            aria-roledescription="pixel grid"
            tabIndex={0}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={endStroke}
            onPointerCancel={endStroke}
            onKeyDown={onGridKey}
            onFocus={() => setCursor((c) => ({ ...c }))}
            onBlur={() => setCursor((c) => ({ ...c }))}
          />
          <p className="sprite-caption">
            {p.mode === 'standard' ? (
              <>
                <strong>24 × 21 display pixels</strong> · 1 bit per display pixel
              </>
            ) : (
              <>
                <strong>12 × 21 color cells</strong> · Each cell becomes 2 display pixels
              </>
            )}
          </p>
          <div className="sprite-slots-row">
            <div role="radiogroup" aria-label="Colour slots" className="sprite-slots">
              {slots.map((s) => (
                <button key={s.slot} type="button" role="radio" aria-checked={editor.slot === s.slot} className="sprite-slot" onClick={() => set((e) => ({ ...e, slot: s.slot }))}>
                  <span className={`sprite-swatch${s.colour ? '' : ' clear'}`} style={s.colour ? { background: s.colour } : undefined} aria-hidden="true" />
                  {s.label}
                </button>
              ))}
            </div>
            <span className="workshop-note">{p.mode === 'standard' ? '2 codes · 1 visible' : '4 codes · 3 visible'}</span>
          </div>
          <div role="radiogroup" aria-label="C64 palette" className="sprite-palette">
            {C64_PALETTE.map((c, i) => (
              <button
                key={c.name}
                type="button"
                role="radio"
                aria-checked={slotColour === i}
                aria-label={`${i} ${c.name}`}
                title={`${i} ${c.name}`}
                className="sprite-palette-colour"
                style={{ background: c.hex }}
                disabled={editor.slot === 'transparent'}
                onClick={() => setColour(i)}
              />
            ))}
          </div>
        </div>

        <div className="workshop-panel right">
          <section className="workshop-section" aria-labelledby="sprite-preview-h">
            <h2 id="sprite-preview-h">VIC-II preview</h2>
            <div className="sprite-preview-box">
              <canvas ref={previewRef} width={24 * pxW} height={21 * pxH} className="sprite-preview" role="img" aria-label={`Preview of frame ${editor.previewFrame + 1}`} />
            </div>
            <div className="sprite-play">
              <span>
                Frame {Math.min(editor.previewFrame, p.frames.length - 1) + 1} / {p.frames.length}
              </span>
              <button type="button" disabled={editor.playing} onClick={() => set((s) => ({ ...s, playing: true }))}>
                ▶ Play
              </button>
              <button type="button" disabled={!editor.playing} onClick={() => set((s) => ({ ...s, playing: false }))}>
                ■ Stop
              </button>
            </div>
          </section>
          <section className="workshop-section" aria-labelledby="sprite-bytes-h">
            <h2 id="sprite-bytes-h">
              Native pattern data <span className="workshop-note-inline">63 + 1 slot byte</span>
            </h2>
            <textarea className="sprite-bytes" readOnly value={bytes} aria-labelledby="sprite-bytes-h" rows={8} />
            <button type="button" onClick={copyBytes}>
              Copy byte data
            </button>
          </section>
          <p className="workshop-status" role="status" aria-label="Sprite status">
            {editor.status}
          </p>
          <p className="workshop-note">
            Standard sprites use one bit per display pixel. Multicolor uses 2-bit pairs: 00 transparent, 01 shared 0, 10 this sprite’s colour, 11 shared 1. The two shared colors are VIC-II registers used by every multicolor sprite.
          </p>
        </div>
      </div>

      {newOpen && <NewSpriteDialog ops={ops} rules={rules} onClose={() => setNewOpen(false)} onCreated={(path, created) => load(rules.read(created), path, '')} />}
      {exportOpen && <SpriteExportDialog ops={ops} rules={rules} current={{ path: currentPath, project: p }} onClose={() => setExportOpen(false)} onExported={(name) => status(`Exported ${name}`)} />}
      {notice && (
        <Modal eyebrow="C64 Sprite Workshop" title="Shared colours apply to every multicolour sprite" closeLabel="Close" onCancel={closeNotice}>
          <p className="modal-text">
            Shared 0 and Shared 1 live in the VIC-II registers $D025 and $D026, which every multicolour sprite on screen reads. Exports carry them as _SHARED_0 and _SHARED_1 for each sprite, but only one pair can be in effect at a time.
          </p>
          <div className="modal-buttons">
            <button type="button" className="primary" onClick={closeNotice}>
              Got it
            </button>
          </div>
        </Modal>
      )}
    </section>
  );
}

function NewSpriteDialog({
  ops,
  rules,
  onClose,
  onCreated,
}: {
  ops: WorkshopOperations;
  rules: ReturnType<typeof spriteRules>;
  onClose(): void;
  onCreated(path: string, text: string): void;
}) {
  const [name, setName] = useState('sprite.c64sprite.json');
  const [error, setError] = useState('');
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    const typed = name.trim();
    if (!typed) return setError('Enter a sprite name.');
    if (/[/\\]/.test(typed)) return setError('Sprite name cannot contain folder separators.');
    const created = await ops.createAsset({
      typedName: typed,
      folder: 'sprites',
      suffix: SPRITE_SUFFIXES[0],
      list: 'sprites',
      text: rules.write(rules.newProject()),
      wording: {
        noProject: 'Create or open a project before creating a sprite.',
        separator: 'Sprite names cannot contain folder separators.',
        success: 'Created new sprite',
        failure: 'Could not create sprite',
      },
    });
    if (!created) return;
    onCreated(created.path, created.text);
    onClose();
  };
  return (
    <Modal eyebrow="C64 Sprite Workshop" title="New Sprite" closeLabel="Cancel" onCancel={onClose}>
      <p className="modal-text">Create and save a blank sprite in the current project.</p>
      <form className="workshop-form" onSubmit={(e) => void submit(e)}>
        <label>
          Sprite name
          <input type="text" value={name} onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
        {error && (
          <p className="workshop-alert" role="alert">
            {error}
          </p>
        )}
        <div className="modal-buttons">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary">
            Create
          </button>
        </div>
      </form>
    </Modal>
  );
}
