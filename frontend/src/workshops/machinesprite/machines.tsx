import { memo, type ReactNode } from 'react';
import type { Apple2Graphics, Atari7800Sprite, AtariSprite, Colour, Frame, MachineSpriteRules, MariaMode, MariaModeName, NesSprite, PmSize } from './rules';

/**
 * What sets the four machine workshops apart, each as one descriptor: the file and its words,
 * the cells' colours, what the preview shows, the settings panel and the export. The screen
 * (MachineSpriteWorkshop) is the same for all four.
 */

export interface Tables {
  nes: Colour[];
  atari: Colour[];
  apple2: Colour[];
  modes: MariaMode[];
  presets: { id: string; label: string; mode: string }[];
}

export interface PaintValue {
  value: number;
  label: string;
  css: string | null;
}

export interface PanelContext {
  /** The 7800's palettes are the project's table when one is open. */
  project: boolean;
  /** One colour of a shared palette: the project's table (when open) and the asset's copy. */
  setPaletteColour(palette: number, colour: number, value: number): void;
}

/** How a machine's settings are changed: one undo step each, with an optional status. */
export type Change<A> = (asset: A, status?: string) => void;

export interface ExportSpec<A> {
  target: string;
  defaultName: string;
  /** "NES": "Select at least one NES sprite to export." */
  machineName: string;
  refusal: string;
  what: string;
  eyebrow: string;
  include(rules: MachineSpriteRules, sprites: { fileName: string; sprite: A }[], includeName: string): string;
  /** The worker job that makes the same text off the window's thread. */
  job(sprites: { fileName: string; sprite: A }[], includeName: string): { name: string; args: unknown };
  detail(asset: A): string;
}

export interface Machine<A extends { frames: Frame[] }> {
  kind: string;
  coreMachine: 'nes' | 'atari8' | 'atari7800' | 'apple2';
  title: string;
  machineLine: string;
  /** "NES sprite": the messages' noun ("Could not load NES sprite"). */
  noun: string;
  suffixes: string[];
  /** The create dialog's suffix for the asset it builds. */
  createSuffix(asset: A): string;

  saveLabel: string;
  downloadName: string;
  downloaded: string;
  newWording: { eyebrow: string; title: string; intro: string; field: string; empty: string; separator: string };
  newDefault: string;
  createWording: { noProject: string; separator: string; success: string; failure: string };
  maxFrames: number;
  blank(rules: MachineSpriteRules): A;
  read(rules: MachineSpriteRules, text: string): A;
  write(rules: MachineSpriteRules, asset: A): string;
  bytes(rules: MachineSpriteRules, asset: A, frame: number): string;
  bytesTitle: string;
  colour(t: Tables, asset: A, value: number): string | null;
  values(t: Tables, asset: A): PaintValue[];
  /** A grid cell's size on screen, and the preview's pixels per cell. */
  cell(asset: A): { w: number; h: number };
  preview(asset: A): { w: number; h: number };
  previewTitle: string;
  panel(t: Tables, rules: MachineSpriteRules, asset: A, change: Change<A>, ctx: PanelContext): ReactNode;
  exporter: ExportSpec<A> | null;
  help: string;
}

const hex = (n: number) => `$${n.toString(16).toUpperCase().padStart(2, '0')}`;

function ColourSelect({ label, value, colours, onChange }: { label: string; value: number; colours: Colour[]; onChange(v: number): void }) {
  return (
    <label className="msprite-field">
      <span>{label}</span>
      <span className="msprite-colour-pick">
        <span className="sprite-swatch" style={{ background: colours[value]?.css }} aria-hidden="true" />
        <select value={value} onChange={(e) => onChange(Number(e.target.value))} aria-label={label}>
          {colours.map((c) => (
            <option key={c.index} value={c.index}>
              {c.label}
            </option>
          ))}
        </select>
      </span>
    </label>
  );
}

