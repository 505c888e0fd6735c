import { describe, expect, it } from 'vitest';
import { loadCore } from '../core';
import { languageWords, marrowBasicConfiguration, marrowBasicTokens } from './marrowbasic';
import { tokenizeLines, type Run } from './monarchDriver';
import { VASM_DIRECTIVES, VASM_MNEMONICS, VASM_REGISTERS, vasmTokens } from './vasm';

const words = languageWords(await loadCore());
const { keywords: KEYWORDS, control: CONTROL_KEYWORDS, ends: END_KEYWORDS, options: OPTION_NAMES, builtins: BUILTINS, directives: DIRECTIVES } = words;
const tokens = marrowBasicTokens(words);
const basic = (...lines: string[]) => tokenizeLines(tokens, lines);
const asm = (...lines: string[]) => tokenizeLines(vasmTokens, lines);
/** The runs without white space, for readable expectations. */
const visible = (runs: Run[]) => runs.filter(([, type]) => !type.startsWith('white'));

describe('marrowBASIC colouring', () => {
  it('keeps a slash-star block open over an inner slash-quote block and across lines', () => {
    const [first, second, third] = basic("x = 1 /* outer /' inner", "still '/ and */ CALL Draw", '*/ PRINT');
    expect(visible(first)).toEqual([
      ['x', 'identifier.mbs'],
      ['=', 'operator.mbs'],
      ['1', 'number.mbs'],
      ["/* outer /' inner", 'comment.mbs'],
    ]);
    expect(visible(second)).toEqual([
      ["still '/ and */", 'comment.mbs'],
      ['CALL', 'keyword.control.mbs'],
      ['Draw', 'entity.name.function.mbs'],
    ]);
    // The outer block closed on the line before: this */ is code again.
    expect(visible(third)).toEqual([
      ['*/', 'operator.mbs'],
      ['PRINT', 'predefined.mbs'],
    ]);
  });

  it("closes a slash-quote block only with '/ and nests blocks of either kind", () => {
    const [line] = basic("/' a /* b */ c */ '/ y");
    expect(visible(line)).toEqual([
      ["/' a /* b */ c */ '/", 'comment.mbs'],
      ['y', 'identifier.mbs'],
    ]);
  });

  it.each([
    ['slash-star blocks', '/* '.repeat(3000), ' */'.repeat(2999)],
    ['slash-quote blocks in a slash-star block', `/* ${"/' ".repeat(2999)}`, " '/".repeat(2999)],
    ['alternating blocks', "/* /' ".repeat(1500), `${" '/ */".repeat(1499)} '/`],
  ])('keeps thousands of nested %s as comment until the outermost closes', (_kind, open, allButOuter) => {
    const [opened, inner, closed] = basic(open, `PRINT${allButOuter}`, '*/ PRINT');
    expect(visible(opened)).toEqual([[open, 'comment.mbs']]);
    expect(visible(inner)).toEqual([[`PRINT${allButOuter}`, 'comment.mbs']]);
    expect(visible(closed)).toEqual([
      ['*/', 'comment.mbs'],
      ['PRINT', 'predefined.mbs'],
    ]);
  });

  it.each([
    ['print x: REM hi there', [['print', 'predefined.mbs'], ['x', 'identifier.mbs'], [':', 'operator.mbs'], ['REM hi there', 'comment.mbs']]],
    ["a = 2 ' note", [['a', 'identifier.mbs'], ['=', 'operator.mbs'], ['2', 'number.mbs'], ["' note", 'comment.mbs']]],
    ['REMARK = 1', [['REMARK', 'identifier.mbs'], ['=', 'operator.mbs'], ['1', 'number.mbs']]],
    ['CASE 1', [['CASE', 'keyword.control.mbs'], ['1', 'number.mbs']]],
    ['endproc', [['endproc', 'keyword.end.mbs']]],
    ['DIM n AS U8', [['DIM', 'keyword.mbs'], ['n', 'identifier.mbs'], ['AS', 'keyword.mbs'], ['U8', 'identifier.mbs']]],
    ['CONST MAX_X = $FF', [['CONST', 'keyword.mbs'], ['MAX_X', 'variable.constant.mbs'], ['=', 'operator.mbs'], ['$FF', 'number.hex.mbs']]],
    ['x = %1010 + 3.25', [['x', 'identifier.mbs'], ['=', 'operator.mbs'], ['%1010', 'number.binary.mbs'], ['+', 'operator.mbs'], ['3.25', 'number.mbs']]],
    ['PRINT "oops', [['PRINT', 'predefined.mbs'], ['"oops', 'string.invalid.mbs']]],
    ['PRINT "a\\"b"', [['PRINT', 'predefined.mbs'], ['"', 'string.quote.mbs'], ['a', 'string.mbs'], ['\\"', 'string.escape.mbs'], ['b', 'string.mbs'], ['"', 'string.quote.mbs']]],
    ['@OPTION TARGET c64', [['@OPTION', 'keyword.directive.mbs'], ['TARGET', 'variable.option.mbs'], ['c64', 'identifier.mbs']]],
    ['@include "hw.mbi"', [['@include', 'keyword.directive.mbs'], ['"', 'string.quote.mbs'], ['hw.mbi', 'string.mbs'], ['"', 'string.quote.mbs']]],
    ['@EXPORT PROC Go', [['@EXPORT', 'annotation.mbs'], ['PROC', 'keyword.declaration.mbs'], ['Go', 'entity.name.function.mbs']]],
    ['vic.border = 0', [['vic', 'namespace.mbs'], ['.', 'delimiter.mbs'], ['border', 'member.mbs'], ['=', 'operator.mbs'], ['0', 'number.mbs']]],
    ['GOSUB redraw', [['GOSUB', 'keyword.control.mbs'], ['redraw', 'entity.name.function.mbs']]],
    ['POKE a(1), b[2]; c', [['POKE', 'predefined.mbs'], ['a', 'identifier.mbs'], ['(', 'bracket.mbs'], ['1', 'number.mbs'], [')', 'bracket.mbs'], [',', 'delimiter.mbs'], ['b', 'identifier.mbs'], ['[', 'bracket.mbs'], ['2', 'number.mbs'], [']', 'bracket.mbs'], [';', 'delimiter.mbs'], ['c', 'identifier.mbs']]],
  ] as [string, Run[]][])('colours %s', (line, expected) => {
    expect(visible(basic(line)[0])).toEqual(expected);
  });

  it('colours a declaration with its parameters, with or without the parenthesis', () => {
    expect(visible(basic('PROC DRAW(x AS U8, y AS U8) AS U8')[0])).toEqual([
      ['PROC', 'keyword.declaration.mbs'],
      ['DRAW', 'entity.name.function.mbs'],
      ['(', 'delimiter.parenthesis.mbs'],
      ['x AS U8, y AS U8', 'variable.parameter.mbs'],
      [')', 'delimiter.parenthesis.mbs'],
      ['AS', 'keyword.mbs'],
      ['U8', 'identifier.mbs'],
    ]);
    expect(visible(basic('function Init')[0])).toEqual([
      ['function', 'keyword.declaration.mbs'],
      ['Init', 'entity.name.function.mbs'],
    ]);
  });

  it('has the word lists in full, and the indentation rules', () => {
    expect([KEYWORDS.length, CONTROL_KEYWORDS.length, END_KEYWORDS.length, OPTION_NAMES.length, BUILTINS.length, DIRECTIVES.length]).toEqual([
      45, 20, 7, 3, 62, 7,
    ]);
    for (const list of [KEYWORDS, CONTROL_KEYWORDS, END_KEYWORDS, BUILTINS, DIRECTIVES]) expect(new Set(list).size).toBe(list.length);
    const { increaseIndentPattern, decreaseIndentPattern } = marrowBasicConfiguration.indentationRules!;
    expect(['  if x THEN', 'proc Go', 'WHILE 1', 'FOR i = 1 TO 3', 'DO'].every((l) => increaseIndentPattern.test(l))).toBe(true);
    expect(increaseIndentPattern.test('IF x THEN PRINT 1')).toBe(false);
    expect(['  endif', 'NEXT i', 'ElseIf y', 'LOOP'].every((l) => decreaseIndentPattern.test(l))).toBe(true);
    expect(decreaseIndentPattern.test('NEXTVAL = 1')).toBe(false);
  });
});

