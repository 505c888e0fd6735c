import { afterEach, describe, expect, it } from 'vitest';
import { readWindowColours, schemeData } from './schemes';

const colours = { accent: '#f0b44d', raised: '#1d1d18', border: '#2e2e27', muted: '#9d998b' };

describe('editor colour schemes', () => {
  afterEach(() => {
    document.documentElement.removeAttribute('style');
    document.documentElement.removeAttribute('data-theme');
  });

  it('gives each token its colour per scheme and the cursor the highlight', () => {
    const dark = schemeData('dark', colours);
    const light = schemeData('light', { ...colours, accent: '#a16b0e' });
    const rule = (data: typeof dark, token: string) => data.rules.find((r) => r.token === token);
    expect([dark.base, light.base, dark.inherit, light.inherit]).toEqual(['vs-dark', 'vs', true, true]);
    expect(rule(dark, 'comment')).toEqual({ token: 'comment', foreground: '718069', fontStyle: 'italic' });
    expect(rule(light, 'comment')).toEqual({ token: 'comment', foreground: '6A737D', fontStyle: 'italic' });
    expect(rule(light, 'keyword.declaration')).toEqual({ token: 'keyword.declaration', foreground: 'D73A49', fontStyle: 'bold' });
    expect(rule(dark, 'keyword.control')).toEqual({ token: 'keyword.control', foreground: 'C586C0' });
    expect(rule(dark, 'number.binary')?.foreground).toBe('B5CEA8');
    expect(rule(light, 'variable.register')).toEqual({ token: 'variable.register', foreground: '22863A', fontStyle: 'bold' });
    expect(dark.colors).toMatchObject({
      'editor.background': '#1B1B1B',
      'editor.foreground': '#D4D4D4',
      'editor.selectionBackground': '#264F78',
      'editorLineNumber.activeForeground': '#C6C6C6',
      'editorIndentGuide.activeBackground1': '#555555',
      'editorCursor.foreground': '#f0b44d',
    });
    expect(light.colors).toMatchObject({
      'editor.background': '#FFFFFF',
      'editor.lineHighlightBackground': '#F2F1EA',
      'editor.inactiveSelectionBackground': '#E4EAF1',
      'editorIndentGuide.background1': '#E4E2D8',
      'editorCursor.foreground': '#a16b0e',
    });
  });

  it('reads the highlight from the theme variables, leaving the shown theme as it was', () => {
    const root = document.documentElement;
    root.setAttribute('data-theme', 'light');
    root.style.setProperty('--accent-main', 'rgb(18, 52, 86)');
    root.style.setProperty('--border', 'not a colour');
    const read = readWindowColours();
    expect(read.light.accent).toBe('#123456');
    expect(read.dark.accent).toBe('#123456');
    expect(read.light.border).toBe('#cfcbbf');
    expect(root.getAttribute('data-theme')).toBe('light');
    root.removeAttribute('data-theme');
    root.style.setProperty('--accent-main', '#abc');
    expect(readWindowColours().dark.accent).toBe('#aabbcc');
    expect(root.hasAttribute('data-theme')).toBe(false);
  });
});
