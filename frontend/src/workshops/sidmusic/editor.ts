import { emptyHistory, recordStep, redoStep, undoStep, type History } from '../common/undo';
import type { Cell, Patch, Pattern, Row, Tune } from './rules';

export const ROWS = 32;
export const VOICE_NAMES = ['Bass / rhythm', 'Lead / harmony', 'Counterline / drums'] as const;
const SEMITONES: Record<string, number> = { C: 0, 'C#': 1, D: 2, 'D#': 3, E: 4, F: 5, 'F#': 6, G: 7, 'G#': 8, A: 9, 'A#': 10, B: 11 };
const NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];

/** The notes offered for entry, C-1 to B-6. */
export const NOTE_LIST: string[] = Array.from({ length: 72 }, (_, i) => noteName(24 + i));

export function noteName(n: number): string {
  return `${NAMES[n % 12]}${Math.floor(n / 12) - 1}`;
}
export function noteNumber(name: string): number | null {
  const m = /^([A-G])([#-])(\d)$/.exec(name);
  if (!m) return null;
  return (Number(m[3]) + 1) * 12 + SEMITONES[m[2] === '#' ? `${m[1]}#` : m[1]] ;
}

/** A typed note cell: `c4` is `C-4`, an empty text clears, `OFF` releases; anything else keeps `previous`. */
export function parseNote(text: string, previous: string | null): string | null {
  const t = text.trim().toUpperCase();
  if (t === '') return null;
  if (t.length > 4) return previous;
  if (t === 'OFF') return 'OFF';
  const m = /^([A-G])(#|-)?(\d)$/.exec(t);
  if (!m) return previous;
  const name = `${m[1]}${m[2] ?? '-'}${m[3]}`;
  // E# and B# are not notes of this list.
  return SEMITONES[m[2] === '#' ? `${m[1]}#` : m[1]] === undefined ? previous : name;
}

/** Arpeggio text: numbers split at blanks and commas, rounded, clamped to ±24, eight kept; nothing numeric keeps `old`. */
export function parseArpeggio(text: string, old: number[]): number[] {
  const values = text
    .split(/[\s,]+/)
    .filter((s) => s !== '')
    .map(Number)
    .filter((v) => Number.isFinite(v))
    .map((v) => Math.max(-24, Math.min(24, Math.round(v))))
    .slice(0, 8);
  return values.length ? values : old;
}

// --- waveforms ---------------------------------------------------------------------------
const MEMBERS = [
  { name: 'triangle', bit: 16, glyph: '△', text: 'soft and hollow, the quietest of the four' },
  { name: 'sawtooth', bit: 32, glyph: '╱', text: 'bright and buzzy - every harmonic at once' },
  { name: 'pulse', bit: 64, glyph: '▯', text: 'hollow, and its width decides which harmonics are missing' },
  { name: 'noise', bit: 128, glyph: '▦', text: "a hiss with no pitch, which is the chip's percussion" },
];
export const WAVEFORMS = [
  'triangle', 'sawtooth', 'pulse', 'noise', 'triangle+sawtooth', 'triangle+pulse', 'sawtooth+pulse', 'triangle+sawtooth+pulse',
  'triangle+noise', 'sawtooth+noise', 'pulse+noise', 'triangle+sawtooth+noise', 'triangle+pulse+noise', 'sawtooth+pulse+noise',
  'triangle+sawtooth+pulse+noise', 'silent',
];
const members = (w: string) => (w === 'silent' ? [] : MEMBERS.filter((m) => w.split('+').includes(m.name)));
export const waveformBits = (w: string) => members(w).reduce((s, m) => s + m.bit, 0);
export const waveformLabel = (w: string) => (w === 'silent' ? '∅ Silent' : members(w).map((m) => m.glyph).join(' + '));
const capital = (s: string) => s[0].toUpperCase() + s.slice(1);
export function waveformLine(w: string): string {
  const ms = members(w);
  if (ms.length === 0) return 'No oscillator at all: the gate opens and the envelope shapes nothing, which is how a player takes a voice away for a frame.';
  if (ms.length === 1) return `${capital(ms[0].name)}: ${ms[0].text}. One generator.`;
  return `${ms.length} generators at once - ${ms.map((m) => m.text).join(', and ')}. The chip ANDs their outputs bit by bit, which is where its combined timbres come from: this is a shape that none of them makes alone. Ring modulation reaches the triangle here and nothing else.`;
}
export const controlValue = (p: Patch, gate: boolean) => waveformBits(p.waveform) + (p.sync ? 2 : 0) + (p.ringMod ? 4 : 0) + (gate ? 1 : 0);

export const FILTER_MODES: [string, number, string][] = [
  ['off', 0, 'Off / bypass'],
  ['lowpass', 16, 'Low-pass · full'],
  ['bandpass', 32, 'Band-pass · thin'],
  ['lowpass+bandpass', 48, 'LP + BP · full and thin'],
  ['highpass', 64, 'High-pass · bright'],
  ['notch', 80, 'Notch · LP + HP'],
  ['bandpass+highpass', 96, 'BP + HP · thin and bright'],
  ['lowpass+bandpass+highpass', 112, 'All three · LP + BP + HP'],
];
export const ROW_EFFECTS: [string, string][] = [
  ['Axy', 'Arpeggio: root, +x, +y semitones'],
  ['Vxy', 'Vibrato: depth x, speed y'],
  ['Uxx', 'Slide pitch upward'],
  ['Dxx', 'Slide pitch downward'],
  ['Fxx', 'Set filter cutoff from hex xx'],
];

export const hex2 = (v: number) => v.toString(16).toUpperCase().padStart(2, '0');
export const hex3 = (v: number) => v.toString(16).toUpperCase().padStart(3, '0');

/** The SID frequency register of a note under the tune's clock and detune. */
export function frequencyRegister(tune: Tune, note: number): number {
  const clock = tune.clock === 'ntsc' ? 1022727 : 985248;
  const f = 440 * 2 ** ((note - 69) / 12) * 2 ** ((tune.tuningCents ?? 0) / 1200);
  return Math.max(0, Math.min(65535, Math.round((f * 16777216) / clock)));
}

/** The Live register view: what the chip's registers hold for a cell of voice `voice` played by `patch`. */
export function liveRegisters(tune: Tune, voice: number, patch: Patch, note: string | null): { address: string; name: string; value: string }[] {
  const base = 0xd400 + 7 * voice;
  const n = note && note !== 'OFF' ? noteNumber(note) ?? 60 : 60;
  const freq = frequencyRegister(tune, n);
  const mode = FILTER_MODES.find((m) => m[0] === tune.filter.mode)?.[1] ?? 0;
  const route = tune.instruments.slice(0, 3).reduce((s, p, i) => s + (p.filter ? 1 << i : 0), 0);
  const at = (offset: number) => `$${(base + offset).toString(16).toUpperCase()}`;
  return [
    { address: at(0), name: 'FREQ LO', value: hex2(freq & 255) },
    { address: at(1), name: 'FREQ HI', value: hex2(freq >> 8) },
    { address: at(2), name: 'PULSE LO', value: hex2(patch.pulseWidth & 255) },
    { address: at(3), name: 'PULSE HI', value: hex2(patch.pulseWidth >> 8) },
    { address: at(4), name: 'CONTROL', value: hex2(controlValue(patch, true)) },
    { address: at(5), name: 'ATTACK / DECAY', value: hex2(patch.attack * 16 + patch.decay) },
    { address: at(6), name: 'SUSTAIN / RELEASE', value: hex2(patch.sustain * 16 + patch.release) },
    { address: '$D415', name: 'FILTER LO', value: hex2(tune.filter.cutoff & 7) },
    { address: '$D416', name: 'FILTER HI', value: hex2(tune.filter.cutoff >> 3) },
    { address: '$D417', name: 'RESONANCE / ROUTE', value: hex2(tune.filter.resonance * 16 + route) },
    { address: '$D418', name: 'MODE / VOLUME', value: hex2(mode + tune.masterVolume) },
  ];
}

// --- the editor's state -----------------------------------------------------------------
export interface Cursor {
  row: number;
  voice: number;
  /** 0 note, 1 instrument, 2 effect. */
  field: number;
}
export interface SidEditor {
  tune: Tune;
  /** Index into tune.patterns of the pattern on the grid. */
  pattern: number;
  /** Index into tune.instruments. */
  patch: number;
  cursor: Cursor;
  status: string;
  history: History<Tune>;
}

export function startEditor(tune: Tune, status: string): SidEditor {
  const first = tune.patterns.findIndex((p) => p.id === tune.order[0]);
  return { tune, pattern: Math.max(0, first), patch: 0, cursor: { row: 0, voice: 0, field: 0 }, status, history: emptyHistory() };
}

/** A change to the tune, recorded as one undo step. */
export function edit(e: SidEditor, change: (t: Tune) => Tune, status?: string): SidEditor {
  const tune = change(e.tune);
  if (tune === e.tune) return status === undefined ? e : { ...e, status };
  return fit({ ...e, tune, history: recordStep(e.history, e.tune), status: status ?? e.status });
}
/** Keeps the selections inside the tune after a change. */
function fit(e: SidEditor): SidEditor {
  return { ...e, pattern: Math.min(e.pattern, e.tune.patterns.length - 1), patch: Math.min(e.patch, e.tune.instruments.length - 1) };
}
export function undo(e: SidEditor): SidEditor {
  const step = undoStep(e.history, e.tune);
  return step ? fit({ ...e, tune: step.state, history: step.history }) : e;
}
export function redo(e: SidEditor): SidEditor {
  const step = redoStep(e.history, e.tune);
  return step ? fit({ ...e, tune: step.state, history: step.history }) : e;
}

const blankRow = (): Row => [0, 1, 2].map(() => ({ note: null, instrument: 1, effect: '' })) as Row;

export function setCell(e: SidEditor, row: number, voice: number, change: Partial<Cell>): SidEditor {
  return edit(e, (t) => {
    const pattern = t.patterns[e.pattern];
    const old = pattern.rows[row]?.[voice];
    if (!old) return t;
    const cell = { ...old, ...change };
    if (cell.note === old.note && cell.instrument === old.instrument && cell.effect === old.effect) return t;
    const rows = pattern.rows.map((r, i) => (i === row ? (r.map((c, v) => (v === voice ? cell : c)) as Row) : r));
    return { ...t, patterns: t.patterns.map((p, i) => (i === e.pattern ? { ...p, rows } : p)) };
  });
}

/** Selecting a cell brings its patch. */
export function selectCell(e: SidEditor, cursor: Cursor): SidEditor {
  const rows = e.tune.patterns[e.pattern].rows;
  const row = Math.max(0, Math.min(rows.length - 1, cursor.row));
  const voice = Math.max(0, Math.min(2, cursor.voice));
  const cell = rows[row]?.[voice];
  const patch = cell ? Math.max(0, e.tune.instruments.findIndex((p) => p.id === cell.instrument)) : e.patch;
  return { ...e, cursor: { row, voice, field: Math.max(0, Math.min(2, cursor.field)) }, patch };
}

/** Moves the cursor as a tracker does: arrows by cell and field, Tab by voice, Page by 8 rows, Home/End to the ends. */
export function moveCursor(e: SidEditor, key: string, shift = false): SidEditor | null {
  const c = e.cursor;
  const last = e.tune.patterns[e.pattern].rows.length - 1;
  const wrap = (r: number) => ((r % (last + 1)) + last + 1) % (last + 1);
  switch (key) {
    case 'ArrowDown':
      return selectCell(e, { ...c, row: wrap(c.row + 1) });
    case 'ArrowUp':
      return selectCell(e, { ...c, row: wrap(c.row - 1) });
    case 'ArrowRight':
      return selectCell(e, c.field < 2 ? { ...c, field: c.field + 1 } : { ...c, voice: (c.voice + 1) % 3, field: 0 });
    case 'ArrowLeft':
      return selectCell(e, c.field > 0 ? { ...c, field: c.field - 1 } : { ...c, voice: (c.voice + 2) % 3, field: 2 });
    case 'Tab':
      return selectCell(e, { ...c, voice: (c.voice + (shift ? 2 : 1)) % 3, field: 0 });
    case 'PageDown':
      return selectCell(e, { ...c, row: Math.min(last, c.row + 8) });
    case 'PageUp':
      return selectCell(e, { ...c, row: Math.max(0, c.row - 8) });
    case 'Home':
      return selectCell(e, { ...c, row: 0 });
    case 'End':
      return selectCell(e, { ...c, row: last });
    default:
      return null;
  }
}

/** The piano keys of a tracker: two rows of the keyboard from C of `octave`. */
const PIANO = 'zsxdcvgbhnjmq2w3er5t6y7ui';
export function pianoNote(key: string, octave: number): string | null {
  const i = PIANO.indexOf(key.toLowerCase());
  if (i < 0 || key.length !== 1) return null;
  const n = (octave + 1) * 12 + i;
  return n >= 24 && n <= 95 ? noteName(n) : null;
}

/** A key typed in the grid: a note, OFF (the 1 key), Delete clears; the cursor then steps down. */
export function typeInGrid(e: SidEditor, key: string, octave: number): SidEditor | null {
  const { row, voice, field } = e.cursor;
  const cell = e.tune.patterns[e.pattern].rows[row][voice];
  const down = (x: SidEditor) => selectCell(x, { ...x.cursor, row: Math.min(x.tune.patterns[x.pattern].rows.length - 1, row + 1) });
  if (key === 'Delete' || key === 'Backspace' || key === '.') {
    return down(setCell(e, row, voice, field === 0 ? { note: null } : field === 1 ? { instrument: 1 } : { effect: '' }));
  }
  if (field === 0) {
    const note = key === '1' ? 'OFF' : pianoNote(key, octave);
    if (!note) return null;
    return down(setCell(e, row, voice, { note, instrument: e.tune.instruments[e.patch]?.id ?? 1 }));
  }
  if (field === 1 && /^[0-9]$/.test(key)) {
    // Two digits typed in turn make a number of two places.
    const typed = Number(`${cell.instrument < 10 ? cell.instrument : ''}${key}`);
    const id = typed >= 1 && typed <= e.tune.instruments.length ? typed : Number(key);
    if (id < 1 || id > e.tune.instruments.length) return null;
    return setCell(e, row, voice, { instrument: id });
  }
  return null;
}

// --- patterns and order -----------------------------------------------------------------
const freeId = (t: Tune) => {
  for (let id = 0; id < 64; id++) if (!t.patterns.some((p) => p.id === id)) return id;
  return null;
};

export function addPattern(e: SidEditor): SidEditor {
  const id = freeId(e.tune);
  if (id === null) return { ...e, status: 'A tune holds at most 64 patterns.' };
  const pattern: Pattern = { id, name: `Pattern ${hex2(id)}`, rows: Array.from({ length: ROWS }, blankRow) };
  const next = edit(e, (t) => ({ ...t, patterns: [...t.patterns, pattern], order: [...t.order, id], patternEnabled: [...t.patternEnabled, id] }));
  return { ...next, pattern: next.tune.patterns.length - 1, status: `Added ${pattern.name}` };
}

export function duplicatePattern(e: SidEditor): SidEditor {
  const id = freeId(e.tune);
  const source = e.tune.patterns[e.pattern];
  if (id === null) return { ...e, status: 'A tune holds at most 64 patterns.' };
  const pattern: Pattern = { id, name: `${source.name} copy`, rows: source.rows.map((r) => r.map((c) => ({ ...c })) as Row) };
  const next = edit(e, (t) => ({ ...t, patterns: [...t.patterns, pattern], order: [...t.order, id], patternEnabled: [...t.patternEnabled, id] }));
  return { ...next, pattern: next.tune.patterns.length - 1, status: `Duplicated ${source.name}` };
}

/** Removes the pattern on the grid and its order entries; the order falls back to the first remaining pattern. */
export function removePattern(e: SidEditor): SidEditor {
  if (e.tune.patterns.length <= 1) return { ...e, status: 'Keep at least one pattern in the tune.' };
  const gone = e.tune.patterns[e.pattern];
  const next = edit(e, (t) => {
    const patterns = t.patterns.filter((p) => p.id !== gone.id);
    const order = t.order.filter((id) => id !== gone.id);
    let enabled = t.patternEnabled.filter((id) => id !== gone.id);
    if (enabled.length === 0) enabled = [patterns[0].id];
    return { ...t, patterns, order: order.length ? order : [patterns[0].id], patternEnabled: enabled };
  }, `Removed ${gone.name}`);
  return { ...next, pattern: Math.min(e.pattern, next.tune.patterns.length - 1) };
}

/** Moves order entry `at` one place up (-1) or down (+1). */
export function moveOrder(e: SidEditor, at: number, by: -1 | 1): SidEditor {
  const to = at + by;
  if (to < 0 || to >= e.tune.order.length) return e;
  const name = e.tune.patterns.find((p) => p.id === e.tune.order[at])?.name ?? '';
  return edit(e, (t) => {
    const order = [...t.order];
    [order[at], order[to]] = [order[to], order[at]];
    return { ...t, order };
  }, `Moved ${name} ${by < 0 ? 'up' : 'down'}`);
}

export function toggleIncluded(e: SidEditor, id: number): SidEditor {
  const t = e.tune;
  const name = t.patterns.find((p) => p.id === id)?.name ?? '';
  if (t.patternEnabled.includes(id)) {
    if (t.patternEnabled.length <= 1) return { ...e, status: 'Keep at least one pattern enabled for playback.' };
    return edit(e, (x) => ({ ...x, patternEnabled: x.patternEnabled.filter((p) => p !== id) }), `Excluded ${name} in playback`);
  }
  return edit(e, (x) => ({ ...x, patternEnabled: [...x.patternEnabled, id] }), `Included ${name} in playback`);
}

// --- patches ------------------------------------------------------------------------------
export function setPatch(e: SidEditor, change: Partial<Patch>, status?: string): SidEditor {
  return edit(e, (t) => ({ ...t, instruments: t.instruments.map((p, i) => (i === e.patch ? { ...p, ...change } : p)) }), status);
}

export function addPatch(e: SidEditor): SidEditor {
  const id = Math.max(...e.tune.instruments.map((p) => p.id)) + 1;
  if (id > 16) return { ...e, status: 'A tune holds at most 16 instruments made here.' };
  const copy: Patch = { ...e.tune.instruments[e.patch], id, name: `Instrument ${id}` };
  const next = edit(e, (t) => ({ ...t, instruments: [...t.instruments, copy] }), `Added Instrument ${id}`);
  return { ...next, patch: next.tune.instruments.length - 1 };
}

export type PatchSetup = Omit<Patch, 'id' | 'name'>;
export function patchSetup(p: Patch): PatchSetup {
  const { id: _id, name: _name, ...setup } = p;
  return setup;
}
export function pasteSetup(e: SidEditor, setup: PatchSetup): SidEditor {
  return { ...setPatch(e, setup), status: `Pasted setup into ${e.tune.instruments[e.patch].name}` };
}

export function addWaveStep(e: SidEditor): SidEditor {
  const p = e.tune.instruments[e.patch];
  const last = p.waveTable.length ? p.waveTable[p.waveTable.length - 1].tick : 0;
  if (p.waveTable.length && last >= 255) return e;
  return setPatch(e, { waveTable: [...p.waveTable, { tick: p.waveTable.length ? last + 1 : 1, waveform: p.waveform }] });
}

export type WaveStep = Patch['waveTable'][number];

/**
 * Changes step `index` of the selected patch's wave program. A tick is rounded and kept to
 * 0–255, and the steps are kept in tick order, as they play: the program advances through them
 * in turn, so a step listed after a later tick would only sound after it.
 */
export function setWaveStep(e: SidEditor, index: number, change: Partial<WaveStep>): SidEditor {
  const p = e.tune.instruments[e.patch];
  const step = p.waveTable[index];
  if (!step) return e;
  const tick = change.tick === undefined || !Number.isFinite(change.tick) ? step.tick : Math.max(0, Math.min(255, Math.round(change.tick)));
  const waveform = change.waveform !== undefined && WAVEFORMS.includes(change.waveform) ? change.waveform : step.waveform;
  if (tick === step.tick && waveform === step.waveform) return e;
  const table = p.waveTable.map((s, i) => (i === index ? { tick, waveform } : s)).sort((a, b) => a.tick - b.tick);
  return setPatch(e, { waveTable: table }, `Wave program step at tick ${tick} plays ${waveform}`);
}

export function removeWaveStep(e: SidEditor, index: number): SidEditor {
  const p = e.tune.instruments[e.patch];
  const step = p.waveTable[index];
  if (!step) return e;
  return setPatch(e, { waveTable: p.waveTable.filter((_, i) => i !== index) }, `Removed the wave program step at tick ${step.tick} from ${p.name}`);
}

/** The patch's warnings: ring modulation without a triangle, filter routing with the filter off. */
export function patchWarnings(t: Tune, p: Patch): string[] {
  const out: string[] = [];
  if (p.ringMod && !(waveformBits(p.waveform) & 16)) out.push('Ring modulation only reaches the triangle waveform: add triangle to hear it.');
  if (p.filter && t.filter.mode === 'off') out.push('This patch routes through the filter, but the filter mode is off: choose a mode on the SID chip tab.');
  return out;
}

/** Clear tune: the blank tune under the old name and author. */
export function clearTune(e: SidEditor, blank: Tune, hasFile: boolean): SidEditor {
  const name = e.tune.name;
  const next = edit(e, () => ({ ...blank, name, author: e.tune.author }));
  return { ...next, pattern: 0, patch: 0, cursor: { row: 0, voice: 0, field: 0 }, status: `Cleared ${name} - one empty pattern and one instrument.${hasFile ? ' Save writes the empty tune over the same file.' : ''}` };
}

/** The status of a finished import. */
export function importStatus(file: string, r: { tune: Tune; warnings: string[]; limitedTo64Patterns: boolean; seconds?: number }): string {
  const from = r.seconds !== undefined ? ` from ${Math.round(r.seconds)}s of the tune's own player` : '';
  let text = `Converted ${file} into a new tune: ${r.tune.patterns.length} patterns · ${r.tune.instruments.length} instruments${from}. Save will ask for a file name`;
  if (r.warnings.length) text += ` · ${r.warnings.join(' ')}`;
  if (r.limitedTo64Patterns) text += ' · limited to 64 patterns';
  return text;
}

/** Row length of the preview in seconds. */
export const rowSeconds = (t: Tune) => (2.5 * t.speed) / t.bpm;
