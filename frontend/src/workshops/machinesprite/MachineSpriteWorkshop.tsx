import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { useStudio } from '../../shell/context';
import type { OpenWorkshop } from '../../shell/state';
import { GridCanvas } from '../common/GridCanvas';
import { gridRules } from '../common/grid';
import { imageToMachineFrame } from '../common/images';
import { useKeptAutoSave } from '../common/keptSave';
import { NewAssetDialog } from '../common/NewAssetDialog';
import { useUndoKeys } from '../common/undo';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import '../c64sprite/c64sprite.css';
import './machinesprite.css';
import {
  addFrame,
  clearFrame,
  copyFrame,
  deleteFrame,
  edit,
  frameLimitTitle,
  importFrames,
  importRefusal,
  paintValue,
  redo,
  startEditor,
  stepPreview,
  strokeFrame,
  undo,
  type MachineEditor,
  type Tool,
} from './editor';
import { MachineExportDialog } from './ExportDialog';
import { APPLE2, ATARI7800, ATARI8, NES, hgrColour, type Machine, type Tables } from './machines';
import { machineSpriteRules, type Frame } from './rules';
import { FramesSection } from '../common/FramesSection';

type Asset = { frames: Frame[] };

/** Draws a frame `scale` screen pixels per cell; transparent cells stay clear. */
function paintFrame(canvas: HTMLCanvasElement | null, frame: Frame, colour: (row: number[], x: number) => string | null, w: number, h: number) {
  const g = canvas?.getContext('2d');
  if (!canvas || !g) return;
  g.clearRect(0, 0, canvas.width, canvas.height);
  frame.forEach((row, r) =>
    row.forEach((_, c) => {
      const css = colour(row, c);
      if (!css) return;
      g.fillStyle = css;
      g.fillRect(c * w, r * h, w, h);
    }),
  );
}

function FrameCanvas({ frame, colour, w, h, className, label }: { frame: Frame; colour: (row: number[], x: number) => string | null; w: number; h: number; className: string; label?: string }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => paintFrame(ref.current, frame, colour, w, h), [frame, colour, w, h]);
  const cols = frame[0]?.length ?? 0;
  return <canvas ref={ref} width={cols * w} height={frame.length * h} className={className} {...(label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true })} />;
}

/** The first cell that differs between two frames, for the Apple II's painting messages. */
function changedCell(before: Frame, after: Frame): { x: number; y: number; v: number } | null {
  for (let y = 0; y < after.length; y++) for (let x = 0; x < after[y].length; x++) if (before[y]?.[x] !== after[y][x]) return { x, y, v: after[y][x] };
  return null;
}

/**
 * The NES, Atari 8-bit, Atari 7800 and Apple II workshops: one screen shaped by the machine's
 * descriptor. Frames with add, delete (never the last), copy and playback; draw, erase and fill;
 * New, Open, Save, picture import and the export; undo, auto-save and kept work from the frame.
 */
