import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { Modal } from '../../shell/Modal';
import { useStudio } from '../../shell/context';
import { readKey, writeKey } from '../../shell/storage';
import { GridCanvas } from '../common/GridCanvas';
import { isImagePath } from '../../shell/drops';
import { useHeldAsset } from '../common/heldAsset';
import { imageToSpriteFrame } from '../common/images';
import { useKeptAutoSave } from '../common/keptSave';
import { NewAssetDialog } from '../common/NewAssetDialog';
import { useUndoKeys } from '../common/undo';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import './c64sprite.css';
import {
  addFrame,
  frameLimitTitle,
  importRefusal,
  clearFrame,
  copyFrame,
  deleteFrame,
  flipFrame,
  importFrames,
  paintValue,
  redo,
  startEditor,
  stepPreview,
  strokeFrame,
  switchMode,
  undo,
  type Slot,
  type SpriteEditor,
  type Tool,
} from './editor';
import { SpriteExportDialog } from './ExportDialog';
import { C64_PALETTE, SPRITE_SUFFIXES, spriteRules, type Frame, type SpriteMode, type SpriteProject } from './rules';
import { FramesSection } from '../common/FramesSection';

export const C64_SPRITE_WORKSHOP = 'c64Sprite';
const NOTICE_KEY = 'marrowstudio.spriteSharedColourNoticeSeen';
let noticeSeenThisRun = false;
const CELL = 16;

