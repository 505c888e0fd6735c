import { recordStep, redoStep, undoStep } from '../common/undo';
import type { Frame, SpriteMode, SpriteProject, SpriteRules } from './rules';

/**
 * The workshop's editing state and its edits, as pure functions: the screen dispatches them and
 * tests drive them without a screen. Every structural edit pushes the frame list (and mode)
 * onto the undo stack first, through the workshops' common history (`undo` is its past,
 * `redo` its future).
 */

export type Tool = 'draw' | 'erase' | 'fill';
export type Slot = 'transparent' | 'shared0' | 'sprite' | 'shared1';

export const SLOT_VALUE: Record<Slot, number> = { transparent: 0, shared0: 1, sprite: 2, shared1: 3 };

export interface Snapshot {
  mode: SpriteMode;
  frames: Frame[];
}

export interface SpriteEditor {
  project: SpriteProject;
  selected: number;
  copyTarget: number;
  slot: Slot;
  tool: Tool;
  undo: Snapshot[];
  redo: Snapshot[];
  previewFrame: number;
  playing: boolean;
  status: string;
}

/** A loaded or new sprite starts on its first frame, playback stopped, painting value 1. */
export function startEditor(project: SpriteProject, status = ''): SpriteEditor {
  const slot: Slot = project.mode === 'multicolor' ? 'shared0' : 'sprite';
  return { project, selected: 0, copyTarget: project.frames.length > 1 ? 1 : 0, slot, tool: 'draw', undo: [], redo: [], previewFrame: 0, playing: false, status };
}

/** The value a stroke writes: the slot's code, and in standard mode any set value is 1. */
export function paintValue(e: SpriteEditor): number {
  if (e.tool === 'erase') return 0;
  const v = SLOT_VALUE[e.slot];
  return e.project.mode === 'standard' ? (v ? 1 : 0) : v;
}

function snapshot(e: SpriteEditor): Snapshot {
  return { mode: e.project.mode, frames: e.project.frames };
}

function steps(h: { past: Snapshot[]; future: Snapshot[] }) {
  return { undo: h.past, redo: h.future };
}

function withFrames(e: SpriteEditor, frames: Frame[], patch: Partial<SpriteEditor> = {}): SpriteEditor {
  const last = frames.length - 1;
  return {
    ...e,
    ...steps(recordStep({ past: e.undo, future: e.redo }, snapshot(e))),
    project: { ...e.project, frames },
    selected: Math.min(e.selected, last),
    copyTarget: Math.min(e.copyTarget, last),
    previewFrame: Math.min(e.previewFrame, last),
    ...patch,
  };
}

function setCell(frame: Frame, row: number, col: number, value: number): Frame {
  if (frame[row]?.[col] === undefined || frame[row][col] === value) return frame;
  return frame.map((r, i) => (i === row ? r.map((c, j) => (j === col ? value : c)) : r));
}

/** Pointer down on a cell: one undo step for the whole stroke; Fill acts at once. */
export function beginStroke(e: SpriteEditor, rules: SpriteRules, row: number, col: number): SpriteEditor {
  const frame = e.project.frames[e.selected];
  const next = e.tool === 'fill' ? rules.fill(frame, row, col, paintValue(e)) : setCell(frame, row, col, paintValue(e));
  return withFrames(e, e.project.frames.map((f, i) => (i === e.selected ? next : f)));
}

/** Pointer moved over a cell with the button held: paints without a new undo step (not Fill). */
export function continueStroke(e: SpriteEditor, row: number, col: number): SpriteEditor {
  if (e.tool === 'fill') return e;
  const frame = e.project.frames[e.selected];
  const next = setCell(frame, row, col, paintValue(e));
  if (next === frame) return e;
  return { ...e, project: { ...e.project, frames: e.project.frames.map((f, i) => (i === e.selected ? next : f)) } };
}

function blank(mode: SpriteMode): Frame {
  const width = mode === 'multicolor' ? 12 : 24;
  return Array.from({ length: 21 }, () => new Array<number>(width).fill(0));
}

/** Why Add frame is disabled at the limit; core refuses to save or export more frames. */
export function frameLimitTitle(maxFrames: number): string {
  return `A sprite can have at most ${maxFrames} frames`;
}

/** Appends a blank frame and selects it; at the limit nothing changes. */
export function addFrame(e: SpriteEditor, maxFrames: number): SpriteEditor {
  if (e.project.frames.length >= maxFrames) return e;
  const frames = [...e.project.frames, blank(e.project.mode)];
  return withFrames(e, frames, { selected: frames.length - 1 });
}

