import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { useStudio } from '../../shell/context';
import { importFiles } from '../../project/importer';
import type { OpenWorkshop } from '../../shell/state';
import { C64_PALETTE } from '../c64sprite/rules';
import { GridCanvas } from '../common/GridCanvas';
import { useKeptWork } from '../common/keptWork';
import { NewAssetDialog } from '../common/NewAssetDialog';
import { useUndoKeys } from '../common/undo';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import './charset.css';
import {
  applyByteData,
  clearGlyph,
  copyGlyph,
  invertGlyph,
  litCount,
  redo,
  replaceGlyphs,
  setPalette,
  startEditor,
  strokeGlyph,
  strokeValue,
  switchMode,
  undo,
  type CharsetEditor,
  type Tool,
} from './editor';
import { CharsetExportDialog } from './ExportDialog';
import { isCharsetFileName, readCharsetFile, sideOfFileName, stemOfCharset } from './files';
import { charsetRules, hex2, type CharsetPalette, type CharsetProject, type CharsetSide, type Glyph } from './rules';
import { useHeldAsset } from '../common/heldAsset';

export const CHARSET_WORKSHOP = 'charset';

/** What the crash keeper holds of a project: its JSON without indentation. */
const keptText = (project: CharsetProject) => JSON.stringify(project);

/** Which side the workshop opens on without an asset: the machine it was opened for. */
export function sideOfMachine(machine: string | null, family: (t: string) => string): CharsetSide {
  if (!machine) return 'c64';
  if (machine === 'atari8') return 'atari8';
  const f = family(machine);
  return f === 'atari800' || f === 'atari5200' ? 'atari8' : 'c64';
}

/** The colour a glyph value shows on the machine. */
export function valueColour(p: CharsetProject, v: number): string {
  const pal = p.palette;
  if (p.target === 'atari8') return v ? '#E8E8E8' : '#1C2A6B';
  if (p.mode === 'standard') return C64_PALETTE[v ? pal.cell : pal.background].hex;
  // A multicolour cell's "11" takes colour RAM's low three bits; the VIC shows the cell as
  // multicolour only when colour RAM is 8..15.
  const slot = [pal.background, pal.color1, pal.color2, pal.cell >= 8 ? pal.cell & 7 : pal.cell][v & 3];
  return C64_PALETTE[slot].hex;
}

/** A glyph as the machine draws it, `scale` screen pixels per machine pixel. */
function drawGlyph(g: CanvasRenderingContext2D, p: CharsetProject, glyph: Glyph, x: number, y: number, scale: number, bytes?: number[]) {
  const hires = p.target === 'atari8' || p.mode === 'standard';
  // Colour RAM below 8 makes the VIC draw even a multicolour set as hi-res: two colours, one bit a pixel.
  if (!hires && p.palette.cell < 8 && bytes) {
    for (let r = 0; r < 8; r++)
      for (let c = 0; c < 8; c++) {
        g.fillStyle = C64_PALETTE[(bytes[r] >> (7 - c)) & 1 ? p.palette.cell : p.palette.background].hex;
        g.fillRect(x + c * scale, y + r * scale, scale, scale);
      }
    return;
  }
  const w = hires ? scale : 2 * scale;
  glyph.forEach((row, r) =>
    row.forEach((v, c) => {
      g.fillStyle = valueColour(p, v);
      g.fillRect(x + c * w, y + r * scale, w, scale);
    }),
  );
}

const STRIP_COLUMNS = 16;
const STRIP_SCALE = 2;
const STRIP_CELL = 8 * STRIP_SCALE + 2;

