import { recordStep, redoStep, undoStep } from '../common/undo';
import type { Frame } from './rules';

/**
 * The editing state of the NES, Atari, Atari 7800 and Apple II workshops and its edits, as pure
 * functions over any asset with frames. Every structural edit pushes the whole asset onto the
 * undo history first (its frames, and the machine's settings that reshape them), so undo puts
 * back exactly what was there.
 */

export type Tool = 'draw' | 'erase' | 'fill';

export interface WithFrames {
  frames: Frame[];
}

export interface MachineEditor<A extends WithFrames> {
  asset: A;
  selected: number;
  copyTarget: number;
  /** What Draw and Fill write. */
  value: number;
  tool: Tool;
  undo: A[];
  redo: A[];
  previewFrame: number;
  playing: boolean;
  status: string;
}

export function startEditor<A extends WithFrames>(asset: A, status = ''): MachineEditor<A> {
  return { asset, selected: 0, copyTarget: asset.frames.length > 1 ? 1 : 0, value: 1, tool: 'draw', undo: [], redo: [], previewFrame: 0, playing: false, status };
}

export function paintValue<A extends WithFrames>(e: MachineEditor<A>): number {
  return e.tool === 'erase' ? 0 : e.value;
}

function within<A extends WithFrames>(e: MachineEditor<A>, asset: A): Pick<MachineEditor<A>, 'selected' | 'copyTarget' | 'previewFrame'> {
  const last = asset.frames.length - 1;
  return { selected: Math.min(e.selected, last), copyTarget: Math.min(e.copyTarget, last), previewFrame: Math.min(e.previewFrame, last) };
}

/** One undo step: the asset becomes `asset`; `patch` sets the selection and the status. */
export function edit<A extends WithFrames>(e: MachineEditor<A>, asset: A, patch: Partial<MachineEditor<A>> = {}): MachineEditor<A> {
  const h = recordStep({ past: e.undo, future: e.redo }, e.asset);
  return { ...e, undo: h.past, redo: h.future, asset, ...within(e, asset), ...patch };
}

function withFrames<A extends WithFrames>(e: MachineEditor<A>, frames: Frame[], patch: Partial<MachineEditor<A>> = {}): MachineEditor<A> {
  return edit(e, { ...e.asset, frames }, patch);
}

export function blankLike(frame: Frame): Frame {
  return frame.map((row) => row.map(() => 0));
}

/** Why Add frame is disabled at the limit; core refuses to read more frames. */
export function frameLimitTitle(maxFrames: number): string {
  return `A sprite can have at most ${maxFrames} frames`;
}

export function addFrame<A extends WithFrames>(e: MachineEditor<A>, maxFrames: number): MachineEditor<A> {
  if (e.asset.frames.length >= maxFrames) return e;
  const frames = [...e.asset.frames, blankLike(e.asset.frames[0])];
  return withFrames(e, frames, { selected: frames.length - 1 });
}

/** Never the last frame; the selection stays on the same frame or the nearest one. */
export function deleteFrame<A extends WithFrames>(e: MachineEditor<A>, index: number): MachineEditor<A> {
  if (e.asset.frames.length <= 1) return e;
  const frames = e.asset.frames.filter((_, i) => i !== index);
  const selected = e.selected > index ? e.selected - 1 : Math.min(e.selected, frames.length - 1);
  const previewFrame = e.previewFrame > index ? e.previewFrame - 1 : Math.min(e.previewFrame, frames.length - 1);
  return withFrames(e, frames, { selected, previewFrame });
}

export function copyFrame<A extends WithFrames>(e: MachineEditor<A>, status?: string): MachineEditor<A> {
  if (e.copyTarget === e.selected) return e;
  const source = e.asset.frames[e.selected];
  return withFrames(e, e.asset.frames.map((f, i) => (i === e.copyTarget ? source : f)), status ? { status } : {});
}

export function clearFrame<A extends WithFrames>(e: MachineEditor<A>, status?: string): MachineEditor<A> {
  return withFrames(e, e.asset.frames.map((f, i) => (i === e.selected ? blankLike(f) : f)), status ? { status } : {});
}

/** A finished stroke or whole-frame tool on the grid: its frame replaces the selected one. */
export function strokeFrame<A extends WithFrames>(e: MachineEditor<A>, frame: Frame, status?: string): MachineEditor<A> {
  return withFrames(e, e.asset.frames.map((f, i) => (i === e.selected ? frame : f)), status ? { status } : {});
}

function restore<A extends WithFrames>(e: MachineEditor<A>, to: A, h: { past: A[]; future: A[] }): MachineEditor<A> {
  return { ...e, undo: h.past, redo: h.future, asset: to, ...within(e, to) };
}

export function undo<A extends WithFrames>(e: MachineEditor<A>): MachineEditor<A> {
  const done = undoStep({ past: e.undo, future: e.redo }, e.asset);
  return done ? restore(e, done.state, done.history) : e;
}

export function redo<A extends WithFrames>(e: MachineEditor<A>): MachineEditor<A> {
  const done = redoStep({ past: e.undo, future: e.redo }, e.asset);
  return done ? restore(e, done.state, done.history) : e;
}

export function importRefusal(count: number, maxFrames: number): string | null {
  return count > maxFrames ? `Could not import ${count} images: a sprite can have at most ${maxFrames} frames.` : null;
}

/** One picture replaces the selected frame; several replace the whole list, one frame each. */
export function importFrames<A extends WithFrames>(e: MachineEditor<A>, frames: Frame[], names: string[], maxFrames: number): MachineEditor<A> {
  const refused = importRefusal(frames.length, maxFrames);
  if (refused) return { ...e, status: refused };
  if (frames.length === 1)
    return withFrames(e, e.asset.frames.map((f, i) => (i === e.selected ? frames[0] : f)), { status: `Imported ${names[0]} into frame ${e.selected + 1}` });
  return withFrames(e, frames, { selected: 0, previewFrame: 0, status: `Imported ${frames.length} images as a ${frames.length}-frame sprite` });
}

export function stepPreview<A extends WithFrames>(e: MachineEditor<A>): MachineEditor<A> {
  return { ...e, previewFrame: (e.previewFrame + 1) % e.asset.frames.length };
}
