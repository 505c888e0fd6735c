import type { Cell, Instrument, Pattern, Row, Song } from './rules';

/**
 * The Music Workshop's editing: where the cursor is in the pattern, and the pure edits a key or
 * a field makes to the song. Each edit returns a new song (or the same one when nothing
 * changed), so the screen records one undo step per edit that changed something.
 */

/** The cursor's column inside a lane: the note, the instrument number, the effect. */
export type Column = 0 | 1 | 2;
export interface Cursor {
  row: number;
  lane: number;
  column: Column;
}

export interface PatternView {
  /** Index into song.patterns of the pattern on screen. */
  pattern: number;
  cursor: Cursor;
  /** The octave of the piano's lower row (its upper row plays one above). */
  octave: number;
  /** Rows the cursor moves on after an entry. */
  step: number;
  /** The instrument a new note gets: the patch panel's. */
  instrument: number;
}

export const LANES = 4;
export const LOWEST_OCTAVE = 2;
export const HIGHEST_OCTAVE = 6;
const NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];

/** The tracker keyboard: two rows of a piano, the lower from Z and the upper from Q. */
const PIANO: Record<string, number> = {
  z: 0, s: 1, x: 2, d: 3, c: 4, v: 5, g: 6, b: 7, h: 8, n: 9, j: 10, m: 11, ',': 12, l: 13, '.': 14, ';': 15, '/': 16,
  q: 12, '2': 13, w: 14, '3': 15, e: 16, r: 17, '5': 18, t: 19, '6': 20, y: 21, '7': 22, u: 23, i: 24, '9': 25, o: 26, '0': 27, p: 28,
};

/** A note number as the song writes it: 60 → "C-4", 61 → "C#4". */
export function noteName(n: number): string {
  return `${NAMES[n % 12]}${Math.floor(n / 12) - 1}`;
}

/** The note a piano key plays at an octave, kept inside the entry list C-2..B-6; null for other keys. */
export function pianoNote(key: string, octave: number): string | null {
  const offset = PIANO[key.toLowerCase()];
  if (offset === undefined) return null;
  const n = (octave + 1) * 12 + offset;
  return noteName(Math.max(36, Math.min(95, n)));
}

export function startView(song: Song, instrument = song.instruments[0]?.id ?? 1): PatternView {
  return { pattern: 0, cursor: { row: 0, lane: 0, column: 0 }, octave: 4, step: 1, instrument };
}

function rowsOf(song: Song, view: PatternView): number {
  return song.patterns[view.pattern]?.rows.length ?? 1;
}

function withCell(song: Song, patternIndex: number, row: number, lane: number, f: (c: Cell) => Cell): Song {
  const pattern = song.patterns[patternIndex];
  if (!pattern || !pattern.rows[row]) return song;
  const before = pattern.rows[row][lane];
  const after = f(before);
  if (after.note === before.note && after.instrument === before.instrument && after.effect === before.effect) return song;
  const rows = pattern.rows.slice();
  const cells = rows[row].slice() as Row;
  // A typed note is the editor's own: a module's carried period and volume belong to the old one.
  const { period: _p, volume: _v, ...plain } = after;
  cells[lane] = after.note !== before.note ? plain : after;
  rows[row] = cells;
  const patterns = song.patterns.slice();
  patterns[patternIndex] = { ...pattern, rows };
  return { ...song, patterns };
}

/** Moves the cursor; rows wrap round the pattern as a tracker's do, columns run across lanes. */
export function moveCursor(song: Song, view: PatternView, rows: number, columns = 0): PatternView {
  const count = rowsOf(song, view);
  const row = (((view.cursor.row + rows) % count) + count) % count;
  let flat = view.cursor.lane * 3 + view.cursor.column + columns;
  flat = ((flat % (LANES * 3)) + LANES * 3) % (LANES * 3);
  return { ...view, cursor: { row, lane: Math.floor(flat / 3), column: (flat % 3) as Column } };
}

function jumpTo(song: Song, view: PatternView, row: number): PatternView {
  return { ...view, cursor: { ...view.cursor, row: Math.max(0, Math.min(rowsOf(song, view) - 1, row)) } };
}

export interface KeyResult {
  song: Song;
  view: PatternView;
  /** The key was the grid's: the screen stops it going further. */
  handled: boolean;
}

/**
 * A key pressed on the pattern grid. Arrows, Tab, Page Up/Down, Home and End move; on a note
 * column the piano keys enter a note with the patch panel's instrument, "=" a note off, and
 * "[" and "]" shift the octave; on the instrument column digits type the number; on the effect
 * column letters and digits type the three characters; Delete and Backspace clear the field.
 * Every entry moves the cursor on by the step.
 */
