import { beforeAll, describe, expect, it } from 'vitest';
import { type Core, loadCore } from './index';
import { ResidentTexts, textEdit } from './resident';

const apply = (text: string, e: { start: number; end: number; text: string }) => text.slice(0, e.start) + e.text + text.slice(e.end);

describe('text edits', () => {
  it('finds the one changed stretch, and nothing for an equal text', () => {
    expect(textEdit('PROC Ste\n', 'PROC Step\n')).toEqual({ start: 8, end: 8, text: 'p' });
    expect(textEdit('abcdef', 'abXYef')).toEqual({ start: 2, end: 4, text: 'XY' });
    expect(textEdit('aaaa', 'aa')).toEqual({ start: 2, end: 4, text: '' });
    expect(textEdit('same', 'same')).toEqual({ start: 4, end: 4, text: '' });
    const long = 'x'.repeat(5000);
    expect(textEdit(`${long}a${long}`, `${long}bc${long}`)).toEqual({ start: 5000, end: 5001, text: 'bc' });
  });

  it('never splits a surrogate pair', () => {
    // 😀 (D83D DE00) becomes 😁 (D83D DE01): the edit takes the whole pair.
    const e = textEdit('a\u{1F600}b', 'a\u{1F601}b');
    expect(e).toEqual({ start: 1, end: 3, text: '\u{1F601}' });
    const f = textEdit('\u{1F600}\u{1F600}', '\u{1F600}\u{1F680}\u{1F600}');
    expect(apply('\u{1F600}\u{1F600}', f)).toBe('\u{1F600}\u{1F680}\u{1F600}');
    expect(/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/.test(f.text)).toBe(false);
    for (const [before, after] of [
      ['x\uD83D\uDE00', 'x\uD83D\uDE00\uD83D\uDE01'],
      ['\uD83D\uDE00y', '\uD83D\uDE01\uD83D\uDE00y'],
      ['ab', 'a\uD83D\uDE00b'],
    ]) {
      const g = textEdit(before, after);
      expect(apply(before, g)).toBe(after);
      expect(/^[\uDC00-\uDFFF]|[\uD800-\uDBFF]$/.test(g.text)).toBe(false);
    }
  });
});

describe('resident texts', () => {
  let core: Core;
  beforeAll(async () => {
    core = await loadCore();
  });

  const source = (relative: string, content: string) => ({
    id: `file:/p/${relative}`,
    name: relative.slice(relative.lastIndexOf('/') + 1),
    content,
    path: `/p/${relative}`,
    relativePath: relative,
    modelPath: `marrowstudio://source/${encodeURIComponent(`file:/p/${relative}`)}`,
  });

  it('sends a text once, then its id, then the edit that changed it', () => {
    const resident = new ResidentTexts();
    const main = source('src/main.mbs', 'PROC A\nENDPROC\n');
    const lib = source('src/lib.mbi', 'PROC B\n');
    expect(resident.prepare({ current: main, project: [lib], lineNumber: 1, column: 1 })).toEqual({ current: main, project: [lib], lineNumber: 1, column: 1 });
    expect(resident.prepare({ current: { ...main }, project: [lib] })).toEqual({ current: { id: main.id }, project: [{ id: lib.id }] });
    const typed = { ...main, content: 'PROC Ab\nENDPROC\n' };
    expect(resident.prepare({ source: typed })).toEqual({ source: { id: main.id, edit: { start: 6, end: 6, text: 'b' } } });
    // A renamed document goes whole: its analysis names the document.
    const renamed = { ...typed, name: 'game.mbs' };
    expect(resident.prepare({ source: renamed })).toEqual({ source: renamed });
    // Listed twice in one request: whole the first time, by id the second.
    const fresh = new ResidentTexts();
    expect(fresh.prepare({ current: main, open: [main] })).toEqual({ current: main, open: [{ id: main.id }] });
    fresh.reset();
    expect(fresh.prepare({ current: main })).toEqual({ current: main });
  });

  it('lets go of texts no recent request named', () => {
    const resident = new ResidentTexts();
    const old = source('src/old.mbi', 'PROC Old\n');
    resident.prepare({ source: old });
    const main = source('src/main.mbs', 'x');
    for (let i = 0; i < 255; i++) resident.prepare({ source: main });
    expect(resident.unused()).toEqual([]);
    resident.prepare({ source: main });
    expect(resident.unused()).toEqual([old.id]);
    expect(resident.prepare({ source: old })).toEqual({ source: old });
  });

  it('answers through the session exactly as with every text sent, over a run of edits', () => {
    const lib = source('src/lib.mbi', '@EXPORT PROC Helper(a)\nENDPROC\nCONST LIMIT = 4\n');
    let text = '@INCLUDE "lib.mbi"\nPROC Main\n  Helper(1)\nENDPROC\nHe';
    const steps: [number, number, string][] = [
      [text.length, text.length, 'l'],
      [0, 0, '/* '],
      [0, 3, ''],
      [20, 20, 'PROC Caf\u00e9\u{1F600}\nENDPROC\n'],
      [29, 31, ''],
      [10, 13, 'x'],
    ];
    const main = () => source('src/main.mbs', text);
    for (const [start, end, insert] of steps) {
      text = text.slice(0, start) + insert + text.slice(end);
      const lines = text.split('\n');
      const request = { current: main(), project: [lib], lineNumber: lines.length, column: lines[lines.length - 1].length + 1 };
      expect(core.languageCall('languageAnalyse', { source: main() })).toEqual(core.call('languageAnalyse', { source: main() }));
      for (const name of ['languageComplete', 'languageSignature', 'languageDefinition', 'languageUsages', 'languageGoTo']) {
        expect(core.languageCall(name, request)).toEqual(core.call(name, request));
        const onHelper = { ...request, lineNumber: 3, column: 4 };
        expect(core.languageCall(name, onHelper)).toEqual(core.call(name, onHelper));
      }
    }
  });

  it('recovers from a failed call by sending every text whole again', () => {
    const main = source('src/other.mbs', 'PROC Z\n');
    expect(core.languageCall('languageProcedurePicker', { source: main })).toMatchObject({ procedures: [{ name: 'Z' }] });
    expect(() => core.languageCall('languageComplete', { current: main })).toThrow(/lineNumber/);
    expect(core.languageCall('languageProcedurePicker', { source: { ...main, content: 'PROC Y\n' } })).toMatchObject({ procedures: [{ name: 'Y' }] });
  });
});
