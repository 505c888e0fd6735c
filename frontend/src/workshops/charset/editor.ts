import { recordStep, redoStep, undoStep, type History } from '../common/undo';
import { hex2, type CharsetMode, type CharsetPalette, type CharsetProject, type CharsetRules, type Glyph } from './rules';

/**
 * The Charset/Tile Editor's editing state and its edits, as pure functions: the screen
 * dispatches them and tests drive them without a screen. Every edit of the glyphs (a stroke, a
 * tool, a copy, Byte data, a mode switch, an opened dump) is one undo step of the glyphs and
 * mode; the palette is a setting and stays out of the history.
 */

export type Tool = 'draw' | 'erase' | 'fill';

export interface Snapshot {
  mode: CharsetMode;
  glyphs: Glyph[];
}

export interface CharsetEditor {
  project: CharsetProject;
  selected: number;
  copyTarget: number;
  /** What Draw, Fill and Invert write: 1 (lit) in standard mode, a slot 0..3 in multicolour. */
  paint: number;
  tool: Tool;
  history: History<Snapshot>;
  status: string;
}

/** A loaded or new project opens on its first glyph with anything drawn, painting value 1. */
export function startEditor(project: CharsetProject, status = ''): CharsetEditor {
  const lit = project.glyphs.findIndex((g) => g.some((row) => row.some((v) => v !== 0)));
  const selected = lit < 0 ? 0 : lit;
  return { project, selected, copyTarget: selected === 255 ? 0 : selected + 1, paint: 1, tool: 'draw', history: { past: [], future: [] }, status };
}

/** The value a stroke writes. */
export function strokeValue(e: CharsetEditor): number {
  return e.tool === 'erase' ? 0 : e.paint;
}

function snapshot(e: CharsetEditor): Snapshot {
  return { mode: e.project.mode, glyphs: e.project.glyphs };
}

function withGlyphs(e: CharsetEditor, glyphs: Glyph[], status: string, patch: Partial<CharsetEditor> = {}): CharsetEditor {
  return { ...e, history: recordStep(e.history, snapshot(e)), project: { ...e.project, glyphs }, status, ...patch };
}

function replaceGlyph(e: CharsetEditor, index: number, glyph: Glyph, status: string): CharsetEditor {
  return withGlyphs(e, e.project.glyphs.map((g, i) => (i === index ? glyph : g)), status);
}

const editing = (e: CharsetEditor) => `Editing glyph ${hex2(e.selected)}`;

/** A finished stroke (or fill) on the grid: its glyph replaces the selected one as one step. */
export function strokeGlyph(e: CharsetEditor, glyph: Glyph): CharsetEditor {
  return replaceGlyph(e, e.selected, glyph, editing(e));
}

export function clearGlyph(e: CharsetEditor): CharsetEditor {
  const width = e.project.mode === 'multicolor' ? 4 : 8;
  const blank = Array.from({ length: 8 }, () => new Array<number>(width).fill(0));
  return replaceGlyph(e, e.selected, blank, `Cleared glyph ${hex2(e.selected)}`);
}

export function invertGlyph(e: CharsetEditor, rules: CharsetRules): CharsetEditor {
  return replaceGlyph(e, e.selected, rules.invert(e.project.glyphs[e.selected], Math.max(1, e.paint)), editing(e));
}

export function copyGlyph(e: CharsetEditor): CharsetEditor {
  const source = e.project.glyphs[e.selected];
  return replaceGlyph(e, e.copyTarget, source, `Copied glyph ${hex2(e.selected)} to glyph ${hex2(e.copyTarget)}`);
}

export const BYTE_DATA_REFUSAL = 'Byte data must contain exactly 8 values from $00 to $FF';

/** Byte data left: the glyph it spells, or the refusal with the glyph untouched. */
export function applyByteData(e: CharsetEditor, rules: CharsetRules, text: string): CharsetEditor {
  const glyph = rules.parseBytes(text, e.project.mode);
  if (!glyph) return { ...e, status: BYTE_DATA_REFUSAL };
  return replaceGlyph(e, e.selected, glyph, `Updated glyph ${hex2(e.selected)} from byte data`);
}

export function switchMode(e: CharsetEditor, rules: CharsetRules, mode: CharsetMode): CharsetEditor {
  if (mode === e.project.mode || e.project.target === 'atari8') return e;
  const glyphs = rules.convertMode(e.project.glyphs, e.project.mode, mode);
  const status =
    mode === 'multicolor' ? 'Converted to multicolour: each pair of pixels is now one colour cell.' : 'Converted to standard: multicolour cells collapsed to one bit.';
  const next = withGlyphs(e, glyphs, status, { paint: 1 });
  return { ...next, project: { ...next.project, mode } };
}

export function setPalette(e: CharsetEditor, slot: keyof CharsetPalette, colour: number): CharsetEditor {
  return { ...e, project: { ...e.project, palette: { ...e.project.palette, [slot]: colour } } };
}

/** Glyphs read from a .64c replace the set (side and palette stay) as one step. */
export function replaceGlyphs(e: CharsetEditor, glyphs: Glyph[], status: string): CharsetEditor {
  const lit = glyphs.findIndex((g) => g.some((row) => row.some((v) => v !== 0)));
  return withGlyphs(e, glyphs, status, { selected: lit < 0 ? 0 : lit });
}

function restore(e: CharsetEditor, to: Snapshot, history: History<Snapshot>): CharsetEditor {
  const modeChanged = to.mode !== e.project.mode;
  return { ...e, history, project: { ...e.project, mode: to.mode, glyphs: to.glyphs }, ...(modeChanged ? { paint: 1 } : {}) };
}

export function undo(e: CharsetEditor): CharsetEditor {
  const done = undoStep(e.history, snapshot(e));
  return done ? restore(e, done.state, done.history) : e;
}

export function redo(e: CharsetEditor): CharsetEditor {
  const done = redoStep(e.history, snapshot(e));
  return done ? restore(e, done.state, done.history) : e;
}

export function litCount(glyph: Glyph): number {
  return glyph.reduce((n, row) => n + row.filter((v) => v !== 0).length, 0);
}