export function keyOnGrid(song: Song, view: PatternView, key: string, mods: { shift?: boolean; ctrl?: boolean } = {}): KeyResult {
  const same = (v: PatternView): KeyResult => ({ song, view: v, handled: true });
  const { row, lane, column } = view.cursor;
  const entered = (next: Song): KeyResult => ({ song: next, view: moveCursor(next, view, view.step), handled: true });
  if (mods.ctrl) return { song, view, handled: false };
  switch (key) {
    case 'ArrowUp':
      return same(moveCursor(song, view, -1));
    case 'ArrowDown':
      return same(moveCursor(song, view, 1));
    case 'ArrowLeft':
      return same(moveCursor(song, view, 0, -1));
    case 'ArrowRight':
      return same(moveCursor(song, view, 0, 1));
    case 'Tab': {
      const lanes = mods.shift ? -1 : 1;
      const next = (((lane + lanes) % LANES) + LANES) % LANES;
      return same({ ...view, cursor: { row, lane: next, column: 0 } });
    }
    case 'PageUp':
      return same(jumpTo(song, view, row - 16));
    case 'PageDown':
      return same(jumpTo(song, view, row + 16));
    case 'Home':
      return same(jumpTo(song, view, 0));
    case 'End':
      return same(jumpTo(song, view, rowsOf(song, view) - 1));
    case 'Delete':
    case 'Backspace':
      return entered(
        withCell(song, view.pattern, row, lane, (c) =>
          column === 0 ? { ...c, note: null } : column === 1 ? { ...c, instrument: 1 } : { ...c, effect: '' },
        ),
      );
  }
  if (column === 0) {
    if (key === '[') return same({ ...view, octave: Math.max(LOWEST_OCTAVE, view.octave - 1) });
    if (key === ']') return same({ ...view, octave: Math.min(HIGHEST_OCTAVE, view.octave + 1) });
    if (key === '=') return entered(withCell(song, view.pattern, row, lane, (c) => ({ ...c, note: 'OFF' })));
    const note = pianoNote(key, view.octave);
    if (note) return entered(withCell(song, view.pattern, row, lane, (c) => ({ ...c, note, instrument: view.instrument })));
    return { song, view, handled: false };
  }
  if (column === 1 && /^[0-9]$/.test(key)) {
    const digit = Number(key);
    return {
      song: withCell(song, view.pattern, row, lane, (c) => {
        // Two digits type a two-digit number; a number no instrument has starts over.
        const two = (c.instrument % 10) * 10 + digit;
        return { ...c, instrument: two >= 1 && song.instruments.some((i) => i.id === two) ? two : Math.max(1, digit) };
      }),
      view,
      handled: true,
    };
  }
  if (column === 2 && /^[0-9a-zA-Z]$/.test(key)) {
    const next = withCell(song, view.pattern, row, lane, (c) => ({ ...c, effect: (c.effect + key.toUpperCase()).slice(-3) }));
    const full = (next.patterns[view.pattern].rows[row][lane].effect ?? '').length === 3;
    return { song: next, view: full && song.patterns[view.pattern].rows[row][lane].effect.length === 2 ? moveCursor(next, view, view.step) : view, handled: true };
  }
  return { song, view, handled: false };
}

/** The instrument the focused cell plays, for the patch panel: its own number when it has a note. */
export function focusedInstrument(song: Song, view: PatternView): number {
  const cell = song.patterns[view.pattern]?.rows[view.cursor.row]?.[view.cursor.lane];
  if (cell?.note && cell.note !== 'OFF' && song.instruments.some((i) => i.id === cell.instrument)) return cell.instrument;
  return view.instrument;
}

export function toggleLane(song: Song, lane: number): Song {
  const tracks = song.tracks.map((t, i) => (i === lane ? { ...t, enabled: !t.enabled } : t));
  return { ...song, tracks };
}

export function setInstrument(song: Song, id: number, change: Partial<Instrument>): Song {
  return { ...song, instruments: song.instruments.map((i) => (i.id === id ? { ...i, ...change } : i)) };
}

export function addInstrument(song: Song, from: Instrument): { song: Song; id: number } {
  const id = Math.max(0, ...song.instruments.map((i) => i.id)) + 1;
  return { song: { ...song, instruments: [...song.instruments, { ...from, id, name: `Instrument ${id}` }] }, id };
}

/** A new empty pattern of `rows` rows, appended to the song order. */
export function addPattern(song: Song, rows = 32): { song: Song; index: number } {
  const id = Math.max(-1, ...song.patterns.map((p) => p.id)) + 1;
  const empty = (): Cell => ({ note: null, instrument: 1, effect: '' });
  const pattern: Pattern = {
    id,
    name: `Pattern ${id.toString(16).toUpperCase().padStart(2, '0')}`,
    rows: Array.from({ length: rows }, () => [empty(), empty(), empty(), empty()] as Row),
  };
  return { song: { ...song, patterns: [...song.patterns, pattern], order: [...song.order, id] }, index: song.patterns.length };
}

/** The song's length in rows as it plays: every order entry's pattern in turn. */
export function songRowCount(song: Song): number {
  return song.order.reduce((n, id) => n + (song.patterns.find((p) => p.id === id)?.rows.length ?? 0), 0);
}
