import type { monaco } from '../editor/monaco';

type LanguageConfiguration = monaco.languages.LanguageConfiguration;
type MonarchLanguage = monaco.languages.IMonarchLanguage;

// The word lists are matched case-insensitively; completion offers them in this order.
export const KEYWORDS = [
  'AND', 'AS', 'ASM', 'CALL', 'CASE', 'CONST', 'CONTINUE', 'DATA', 'DIM', 'DO', 'ELIF', 'ELSE', 'END', 'EXIT',
  'FALSE', 'FOR', 'FUNCTION', 'GET', 'GOSUB', 'GOTO', 'IF', 'INCLUDE', 'LET', 'LOOP', 'MOD', 'NEXT', 'NOT', 'ON',
  'OR', 'PROC', 'READ', 'REM', 'REPEAT', 'RESTORE', 'RETURN', 'RUN', 'SELECT', 'STEP', 'SWAP', 'THEN', 'TO',
  'TRUE', 'UNTIL', 'WHILE', 'XOR',
];
export const CONTROL_KEYWORDS = [
  'CASE', 'CONTINUE', 'DO', 'ELIF', 'ELSE', 'EXIT', 'FOR', 'GOSUB', 'GOTO', 'IF', 'LOOP', 'NEXT', 'REPEAT',
  'RETURN', 'SELECT', 'STEP', 'THEN', 'TO', 'UNTIL', 'WHILE',
];
export const END_KEYWORDS = ['END', 'ENDASM', 'ENDFUNCTION', 'ENDIF', 'ENDPROC', 'ENDSELECT', 'ENDWHILE'];
export const OPTION_NAMES = ['OUTPUT_TYPE', 'SYSTEM', 'TARGET'];
export const BUILTINS = [
  'ADDR', 'ASC', 'ATN', 'BAND', 'BIN', 'BNOT', 'BOR', 'BXOR', 'CHR', 'CLS', 'COS', 'DEC', 'DEG', 'DELAY', 'DIG',
  'DPEEK', 'DPOKE', 'ERR', 'HEX', 'INC', 'INKEY', 'INPUT', 'INSTR', 'INT', 'LEFT', 'LEN', 'LOG', 'LOWER', 'LTRIM',
  'MAX', 'MEMCOMPARE', 'MEMFILL', 'MEMMOVE', 'MID', 'MIN', 'NIBBLE', 'OCT', 'PEEK', 'POKE', 'POSITION', 'POW',
  'PRINT', 'RAD', 'RAND', 'RAND_SEED', 'REPLICATE', 'RIGHT', 'RND', 'RTRIM', 'BEEP', 'SGN', 'SHL', 'SHR', 'SIN',
  'SOUND', 'SPACE', 'SPRITE', 'STR', 'TILE', 'TRIM', 'UPPER', 'VAL',
];
export const DIRECTIVES = ['@BANK', '@ENDBANK', '@INCLUDE', '@OPTION', '@REQUIRES', '@REWRITE', '@REWRITE_EXPR'];

export const MARROWBASIC_EXTENSIONS = ['.mbs', '.mbi', '.bas'];
export const MARROWBASIC_ALIASES = ['marrowBASIC', 'MarrowBASIC'];

export const marrowBasicConfiguration: LanguageConfiguration = {
  comments: { lineComment: "'", blockComment: ['/*', '*/'] },
  wordPattern: /[a-z_$][\w$]*/i,
  brackets: [
    ['(', ')'],
    ['[', ']'],
  ],
  autoClosingPairs: [
    { open: '(', close: ')' },
    { open: '[', close: ']' },
    { open: '"', close: '"' },
  ],
  surroundingPairs: [
    { open: '(', close: ')' },
    { open: '"', close: '"' },
  ],
  indentationRules: {
    increaseIndentPattern: /^\s*(IF\b.*THEN\s*$|PROC\b|FUNCTION\b|WHILE\b|FOR\b|DO\b)/i,
    decreaseIndentPattern: /^\s*(ENDIF|ENDPROC|ENDFUNCTION|ENDWHILE|NEXT|LOOP|ELSE|ELSEIF)\b/i,
  },
};

const NAME = /[a-z_$][\w$]*/.source;

/** The colouring state machine: rules are tried in order and the first match wins. */
export const marrowBasicTokens: MonarchLanguage = {
  defaultToken: '',
  ignoreCase: true,
  tokenPostfix: '.mbs',
  keywords: KEYWORDS,
  control: CONTROL_KEYWORDS,
  ends: END_KEYWORDS,
  options: OPTION_NAMES,
  builtins: BUILTINS,
  directives: DIRECTIVES,
  tokenizer: {
    root: [
      [/\s+/, 'white'],
      [/'.*$/, 'comment'],
      [/REM(?![\w$]).*$/, 'comment'],
      [/\/\*/, 'comment', '@starBlock'],
      [/\/'/, 'comment', '@quoteBlock'],
      [
        new RegExp(`(PROC|FUNCTION)(\\s+)(${NAME})(\\s*)(\\()([^)]*)(\\))`),
        ['keyword.declaration', 'white', 'entity.name.function', 'white', 'delimiter.parenthesis', 'variable.parameter', 'delimiter.parenthesis'],
      ],
      [new RegExp(`(PROC|FUNCTION)(\\s+)(${NAME})`), ['keyword.declaration', 'white', 'entity.name.function']],
      [new RegExp(`(CALL|GOSUB)(\\s+)(${NAME})`), ['keyword.control', 'white', 'entity.name.function']],
      [new RegExp(`(CONST)(\\s+)(${NAME})`), ['keyword', 'white', 'variable.constant']],
      [/(@[a-z_]+)(\s+)(TARGET|SYSTEM|OUTPUT_TYPE)(?![\w$])/, ['keyword.directive', 'white', 'variable.option']],
      [/@[a-z_]+/, { cases: { '@directives': 'keyword.directive', '@default': 'annotation' } }],
      [/\$[0-9a-f]+/, 'number.hex'],
      [/%[01]+/, 'number.binary'],
      [/\d+(\.\d+)?/, 'number'],
      [/"([^"\\]|\\.)*\\?$/, 'string.invalid'],
      [/"/, 'string.quote', '@string'],
      [new RegExp(`(${NAME})(\\.)(${NAME})`), ['namespace', 'delimiter', 'member']],
      [
        new RegExp(NAME),
        {
          cases: {
            '@control': 'keyword.control',
            '@ends': 'keyword.end',
            '@keywords': 'keyword',
            '@builtins': 'predefined',
            '@options': 'variable.option',
            '@default': 'identifier',
          },
        },
      ],
      [/[=><!~?:&|+\-*/^%]+/, 'operator'],
      [/[()[\]]/, 'bracket'],
      [/[,:;.]/, 'delimiter'],
    ],
    // Blocks nest, and each closes only with the delimiter that matches its own opening.
    starBlock: [
      [/\*\//, 'comment', '@pop'],
      [/\/\*/, 'comment', '@push'],
      [/\/'/, 'comment', '@quoteBlock'],
      [/[^*/']+/, 'comment'],
      [/./, 'comment'],
    ],
    quoteBlock: [
      [/'\//, 'comment', '@pop'],
      [/\/'/, 'comment', '@push'],
      [/\/\*/, 'comment', '@starBlock'],
      [/[^*/']+/, 'comment'],
      [/./, 'comment'],
    ],
    string: [
      [/[^\\"]+/, 'string'],
      [/\\./, 'string.escape'],
      [/"/, 'string.quote', '@pop'],
    ],
  },
};
