import type { Platform } from '../platform';
import { readKey, StorageKeys, writeKey } from './storage';

export type Theme = 'dark' | 'light';

const WINDOW_COLOURS: Record<Theme, string> = { dark: '#151511', light: '#eceae3' };

/** Any stored value other than "light" reads as dark. */
export function readStoredTheme(): Theme {
  return readKey(StorageKeys.theme) === 'light' ? 'light' : 'dark';
}

export function applyTheme(theme: Theme, platform: Platform | null): void {
  if (theme === 'light') document.documentElement.setAttribute('data-theme', 'light');
  else document.documentElement.removeAttribute('data-theme');
  platform?.setThemeColour(WINDOW_COLOURS[theme]);
}

export function storeTheme(theme: Theme): void {
  writeKey(StorageKeys.theme, theme);
}