function NumberField({ label, value, min, max, onChange }: { label: string; value: number; min: number; max: number; onChange(v: number): void }) {
  return (
    <label className="msprite-field">
      <span>{label}</span>
      <input
        type="number"
        min={min}
        max={max}
        value={value}
        onChange={(e) => {
          const v = Math.round(Number(e.target.value));
          if (Number.isFinite(v) && v >= min && v <= max) onChange(v);
        }}
      />
    </label>
  );
}

/** The names and messages of the `name` ("NES") Sprite Workshop; New makes a blank `blank` ("MARIA sprite"). */
function spriteTexts(name: string, blank: string) {
  return {
    title: `${name} Sprite Workshop`,
    noun: `${name} sprite`,
    saveLabel: `${name} sprite asset`,
    downloaded: `${name} sprite project downloaded`,
    newWording: {
      eyebrow: `${name} Sprite Workshop`,
      title: 'New Sprite',
      intro: `Create and save a blank ${blank} in the current project.`,
      field: 'Sprite name',
      empty: 'Enter a sprite name.',
      separator: 'Sprite name cannot contain folder separators.',
    },
    createWording: {
      noProject: 'Create or open a project before creating a sprite.',
      separator: 'Sprite names cannot contain folder separators.',
      success: `Created new ${name} sprite`,
      failure: `Could not create ${name} sprite`,
    },
  };
}

// --- NES -------------------------------------------------------------------------------------

export const NES: Machine<NesSprite> = {
  kind: 'nesSprite',
  coreMachine: 'nes',
  ...spriteTexts('NES', 'NES sprite'),
  machineLine: 'Asset editor · NES',
  suffixes: ['.nessprite.json', '.nessprite'],
  createSuffix: () => '.nessprite.json',
  downloadName: 'sprite.nessprite.json',
  newDefault: 'sprite.nessprite.json',
  maxFrames: 256,
  blank: (r) => r.nes.blank(),
  read: (r, text) => r.nes.read(text),
  write: (r, a) => r.nes.write(a),
  bytes: (r, a, f) => r.nes.bytes(a, f).text,
  bytesTitle: 'CHR tile data',
  colour: (t, a, v) => (v ? (t.nes[a.palettes[a.palette][v - 1]]?.css ?? null) : null),
  values: (t, a) => [
    { value: 0, label: 'Transparent', css: null },
    ...[1, 2, 3].map((v) => ({ value: v, label: `Colour ${v}`, css: t.nes[a.palettes[a.palette][v - 1]]?.css ?? null })),
  ],
  cell: () => ({ w: 32, h: 32 }),
  preview: () => ({ w: 16, h: 16 }),
  previewTitle: 'PPU preview',
  panel: (t, _r, a, change) => (
    <>
      <section className="workshop-section" aria-labelledby="msprite-nes-palette-h">
        <h2 id="msprite-nes-palette-h">Sprite palette</h2>
        <div role="radiogroup" aria-labelledby="msprite-nes-palette-h" className="msprite-choices">
          {[0, 1, 2, 3].map((p) => (
            <button key={p} type="button" role="radio" aria-checked={a.palette === p} onClick={() => change({ ...a, palette: p }, `Sprite uses palette ${p}`)}>
              {a.palettes[p].map((c, i) => (
                <span key={i} className="sprite-swatch" style={{ background: t.nes[c]?.css }} aria-hidden="true" />
              ))}
              Palette {p}
            </button>
          ))}
        </div>
        <NumberField label="Tile index" value={a.tileIndex} min={0} max={255} onChange={(v) => change({ ...a, tileIndex: v })} />
      </section>
      <section className="workshop-section" aria-labelledby="msprite-nes-slots-h">
        <h2 id="msprite-nes-slots-h">Sprite palettes</h2>
        <p className="workshop-note">Four slots of three colours, shared by every sprite on screen.</p>
        {a.palettes.map((slot, p) =>
          slot.map((c, i) => (
            <ColourSelect
              key={`${p}-${i}`}
              label={`Palette ${p} colour ${i + 1}`}
              value={c}
              colours={t.nes}
              onChange={(v) => change({ ...a, palettes: a.palettes.map((s, j) => (j === p ? s.map((x, k) => (k === i ? v : x)) : s)) }, `Set palette ${p} colour ${i + 1} to ${hex(v)}`)}
            />
          )),
        )}
      </section>
    </>
  ),
  exporter: {
    target: 'nes',
    defaultName: 'nes-sprites.mbi',
    machineName: 'NES',
    refusal: 'NES sprite include names must end in -sprites.mbi and stay inside src/.',
    what: 'NES sprite include',
    eyebrow: 'NES Sprite Workshop',
    include: (r, sprites) => r.nes.include(sprites),
    job: (sprites) => ({ name: 'nesSpriteInclude', args: { sprites } }),
    detail: (a) => `${a.frames.length} ${a.frames.length === 1 ? 'frame' : 'frames'} · palette ${a.palette}`,
  },
  help: 'Each frame is one 8 × 8 CHR tile of two bitplanes: value 0 is transparent and 1–3 read the selected sprite palette. The four sprite palettes are PPU state shared by every sprite.',
};

