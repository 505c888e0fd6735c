// What the screenshot tests share: where the pictures go, switching the theme the way the
// theme switch does, and waiting until a change is painted.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { repoRoot } from './studio.mjs';

/** build/screenshots, made when missing. */
export function screenshotsFolder() {
  const folder = join(repoRoot, 'build/screenshots');
  mkdirSync(folder, { recursive: true });
  return folder;
}

/** Shows the window in `theme` ('dark' or 'light'). */
export function showTheme(page, theme) {
  return page.evaluate((t) => {
    if (t === 'light') document.documentElement.setAttribute('data-theme', 'light');
    else document.documentElement.removeAttribute('data-theme');
    window.studio.store.set({ theme: t });
  }, theme);
}

/** Resolves once two frames have passed, so what was changed is on screen. */
export function painted(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}
