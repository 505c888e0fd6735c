// Starts the real desktop app on a private display with its configuration and storage folders
// isolated, and connects to its web view over the DevTools protocol.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { tempFolder } from './temp.mjs';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const studioExecutable = join(repoRoot, 'build/marrow-studio');

export function makeHome() {
  return tempFolder('marrow-e2e-home-');
}

export function isolatedEnv(home, display) {
  return {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
    DISPLAY: display,
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    LANG: 'C.UTF-8',
  };
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

/**
 * Launches the studio. `home` defaults to a new empty folder; pass the same one again to see
 * what a restart remembers. A first start opens the first-run wizard over the window; unless
 * `firstRun` is set, it is answered with "Not now" (nothing is searched for) so tests about
 * other things start at the bare window. `executable` and `args` start another build of the
 * studio (the unpacked package) or pass it its command-line argument.
 */
export async function launchStudio({ display, home = makeHome(), env = {}, firstRun = false, executable = studioExecutable, args = [] }) {
  const port = await freePort();
  const proc = spawn(executable, args, {
    env: { ...isolatedEnv(home, display), QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  proc.stdout.on('data', (d) => (log += d));
  proc.stderr.on('data', (d) => (log += d));
  const exited = new Promise((resolveExit) => proc.once('exit', (code, signal) => resolveExit({ code, signal })));
  let running = true;
  exited.then(() => (running = false));

  let browser;
  for (let i = 0; i < 300 && running && !browser; i++) {
    try {
      browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    } catch {
      await sleep(100);
    }
  }
  if (!browser) {
    proc.kill('SIGKILL');
    throw new Error(`the studio did not start:\n${log}`);
  }
  let page;
  for (let i = 0; i < 200 && !page; i++) {
    page = (await browser.pages()).find((p) => p.url().startsWith('marrow://app/'));
    if (!page) await sleep(100);
  }
  if (!page) throw new Error(`the studio opened no page:\n${log}`);
  await page.waitForFunction(() => document.querySelector('.status-bar') && window.marrow, { timeout: 30000 });
  if (!firstRun) {
    await page.evaluate(() => {
      if (window.studio?.store.get().wizardOpen) window.studio.prefs.wizardClose();
    });
  }

  return {
    page,
    home,
    proc,
    log: () => log,
    invoke: (command, args) =>
      page.evaluate((c, a) => window.marrow.invoke(c, a).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      ), command, args),
    /** Shows a native dialog through the front end's platform and answers what it answers. */
    dialog: (kind, options = {}) => page.evaluate((k, o) => window.marrow.dialog(k, o), kind, options),
    /** Closes the window the way the user would (SIGTERM closes it) and waits for the exit. */
    async close() {
      browser.disconnect();
      if (running) proc.kill('SIGTERM');
      const result = await Promise.race([exited, sleep(20000).then(() => null)]);
      if (!result) {
        proc.kill('SIGKILL');
        throw new Error('the studio did not exit after SIGTERM');
      }
      return result;
    },
  };
}

/** A small C64 project on disk whose main source prints its name; answers the manifest's path. */
export function writeProject(folder, name) {
  mkdirSync(join(folder, 'src'), { recursive: true });
  const manifest = join(folder, `${name}.marrow`);
  const assets = { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] };
  writeFileSync(manifest, JSON.stringify({ format: 'marrow-project', version: 1, name, target: 'c64', targets: ['c64'], main: 'src/main.mbs', assets }));
  writeFileSync(join(folder, 'src/main.mbs'), `PROC MAIN\n    PRINT "${name}"\nENDPROC\n`);
  return manifest;
}
