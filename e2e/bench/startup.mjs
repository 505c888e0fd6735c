// Start-up: from process start to the restored project's source on screen and taking typing,
// beside a minimal Qt web view that loads a blank page, both on the same private display in the
// same run. Also the time from pressing a menu trigger to the painted frame of the open menu.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnv, launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const ROUNDS = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function blankWebView(display) {
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    const proc = spawn(join(repoRoot, 'build/native/bench/marrow_blank_webview'), [], {
      env: { ...isolatedEnv(makeHome(), display) },
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let out = '';
    proc.stdout.on('data', (d) => (out += d));
    proc.on('error', reject);
    proc.on('exit', () => {
      const loaded = Number(out.trim());
      if (!loaded) reject(new Error('the blank web view printed no time'));
      else resolve(loaded - t0);
    });
  });
}

function makeProject() {
  const folder = join(tempFolder('marrow-bench-start-'), 'Start');
  mkdirSync(join(folder, 'src'), { recursive: true });
  writeFileSync(join(folder, 'src/main.mbs'), "PROC MAIN\n  PRINT \"HELLO\"\nENDPROC\n".repeat(40));
  const manifest = { format: 'marrow-project', version: 1, name: 'Start', target: 'c64', targets: ['c64'], main: 'src/main.mbs', assets: { sprites: [], sounds: [], music: [] }, folder };
  writeFileSync(join(folder, 'Start.marrow'), `${JSON.stringify(manifest, null, 2)}\n`);
  return join(folder, 'Start.marrow');
}

const xvfb = await startXvfb();
try {
  // One first start remembers the project and answers the first-run wizard.
  const home = makeHome();
  const manifest = makeProject();
  const first = await launchStudio({ display: xvfb.display, home });
  await first.page.evaluate((p) => {
    localStorage.setItem('marrowstudio.setup', 'deferred');
    return window.studio.project.openProject(p);
  }, manifest);
  await first.close();

  const studio = [];
  const blank = [];
  const menus = [];
  for (let round = 0; round < ROUNDS; round++) {
    blank.push(await blankWebView(xvfb.display));
    const t0 = Date.now();
    const s = await launchStudio({ display: xvfb.display, home });
    const ready = await s.page.evaluate(async () => {
      for (;;) {
        const [mark] = performance.getEntriesByName('marrow.startup.ready');
        if (mark) return performance.timeOrigin + mark.startTime;
        await new Promise((r) => setTimeout(r, 20));
      }
    });
    studio.push(ready - t0);
    menus.push(
      await s.page.evaluate(async () => {
        // The window settles first: start-up work (the language worker, checks) is not the menu's.
        for (let quiet = 0; quiet < 3; ) {
          const t = performance.now();
          await new Promise((r) => requestIdleCallback(() => r(), { timeout: 1000 }));
          quiet = performance.now() - t < 50 ? quiet + 1 : 0;
        }
        const trigger = [...document.querySelectorAll('[role="menubar"] > button')].find((b) => b.textContent === 'Project');
        const t = performance.now();
        trigger.click();
        while (!document.querySelector('[role="menu"][aria-label="Project"]')) await new Promise((r) => requestAnimationFrame(r));
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const menu = performance.now() - t;
        trigger.click();
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)));
        const gear = document.querySelector('.toolchain-section .section-heading button[aria-label="Open settings"]');
        const t2 = performance.now();
        gear.click();
        while (!document.querySelector('[role="dialog"]')) await new Promise((r) => requestAnimationFrame(r));
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        return [menu, performance.now() - t2];
      }),
    );
    await s.close();
  }
  const b = median(blank);
  const m = median(studio);
  console.log(`start-up, median of ${ROUNDS}: studio ${Math.round(m)} ms to the restored source taking typing; blank Qt web view ${b} ms; ratio ${(m / b).toFixed(2)} (goal ≤ 2)`);
  console.log(`  studio rounds: ${studio.map(Math.round).join(', ')} ms; blank rounds: ${blank.join(', ')} ms`);
  const menuTimes = menus.map((m) => m[0]);
  const dialogTimes = menus.map((m) => m[1]);
  console.log(`menu (after start-up settles): press to painted frame, median ${median(menuTimes).toFixed(1)} ms (${menuTimes.map((x) => x.toFixed(1)).join(', ')})`);
  console.log(`settings dialog: press to painted frame, median ${median(dialogTimes).toFixed(1)} ms (${dialogTimes.map((x) => x.toFixed(1)).join(', ')})`);
} finally {
  await xvfb.stop();
}
