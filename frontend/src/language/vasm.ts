import type { monaco } from '../editor/monaco';

const BARE_DIRECTIVES = [
  'align', 'ascii', 'asciz', 'balign', 'byte', 'dc', 'dcb', 'dcbf', 'dcbw', 'dcbx', 'dcf', 'dcl', 'dcs', 'dcw', 'ds',
  'dseg', 'else', 'end', 'endif', 'endm', 'equ', 'even', 'if', 'ifdef', 'ifndef', 'include', 'incbin', 'macro', 'org',
  'print', 'section', 'set', 'text', 'word',
];
export const VASM_DIRECTIVES = [
  ...BARE_DIRECTIVES,
  ...BARE_DIRECTIVES.map((d) => `.${d}`),
  '.dc.b', '.dc.w', '.dc.l', '.dcb.b', '.dcb.w', '.dcb.l', '.ds.b', '.ds.w', '.ds.l',
];
const MNEMONICS_6502 = [
  'adc', 'and', 'asl', 'bcc', 'bcs', 'beq', 'bit', 'bmi', 'bne', 'bpl', 'bra', 'brk', 'bvc', 'bvs', 'clc', 'cld', 'cli',
  'clv', 'cmp', 'cpx', 'cpy', 'dec', 'dex', 'dey', 'eor', 'inc', 'inx', 'iny', 'jmp', 'jsr', 'lda', 'ldx', 'ldy', 'lsr',
  'nop', 'ora', 'pha', 'php', 'phx', 'phy', 'pla', 'plp', 'plx', 'ply', 'rol', 'ror', 'rti', 'rts', 'sbc', 'sec', 'sed',
  'sei', 'sta', 'stx', 'sty', 'stz', 'tax', 'tay', 'trb', 'tsb', 'tsx', 'txa', 'txs', 'tya',
];
// The 68000 names shared with the 6502 are already in the list above.
const MNEMONICS_68000 = [
  'abcd', 'add', 'adda', 'addq', 'addx', 'bchg', 'bclr', 'bge', 'bgt', 'bhi', 'ble', 'bls', 'blt', 'bset', 'bsr',
  'btst', 'chk', 'clr', 'cmpa', 'cmpi', 'cmpm', 'dbcc', 'dbf', 'dbra', 'dbt', 'divs', 'divu', 'exg', 'ext', 'lea',
  'link', 'lsl', 'move', 'movea', 'movem', 'movep', 'moveq', 'muls', 'mulu', 'nbcd', 'neg', 'negx', 'not', 'or', 'pea',
  'reset', 'roxl', 'roxr', 'rte', 'rtr', 'sbcd', 'scc', 'scs', 'seq', 'sge', 'sgt', 'shi', 'sle', 'sls', 'slt', 'smi',
  'sne', 'spl', 'stop', 'sub', 'suba', 'subq', 'subx', 'swap', 'tas', 'trap', 'tst', 'unlk',
];
export const VASM_MNEMONICS = [...MNEMONICS_6502, ...MNEMONICS_68000];
export const VASM_REGISTERS = [
  'a', 'x', 'y', 'sp', 'sr', 'ccr', 'usp', 'vbr', 's',
  ...[0, 1, 2, 3, 4, 5, 6, 7].map((n) => `d${n}`),
  ...[0, 1, 2, 3, 4, 5, 6, 7].map((n) => `a${n}`),
];

export const VASM_EXTENSIONS = ['.asm'];
export const VASM_ALIASES = ['VASM', 'VASM assembly'];

export const vasmConfiguration: monaco.languages.LanguageConfiguration = {
  comments: { lineComment: ';' },
  wordPattern: /[a-zA-Z_.$?][\w.$?]*/,
  brackets: [
    ['(', ')'],
    ['[', ']'],
  ],
  autoClosingPairs: [
    { open: '(', close: ')' },
    { open: '[', close: ']' },
    { open: '"', close: '"' },
    { open: "'", close: "'" },
  ],
  surroundingPairs: [
    { open: '(', close: ')' },
    { open: '[', close: ']' },
    { open: '"', close: '"' },
    { open: "'", close: "'" },
  ],
};

const WORD = /[a-z_.$?][\w.$?]*/.source;

export const vasmTokens: monaco.languages.IMonarchLanguage = {
  defaultToken: '',
  ignoreCase: true,
  tokenPostfix: '.asm',
  directives: VASM_DIRECTIVES,
  mnemonics: VASM_MNEMONICS,
  registers: VASM_REGISTERS,
  tokenizer: {
    root: [
      [/^\s*\*.*$/, 'comment'],
      [/;.*$/, 'comment'],
      [new RegExp(`^(\\s*)(${WORD})(:)`), ['white', 'entity.name.label', 'entity.name.label']],
      [/\s+/, 'white'],
      [/\.[a-z_][\w.$?]*/, { cases: { '@directives': 'keyword.directive', '@default': 'identifier' } }],
      // A word in the first column is an instruction, a directive or else a label without its colon.
      [
        new RegExp(`^${WORD}(?=\\s|$)`),
        { cases: { '@mnemonics': 'keyword.mnemonic', '@directives': 'keyword.directive', '@default': 'entity.name.label' } },
      ],
      [/\$[0-9a-f]+/, 'number.hex'],
      [/0x[0-9a-f]+/, 'number.hex'],
      [/%[01]+/, 'number.binary'],
      [/0b[01]+/, 'number.binary'],
      [/\d+/, 'number'],
      [
        new RegExp(WORD),
        {
          cases: {
            '@mnemonics': 'keyword.mnemonic',
            '@directives': 'keyword.directive',
            '@registers': 'variable.register',
            '@default': 'identifier',
          },
        },
      ],
      [/\\[\d@]/, 'variable.parameter'],
      [/"([^"\\]|\\.)*\\?$/, 'string.invalid'],
      [/'([^'\\]|\\.)*\\?$/, 'string.invalid'],
      [/"/, 'string', '@doubleQuoted'],
      [/'/, 'string', '@singleQuoted'],
      [/[#<>:+\-*/%&|^~=!?]+/, 'operator'],
      [/[()[\],]/, 'delimiter'],
    ],
    doubleQuoted: [
      [/[^\\"]+/, 'string'],
      [/\\./, 'string.escape'],
      [/"/, 'string', '@pop'],
    ],
    singleQuoted: [
      [/[^\\']+/, 'string'],
      [/\\./, 'string.escape'],
      [/'/, 'string', '@pop'],
    ],
  },
};