// --- Atari 8-bit and 5200 --------------------------------------------------------------------

const PM_SIZES: { size: PmSize; label: string; scale: number }[] = [
  { size: 'normal', label: 'Normal · 8 clocks', scale: 1 },
  { size: 'double', label: 'Double · 16 clocks', scale: 2 },
  { size: 'quad', label: 'Quad · 32 clocks', scale: 4 },
];
const objectLabel = (id: number) => (id >= 4 ? `Missile ${id - 4}` : `Player ${id}`);

export const ATARI8: Machine<AtariSprite> = {
  kind: 'atariSprite',
  coreMachine: 'atari8',
  ...spriteTexts('Atari', 'Player/Missile sprite'),
  machineLine: 'Asset editor · Atari 8-bit and 5200',
  suffixes: ['.atari8sprite.json', '.atari8sprite'],
  createSuffix: () => '.atari8sprite.json',
  downloadName: 'sprite.atari8sprite.json',
  newDefault: 'sprite.atari8sprite.json',
  maxFrames: 256,
  blank: (r) => r.atari8.blank(),
  read: (r, text) => r.atari8.read(text),
  write: (r, a) => r.atari8.write(a),
  bytes: (r, a, f) => r.atari8.bytes(a, f).text,
  bytesTitle: 'Player/Missile rows',
  colour: (t, a, v) => (v ? (t.atari[a.colour]?.css ?? null) : null),
  values: (t, a) => [
    { value: 0, label: 'Transparent', css: null },
    { value: 1, label: 'Pixel', css: t.atari[a.colour]?.css ?? null },
  ],
  cell: (a) => (a.spriteId >= 4 ? { w: 48, h: 16 } : { w: 24, h: 16 }),
  preview: (a) => {
    const scale = PM_SIZES.find((s) => s.size === a.size)?.scale ?? 1;
    // A player pixel is one colour clock, a missile pixel two; a scanline is as tall as a clock is wide.
    return a.spriteId >= 4 ? { w: 12 * scale, h: 6 } : { w: 6 * scale, h: 6 };
  },
  previewTitle: 'GTIA preview',
  panel: (t, r, a, change) => (
    <>
      <section className="workshop-section" aria-labelledby="msprite-atari-object-h">
        <h2 id="msprite-atari-object-h">PMG object</h2>
        <label className="msprite-field">
          <span>Object</span>
          <select
            value={a.spriteId}
            onChange={(e) => {
              const id = Number(e.target.value);
              change(r.atari8.object(a, id), `${objectLabel(id)} selected`);
            }}
          >
            {[0, 1, 2, 3, 4, 5, 6, 7].map((id) => (
              <option key={id} value={id}>
                {objectLabel(id)}
              </option>
            ))}
          </select>
        </label>
        <ColourSelect label="Colour" value={a.colour} colours={t.atari} onChange={(v) => change({ ...a, colour: v }, `Colour set to ${t.atari[v].label}`)} />
        <p className="workshop-note">
          {objectLabel(a.spriteId)} uses COLPM{a.spriteId & 3} (${(0xd012 + (a.spriteId & 3)).toString(16).toUpperCase()}), shared by Player {a.spriteId & 3} and Missile {a.spriteId & 3}.
        </p>
        <label className="msprite-field">
          <span>Width</span>
          <select value={a.size} onChange={(e) => change({ ...a, size: e.target.value as PmSize })}>
            {PM_SIZES.map((s) => (
              <option key={s.size} value={s.size}>
                {s.label}
              </option>
            ))}
          </select>
        </label>
        <label className="sprite-check">
          <input type="checkbox" checked={a.fifthPlayer} onChange={(e) => change({ ...a, fifthPlayer: e.target.checked })} />
          Fifth player <span className="workshop-note-inline">missiles in GTIA.COLPF3</span>
        </label>
      </section>
      <section className="workshop-section">
        <h2>Hardware limits</h2>
        <p className="workshop-note">4 players of 8 pixels · 4 missiles of 2 colour clocks · 16 rows a frame here</p>
      </section>
    </>
  ),
  exporter: {
    target: 'atari8',
    defaultName: 'atari-sprites.mbi',
    machineName: 'Atari',
    refusal: 'Atari sprite include names must end in -sprites.mbi and stay inside src/.',
    what: 'Atari sprite include',
    eyebrow: 'Atari Sprite Workshop',
    include: (r, sprites) => r.atari8.include(sprites),
    job: (sprites) => ({ name: 'atariSpriteInclude', args: { sprites } }),
    detail: (a) => `${a.frames.length} ${a.frames.length === 1 ? 'frame' : 'frames'} · ${objectLabel(a.spriteId)}`,
  },
  help: 'A player row is one byte, bit 7 leftmost; a missile row is two colour clocks, stored as $03. Player n and missile n share the colour register COLPMn.',
};