export function MachineSpriteWorkshop<A extends Asset>({ machine }: { machine: Machine<A> }) {
  const studio = useStudio();
  const ops = studio.workshops;
  const rules = useMemo(() => machineSpriteRules(studio.core), [studio.core]);
  const grid = useMemo(() => gridRules(studio.core), [studio.core]);
  const tables = useMemo<Tables>(
    () => ({ nes: rules.nes.colours(), atari: rules.atari8.colours(), apple2: rules.apple2.colours(), modes: rules.atari7800.modes(), presets: rules.apple2.presets() }),
    [rules],
  );
  const write = useCallback((a: A) => machine.write(rules, a), [machine, rules]);
  // The 7800's palettes are the project's eight, shared with the 7800 tile-map editor: an asset
  // opened or made here takes the project's table, and an edit of it writes the manifest.
  const shared = machine.coreMachine === 'atari7800';
  const [table, setTable] = useState<number[][] | null>(() => (shared ? ops.atari7800Table() : null));
  const adopt = useCallback(
    (asset: A): A => (table ? ({ ...asset, palettes: table.map((row) => row.slice(1)) } as A) : asset),
    // The table as the workshop opened: later edits go through setPaletteColour, which sets both.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const [editor, setEditor] = useState<MachineEditor<A>>(() => startEditor(adopt(machine.blank(rules))));
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [exportText, setExportText] = useState<string | null>(null);
  // The Apple II's New dialog makes the chosen preset: hi-res in .apple2graphics.json, else .apple2lores.json.
  const [newPreset, setNewPreset] = useState('hgr-sprite');
  const mounted = useRef(true);
  const a = editor.asset;
  const frame = a.frames[Math.min(editor.selected, a.frames.length - 1)];
  const set = (f: (e: MachineEditor<A>) => MachineEditor<A>) => setEditor((e) => f(e));
  const status = (text: string) => setEditor((e) => ({ ...e, status: text }));
  const failure = `Could not save ${machine.saveLabel}`;

  const { keeper, saver } = useKeptAutoSave({
    kind: machine.kind,
    machine: machine.coreMachine,
    value: a,
    serialise: write,
    keep: ops.keeping,
    ops,
    write: (path, text) => ops.saveAsset({ currentPath: path, defaultRelative: '', dialogKey: '', extensions: [], list: 'sprites', label: machine.saveLabel, text, silent: true }),
    status,
    failure,
    mounted,
  });
  useUndoKeys({ undo: () => set(undo), redo: () => set(redo) });

  const load = useCallback(
    (read: A, path: string | null, message: string) => {
      const asset = adopt(read);
      setEditor(startEditor(asset, message));
      setCurrentPath(path);
      setExportText(null);
      const text = write(asset);
      saver.opened(path, path ? text : null);
      keeper.opened(path, text);
    },
    [write, saver, keeper, adopt],
  );

  useEffect(() => {
    const back = ops.pendingRecovered;
    ops.pendingRecovered = null;
    if (back) {
      let asset = machine.blank(rules);
      try {
        if (back.text !== null) asset = machine.read(rules, back.text);
      } catch {
        // The recovery has checked that it reads; a blank asset is the safe fallback all the same.
      }
      setEditor(startEditor(asset, back.message));
      setCurrentPath(back.path);
      saver.opened(back.path, null);
      keeper.opened(back.path, back.text === null ? write(asset) : null);
      return;
    }
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    if (!asset) return;
    try {
      load(machine.read(rules, asset.text), asset.path, 'Loaded from project');
    } catch (error) {
      status(`Could not load sprite: ${reason(error)}`);
    }
  }, [ops, rules, machine, load, saver, keeper, write]);

  // Play steps the preview every 280 ms.
  useEffect(() => {
    if (!editor.playing) return;
    const timer = setInterval(() => set(stepPreview), 280);
    return () => clearInterval(timer);
  }, [editor.playing]);

  const isHgr = machine === (APPLE2 as unknown as Machine<A>) && (a as unknown as { mode: string }).mode === 'HGR';
  const phase = (a as unknown as { hgrPhase?: number }).hgrPhase ?? 0;
  const cellColour = useCallback((v: number) => machine.colour(tables, a, v), [machine, tables, a]);
  const previewColour = useCallback((row: number[], x: number) => (isHgr ? hgrColour(row, x, phase) : machine.colour(tables, a, row[x])), [isHgr, phase, machine, tables, a]);
  const values = machine.values(tables, a);
  // A value the asset can no longer hold (a 7800 sprite turned one-bit) paints as its largest.
  const value = Math.min(paintValue(editor), Math.max(...values.map((v) => v.value)));
  const bytes = useMemo(() => (machine.exporter ? machine.bytes(rules, a, Math.min(editor.selected, a.frames.length - 1)) : ''), [machine, rules, a, editor.selected]);

  const change = (asset: A, text?: string) => set((e) => edit(e, asset, text ? { status: text } : {}));
  const setPaletteColour = (p: number, c: number, value: number) => {
    const message = `Set palette ${p} colour ${c + 1} to $${value.toString(16).toUpperCase().padStart(2, '0')}`;
    const palettes = (a as unknown as { palettes: number[][] }).palettes.map((row, i) => row.map((v, j) => (i === p && j === c ? value : v)));
    if (table) {
      const next = table.map((row, i) => (i === p ? row.map((v, j) => (j === c + 1 ? value : v)) : row));
      setTable(next);
      void ops.setAtari7800Table(next);
    }
    change({ ...a, palettes } as A, message);
  };
  const latestPick = useRef(setPaletteColour);
  latestPick.current = setPaletteColour;
  const pickColour = useCallback((p: number, c: number, v: number) => latestPick.current(p, c, v), []);

  // --- toolbar ---------------------------------------------------------------------------------
  const openAsset = async () => {
    const paths = await studio.dialogs.openFile(`open${machine.kind[0].toUpperCase()}${machine.kind.slice(1)}`, ops.projectFolder, {
      title: `Open ${machine.noun}`,
      filters: [{ name: machine.title, extensions: ['json', ...machine.suffixes.map((s) => s.slice(1))] }],
    });
    const path = paths?.[0];
    if (!path) return;
    try {
      load(machine.read(rules, await ops.readText(path)), path, `Loaded ${ops.fileName(path)}`);
    } catch (error) {
      status(`Could not load sprite: ${reason(error)}`);
    }
  };

  const save = async () => {
    let text: string;
    try {
      text = write(a);
    } catch (error) {
      ops.report('error', `${failure}: ${reason(error)}`);
      return;
    }
    if (!ops.desktop) {
      ops.download(machine.downloadName, text);
      status(machine.downloaded);
      return;
    }
    const first = ops.rules.firstSave(machine.kind);
    const path = await saver.save(text, () =>
      ops.saveAsset({ currentPath, defaultRelative: first.path, dialogKey: first.dialogKey, extensions: ['c64sprite.json', 'json', 'bin'], list: 'sprites', label: machine.saveLabel, text }),
    );
    if (!path) return;
    setCurrentPath(path);
    keeper.saved(path, text);
    status(`Saved ${ops.fileName(path)}`);
  };

  const convert = (data: Uint8Array | Blob, asset: A) =>
    imageToMachineFrame(data, machine.coreMachine, asset, (image) => rules.pictureToFrame(machine.coreMachine, asset, image.rgba, image.width, image.height));

  const importPictures = async (sources: (Uint8Array | Blob)[], names: string[]) => {
    const refused = importRefusal(sources.length, machine.maxFrames);
    if (refused) return status(refused);
    try {
      const frames: Frame[] = [];
      for (const s of sources) frames.push(await convert(s, a));
      set((e) => importFrames(e, frames, names, machine.maxFrames));
    } catch {
      status('Could not read those images.');
    }
  };
  const importFromFiles = async () => {
    const paths = await studio.dialogs.openFile('importSpriteImage', ops.projectFolder, {
      title: 'Import image into frame',
      multiple: true,
      filters: [{ name: 'Images', extensions: ['png', 'gif', 'jpg', 'jpeg', 'bmp', 'webp'] }],
    });
    if (!paths?.length) return;
    try {
      const data: Uint8Array[] = [];
      for (const path of paths) data.push(new Uint8Array(await studio.platform.invoke<number[]>('read_binary_file', { path })));
      await importPictures(data, paths.map((p) => ops.fileName(p)));
    } catch {
      status('Could not read those images.');
    }
  };
  const onDrop = (dropped: File[]) => {
    const files = dropped.filter((f) => f.type.startsWith('image/'));
    if (files.length === 0) return status('Drop one or more image files to import them.');
    void importPictures(files, files.map((f) => f.name));
  };

  const copyText = (text: string, done: string) => {
    if (!navigator.clipboard) return status('Could not copy to the clipboard.');
    navigator.clipboard.writeText(text).then(
      () => status(done),
      () => status('Could not copy to the clipboard.'),
    );
  };
  const exportApple = () => {
    try {
      const text = machine.bytes(rules, a, 0);
      setExportText(text);
      copyText(text, 'MarrowBASIC Apple II graphics export copied');
    } catch (error) {
      status(reason(error));
    }
  };

  const desktopProject = ops.desktop && !!ops.manifestPath;
  const actions: WorkshopAction[] = [
    ...(ops.desktop ? [{ label: machine.newWording.title, onClick: () => setNewOpen(true), disabled: !desktopProject }] : []),
    { label: `Open ${machine.exporter ? 'sprite' : 'graphics'}`, onClick: () => void openAsset(), disabled: !ops.desktop },
    { label: `Save ${machine.exporter ? 'sprite' : 'graphics'}`, onClick: () => void save(), shortcut: { key: 's', mod: true } },
    { label: 'Import image into frame', onClick: () => void importFromFiles(), disabled: !ops.desktop },
    machine.exporter ? { label: 'Export sprite include', onClick: () => setExportOpen(true) } : { label: 'Export MarrowBASIC data', onClick: exportApple },
  ];
  const tools: { tool: Tool; label: string }[] = [
    { tool: 'draw', label: '✎ Draw' },
    { tool: 'erase', label: '⌫ Erase' },
    { tool: 'fill', label: '▧ Fill' },
  ];

  const onStroke = (cells: Frame) => {
    let text: string | undefined;
    if (!machine.exporter) {
      const hit = changedCell(frame, cells);
      if (hit) text = hit.v ? `Painted ${values.find((v) => v.value === hit.v)?.label ?? hit.v} cell ${hit.x}, ${hit.y}` : `Erased cell ${hit.x}, ${hit.y}`;
    }
    set((e) => strokeFrame(e, cells, text));
  };
  const flip = () => {
    const r = grid.apply(frame, { tool: 'flipHorizontal' });
    if (r.changed) set((e) => strokeFrame(e, r.cells, `Flipped frame ${e.selected + 1} horizontally`));
  };

  const cell = machine.cell(a);
  const preview = machine.preview(a);
  const fileLabel = currentPath ? ops.fileName(currentPath) : `${machine.exporter ? 'sprite' : 'graphics'} (not saved)`;
  const previewIndex = Math.min(editor.previewFrame, a.frames.length - 1);

  const left = (
    <>
      {machine.panel(tables, rules, a, change, { project: !!table, setPaletteColour: pickColour })}
      <FramesSection
        id="msprite"
        frames={a.frames}
        selected={editor.selected}
        copyTarget={editor.copyTarget}
        full={a.frames.length >= machine.maxFrames}
        fullTitle={frameLimitTitle(machine.maxFrames)}
        picture={(f) => <FrameCanvas frame={f} colour={previewColour} w={Math.max(1, Math.round(48 / (f[0]?.length ?? 8)))} h={Math.max(1, Math.round(48 / (f[0]?.length ?? 8)))} className="sprite-mini" />}
        onSelect={(i) => set((s) => ({ ...s, selected: i }))}
        onDelete={(i) => set((s) => deleteFrame(s, i))}
        onAdd={() => set((s) => addFrame(s, machine.maxFrames))}
        onCopyTarget={(copyTarget) => set((s) => ({ ...s, copyTarget }))}
        onCopy={() => set((s) => copyFrame(s, `Copied frame ${s.selected + 1} to frame ${s.copyTarget + 1}`))}
      />
      <section className="workshop-section" aria-labelledby="msprite-tools-h">
        <h2 id="msprite-tools-h">Tools</h2>
        <div className="sprite-tools" role="group" aria-labelledby="msprite-tools-h">
          {tools.map((t) => (
            <button key={t.tool} type="button" aria-pressed={editor.tool === t.tool} onClick={() => set((s) => ({ ...s, tool: t.tool }))}>
              {t.label}
            </button>
          ))}
          <button type="button" onClick={() => set((s) => clearFrame(s, `Cleared frame ${s.selected + 1}`))}>
            Clear frame
          </button>
          <button type="button" onClick={flip}>
            ⇄ Flip X
          </button>
        </div>
      </section>
    </>
  );

  const centre = (
    <>
      <GridCanvas cells={frame} cellWidth={cell.w} cellHeight={cell.h} colour={cellColour} tool={editor.tool} value={value} apply={grid.apply} onStroke={onStroke} label={`${machine.noun} pixel grid`} className="sprite-grid msprite-grid" />
      <p className="sprite-caption">
        <strong>
          {frame[0]?.length ?? 0} × {frame.length}
        </strong>{' '}
        cells · frame {editor.selected + 1} of {a.frames.length}
      </p>
      <div role="radiogroup" aria-label="Paint colour" className="sprite-slots msprite-values">
        {values.map((v) => (
          <button key={v.value} type="button" role="radio" aria-checked={Math.min(editor.value, values[values.length - 1].value) === v.value} className="sprite-slot" title={v.label} onClick={() => set((e) => ({ ...e, value: v.value, tool: e.tool === 'erase' ? 'draw' : e.tool }))}>
            <span className={`sprite-swatch${v.css ? '' : ' clear'}`} style={v.css ? { background: v.css } : undefined} aria-hidden="true" />
            {v.label}
          </button>
        ))}
      </div>
    </>
  );

  const right = (
    <>
      <section className="workshop-section" aria-labelledby="msprite-preview-h">
        <h2 id="msprite-preview-h">{machine.previewTitle}</h2>
        <div className="sprite-preview-box msprite-preview-box">
          <FrameCanvas frame={a.frames[previewIndex]} colour={previewColour} w={preview.w} h={preview.h} className="sprite-preview" label={`Preview of frame ${previewIndex + 1}`} />
        </div>
        <div className="sprite-play">
          <span>
            Frame {previewIndex + 1} / {a.frames.length}
          </span>
          <button type="button" disabled={editor.playing} onClick={() => set((s) => ({ ...s, playing: true }))}>
            ▶ Play
          </button>
          <button type="button" disabled={!editor.playing} onClick={() => set((s) => ({ ...s, playing: false }))}>
            ■ Stop
          </button>
        </div>
      </section>
      {machine.exporter ? (
        <section className="workshop-section" aria-labelledby="msprite-bytes-h">
          <h2 id="msprite-bytes-h">{machine.bytesTitle}</h2>
          <textarea className="sprite-bytes" readOnly value={bytes} aria-labelledby="msprite-bytes-h" rows={6} />
          <button type="button" onClick={() => copyText(bytes, 'Copied the frame bytes')}>
            Copy byte data
          </button>
        </section>
      ) : (
        exportText !== null && (
          <section className="workshop-section" aria-labelledby="msprite-export-h">
            <h2 id="msprite-export-h">{machine.bytesTitle}</h2>
            <textarea className="sprite-bytes" readOnly value={exportText} aria-labelledby="msprite-export-h" rows={10} />
          </section>
        )
      )}
    </>
  );

  return (
    <WorkshopFrame
      title={machine.title}
      className="sprite-workshop msprite-workshop"
      fileLabel={fileLabel}
      machineLine={machine.machineLine}
      actions={actions}
      undo={{ undo: () => set(undo), redo: () => set(redo), canUndo: editor.undo.length > 0, canRedo: editor.redo.length > 0 }}
      onBack={() => ops.closeWorkshop()}
      status={{ text: editor.status, label: 'Sprite status' }}
      drop={{ wording: 'Drop images to import them as frames', onDrop }}
      left={left}
      leftWidth={{ min: 190, max: 360, initial: 240, label: 'Resize the sprite panel' }}
      centre={centre}
      right={right}
      rightNote={<p className="workshop-note">{machine.help}</p>}
    >
      {newOpen && (
        <NewAssetDialog
          ops={ops}
          wording={machine.newWording}
          defaultName={machine.newDefault}
          blank={() => {
            const blank = machine.coreMachine === 'apple2' ? (rules.apple2.blank(newPreset) as unknown as A) : machine.blank(rules);
            return { folder: 'sprites', suffix: machine.createSuffix(blank), list: 'sprites', text: write(blank), wording: machine.createWording };
          }}
          onClose={() => setNewOpen(false)}
          onCreated={(created) => load(machine.read(rules, created.text), created.path, '')}
        >
          {machine.coreMachine === 'apple2' && (
            <label>
              Preset
              <select value={newPreset} onChange={(e) => setNewPreset(e.target.value)}>
                {tables.presets.map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.label}
                  </option>
                ))}
              </select>
            </label>
          )}
        </NewAssetDialog>
      )}
      {exportOpen && machine.exporter && (
        <MachineExportDialog machine={machine} ops={ops} rules={rules} current={{ path: currentPath, sprite: a }} onClose={() => setExportOpen(false)} onExported={(name) => status(`Exported ${name}`)} />
      )}
    </WorkshopFrame>
  );
}

export const NesSpriteWorkshop = (_: { workshop: OpenWorkshop }) => <MachineSpriteWorkshop machine={NES} />;
export const AtariSpriteWorkshop = (_: { workshop: OpenWorkshop }) => <MachineSpriteWorkshop machine={ATARI8} />;
export const Atari7800SpriteWorkshop = (_: { workshop: OpenWorkshop }) => <MachineSpriteWorkshop machine={ATARI7800} />;
export const Apple2GraphicsWorkshop = (_: { workshop: OpenWorkshop }) => <MachineSpriteWorkshop machine={APPLE2} />;
export const MACHINE_WORKSHOPS = { NES, ATARI8, ATARI7800, APPLE2 };
