// The package's studio, unpacked into a temporary root, started from there: it shows its window
// with the studio's icon and opens the project a file manager would hand it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchStudio, writeProject } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const root = process.env.MARROW_PACKAGE_ROOT;
if (!root) throw new Error('MARROW_PACKAGE_ROOT names the folder the package was unpacked into');

let xvfb;
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
});

test('the unpacked studio starts, shows its window with its icon, and opens the project it is given', async () => {
  const manifest = writeProject(join(tempFolder('marrow-package-'), 'Nova'), 'Nova');
  const studio = await launchStudio({ display: xvfb.display, executable: join(root, 'usr/bin/marrow-studio'), args: [manifest] });
  try {
    const { page } = studio;
    await page.waitForFunction((m) => window.studio.store.get().project.manifestPath === m, { timeout: 20000 }, manifest);
    const version = await page.evaluate(() => window.studio.store.get().identity?.version);
    assert.match(version, /^\d+\.\d+\.\d+$/);
    // The window manager sees the icon the shell sets, at the sizes X11 carries (16 to 128 px).
    const env = { ...process.env, DISPLAY: xvfb.display };
    const ids = execFileSync('xdotool', ['search', '--pid', String(studio.proc.pid)], { env, encoding: 'utf8' }).trim().split('\n');
    const icons = ids.map((id) => execFileSync('xprop', ['-id', id, '_NET_WM_ICON'], { env, encoding: 'utf8', maxBuffer: 1 << 26 }));
    assert.ok(icons.some((p) => p.includes('Icon (16 x 16)') && p.includes('Icon (128 x 128)')),
      `no 16 px icon on the window: ${icons.map((p) => p.slice(0, 120)).join(' | ')}`);
  } finally {
    await studio.close();
  }
});