const GlyphStrip = memo(function GlyphStrip({ project, selected, onSelect, label }: { project: CharsetProject; selected: number; onSelect(i: number): void; label: string }) {
  const ref = useRef<HTMLCanvasElement>(null);
  // What the canvas shows now: an edit changes one glyph, so only glyphs whose rows are new
  // objects are drawn again, and the whole strip only when the colours or the mode change.
  const drawn = useRef<{ glyphs: Glyph[]; look: string; selected: number } | null>(null);
  useEffect(() => {
    const g = ref.current?.getContext('2d');
    if (!g) return;
    const look = JSON.stringify([project.target, project.mode, project.palette]);
    const last = drawn.current && drawn.current.look === look ? drawn.current : null;
    const cell = (i: number) => [(i % STRIP_COLUMNS) * STRIP_CELL, Math.floor(i / STRIP_COLUMNS) * STRIP_CELL] as const;
    const paintGlyph = (i: number) => {
      const [x, y] = cell(i);
      g.clearRect(x, y, STRIP_CELL, STRIP_CELL);
      drawGlyph(g, project, project.glyphs[i], x + 1, y + 1, STRIP_SCALE);
    };
    if (!last) g.clearRect(0, 0, g.canvas.width, g.canvas.height);
    project.glyphs.forEach((glyph, i) => {
      if (!last || last.glyphs[i] !== glyph || i === last.selected) paintGlyph(i);
    });
    const [sx, sy] = cell(selected);
    g.strokeStyle = getComputedStyle(g.canvas).getPropertyValue('--grid-cursor') || 'orange';
    g.lineWidth = 2;
    g.strokeRect(sx + 1, sy + 1, STRIP_CELL - 2, STRIP_CELL - 2);
    drawn.current = { glyphs: project.glyphs, look, selected };
  }, [project, selected]);
  const size = STRIP_COLUMNS * STRIP_CELL;
  const onKey = (e: React.KeyboardEvent) => {
    const moves: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -STRIP_COLUMNS, ArrowDown: STRIP_COLUMNS, Home: -selected, End: 255 - selected };
    if (moves[e.key] === undefined) return;
    e.preventDefault();
    onSelect(Math.max(0, Math.min(255, selected + moves[e.key])));
  };
  return (
    <canvas
      ref={ref}
      width={size}
      height={size}
      className="charset-strip"
      role="listbox"
      aria-label={label}
      aria-activedescendant={undefined}
      tabIndex={0}
      title={`Glyph ${hex2(selected)} (${selected}) · arrow keys choose`}
      onKeyDown={onKey}
      onPointerDown={(e) => {
        const box = e.currentTarget.getBoundingClientRect();
        const col = Math.floor(((e.clientX - box.left) / box.width) * STRIP_COLUMNS);
        const row = Math.floor(((e.clientY - box.top) / box.height) * STRIP_COLUMNS);
        if (col >= 0 && col < STRIP_COLUMNS && row >= 0 && row < STRIP_COLUMNS) onSelect(row * STRIP_COLUMNS + col);
      }}
    />
  );
});

/** The 256 entries of the Copy glyph selector, made once. */
const GLYPH_OPTIONS = Array.from({ length: 256 }, (_, i) => (
  <option key={i} value={i}>
    {hex2(i)}
  </option>
));

function GlyphPreview({ project, glyph, bytes }: { project: CharsetProject; glyph: Glyph; bytes: number[] }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const g = ref.current?.getContext('2d');
    if (g) drawGlyph(g, project, glyph, 0, 0, 1, bytes);
  }, [project, glyph, bytes]);
  return <canvas ref={ref} width={8} height={8} className="charset-preview" role="img" aria-label="1× preview" />;
}

const PALETTE_SLOTS: { slot: keyof CharsetPalette; value: number; label: string; register: string }[] = [
  { slot: 'background', value: 0, label: 'Background', register: '$D021' },
  { slot: 'color1', value: 1, label: 'Colour 1', register: '$D022' },
  { slot: 'color2', value: 2, label: 'Colour 2', register: '$D023' },
  { slot: 'cell', value: 3, label: 'Cell colour', register: 'colour RAM' },
];