// --- Atari 7800 ------------------------------------------------------------------------------

/** The frames cut or padded to the sprite's cells, values kept within its depth. */
export function reshape7800(a: Atari7800Sprite): Atari7800Sprite {
  const w = a.cellCols * 8;
  const h = a.cellRows * 8;
  const max = a.depth === 1 ? 1 : 3;
  const frames = a.frames.map((f) => Array.from({ length: h }, (_, y) => Array.from({ length: w }, (_, x) => Math.min(f[y]?.[x] ?? 0, max))));
  return { ...a, frames };
}

/**
 * The eight palettes' 24 colour menus of 256 entries each: drawn again only when a palette or
 * the table changes, so a stroke or an import does not rebuild six thousand options. `onPick`
 * must be stable (the screen passes one that reads its latest state).
 */
const PaletteRows = memo(function PaletteRows({ palettes, colours, onPick }: { palettes: number[][]; colours: Colour[]; onPick(palette: number, colour: number, value: number): void }) {
  return (
    <>
      {palettes.map((row, p) => (
        <div key={p} className="msprite-palette-row" role="group" aria-label={`Palette ${p}`}>
          <span>P{p}</span>
          {row.map((c, i) => (
            <select
              key={i}
              aria-label={`Palette ${p} colour ${i + 1}`}
              value={c}
              title={colours[c]?.label}
              style={{ boxShadow: `inset 0 -4px 0 ${colours[c]?.css}` }}
              onChange={(e) => onPick(p, i, Number(e.target.value))}
            >
              {colours.map((col) => (
                <option key={col.index} value={col.index}>
                  {col.label.split(' ')[0]}
                </option>
              ))}
            </select>
          ))}
        </div>
      ))}
    </>
  );
});

const mariaColour = (t: Tables, a: Atari7800Sprite, entry: number) => t.atari[a.palettes[a.palette]?.[entry - 1] ?? 0]?.css ?? null;

