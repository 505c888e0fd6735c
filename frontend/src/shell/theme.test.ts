import { beforeEach, describe, expect, it } from 'vitest';
import type { Platform } from '../platform';
import { applyTheme, readStoredTheme, storeTheme } from './theme';

describe('theme', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, 'dark'],
    ['light', 'light'],
    ['dark', 'dark'],
    ['Light', 'dark'],
    ['sepia', 'dark'],
  ])('stored %s reads as %s', (stored, theme) => {
    if (stored !== null) localStorage.setItem('marrowstudio.theme', stored);
    expect(readStoredTheme()).toBe(theme);
  });

  it('sets the document attribute for light, removes it for dark, and colours the window', () => {
    const colours: string[] = [];
    const platform = { setThemeColour: (c: string) => colours.push(c) } as unknown as Platform;
    applyTheme('light', platform);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    applyTheme('dark', platform);
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);
    expect(colours).toEqual(['#eceae3', '#151511']);
    storeTheme('light');
    expect(localStorage.getItem('marrowstudio.theme')).toBe('light');
  });
});
