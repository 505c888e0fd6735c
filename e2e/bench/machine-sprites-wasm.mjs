// A 4096 × 4096 picture converted into a frame of each machine sprite workshop, in core.wasm
// inside the real app, beside the native figures of bench/machine_sprite_bench.cpp; then the
// same import through each workshop's screen, where the workshops' worker does it: the time to
// the result and the longest the window went without drawing a frame meanwhile (one display
// frame is 16.7 ms). Usage (after make build): node bench/machine-sprites-wasm.mjs
import { execFileSync } from 'node:child_process';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { png } from '../lib/png.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { definePageTimers, discPixel, endFrameWatch, startFrameWatch } from '../lib/bench.mjs';

const MACHINES = [
  { machine: 'nes', kind: 'nesSprite', title: 'NES Sprite Workshop', blank: ['nesSpriteNew', {}] },
  { machine: 'atari8', kind: 'atariSprite', title: 'Atari Sprite Workshop', blank: ['atariSpriteNew', {}] },
  { machine: 'atari7800', kind: 'atari7800Sprite', title: 'Atari 7800 Sprite Workshop', blank: ['atari7800SpriteNew', { kernel: true }] },
  { machine: 'apple2', kind: 'apple2Graphics', title: 'Apple II Graphics Workshop', blank: ['apple2GraphicsNew', { preset: 'hgr-bitmap' }] },
];
const side = 4096;

const home = makeHome();
const picture = join(home, 'big.png');
mkdirSync(home, { recursive: true });
writeFileSync(picture, png(side, side, discPixel(side)));
const script = join(tempFolder('marrow-bench-dialogs-'), 'dialogs.jsonl');
writeFileSync(script, '');

const native = JSON.parse(execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=MachinePicture', '--benchmark_format=json'], { encoding: 'utf8' }));
const nativeMs = Object.fromEntries(native.benchmarks.map((b) => [b.name.split('/')[1], b.real_time]));

const xvfb = await startXvfb();
const studio = await launchStudio({ display: xvfb.display, home, env: { MARROW_DIALOG_SCRIPT: script } });
try {
  const page = studio.page;
  await page.waitForFunction(() => window.studio, { timeout: 30000 });
  await definePageTimers(page);
  const wasm = await page.evaluate((machines) => {
    const { core } = window.studio;
    const side = 4096;
    const px = window.__discPixels(side);
    const out = {};
    for (const m of machines) {
      const sprite = core.call(m.blank[0], m.blank[1]);
      const t = [];
      core.machinePictureToFrame(m.machine, sprite, px, side, side);
      for (let k = 0; k < 7; k++) {
        const s = performance.now();
        core.machinePictureToFrame(m.machine, sprite, px, side, side);
        t.push(performance.now() - s);
      }
      out[m.machine] = t.sort((a, b) => a - b)[3];
    }
    return out;
  }, MACHINES);

  const screens = {};
  for (const m of MACHINES) {
    await page.evaluate((kind) => window.studio.workshops.openWorkshop(kind, null), m.kind);
    await page.waitForSelector(`section[aria-label="${m.title}"]`);
    appendFileSync(script, `${JSON.stringify([picture])}\n`);
    await startFrameWatch(page);
    await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Import image into frame').click());
    await page.waitForFunction(() => document.querySelector('[role="status"][aria-label="Sprite status"]')?.textContent === 'Imported big.png into frame 1', { timeout: 120000, polling: 20 });
    screens[m.machine] = await endFrameWatch(page);
  }

  for (const m of MACHINES) {
    const w = wasm[m.machine];
    const n = nativeMs[m.machine];
    const s = screens[m.machine];
    console.log(
      `${`4096 x 4096 picture into a ${m.machine} frame`.padEnd(44)} wasm ${w.toFixed(1).padStart(7)} ms   native ${n.toFixed(1).padStart(7)} ms   workshop ${s.ms.toFixed(0).padStart(6)} ms, longest frame gap ${s.gap.toFixed(1).padStart(6)} ms`,
    );
  }
} finally {
  await studio.close();
  await xvfb.stop();
}
