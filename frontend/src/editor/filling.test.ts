import { describe, expect, it } from 'vitest';
import { countLineBreaks, majorityLineBreak, partEnd } from './filling';

describe('filling a big text in part by part', () => {
  it('ends each part just after a line break, never inside a line, a CR LF pair or a surrogate pair', () => {
    const cases: [string, number, number, number][] = [
      ['abc\ndef\n', 0, 2, 4],
      ['abc\ndef\n', 0, 3, 4],
      ['abc\r\ndef', 0, 3, 5],
      ['abc\r\ndef', 0, 4, 5],
      ['ab\u{1F600}cd\nx', 0, 3, 7],
      ['no break at all', 0, 4, 15],
      ['abc\ndef\n', 4, 100, 8],
    ];
    for (const [text, from, size, end] of cases) expect([text, from, size, partEnd(text, from, size)]).toEqual([text, from, size, end]);
    // The parts put back together are the text.
    const text = 'line\r\n'.repeat(50) + 'tail';
    const parts: string[] = [];
    for (let at = 0; at < text.length; ) {
      const to = partEnd(text, at, 7);
      parts.push(text.slice(at, to));
      at = to;
    }
    expect(parts.join('')).toBe(text);
    expect(parts.every((p, i) => i === parts.length - 1 || p.endsWith('\r\n'))).toBe(true);
  });

  it('counts breaks across parts and keeps the one most lines use, as the editor does for a whole text', () => {
    const text = 'a\nb\nc\r\nd\re\r\nf\r\n';
    const whole = { cr: 0, lf: 0, crlf: 0 };
    countLineBreaks(text, 0, text.length, whole);
    expect(whole).toEqual({ cr: 1, lf: 2, crlf: 3 });
    const split = { cr: 0, lf: 0, crlf: 0 };
    const cut = partEnd(text, 0, 3);
    countLineBreaks(text, 0, cut, split);
    countLineBreaks(text, cut, text.length, split);
    expect(split).toEqual(whole);
    expect(majorityLineBreak(whole)).toBe('\r\n');
    expect(majorityLineBreak({ cr: 0, lf: 2, crlf: 2 })).toBe('\n');
    expect(majorityLineBreak({ cr: 0, lf: 0, crlf: 0 })).toBeNull();
  });
});