export const ATARI7800: Machine<Atari7800Sprite> = {
  kind: 'atari7800Sprite',
  coreMachine: 'atari7800',
  ...spriteTexts('Atari 7800', 'MARIA sprite'),
  machineLine: 'Asset editor · Atari 7800',
  suffixes: ['.atari7800sprite.json', '.atari7800sprite'],
  createSuffix: () => '.atari7800sprite.json',
  downloadName: 'sprite.atari7800sprite.json',
  newDefault: 'sprite.atari7800sprite.json',
  maxFrames: 256,
  blank: (r) => r.atari7800.blank(),
  read: (r, text) => r.atari7800.read(text),
  write: (r, a) => r.atari7800.write(a),
  bytes: (r, a, f) => r.atari7800.bytes(a, f).text,
  bytesTitle: 'MARIA bytes',
  // A depth-1 pixel shows entry 2, the middle colour; two-bit values pick entries 1-3.
  colour: (t, a, v) => (v ? mariaColour(t, a, a.depth === 1 ? 2 : v) : null),
  values: (t, a) =>
    a.depth === 1
      ? [
          { value: 0, label: 'Transparent', css: null },
          { value: 1, label: 'Pixel', css: mariaColour(t, a, 2) },
        ]
      : [{ value: 0, label: (a.mode ?? '160A') === '160B' ? 'Background' : 'Transparent', css: null }, ...[1, 2, 3].map((v) => ({ value: v, label: `Entry ${v}`, css: mariaColour(t, a, v) }))],
  cell: (a) => {
    const wide = a.output === 'kernel' && (a.mode ?? '160A').startsWith('160');
    return { w: wide ? 32 : 20, h: a.cellRows > 1 || a.cellCols > 2 ? 16 : 20 };
  },
  preview: (a) => {
    // In a 160 mode an art pixel is two screen pixels wide.
    const wide = a.output === 'kernel' && (a.mode ?? '160A').startsWith('160') ? 2 : 1;
    const s = Math.max(1, Math.min(16, Math.floor(240 / (a.cellCols * 8 * wide))));
    return { w: s * wide, h: s };
  },
  previewTitle: 'MARIA preview',
  panel: (t, r, a, change, ctx) => {
    const mode = t.modes.find((m) => m.name === (a.mode ?? '160A'));
    return (
      <>
        <section className="workshop-section" aria-labelledby="msprite-7800-output-h">
          <h2 id="msprite-7800-output-h">Output</h2>
          <div role="radiogroup" aria-labelledby="msprite-7800-output-h" className="msprite-choices">
            <button type="button" role="radio" aria-checked={a.output === 'api'} onClick={() => a.output !== 'api' && change(reshape7800({ ...a, output: 'api', cellCols: 1, cellRows: 1, depth: 1 }), 'API sprite: 8 × 8 at one bit per pixel')}>
              API · 8 × 8 one-bit
            </button>
            <button type="button" role="radio" aria-checked={a.output === 'kernel'} onClick={() => a.output !== 'kernel' && change({ ...a, output: 'kernel' }, 'Kernel object: a cell grid in a MARIA mode')}>
              Kernel object
            </button>
          </div>
          {a.output === 'kernel' && (
            <>
              <label className="msprite-field">
                <span>MARIA mode</span>
                <select value={a.mode ?? '160A'} onChange={(e) => change(r.atari7800.withMode(a, e.target.value as MariaModeName), `Mode ${e.target.value}`)}>
                  {t.modes.map((m) => (
                    <option key={m.name} value={m.name} disabled={m.oneBit && a.depth === 2}>
                      {m.name}
                    </option>
                  ))}
                </select>
              </label>
              {mode && <p className="workshop-note">{mode.name}: {mode.note}</p>}
              <NumberField label="Cells across" value={a.cellCols} min={1} max={8} onChange={(v) => change(reshape7800({ ...a, cellCols: v }))} />
              <NumberField label="Cells down" value={a.cellRows} min={1} max={2} onChange={(v) => change(reshape7800({ ...a, cellRows: v }))} />
              <label className="msprite-field">
                <span>Bits per pixel</span>
                <select value={a.depth} onChange={(e) => change(reshape7800({ ...a, depth: Number(e.target.value) }))}>
                  <option value={1}>1</option>
                  <option value={2} disabled={!!mode?.oneBit}>
                    2
                  </option>
                </select>
              </label>
            </>
          )}
        </section>
        <section className="workshop-section" aria-labelledby="msprite-7800-palettes-h">
          <h2 id="msprite-7800-palettes-h">Shared palettes</h2>
          <p className="workshop-note">{ctx.project ? 'The project’s eight MARIA palettes, shared with the Atari 7800 tile-map editor.' : 'This sprite’s own eight MARIA palettes.'}</p>
          <NumberField label="Palette" value={a.palette} min={0} max={7} onChange={(v) => change({ ...a, palette: v }, `Sprite uses palette ${v}`)} />
          <PaletteRows palettes={a.palettes} colours={t.atari} onPick={ctx.setPaletteColour} />
        </section>
      </>
    );
  },
  exporter: {
    target: 'atari7800',
    defaultName: 'atari7800-sprites.mbi',
    machineName: 'Atari 7800',
    refusal: 'Atari 7800 sprite include names must end in -sprites.mbi and stay inside src/.',
    what: 'Atari 7800 sprite include',
    eyebrow: 'Atari 7800 Sprite Workshop',
    include: (r, sprites, name) => r.atari7800.include(sprites, name),
    job: (sprites, includeName) => ({ name: 'atari7800SpriteInclude', args: { sprites, includeName } }),
    detail: (a) => `${a.frames.length} ${a.frames.length === 1 ? 'frame' : 'frames'} · ${a.output === 'api' ? 'API 8 × 8' : `kernel ${a.mode ?? '160A'}`}`,
  },
  help: 'An API shape is 8 × 8 at one bit per pixel and shows entry 2 of its palette. A kernel object is raw MARIA rows in one of six modes; its palette is one of the eight shared ones.',
};