/** The C64 Charset Editor and the Atari Tile Editor: one editor, 256 glyphs of 8 × 8. */
export function CharsetWorkshop({ workshop }: { workshop: OpenWorkshop }) {
  const studio = useStudio();
  const ops = studio.workshops;
  const rules = useMemo(() => charsetRules(studio.core), [studio.core]);
  const initialSide = sideOfMachine(workshop.machine ?? studio.store.get().activeTarget, (t) => studio.core.targetFamily(t));
  const [editor, setEditor] = useState<CharsetEditor>(() => startEditor(rules.newProject(initialSide), initialSide === 'atari8' ? 'Blank tile set' : 'Blank character set'));
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [byteText, setByteText] = useState<string | null>(null);
  const p = editor.project;
  const atari = p.target === 'atari8';
  useHeldAsset(ops, currentPath, setCurrentPath, `The deleted ${atari ? 'tile set' : 'charset'} was closed in the Charset/Tile Editor.`);
  const glyph = p.glyphs[editor.selected];
  const set = (f: (e: CharsetEditor) => CharsetEditor) => setEditor((e) => f(e));
  const status = (text: string) => setEditor((e) => ({ ...e, status: text }));
  useUndoKeys({ undo: () => set(undo), redo: () => set(redo) });
  // There is no auto-save here, so unsaved glyphs are kept as they are drawn: a studio that is
  // killed offers them back at the next start.
  // The keeper looks every quarter second while glyphs are drawn: core's writer takes a frame's
  // worth of time for 256 glyphs, so it keeps the project's compact JSON instead, which the
  // same reader reads back.
  const keeper = useKeptWork(CHARSET_WORKSHOP, initialSide, p, keptText, ops.keeping);
  useEffect(() => () => void keeper.leave(), [keeper]);

  const load = useCallback(
    (project: CharsetProject, path: string | null, message: string) => {
      setEditor(startEditor(project, message));
      setCurrentPath(path);
      keeper.opened(path, keptText(project));
    },
    [keeper],
  );

  // Opening: kept work offered back, an asset handed over by openWorkshop, else a blank set of
  // the workshop's machine.
  useEffect(() => {
    const back = ops.pendingRecovered;
    ops.pendingRecovered = null;
    if (back) {
      let project = rules.newProject(initialSide);
      try {
        if (back.text !== null) project = rules.read(back.text);
      } catch {
        // The recovery has checked that it reads; a blank set is the safe fallback all the same.
      }
      setEditor(startEditor(project, back.message));
      setCurrentPath(back.path);
      keeper.opened(back.path, back.text === null ? keptText(project) : null, back.text !== null);
      return;
    }
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    if (!asset) return;
    try {
      const project = rules.read(asset.text);
      load(project, asset.path, 'Loaded from project');
      ops.report('info', `Loaded ${project.target === 'atari8' ? 'tile set' : project.mode === 'multicolor' ? 'multicolour charset' : 'standard charset'}`);
    } catch (error) {
      status(`Could not load charset: ${reason(error)}`);
    }
    // Opening happens once, when the screen mounts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ops, rules, load, keeper]);

  const bytes = useMemo(() => rules.glyphBytes(glyph, p.mode), [rules, glyph, p.mode]);
  const loadFailure = (side: CharsetSide, error: unknown) => {
    const text = `${side === 'atari8' ? 'Could not load tile set' : 'Could not load charset'}: ${reason(error)}`;
    status(text);
    ops.report('error', text);
  };

  /** A chosen or dropped file: a .64c replaces the glyphs, a JSON file is a whole project. */
  const openData = (name: string, data: { bytes?: number[]; text?: string }, path: string | null) => {
    try {
      const read = readCharsetFile(rules, name, data, p.mode);
      if (read.kind === 'dump') {
        set((e) => replaceGlyphs(e, read.dump.glyphs, `Imported ${name} · ${read.dump.count} glyphs · load address $${read.dump.loadAddress.toString(16).toUpperCase().padStart(4, '0')}`));
        ops.report('success', `Imported ${read.dump.count} glyphs from ${name}`);
        return;
      }
      const project = read.project;
      load(project, path, `Loaded ${name}`);
      ops.report('success', project.target === 'atari8' ? `Loaded tile set from ${name}` : `Loaded ${project.mode === 'multicolor' ? 'multicolour' : 'standard'} charset from ${name}`);
    } catch (error) {
      loadFailure(/\.64c$/i.test(name) ? p.target : sideOfFileName(name) ?? p.target, error);
    }
  };

  const fileFilter = { name: 'Charset and tile files', extensions: ['64c', 'json', 'c64charset.json', 'atari8tiles.json', 'atari8charset.json'] };
  const openCharset = async () => {
    const paths = await studio.dialogs.openFile('openCharset', ops.projectFolder, { title: atari ? 'Open tile set' : 'Open charset', filters: [fileFilter] });
    const path = paths?.[0];
    if (!path) return;
    const name = ops.fileName(path);
    try {
      if (/\.64c$/i.test(name)) openData(name, { bytes: await studio.platform.invoke<number[]>('read_binary_file', { path }) }, null);
      else openData(name, { text: await ops.readText(path) }, path);
    } catch (error) {
      loadFailure(p.target, error);
    }
  };

  const importFile = async () => {
    const paths = await studio.dialogs.openFile('importCharset', ops.projectFolder, { title: atari ? 'Import tile set' : 'Import charset file', filters: [fileFilter] });
    const path = paths?.[0];
    if (!path) return;
    // The studio's import copies it into charsets/ or tiles/, lists it and opens it here.
    await importFiles(studio, [path]);
  };

  const onDrop = async (files: File[]) => {
    const file = files.find((f) => isCharsetFileName(f.name));
    if (!file) {
      status(atari ? 'Drop a .atari8tiles.json project or a .64c glyph dump to import it.' : 'Drop a .c64charset.json project or a .64c character dump to import it.');
      return;
    }
    try {
      if (/\.64c$/i.test(file.name)) openData(file.name, { bytes: [...new Uint8Array(await file.arrayBuffer())] }, null);
      else openData(file.name, { text: await file.text() }, null);
    } catch (error) {
      loadFailure(p.target, error);
    }
  };

  const save = async () => {
    let text: string;
    try {
      text = rules.write(p);
    } catch (error) {
      ops.report('error', `Could not save charset asset: ${reason(error)}`);
      return;
    }
    if (!ops.desktop) {
      ops.download(currentPath ? ops.fileName(currentPath) : atari ? 'tiles.atari8tiles.json' : 'c64-charset.c64charset.json', text);
      status(atari ? 'Tile project downloaded' : 'Charset project downloaded');
      return;
    }
    const first = ops.rules.firstSave(atari ? 'atariTiles' : 'c64Charset');
    const path = await ops.saveAsset({
      currentPath,
      defaultRelative: first.path,
      dialogKey: first.dialogKey,
      extensions: ['c64sprite.json', 'json', 'bin'],
      list: 'charsets',
      label: 'charset asset',
      text,
    });
    if (!path) return;
    keeper.saved(path, keptText(p));
    setCurrentPath(path);
    status(`Saved ${ops.fileName(path)}`);
  };

  const copyBytes = () => {
    const text = byteText ?? bytes.text;
    if (!navigator.clipboard) return status('Could not copy the glyph bytes.');
    navigator.clipboard.writeText(text).then(
      () => status(`Copied the bytes of glyph ${hex2(editor.selected)}`),
      () => status('Could not copy the glyph bytes.'),
    );
  };

  const desktopProject = ops.desktop && !!ops.manifestPath;
  const actions: WorkshopAction[] = [
    ...(ops.desktop ? [{ label: atari ? 'New Tile Set' : 'New Charset', onClick: () => setNewOpen(true), disabled: !desktopProject }] : []),
    { label: atari ? 'Open tile set' : 'Open charset', onClick: () => void openCharset(), disabled: !ops.desktop, shortcut: { key: 'o', mod: true } },
    { label: atari ? 'Import tile set' : 'Import charset file', onClick: () => void importFile(), disabled: !ops.desktop },
    { label: 'Save', onClick: () => void save(), shortcut: { key: 's', mod: true } },
    { label: atari ? 'Export tile include' : 'Export charset include', onClick: () => setExportOpen(true), shortcut: { key: 'e', mod: true } },
  ];
  const tools: { tool: Tool; label: string }[] = [
    { tool: 'draw', label: 'Draw' },
    { tool: 'erase', label: 'Erase' },
    { tool: 'fill', label: 'Fill' },
  ];
  const paints =
    p.mode === 'multicolor' && !atari
      ? PALETTE_SLOTS.map((s) => ({ value: s.value, label: s.label, colour: valueColour(p, s.value) }))
      : [
          { value: 1, label: 'Lit', colour: valueColour(p, 1) },
          { value: 0, label: 'Clear', colour: valueColour(p, 0) },
        ];

  const cellW = p.mode === 'multicolor' ? 64 : 32;
  const { target, mode, palette } = p;
  // One function while the colours stay, so the grid repaints for edits, not for every keystroke.
  const colourOf = useCallback((v: number) => valueColour({ target, mode, palette } as CharsetProject, v), [target, mode, palette]);
  const selectGlyph = useCallback((i: number) => setEditor((e) => ({ ...e, selected: i, copyTarget: i === e.copyTarget ? (i + 1) % 256 : e.copyTarget })), []);
  const lit = litCount(glyph);
  const left = (
    <section className="workshop-section" aria-labelledby="charset-strip-h">
      <h2 id="charset-strip-h">{atari ? 'Tile glyphs' : 'Character set glyphs'}</h2>
      <GlyphStrip project={p} selected={editor.selected} onSelect={selectGlyph} label={atari ? 'Tile glyphs' : 'Character set glyphs'} />
      <p className="workshop-note">
        Glyph {hex2(editor.selected)} · {editor.selected}
      </p>
    </section>
  );
  const centre = (
    <div className="charset-centre">
      <h2 className="charset-grid-label">{p.mode === 'multicolor' ? '4 × 8 colour cells' : '8 × 8 pixels'}</h2>
      <GridCanvas
        cells={glyph}
        cellWidth={cellW}
        cellHeight={32}
        colour={colourOf}
        tool={editor.tool}
        value={strokeValue(editor)}
        apply={rules.grid.apply}
        onStroke={(cells) => set((e) => strokeGlyph(e, cells))}
        label={`Glyph ${hex2(editor.selected)} grid`}
        className="charset-grid"
      />
      <p className="charset-lit" aria-label="Lit cells">
        {lit} of {glyph.length * (glyph[0]?.length ?? 0)} cells lit
      </p>
    </div>
  );
  const right = (
    <>
      {!atari && (
        <section className="workshop-section" aria-labelledby="charset-mode-h">
          <h2 id="charset-mode-h">Mode</h2>
          <div role="radiogroup" aria-labelledby="charset-mode-h" className="charset-buttons">
            {(['standard', 'multicolor'] as const).map((m) => (
              <button key={m} type="button" role="radio" aria-checked={p.mode === m} onClick={() => set((e) => switchMode(e, rules, m))}>
                {m === 'standard' ? 'Standard' : 'Multicolour'}
              </button>
            ))}
          </div>
          <p className="workshop-note">Standard is one bit per pixel. Multicolour is four fat pixels per row, using the background register, both background colours and the cell colour.</p>
        </section>
      )}
      <section className="workshop-section" aria-labelledby="charset-colour-h">
        <h2 id="charset-colour-h">Colour</h2>
        <div role="radiogroup" aria-labelledby="charset-colour-h" className="charset-buttons">
          {paints.map((c) => (
            <button key={c.value} type="button" role="radio" aria-checked={editor.paint === c.value} onClick={() => set((e) => ({ ...e, paint: c.value }))}>
              <span className="charset-swatch" style={{ background: c.colour }} aria-hidden="true" />
              {c.label}
            </button>
          ))}
        </div>
      </section>
      {!atari && p.mode === 'multicolor' && (
        <section className="workshop-section" aria-labelledby="charset-palette-h">
          <h2 id="charset-palette-h">Screen palette</h2>
          {PALETTE_SLOTS.map((s) => (
            <label key={s.slot} className="charset-slot">
              <span>
                {s.label} <span className="workshop-note-inline">{s.register}</span>
              </span>
              <select value={p.palette[s.slot]} onChange={(e) => set((ed) => setPalette(ed, s.slot, Number(e.target.value)))}>
                {C64_PALETTE.map((c, i) => (
                  <option key={i} value={i}>
                    {i} {c.name}
                  </option>
                ))}
              </select>
            </label>
          ))}
          {p.palette.cell < 8 && (
            <p className="workshop-alert" role="alert">
              Colour RAM holds {p.palette.cell}. The VIC only shows the cell colour when colour RAM is 8..15; below that the cell renders as two-colour hi-res.
            </p>
          )}
        </section>
      )}
      <section className="workshop-section" aria-labelledby="charset-tools-h">
        <h2 id="charset-tools-h">Tools</h2>
        <div className="charset-buttons" role="group" aria-labelledby="charset-tools-h">
          {tools.map((t) => (
            <button key={t.tool} type="button" aria-pressed={editor.tool === t.tool} onClick={() => set((e) => ({ ...e, tool: t.tool }))}>
              {t.label}
            </button>
          ))}
          <button type="button" onClick={() => set(clearGlyph)}>
            Clear glyph
          </button>
          <button type="button" onClick={() => set((e) => invertGlyph(e, rules))}>
            Invert glyph
          </button>
        </div>
        <div className="charset-copy">
          <label htmlFor="charset-copy-target">Copy glyph {hex2(editor.selected)} to</label>
          <select id="charset-copy-target" value={editor.copyTarget} onChange={(e) => { const copyTarget = Number(e.target.value); set((s) => ({ ...s, copyTarget })); }}>
            {GLYPH_OPTIONS}
          </select>
          <button type="button" disabled={editor.copyTarget === editor.selected} onClick={() => set(copyGlyph)}>
            Copy glyph
          </button>
        </div>
      </section>
      <section className="workshop-section" aria-labelledby="charset-preview-h">
        <h2 id="charset-preview-h">1× preview</h2>
        <div className="charset-preview-box">
          <GlyphPreview project={p} glyph={glyph} bytes={bytes.bytes} />
        </div>
      </section>
      <section className="workshop-section" aria-labelledby="charset-bytes-h">
        <h2 id="charset-bytes-h">Byte data</h2>
        <textarea
          className="charset-bytes"
          aria-labelledby="charset-bytes-h"
          rows={2}
          value={byteText ?? bytes.text}
          onChange={(e) => setByteText(e.target.value)}
          onBlur={() => {
            if (byteText === null) return;
            const typed = byteText;
            setByteText(null);
            if (typed !== bytes.text) set((e) => applyByteData(e, rules, typed));
          }}
        />
        <button type="button" onClick={copyBytes}>
          Copy glyph bytes
        </button>
      </section>
      {atari && (
        <p className="workshop-note">
          An Atari tile is eight bytes: one glyph, one bit per pixel. Colour is not part of the glyph - the game sets it per tile with TILE_COLOR id, fg, bg, so this editor only draws the shapes.
        </p>
      )}
    </>
  );

  const machineLine = `Asset editor · ${atari ? 'Atari 8-bit' : 'Commodore 64'}`;
  const side = p.target;
  return (
    <WorkshopFrame
      title={atari ? 'Tile Editor' : 'Charset Editor'}
      label="Charset/Tile Editor"
      className="charset-workshop"
      fileLabel={currentPath ? ops.fileName(currentPath) : atari ? 'Unsaved tiles' : 'Unsaved charset'}
      machineLine={machineLine}
      description={atari ? 'Draw the 8 × 8 glyphs a program hands to TILE_DEFINE, one bit per pixel.' : 'Design 256 character glyphs for the computer’s character memory.'}
      actions={actions}
      undo={{ undo: () => set(undo), redo: () => set(redo), canUndo: editor.history.past.length > 0, canRedo: editor.history.future.length > 0 }}
      onBack={() => ops.closeWorkshop()}
      status={{ text: editor.status, label: 'Charset status' }}
      drop={{ wording: atari ? 'Drop to import tile glyphs' : 'Drop to import a charset', onDrop: (files) => void onDrop(files), accepts: (names) => names.some(isCharsetFileName) }}
      left={left}
      leftWidth={{ min: 200, max: 420, initial: 310, label: 'Resize the glyph panel' }}
      centre={centre}
      right={right}
    >
      {newOpen && (
        <NewAssetDialog
          ops={ops}
          wording={
            side === 'atari8'
              ? { eyebrow: 'Tile Editor', title: 'New Tile Set', intro: 'Create and save a blank tile set in the current project.', field: 'Tile set name', empty: 'Enter a tile set name.', separator: 'Enter a tile set name without folder separators.' }
              : { eyebrow: 'Charset Editor', title: 'New Charset', intro: 'Create and save a blank charset in the current project.', field: 'Charset name', empty: 'Enter a charset name.', separator: 'Enter a charset name without folder separators.' }
          }
          defaultName={side === 'atari8' ? 'tiles.atari8tiles.json' : 'charset.c64charset.json'}
          blank={() => {
            // The project's active target decides the side of a new set.
            const created = sideOfMachine(studio.store.get().activeTarget, (t) => studio.core.targetFamily(t));
            return {
              folder: created === 'atari8' ? 'tiles' : 'charsets',
              suffix: created === 'atari8' ? '.atari8tiles.json' : '.c64charset.json',
              list: 'charsets',
              text: rules.write(rules.newProject(created)),
              wording: {
                noProject: 'Create or open a project before creating a charset.',
                separator: 'Charset names cannot contain folder separators.',
                success: created === 'atari8' ? 'Created new tile set' : 'Created new charset',
                failure: 'Could not create charset',
              },
            };
          }}
          typedName={(typed) => {
            const created = sideOfMachine(studio.store.get().activeTarget, (t) => studio.core.targetFamily(t));
            return `${stemOfCharset(typed)}${created === 'atari8' ? '.atari8tiles.json' : '.c64charset.json'}`;
          }}
          onClose={() => setNewOpen(false)}
          onCreated={(created) => load(rules.read(created.text), created.path, '')}
        />
      )}
      {exportOpen && (
        <CharsetExportDialog
          ops={ops}
          rules={rules}
          project={p}
          fileName={currentPath ? ops.fileName(currentPath) : null}
          onClose={() => setExportOpen(false)}
          onExported={(name) => status(`Exported ${name}`)}
        />
      )}
    </WorkshopFrame>
  );
}
