// The sprite workshop's heavy paths in core.wasm inside the real app, beside the native
// figures of bench/sprite_bench.cpp: a 4096 × 4096 picture converted into a frame (pixels
// copied into core's heap, as the workshop does after decoding), and the include for 256
// frames (the project crossing as JSON, the text coming back). One display frame is 16.7 ms.
// Then the same two through the workshop's own screen, where a worker does them: the time to
// the result and the longest the window went without drawing a frame meanwhile.
// Usage (after make build): node bench/sprite-wasm.mjs
import { execFileSync } from 'node:child_process';
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { png } from '../lib/png.mjs';
import { definePageTimers, discPixel, endFrameWatch, startFrameWatch } from '../lib/bench.mjs';

const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Bench');
mkdirSync(join(folder, 'src'), { recursive: true });
mkdirSync(join(folder, 'sprites'), { recursive: true });
const frames = Array.from({ length: 256 }, (_, f) => Array.from({ length: 21 }, (_, row) => Array.from({ length: 24 }, (_, col) => ((f + row) % 24 === col ? 1 : 0))));
writeFileSync(join(folder, 'sprites/long.c64sprite.json'), JSON.stringify({ format: 'marrowstudio-c64-sprite', version: 1, mode: 'standard', frames, spriteColor: 7, shared0: 2, shared1: 3, expandX: false, expandY: false }));
writeFileSync(join(folder, 'src/main.mbs'), 'PROC MAIN\nENDPROC\n');
writeFileSync(
  join(folder, 'Bench.marrow'),
  JSON.stringify({ format: 'marrow-project', version: 1, name: 'Bench', target: 'c64', main: 'src/main.mbs', assets: { sprites: ['sprites/long.c64sprite.json'], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }),
);
const picture = join(home, 'big.png');
writeFileSync(picture, png(4096, 4096, discPixel(4096), { level: 1 }));
const script = join(tempFolder('marrow-bench-dialogs-'), 'dialogs.jsonl');
writeFileSync(script, '');

const native = JSON.parse(
  execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=Sprite', '--benchmark_format=json'], { encoding: 'utf8' }),
);
const nativeMs = Object.fromEntries(native.benchmarks.map((b) => [b.name, b.real_time]));

const xvfb = await startXvfb();
const studio = await launchStudio({ display: xvfb.display, home, env: { MARROW_DIALOG_SCRIPT: script } });
try {
  await studio.page.waitForFunction(() => window.studio, { timeout: 30000 });
  await definePageTimers(studio.page);
  const wasm = await studio.page.evaluate(() => {
    const { core } = window.studio;
    const side = 4096;
    const px = window.__discPixels(side);
    const time = window.__medianMs;
    const project = core.call('spriteNew');
    project.frames = Array.from({ length: 256 }, (_, f) => Array.from({ length: 21 }, (_, row) => Array.from({ length: 24 }, (_, col) => ((f + row) % 24 === col ? 1 : 0))));
    return {
      image: time(() => core.spriteImageToFrame(px, side, side, true), 9),
      include: time(() => core.call('spriteInclude', { sprites: [{ fileName: 'ship.c64sprite.json', project }] }), 9),
    };
  });
  // Through the screen: the worker's figures and the window's longest gap between frames.
  const page = studio.page;
  await page.evaluate((p) => window.studio.project.openProject(p), join(folder, 'Bench.marrow'));
  await page.evaluate(() => window.studio.workshops.openWorkshop('c64Sprite', 'c64'));
  await page.waitForSelector('section[aria-label="C64 Sprite Workshop"]');
  const click = (name) =>
    page.evaluate((n) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === n).click(), name);
  const watch = () => startFrameWatch(page);
  const finish = () => endFrameWatch(page);
  appendFileSync(script, `${JSON.stringify([picture])}\n`);
  await watch();
  await click('Import image into frame');
  await page.waitForFunction(() => document.querySelector('[role="status"][aria-label="Sprite status"]')?.textContent === 'Imported big.png into frame 1', { timeout: 120000, polling: 20 });
  const imported = await finish();
  await click('Export sprite include');
  await page.waitForSelector('[role="dialog"] fieldset input[type="checkbox"]');
  await page.evaluate(() => {
    const boxes = [...document.querySelectorAll('[role="dialog"] fieldset input[type="checkbox"]')];
    boxes[0].click(); // only long.c64sprite.json, not the sprite on screen
  });
  const input = await page.$('[role="dialog"] input[type="text"]');
  await input.click({ clickCount: 3 });
  await input.type('long-sprites');
  await watch();
  await page.evaluate(() => [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === 'Export .mbi').click());
  await page.waitForFunction(() => window.studio.store.get().output.some((e) => e.text === 'Created C64 sprite include src/long-sprites.mbi'), { timeout: 120000, polling: 20 });
  const exported = await finish();

  const row = (label, w, n) => console.log(`${label.padEnd(44)} wasm ${w.toFixed(1).padStart(7)} ms   native ${n.toFixed(1).padStart(7)} ms   ${w > 16.7 ? 'over one frame' : 'within one frame'}`);
  row('4096 x 4096 image into a multicolour frame', wasm.image, nativeMs.BM_SpriteImageToFrame4096);
  row('sprite include of 256 frames', wasm.include, nativeMs.BM_SpriteInclude256Frames);
  const screen = (label, r) => console.log(`${label.padEnd(44)} done in ${r.ms.toFixed(0).padStart(6)} ms   longest frame gap ${r.gap.toFixed(1).padStart(6)} ms`);
  screen('workshop: import a 4096 x 4096 PNG', imported);
  screen('workshop: export 256 frames to an include', exported);
} finally {
  await studio.close();
  await xvfb.stop();
}