// --- Apple II --------------------------------------------------------------------------------

const HGR_VIOLET = '#D53EF9';
const HGR_GREEN = '#43C300';
const HGR_WHITE = '#FFFFFF';
const HGR_BLACK = '#000000';

/** A hi-res pixel's artifact colour: lit neighbours make white, a lone pixel violet or green by its column's phase. */
export function hgrColour(row: number[], x: number, phase: number): string {
  if (!row[x]) return HGR_BLACK;
  if (row[x - 1] || row[x + 1]) return HGR_WHITE;
  return (x + phase) % 2 === 0 ? HGR_VIOLET : HGR_GREEN;
}

export const APPLE2: Machine<Apple2Graphics> = {
  kind: 'apple2Graphics',
  coreMachine: 'apple2',
  title: 'Apple II Graphics Workshop',
  machineLine: 'Asset editor · Apple II',
  noun: 'Apple II graphics asset',
  suffixes: ['.apple2graphics.json', '.apple2graphics', '.apple2lores.json', '.apple2lores'],
  createSuffix: (a) => (a.mode === 'HGR' ? '.apple2graphics.json' : '.apple2lores.json'),

  saveLabel: 'Apple II graphics asset',
  downloadName: 'apple2-graphics.apple2graphics.json',
  downloaded: 'Apple II graphics asset downloaded',
  newWording: { eyebrow: 'Apple II Graphics Workshop', title: 'New Graphics', intro: 'Create and save blank Apple II graphics in the current project.', field: 'Graphics name', empty: 'Enter a graphics name.', separator: 'Apple II graphics asset names cannot contain folder separators.' },
  newDefault: 'graphics',
  createWording: { noProject: 'Create or open a project before creating a bitmap.', separator: 'Apple II graphics asset names cannot contain folder separators.', success: 'Created Apple II graphics asset', failure: 'Could not create Apple II graphics asset' },
  maxFrames: 256,
  blank: (r) => r.apple2.blank(),
  read: (r, text) => r.apple2.read(text),
  write: (r, a) => r.apple2.write(a),
  bytes: (r, a) => r.apple2.exportText(a),
  bytesTitle: 'MarrowBASIC data',
  // The hi-res screen is black where no pixel is set; a lo-res 0 is transparent.
  colour: (t, a, v) => (a.mode === 'HGR' ? (v ? HGR_WHITE : HGR_BLACK) : v ? (t.apple2[v]?.css ?? null) : null),
  values: (t, a) =>
    a.mode === 'HGR'
      ? [
          { value: 0, label: 'Black', css: HGR_BLACK },
          { value: 1, label: 'Pixel', css: HGR_WHITE },
        ]
      : t.apple2.map((c) => ({ value: c.index, label: c.label, css: c.index ? c.css : null })),
  cell: (a) => {
    const side = Math.max(4, Math.min(32, Math.floor(560 / Math.max(a.width, a.height))));
    return a.mode === 'HGR' ? { w: side, h: side } : { w: side, h: Math.max(4, Math.round(side / 2)) * 1 };
  },
  preview: (a) => {
    // A lo-res block is seven hi-res pixels wide and four tall.
    if (a.mode === 'HGR') {
      const s = Math.max(1, Math.min(16, Math.floor(240 / a.width)));
      return { w: s, h: s };
    }
    const s = Math.max(1, Math.min(4, Math.floor(240 / (7 * a.width))));
    return { w: 7 * s, h: 4 * s };
  },
  previewTitle: 'Apple II preview',
  panel: (t, r, a, change) => (
    <>
      <section className="workshop-section" aria-labelledby="msprite-apple-preset-h">
        <h2 id="msprite-apple-preset-h">Presets</h2>
        <div className="msprite-choices">
          {t.presets.map((p) => (
            <button
              key={p.id}
              type="button"
              disabled={(p.mode === 'HGR') !== (a.mode === 'HGR')}
              onClick={() => change(r.apple2.blank(p.id), 'Preset applied; the drawing area and frames were reset')}
            >
              {p.label}
            </button>
          ))}
        </div>
      </section>
      <section className="workshop-section" aria-labelledby="msprite-apple-area-h">
        <h2 id="msprite-apple-area-h">Drawing area</h2>
        <p className="workshop-note">
          {a.mode === 'HGR' ? 'Hi-res · up to 280 × 192' : a.mode === 'LGR_MIXED' ? 'Lo-res mixed · up to 40 × 40' : 'Lo-res · up to 40 × 48'} · {a.assetType}
        </p>
        <NumberField label="Width" value={a.width} min={1} max={a.mode === 'HGR' ? 280 : 40} onChange={(v) => { const g = r.apple2.resize(a, v, a.height); change(g, `Drawing area set to ${g.width} × ${g.height} cells`); }} />
        <NumberField label="Height" value={a.height} min={1} max={a.mode === 'HGR' ? 192 : a.mode === 'LGR_MIXED' ? 40 : 48} onChange={(v) => { const g = r.apple2.resize(a, a.width, v); change(g, `Drawing area set to ${g.width} × ${g.height} cells`); }} />
        <NumberField label="Anchor X" value={a.anchorX} min={0} max={a.width - 1} onChange={(v) => change({ ...a, anchorX: v })} />
        <NumberField label="Anchor Y" value={a.anchorY} min={0} max={a.height - 1} onChange={(v) => change({ ...a, anchorY: v })} />
        <NumberField label="Advance X" value={a.advanceX} min={1} max={a.mode === 'HGR' ? 280 : 40} onChange={(v) => change({ ...a, advanceX: v })} />
        {a.mode === 'HGR' && (
          <div role="radiogroup" aria-label="HGR artifact phase" className="msprite-choices">
            {['A', 'B'].map((name, phase) => (
              <button key={name} type="button" role="radio" aria-checked={a.hgrPhase === phase} onClick={() => change({ ...a, hgrPhase: phase }, `HGR artifact phase ${name} selected`)}>
                Phase {name}
              </button>
            ))}
          </div>
        )}
      </section>
    </>
  ),
  exporter: null,
  help: 'Hi-res values are single pixels whose colour depends on their phase and their neighbours; lo-res cells are one of sixteen colours, 0 transparent. The export is text for the clipboard; nothing is written to src/.',
};
