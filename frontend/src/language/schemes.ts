import type { monaco as Monaco } from '../editor/monaco';

export type SchemeTheme = 'dark' | 'light';
export const SCHEME_NAMES: Record<SchemeTheme, string> = { dark: 'marrow-dark', light: 'marrow-light' };

type Rule = [token: string, dark: string, light: string, style?: 'bold' | 'italic'];

// One row per token; the assembly language's tokens of the same names share these colours.
const TOKEN_RULES: Rule[] = [
  ['comment', '718069', '6A737D', 'italic'],
  ['keyword.directive', 'C586C0', 'A626A4', 'bold'],
  ['variable.option', '4FC1FF', '0550AE', 'bold'],
  ['keyword.declaration', 'FF6B6B', 'D73A49', 'bold'],
  ['keyword.control', 'C586C0', 'A626A4'],
  ['keyword.end', 'A7A7A7', '6A737D'],
  ['keyword', '569CD6', '0550AE'],
  ['entity.name.function', 'D7A0F2', '6F42C1'],
  ['variable.constant', '9CDCFE', '0550AE'],
  ['variable.parameter', 'FFD866', '953800'],
  ['namespace', '4EC9B0', '22863A', 'bold'],
  ['member', 'DCDCAA', '6F42C1'],
  ['predefined', '4EC9B0', '22863A'],
  ['number', 'B5CEA8', '098658'],
  ['number.hex', 'B5CEA8', '098658'],
  ['number.binary', 'B5CEA8', '098658'],
  ['string', 'CE9178', 'A31515'],
  ['string.escape', 'D7BA7D', 'B31D28'],
  ['operator', 'D4D4D4', '24292F'],
  ['delimiter', 'B8B8B8', '586069'],
  ['keyword.mnemonic', '569CD6', '0550AE', 'bold'],
  ['entity.name.label', 'DCDCAA', '6F42C1', 'bold'],
  ['variable.register', '4EC9B0', '22863A', 'bold'],
];

const EDITOR_COLOURS: Record<SchemeTheme, Record<string, string>> = {
  dark: {
    'editor.background': '#1B1B1B',
    'editor.foreground': '#D4D4D4',
    'editor.lineHighlightBackground': '#242424',
    'editor.lineHighlightBorder': '#242424',
    'editor.selectionBackground': '#264F78',
    'editor.inactiveSelectionBackground': '#3A3D41',
    'editorLineNumber.foreground': '#6F6F6F',
    'editorLineNumber.activeForeground': '#C6C6C6',
    'editorIndentGuide.background1': '#333333',
    'editorIndentGuide.activeBackground1': '#555555',
    'editorGutter.background': '#1B1B1B',
  },
  light: {
    'editor.background': '#FFFFFF',
    'editor.foreground': '#24292F',
    'editor.lineHighlightBackground': '#F2F1EA',
    'editor.lineHighlightBorder': '#F2F1EA',
    'editor.selectionBackground': '#CFE0F5',
    'editor.inactiveSelectionBackground': '#E4EAF1',
    'editorLineNumber.foreground': '#98A0A6',
    'editorLineNumber.activeForeground': '#4A5056',
    'editorIndentGuide.background1': '#E4E2D8',
    'editorIndentGuide.activeBackground1': '#B9B7A9',
    'editorGutter.background': '#FFFFFF',
  },
};

/** What a scheme takes from the window: the highlight and the colours of its pop-ups. */
export interface WindowColours {
  /** The cursor: the highlight as the theme shows it. */
  accent: string;
  raised: string;
  border: string;
  muted: string;
}

export function schemeData(theme: SchemeTheme, window: WindowColours): Monaco.editor.IStandaloneThemeData {
  const rules = TOKEN_RULES.map(([token, dark, light, style]) => ({
    token,
    foreground: theme === 'dark' ? dark : light,
    ...(style ? { fontStyle: style } : {}),
  }));
  return {
    base: theme === 'dark' ? 'vs-dark' : 'vs',
    inherit: true,
    rules,
    colors: {
      ...EDITOR_COLOURS[theme],
      'editorCursor.foreground': window.accent,
      'editorWidget.background': window.raised,
      'editorWidget.border': window.border,
      'editorSuggestWidget.background': window.raised,
      'editorSuggestWidget.border': window.border,
      'editorHoverWidget.background': window.raised,
      'editorHoverWidget.border': window.border,
      'scrollbarSlider.background': `${window.muted}40`,
      'scrollbarSlider.hoverBackground': `${window.muted}66`,
      'scrollbarSlider.activeBackground': `${window.muted}88`,
    },
  };
}

const FALLBACK: Record<SchemeTheme, WindowColours> = {
  dark: { accent: '#f0b44d', raised: '#1d1d18', border: '#2e2e27', muted: '#9d998b' },
  light: { accent: '#a16b0e', raised: '#f6f5f0', border: '#cfcbbf', muted: '#6b675a' },
};

/** Monaco wants #rrggbb or #rrggbbaa; anything else the variables might hold falls back. */
function hexColour(value: string, fallback: string): string {
  const v = value.trim();
  if (/^#[0-9a-f]{6}([0-9a-f]{2})?$/i.test(v)) return v;
  if (/^#[0-9a-f]{3}$/i.test(v)) return `#${v[1]}${v[1]}${v[2]}${v[2]}${v[3]}${v[3]}`;
  const rgb = /^rgba?\(\s*(\d+)[\s,]+(\d+)[\s,]+(\d+)/i.exec(v);
  if (rgb) return `#${rgb.slice(1, 4).map((n) => Math.min(255, Number(n)).toString(16).padStart(2, '0')).join('')}`;
  return fallback;
}

/** Reads the window's colours as each theme shows them (the light theme deepens the highlight). */
export function readWindowColours(): Record<SchemeTheme, WindowColours> {
  const root = document.documentElement;
  const read = (theme: SchemeTheme): WindowColours => {
    const style = getComputedStyle(root);
    const get = (name: string, key: keyof WindowColours) => hexColour(style.getPropertyValue(name), FALLBACK[theme][key]);
    return { accent: get('--accent-main', 'accent'), raised: get('--bg-raised', 'raised'), border: get('--border', 'border'), muted: get('--text-muted', 'muted') };
  };
  const shown = root.getAttribute('data-theme');
  const current: SchemeTheme = shown === 'light' ? 'light' : 'dark';
  const other: SchemeTheme = current === 'light' ? 'dark' : 'light';
  const colours = { [current]: read(current) } as Record<SchemeTheme, WindowColours>;
  if (other === 'light') root.setAttribute('data-theme', 'light');
  else root.removeAttribute('data-theme');
  colours[other] = read(other);
  if (shown === null) root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', shown);
  return colours;
}
