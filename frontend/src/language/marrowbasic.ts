import type { Core } from '../core';
import type { monaco } from '../editor/monaco';

type LanguageConfiguration = monaco.languages.LanguageConfiguration;
type MonarchLanguage = monaco.languages.IMonarchLanguage;

/** The word lists, matched case-insensitively; completion offers them in this order. Core keeps them. */
export interface LanguageWords {
  keywords: string[];
  control: string[];
  ends: string[];
  options: string[];
  builtins: string[];
  directives: string[];
}

export function languageWords(core: Core): LanguageWords {
  return core.call<LanguageWords>('languageWords');
}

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
export function marrowBasicTokens(words: LanguageWords): MonarchLanguage {
  return {
  defaultToken: '',
  ignoreCase: true,
  tokenPostfix: '.mbs',
  keywords: words.keywords,
  control: words.control,
  ends: words.ends,
  options: words.options,
  builtins: words.builtins,
  directives: words.directives,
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
    // Blocks nest, and each closes only with the delimiter that matches its own opening. A
    // nested block is entered by its state's name: the editor caps `@push` at 100 levels and
    // then drops the line's colour and the nesting with it, while a comment may nest deeper.
    starBlock: [
      [/\*\//, 'comment', '@pop'],
      [/\/\*/, 'comment', '@starBlock'],
      [/\/'/, 'comment', '@quoteBlock'],
      [/[^*/']+/, 'comment'],
      [/./, 'comment'],
    ],
    quoteBlock: [
      [/'\//, 'comment', '@pop'],
      [/\/'/, 'comment', '@quoteBlock'],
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
}
