import type { monaco } from './monaco';

type Model = monaco.editor.ITextModel;

// Models whose text is still being filled in, with the promise of their completion. Markers and
// navigation wait for it: a line past the part filled in so far would be clamped to its end.
const filling = new WeakMap<Model, Promise<void>>();

export function markFilling(model: Model, done: Promise<void>): void {
  filling.set(model, done);
  void done.then(() => {
    if (filling.get(model) === done) filling.delete(model);
  });
}

export function isFilling(model: Model): boolean {
  return filling.has(model);
}

/** Settles once the model holds its whole text (at once for a model that is not being filled). */
export function whenFilled(model: Model): Promise<void> {
  return filling.get(model) ?? Promise.resolve();
}

/**
 * Where the next part of a text ends: just after the first line break at or past `from + size`,
 * so no part splits a line, a CR LF pair or a surrogate pair.
 */
export function partEnd(text: string, from: number, size: number): number {
  if (from + size >= text.length) return text.length;
  const lf = text.indexOf('\n', from + size);
  return lf === -1 ? text.length : lf + 1;
}

export interface LineBreakCounts {
  cr: number;
  lf: number;
  crlf: number;
}

/** Adds the line breaks of text[from, to) to `counts`; a part never ends between CR and LF. */
export function countLineBreaks(text: string, from: number, to: number, counts: LineBreakCounts): void {
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c === 13) {
      if (text.charCodeAt(i + 1) === 10) {
        counts.crlf++;
        i++;
      } else counts.cr++;
    } else if (c === 10) counts.lf++;
  }
}

/**
 * The line break a whole text is given in the editor, as the editor chooses it: CR LF when most
 * breaks involve a CR, LF otherwise, and null without any break. A text filled in part by part
 * takes its first part's until it is whole, and then this one.
 */
export function majorityLineBreak({ cr, lf, crlf }: LineBreakCounts): '\r\n' | '\n' | null {
  const all = cr + lf + crlf;
  if (all === 0) return null;
  return cr + crlf > all / 2 ? '\r\n' : '\n';
}