describe('assembly colouring', () => {
  it.each([
    ['loop lda #1', [['loop', 'entity.name.label.asm'], ['lda', 'keyword.mnemonic.asm'], ['#', 'operator.asm'], ['1', 'number.asm']]],
    ['start: sta $d020,x', [['start:', 'entity.name.label.asm'], ['sta', 'keyword.mnemonic.asm'], ['$d020', 'number.hex.asm'], [',', 'delimiter.asm'], ['x', 'variable.register.asm']]],
    ['nop', [['nop', 'keyword.mnemonic.asm']]],
    ['org $0801', [['org', 'keyword.directive.asm'], ['$0801', 'number.hex.asm']]],
    ['  .dc.b 0x1f, 0b101, %11 ; data', [['.dc.b', 'keyword.directive.asm'], ['0x1f', 'number.hex.asm'], [',', 'delimiter.asm'], ['0b101', 'number.binary.asm'], [',', 'delimiter.asm'], ['%11', 'number.binary.asm'], ['; data', 'comment.asm']]],
    ['   * a whole-line comment', [['   * a whole-line comment', 'comment.asm']]],
    ['  move.l d0,(a7)', [['move.l', 'identifier.asm'], ['d0', 'variable.register.asm'], [',', 'delimiter.asm'], ['(', 'delimiter.asm'], ['a7', 'variable.register.asm'], [')', 'delimiter.asm']]],
    ['  .foo \\1', [['.foo', 'identifier.asm'], ['\\1', 'variable.parameter.asm']]],
    ["  dc.b 'it\\'s'", [['dc.b', 'identifier.asm'], ["'", 'string.asm'], ['it', 'string.asm'], ["\\'", 'string.escape.asm'], ['s', 'string.asm'], ["'", 'string.asm']]],
    ['  .ascii "open', [['.ascii', 'keyword.directive.asm'], ['"open', 'string.invalid.asm']]],
  ] as [string, Run[]][])('colours %s', (line, expected) => {
    const runs = visible(asm(line)[0]);
    // Adjacent string pieces merge in the driver; compare texts joined per type where they touch.
    expect(runs.map(([t, k]) => `${k}:${t}`).join('|')).toBe(mergeSameType(expected).map(([t, k]) => `${k}:${t}`).join('|'));
  });

  it('knows every directive in both spellings, the mnemonics and the registers', () => {
    for (const d of ['align', '.align', 'incbin', '.incbin', '.ds.l', 'word', '.word']) expect(VASM_DIRECTIVES).toContain(d);
    expect(VASM_DIRECTIVES).toHaveLength(34 * 2 + 9);
    for (const m of ['adc', 'tya', 'abcd', 'unlk', 'dbra', 'stz']) expect(VASM_MNEMONICS).toContain(m);
    expect(VASM_REGISTERS).toEqual(expect.arrayContaining(['a', 'x', 'y', 'sp', 'ccr', 'vbr', 'd0', 'd7', 'a0', 'a7']));
    expect(VASM_REGISTERS).toHaveLength(25);
  });
});

function mergeSameType(runs: Run[]): Run[] {
  const out: Run[] = [];
  for (const [text, type] of runs) {
    const last = out[out.length - 1];
    if (last && last[1] === type) last[0] += text;
    else out.push([text, type]);
  }
  return out;
}
