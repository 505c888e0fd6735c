import { describe, expect, it } from 'vitest';
import { loadCore } from '../core';
import type { FormatEdit } from './client';
import { withLoneSurrogatesOf } from './loneSurrogates';
import { wellFormed } from './protocol';

const core = await loadCore();

/** Formats as the editor does: the text goes to the analysis well-formed, the edit comes back onto the user's lines. */
function format(text: string, casing: 'upper' | 'proper'): string | null {
  const edit = core.call<FormatEdit | null>('languageFormat', wellFormed({ text, casing }));
  if (!edit) return text;
  const lines = text.split('\n');
  const { startLineNumber: first, endLineNumber: last } = edit.range;
  const restored = withLoneSurrogatesOf(lines.slice(first - 1, last).join('\n'), edit.text);
  if (restored === null) return null;
  return [...lines.slice(0, first - 1), restored, ...lines.slice(last)].join('\n');
}

describe('formatting a text with half a surrogate pair', () => {
  it.each([
    ['in a string', 'print "\uD83D x"', 'PRINT "\uD83D x"'],
    ['in a comment', "print x ' \uDE00 note", "PRINT X ' \uDE00 note"],
    ['in a block comment over lines', 'x /* \uD83D\nstill \uDE00 */ y', 'X /* \uD83D\nstill \uDE00 */ Y'],
    ['beside a whole pair', 'print "\uD83D\uDE00\uD83D" + a$', 'PRINT "\uD83D\uDE00\uD83D" + A$'],
  ])('keeps it %s', (_where, before, after) => {
    expect(format(before, 'upper')).toBe(after);
  });

  it('leaves a rewrite of another length alone rather than guess the places', () => {
    expect(withLoneSurrogatesOf('a\uD83Db', 'A\uFFFDBC')).toBeNull();
    expect(withLoneSurrogatesOf('ab', 'AB')).toBe('AB');
  });
});
