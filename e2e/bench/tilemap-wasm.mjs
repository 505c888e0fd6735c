// The tile-map editors' heavy paths in core.wasm inside the real app, beside the native figures
// of bench/tilemap_bench.cpp: the NES attribute repair and the export of a full 256 × 120 map
// in which every 2 × 2 group is in conflict (the map crossing as JSON both ways), and the C64
// export of 160 × 100. Then a painted stroke through each editor's own screen on the full map:
// the longest gap between display frames while the pointer moves. One frame is 16.7 ms.
// Usage (after make build): node bench/tilemap-wasm.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { definePageTimers } from '../lib/bench.mjs';

const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Bench');
mkdirSync(join(folder, 'src'), { recursive: true });
mkdirSync(join(folder, 'tiles'), { recursive: true });
writeFileSync(join(folder, 'src/main.mbs'), 'PROC MAIN\nENDPROC\n');
writeFileSync(
  join(folder, 'Bench.marrow'),
  JSON.stringify({ format: 'marrow-project', version: 1, name: 'Bench', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }),
);

const native = JSON.parse(
  execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=Nes|C64Export', '--benchmark_format=json'], { encoding: 'utf8' }),
);
const nativeMs = Object.fromEntries(native.benchmarks.map((b) => [b.name, b.real_time]));

const xvfb = await startXvfb();
const studio = await launchStudio({ display: xvfb.display, home });
try {
  const page = studio.page;
  await page.waitForFunction(() => window.studio, { timeout: 30000 });
  await page.evaluate((p) => window.studio.project.openProject(p), join(folder, 'Bench.marrow'));
  await definePageTimers(page);
  const maps = await page.evaluate(() => {
    const { core } = window.studio;
    let nes = core.call('tilemapNesEdit', { map: core.call('tilemapNesNew', {}), edit: 'resizeMap', width: 256, height: 120 }).map;
    const ids = ['solid', 'edge', 'corner'];
    nes = { ...nes, layers: [{ ...nes.layers[0], cells: nes.layers[0].cells.map((_, i) => ids[((i % 256) + Math.floor(i / 256)) % 3]) }] };
    let c64 = core.call('tilemapC64Edit', { map: core.call('tilemapC64New', {}), edit: 'resizeMap', width: 160, height: 100 }).map;
    c64 = { ...c64, layers: [{ ...c64.layers[0], cells: c64.layers[0].cells.map((_, i) => ['empty', 'solid', 'pickup'][i % 3]) }] };
    const time = window.__medianMs;
    return {
      repair: time(() => core.call('tilemapNesRepair', { map: nes }), 9),
      export: time(() => core.call('tilemapNesExport', { map: nes }), 9),
      c64: time(() => core.call('tilemapC64Include', { map: c64 }), 9),
      nesText: core.call('tilemapNesWrite', { map: nes }),
      c64Text: core.call('tilemapC64Write', { map: c64 }),
    };
  });
  writeFileSync(join(folder, 'tiles/full.nestilemap.json'), maps.nesText);
  writeFileSync(join(folder, 'tiles/full.c64tilemap.json'), maps.c64Text);

  /** Opens the editor on the file, then drags across `cells` map cells and reports the longest frame gap. */
  const strokeGap = async (kind, title, file, cols, rows) => {
    await page.evaluate(
      async (k, path) => window.studio.workshops.openWorkshop(k, null, { path, text: await window.studio.workshops.readText(path) }),
      kind,
      file,
    );
    await page.waitForSelector(`section[aria-label="${title}"] canvas.tilemap-canvas`);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const canvas = await page.$('canvas.tilemap-canvas');
    const box = await canvas.boundingBox();
    const at = (x, y) => [box.x + ((x + 0.5) * box.width) / cols, box.y + ((y + 0.5) * box.height) / rows];
    await page.evaluate(() => {
      window.__bench = { gap: 0, running: true, frames: 0 };
      let last = performance.now();
      const tick = (t) => {
        window.__bench.gap = Math.max(window.__bench.gap, t - last);
        window.__bench.frames++;
        last = t;
        if (window.__bench.running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await page.mouse.move(...at(0, 0));
    await page.mouse.down();
    for (let x = 1; x < Math.min(cols, 60); x++) await page.mouse.move(...at(x, Math.floor(x / 3)), { steps: 1 });
    await page.mouse.up();
    // The stroke and its commit, then the auto-save that follows 350 ms after the last edit.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
    const stroke = await page.evaluate(() => ({ ...window.__bench }));
    await page.evaluate(() => ((window.__bench.gap = 0), new Promise((r) => setTimeout(r, 900))));
    const save = await page.evaluate(() => ((window.__bench.running = false), window.__bench.gap));
    return { ...stroke, save };
  };
  const nesStroke = await strokeGap('nesTileMap', 'NES Tilemap Editor', join(folder, 'tiles/full.nestilemap.json'), 256, 120);
  const c64Stroke = await strokeGap('c64TileMap', 'C64 Tilemap Editor', join(folder, 'tiles/full.c64tilemap.json'), 160, 100);

  const row = (label, w, n) => console.log(`${label.padEnd(46)} wasm ${w.toFixed(1).padStart(7)} ms   native ${n.toFixed(2).padStart(7)} ms   ${w > 16.7 ? 'over one frame' : 'within one frame'}`);
  row('NES attribute repair, 256 x 120, all conflicts', maps.repair, nativeMs.BM_NesRepairFullMap);
  row('NES export, 256 x 120, repaired on a copy', maps.export, nativeMs.BM_NesExportFullMap);
  row('C64 export, 160 x 100', maps.c64, nativeMs.BM_C64ExportFullMap);
  const screen = (label, r) =>
    console.log(`${label.padEnd(46)} ${r.frames} frames, longest gap ${r.gap.toFixed(1).padStart(6)} ms; then the auto-save's longest gap ${r.save.toFixed(1).padStart(6)} ms`);
  screen('stroke on the full 256 x 120 NES map', nesStroke);
  screen('stroke on the full 160 x 100 C64 map', c64Stroke);
} finally {
  await studio.close();
  await xvfb.stop();
}