const NEW_SPRITE_WORDING = {
  eyebrow: 'C64 Sprite Workshop',
  title: 'New Sprite',
  intro: 'Create and save a blank sprite in the current project.',
  field: 'Sprite name',
  empty: 'Enter a sprite name.',
  separator: 'Sprite name cannot contain folder separators.',
};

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
  useHeldAsset(ops, currentPath, setCurrentPath, 'The deleted sprite was closed in the Sprite Workshop.');
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [notice, setNotice] = useState(false);
  const mounted = useRef(true);
  const previewRef = useRef<HTMLCanvasElement>(null);
  const p = editor.project;
  const frame = p.frames[editor.selected];
  const cellW = p.mode === 'multicolor' ? 2 * CELL : CELL;
  const set = (f: (e: SpriteEditor) => SpriteEditor) => setEditor((e) => f(e));
  const status = (text: string) => setEditor((e) => ({ ...e, status: text }));

  // Unsaved edits are kept as they are made, so a studio that is killed can offer them back.
  // A sprite opened from a file saves itself 350 ms after the last change.
  const { keeper, saver } = useKeptAutoSave({
    kind: C64_SPRITE_WORKSHOP,
    machine: 'c64',
    value: p,
    serialise: rules.write,
    keep: ops.keeping,
    ops,
    write: (path, text) =>
      ops.saveAsset({ currentPath: path, defaultRelative: '', dialogKey: 'saveSprite', extensions: [], list: 'sprites', label: 'sprite asset', text, silent: true }),
    status,
    failure: 'Could not save sprite asset',
    mounted,
  });
  useUndoKeys({ undo: () => set(undo), redo: () => set(redo) });

  const load = useCallback(
    (project: SpriteProject, path: string | null, message: string) => {
      setEditor(startEditor(project, message));
      setCurrentPath(path);
      // Compared in the writer's own form, so loading a file written elsewhere is not a change.
      const text = rules.write(project);
      saver.opened(path, path ? text : null);
      keeper.opened(path, text);
    },
    [rules, saver, keeper],
  );

  // Opening: work recovered after a crash, an asset handed over by openWorkshop, else a blank sprite.
  useEffect(() => {
    const back = ops.pendingRecovered;
    ops.pendingRecovered = null;
    if (back) {
      // Recovered work is unsaved: no auto-save writes it before the user saves.
      let project = rules.newProject();
      try {
        if (back.text !== null) project = rules.read(back.text);
      } catch {
        // The recovery has checked that it reads; a blank sprite is the safe fallback all the same.
      }
      setEditor(startEditor(project, back.message));
      setCurrentPath(back.path);
      saver.opened(back.path, null);
      keeper.opened(back.path, back.text === null ? rules.write(project) : null, back.text !== null);
      return;
    }
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    if (!asset) {
      // A blank sprite nobody has drawn on is nothing to keep.
      keeper.opened(null, rules.write(p));
      return;
    }
    try {
      load(rules.read(asset.text), asset.path, 'Loaded from project');
    } catch (error) {
      status(`Could not load sprite: ${reason(error)}`);
    }
  }, [ops, rules, load, saver, keeper]);

  // The preview follows the frame on screen.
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
    const path = await saver.save(text, () =>
      ops.saveAsset({
        currentPath,
        defaultRelative: first.path,
        dialogKey: first.dialogKey,
        extensions: ['c64sprite.json', 'json', 'bin'],
        list: 'sprites',
        label: 'sprite asset',
        text,
      }),
    );
    if (!path) return;
    setCurrentPath(path);
    keeper.saved(path, text);
    status(`Saved ${ops.fileName(path)}`);
  };

  const importImages = async () => {
    const paths = await studio.dialogs.openFile('importSpriteImage', ops.projectFolder, {
      title: 'Import image into frame',
      multiple: true,
      filters: [{ name: 'Images', extensions: ['png', 'gif', 'jpg', 'jpeg', 'bmp', 'webp'] }],
    });
    if (!paths?.length) return;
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
  const onDrop = async (dropped: File[]) => {
    const files = dropped.filter((f) => f.type.startsWith('image/'));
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
  const actions: WorkshopAction[] = [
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

  const label = currentPath ? ops.fileName(currentPath) : 'sprite (not saved)';

  const left = (
    <>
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

      <FramesSection
        id="sprite"
        frames={p.frames}
        selected={editor.selected}
        copyTarget={editor.copyTarget}
        full={p.frames.length >= maxFrames}
        fullTitle={frameLimitTitle(maxFrames)}
        picture={(f) => <FramePreview project={p} frame={f} scale={2} />}
        onSelect={(i) => set((s) => ({ ...s, selected: i }))}
        onDelete={(i) => set((s) => deleteFrame(s, i))}
        onAdd={() => set((s) => addFrame(s, maxFrames))}
        onCopyTarget={(copyTarget) => set((s) => ({ ...s, copyTarget }))}
        onCopy={() => set(copyFrame)}
      />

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
    </>
  );
  const centre = (
    <>
      <GridCanvas
        cells={frame}
        cellWidth={cellW}
        cellHeight={CELL}
        colour={(v) => cellColour(p, v)}
        tool={editor.tool}
        value={paintValue(editor)}
        apply={rules.grid.apply}
        onStroke={(cells) => set((e) => strokeFrame(e, cells))}
        label="Sprite pixel grid"
        className="sprite-grid"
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
    </>
  );
  const right = (
    <>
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
    </>
  );

  return (
    <WorkshopFrame
      title="C64 Sprite Workshop"
      className="sprite-workshop"
      fileLabel={label}
      actions={actions}
      undo={{ undo: () => set(undo), redo: () => set(redo), canUndo: editor.undo.length > 0, canRedo: editor.redo.length > 0 }}
      onBack={() => ops.closeWorkshop()}
      status={{ text: editor.status, label: 'Sprite status' }}
      drop={{ wording: 'Drop images to import them as sprite frames', onDrop: (files) => void onDrop(files), accepts: (names) => names.some(isImagePath) }}
      left={left}
      leftWidth={{ min: 190, max: 360, initial: 220, label: 'Resize the sprite panel' }}
      centre={centre}
      right={right}
      rightNote={
        <p className="workshop-note">
          Standard sprites use one bit per display pixel. Multicolor uses 2-bit pairs: 00 transparent, 01 shared 0, 10 this sprite’s colour, 11 shared 1. The two shared colors are VIC-II registers used by every multicolor sprite.
        </p>
      }
    >
      {newOpen && (
        <NewAssetDialog
          ops={ops}
          wording={NEW_SPRITE_WORDING}
          defaultName="sprite.c64sprite.json"
          blank={() => ({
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
          })}
          onClose={() => setNewOpen(false)}
          onCreated={(created) => load(rules.read(created.text), created.path, '')}
        />
      )}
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
    </WorkshopFrame>
  );
}