/** Never the last frame; the selection stays on the same frame or the nearest one. */
export function deleteFrame(e: SpriteEditor, index: number): SpriteEditor {
  if (e.project.frames.length <= 1) return e;
  const frames = e.project.frames.filter((_, i) => i !== index);
  const selected = e.selected > index ? e.selected - 1 : Math.min(e.selected, frames.length - 1);
  const previewFrame = e.previewFrame > index ? e.previewFrame - 1 : Math.min(e.previewFrame, frames.length - 1);
  return withFrames(e, frames, { selected, previewFrame });
}

export function copyFrame(e: SpriteEditor): SpriteEditor {
  if (e.copyTarget === e.selected) return e;
  const source = e.project.frames[e.selected];
  return withFrames(e, e.project.frames.map((f, i) => (i === e.copyTarget ? source : f)));
}

export function clearFrame(e: SpriteEditor): SpriteEditor {
  return withFrames(e, e.project.frames.map((f, i) => (i === e.selected ? blank(e.project.mode) : f)));
}

export function flipFrame(e: SpriteEditor, rules: SpriteRules): SpriteEditor {
  const frames = e.project.frames.map((f, i) => (i === e.selected ? rules.flipX(f) : f));
  return withFrames(e, frames, { status: `Flipped frame ${e.selected + 1} horizontally` });
}

export function switchMode(e: SpriteEditor, rules: SpriteRules, mode: SpriteMode): SpriteEditor {
  if (mode === e.project.mode) return e;
  const frames = rules.convertMode(e.project.frames, e.project.mode, mode);
  const status =
    mode === 'multicolor'
      ? 'Converted to multicolor: each pair of standard pixels is now one double-width color cell.'
      : 'Converted to standard: multicolor colors collapsed to one sprite-colour bit.';
  const next = withFrames(e, frames, { status, slot: 'sprite' });
  return { ...next, project: { ...next.project, mode } };
}

/** Puts a snapshot back: the frame indices stay valid, and a mode change takes its slot along. */
function restore(e: SpriteEditor, to: Snapshot, h: { past: Snapshot[]; future: Snapshot[] }): SpriteEditor {
  const top = to.frames.length - 1;
  return {
    ...e,
    ...steps(h),
    project: { ...e.project, mode: to.mode, frames: to.frames },
    selected: Math.min(e.selected, top),
    copyTarget: Math.min(e.copyTarget, top),
    previewFrame: Math.min(e.previewFrame, top),
    // Undoing a mode switch undoes its slot too: a shared slot means nothing in standard mode.
    ...(to.mode !== e.project.mode ? { slot: 'sprite' as const } : {}),
  };
}

export function undo(e: SpriteEditor): SpriteEditor {
  const done = undoStep({ past: e.undo, future: e.redo }, snapshot(e));
  return done ? restore(e, done.state, done.history) : e;
}

export function redo(e: SpriteEditor): SpriteEditor {
  const done = redoStep({ past: e.undo, future: e.redo }, snapshot(e));
  return done ? restore(e, done.state, done.history) : e;
}

/** A finished stroke on the grid: its frame replaces the selected one as one undo step. */
export function strokeFrame(e: SpriteEditor, frame: Frame): SpriteEditor {
  return withFrames(e, e.project.frames.map((f, i) => (i === e.selected ? frame : f)));
}

/** The status that refuses an import of `count` images, or null when they fit. */
export function importRefusal(count: number, maxFrames: number): string | null {
  return count > maxFrames ? `Could not import ${count} images: a sprite can have at most ${maxFrames} frames.` : null;
}

/**
 * Imported frames: one replaces the selected frame, several replace the whole list. More
 * images than a sprite may have frames are refused whole, the sprite left as it was.
 */
export function importFrames(e: SpriteEditor, frames: Frame[], names: string[], maxFrames: number): SpriteEditor {
  const refused = importRefusal(frames.length, maxFrames);
  if (refused) return { ...e, status: refused };
  if (frames.length === 1) {
    return withFrames(e, e.project.frames.map((f, i) => (i === e.selected ? frames[0] : f)), {
      status: `Imported ${names[0]} into frame ${e.selected + 1}`,
    });
  }
  return withFrames(e, frames, {
    selected: 0,
    previewFrame: 0,
    status: `Imported ${frames.length} images as a ${frames.length}-frame sprite`,
  });
}

/** The preview's next frame while playing, wrapping to the first. */
export function stepPreview(e: SpriteEditor): SpriteEditor {
  return { ...e, previewFrame: (e.previewFrame + 1) % e.project.frames.length };
}
