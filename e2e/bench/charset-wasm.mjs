// The Charset/Tile Editor in the real app, beside the native figures of bench/charset_bench.cpp:
// the include for all 256 glyphs in core.wasm (the project crossing as JSON, the text coming
// back), then through the screen a stroke dragged across the whole grid and Byte data retyped
// and applied, each with the longest the window went without drawing a frame. One display frame
// is 16.7 ms.
// Usage (after make build): node bench/charset-wasm.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { definePageTimers, endFrameWatch, startFrameWatch } from '../lib/bench.mjs';

const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Bench');
mkdirSync(join(folder, 'src'), { recursive: true });
writeFileSync(join(folder, 'src/main.mbs'), 'PROC MAIN\nENDPROC\n');
writeFileSync(
  join(folder, 'Bench.marrow'),
  JSON.stringify({ format: 'marrow-project', version: 1, name: 'Bench', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }),
);

const native = JSON.parse(execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=Charset', '--benchmark_format=json'], { encoding: 'utf8' }));
const nativeMs = Object.fromEntries(native.benchmarks.map((b) => [b.name, b.real_time / 1000]));

const xvfb = await startXvfb();
const studio = await launchStudio({ display: xvfb.display, home });
try {
  const page = studio.page;
  await page.waitForFunction(() => window.studio, { timeout: 30000 });
  await definePageTimers(page);
  const wasm = await page.evaluate(() => {
    const { core } = window.studio;
    const time = window.__medianMs;
    const out = {};
    for (const [key, side, mode] of [['standard', 'c64', 'standard'], ['multicolor', 'c64', 'multicolor'], ['atari', 'atari8', 'standard']]) {
      const project = core.call('charsetNew', { side });
      project.mode = mode;
      const width = mode === 'multicolor' ? 4 : 8;
      project.glyphs = Array.from({ length: 256 }, (_, g) => Array.from({ length: 8 }, (_, r) => Array.from({ length: width }, (_, c) => ((g * 31 + r * 17) >> c) & (mode === 'multicolor' ? 3 : 1))));
      out[key] = time(() => core.call('charsetInclude', { project, includeName: 'font.mbi', fileName: 'font.c64charset.json', first: 0, last: 255 }), 15);
    }
    return out;
  });

  await page.evaluate((p) => window.studio.project.openProject(p), join(folder, 'Bench.marrow'));
  await page.evaluate(() => window.studio.workshops.openWorkshop('charset', 'c64'));
  await page.waitForSelector('section[aria-label="Charset/Tile Editor"] canvas.charset-grid');
  const watch = () => startFrameWatch(page);
  const finish = () => endFrameWatch(page);

  // A stroke through every cell of the grid, row by row, as one press.
  const grid = await page.$('canvas.charset-grid');
  const box = await grid.boundingBox();
  const at = (r, c) => [box.x + ((c + 0.5) * box.width) / 8, box.y + ((r + 0.5) * box.height) / 8];
  await watch();
  await page.mouse.move(...at(0, 0));
  await page.mouse.down();
  for (let r = 0; r < 8; r++) for (let c = 0; c < 8; c++) await page.mouse.move(...at(r, r % 2 ? 7 - c : c), { steps: 3 });
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelector('.charset-lit')?.textContent === '64 of 64 cells lit', { polling: 20 });
  const stroke = await finish();

  // Byte data typed afresh and applied twenty times.
  const field = await page.$('textarea.charset-bytes');
  await watch();
  for (let k = 0; k < 20; k++) {
    await field.click({ clickCount: 3 });
    await page.keyboard.type(`$${(k * 7 + 16).toString(16)} 0x42 129 255 0 0 0 ${k}`);
    await page.evaluate(() => document.querySelector('textarea.charset-bytes').blur());
  }
  await page.waitForFunction(() => document.querySelector('textarea.charset-bytes').value.endsWith('$13'), { polling: 20 });
  const bytes = await finish();

  const row = (label, w, n) => console.log(`${label.padEnd(44)} wasm ${w.toFixed(2).padStart(7)} ms   native ${n.toFixed(2).padStart(7)} ms   ${w > 16.7 ? 'over one frame' : 'within one frame'}`);
  row('charset include of 256 standard glyphs', wasm.standard, nativeMs['BM_CharsetInclude256/0']);
  row('charset include of 256 multicolour glyphs', wasm.multicolor, nativeMs['BM_CharsetInclude256/1']);
  row('tile include of 256 Atari glyphs', wasm.atari, nativeMs['BM_CharsetInclude256/2']);
  const screen = (label, r) => console.log(`${label.padEnd(44)} done in ${r.ms.toFixed(0).padStart(6)} ms   longest frame gap ${r.gap.toFixed(1).padStart(6)} ms`);
  screen('editor: a stroke across all 64 cells', stroke);
  screen('editor: Byte data retyped 20 times', bytes);
} finally {
  await studio.close();
  await xvfb.stop();
}
