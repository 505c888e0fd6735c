// The tile-map editors' heavy paths in core.wasm inside the real app, beside the native figures
// of bench/tilemap_bench.cpp: the NES attribute repair and the export of a full 256 × 120 map
// in which every 2 × 2 group is in conflict, the C64 include of 160 × 100, and a stroke's 200
// cells sent with the check that follows — each on the map held in core (the editors' path:
// nothing of the map crosses but the answer, the repaired cells read back as integers) and, for
// comparison, with the map sent whole as JSON both ways.
// Then the screens themselves, with every display frame recorded by requestAnimationFrame as
// e2e/bench/project-open.mjs records them, and the engine's long tasks: a painted stroke on
// each full map (the stroke, its commit, then the auto-save that follows), and the NES repair
// pressed in the editor. At 60 Hz one frame is 16.7 ms: a longest frame of 16.7 ms means no
// frame was dropped. The machine's load average is printed beside the figures.
// Usage (after make build): node bench/tilemap-wasm.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { definePageTimers } from '../lib/bench.mjs';

const VSYNC = 1000 / 60;
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Bench');
mkdirSync(join(folder, 'src'), { recursive: true });
mkdirSync(join(folder, 'tiles'), { recursive: true });
writeFileSync(join(folder, 'src/main.mbs'), 'PROC MAIN\nENDPROC\n');
writeFileSync(
  join(folder, 'Bench.marrow'),
  JSON.stringify({ format: 'marrow-project', version: 1, name: 'Bench', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }),
);

console.log(`load average before: ${load()}`);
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
    const time = window.__medianMs;
    let nes = core.call('tilemapNesEdit', { map: core.call('tilemapNesNew', {}), edit: 'resizeMap', width: 256, height: 120 }).map;
    const ids = ['solid', 'edge', 'corner'];
    nes = { ...nes, layers: [{ ...nes.layers[0], cells: nes.layers[0].cells.map((_, i) => ids[((i % 256) + Math.floor(i / 256)) % 3]) }] };
    let c64 = core.call('tilemapC64Edit', { map: core.call('tilemapC64New', {}), edit: 'resizeMap', width: 160, height: 100 }).map;
    c64 = { ...c64, layers: [{ ...c64.layers[0], cells: c64.layers[0].cells.map((_, i) => ['empty', 'solid', 'pickup'][i % 3]) }] };

    // The held maps. Each repair is timed on the unrepaired map: before it, untimed, the held
    // map is put back (metatiles and layer shape, then the cells as integers).
    const nesSession = core.call('tilemapSessionOpen', { machine: 'nes', map: nes });
    const c64Session = core.call('tilemapSessionOpen', { machine: 'c64', map: c64 });
    const layer = { name: nes.layers[0].name, width: 256, height: 120 };
    const original = core.tilemapLayer(nesSession, 0);
    const putBack = () => {
      core.call('tilemapSessionUpdate', { session: nesSession, parts: { metatiles: nes.metatiles, layers: [layer] } });
      core.tilemapPutLayer(nesSession, 0, original);
    };
    const heldRepair = () => {
      const t = [];
      for (let k = 0; k < 10; k++) {
        putBack();
        const s = performance.now();
        const answer = core.call('tilemapNesRepair', { session: nesSession });
        if (answer.layers) core.tilemapLayer(nesSession, 0);
        if (k > 0) t.push(performance.now() - s);
      }
      return t.sort((a, b) => a - b)[Math.floor(t.length / 2)];
    };
    const repairHeld = heldRepair();
    putBack();
    // What a stroke's commit asks of the held map: 200 painted cells as pairs, then the check.
    const pairs = new Int32Array(Array.from({ length: 200 }, (_, k) => [Math.floor((k * 120) / 200) * 256 + k, 1]).flat());
    const strokeHeld = time(() => (core.tilemapPutCells(nesSession, pairs), core.call('tilemapNesCheck', { session: nesSession })), 9);
    putBack();
    const result = {
      repairHeld,
      strokeHeld,
      exportHeld: time(() => core.call('tilemapNesExport', { session: nesSession }), 9),
      c64Held: time(() => core.call('tilemapC64Include', { session: c64Session }), 9),
      repairWhole: time(() => core.call('tilemapNesRepair', { map: nes }), 9),
      exportWhole: time(() => core.call('tilemapNesExport', { map: nes }), 9),
      c64Whole: time(() => core.call('tilemapC64Include', { map: c64 }), 9),
      nesText: core.call('tilemapNesWrite', { map: nes }),
      c64Text: core.call('tilemapC64Write', { map: c64 }),
    };
    core.call('tilemapSessionClose', { session: nesSession });
    core.call('tilemapSessionClose', { session: c64Session });
    return result;
  });
  writeFileSync(join(folder, 'tiles/full.nestilemap.json'), maps.nesText);
  writeFileSync(join(folder, 'tiles/full.c64tilemap.json'), maps.c64Text);

  /** Starts recording every frame (by phase) and the engine's long tasks. */
  const watch = () =>
    page.evaluate(() => {
      const w = (window.__frames = { phase: 'stroke', gaps: { stroke: [], commit: [], save: [], repair: [] }, long: [], running: true });
      w.observer = new PerformanceObserver((list) => w.long.push(...list.getEntries().map((e) => e.duration)));
      w.observer.observe({ type: 'longtask' });
      let last = performance.now();
      const tick = (now) => {
        w.gaps[w.phase].push(now - last);
        last = now;
        if (w.running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
  const phase = (name, ms) => page.evaluate((n, t) => ((window.__frames.phase = n), new Promise((r) => setTimeout(r, t))), name, ms);
  const stop = () =>
    page.evaluate(() => {
      const w = window.__frames;
      w.running = false;
      w.observer.disconnect();
      return { gaps: w.gaps, long: w.long };
    });

  const open = async (kind, title, file) => {
    await page.evaluate(
      async (k, path) => window.studio.workshops.openWorkshop(k, null, { path, text: await window.studio.workshops.readText(path) }),
      kind,
      file,
    );
    await page.waitForSelector(`section[aria-label="${title}"] canvas.tilemap-canvas`);
    // Opened and drawn, the held map made by the first check, the picture composed.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 500)));
  };

  /** Drags across the map over `moves` pointer positions; the frames of the stroke, its commit and the auto-save. */
  const stroke = async (cols, rows, moves) => {
    const box = await (await page.$('canvas.tilemap-canvas')).boundingBox();
    const at = (x, y) => [box.x + ((x + 0.5) * box.width) / cols, box.y + ((y + 0.5) * box.height) / rows];
    await watch();
    await page.mouse.move(...at(0, 0));
    await page.mouse.down();
    for (let k = 1; k <= moves; k++) await page.mouse.move(...at(k % cols, Math.floor((k * rows) / (moves + 1))), { steps: 1 });
    await page.mouse.up();
    // The commit (one undo step, the check, the redraw), then the keeper and the auto-save 350 ms on.
    await phase('commit', 300);
    await phase('save', 1200);
    return stop();
  };

  const nesFile = join(folder, 'tiles/full.nestilemap.json');
  await open('nesTileMap', 'NES Tilemap Editor', nesFile);
  // The first stroke after the studio starts also runs the screen's code for the first time.
  const nesFirst = await stroke(256, 120, 200);
  const nesStroke = await stroke(256, 120, 200);
  // The repair pressed in the editor: every group is in conflict.
  await watch();
  await phase('repair', 100);
  await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Apply NES-safe layout').click());
  await page.waitForFunction(() => document.querySelector('[aria-label="Attribute check"] strong')?.textContent === 'NES-compatible');
  await phase('repair', 300);
  await phase('save', 1200);
  const nesRepair = await stop();
  await open('c64TileMap', 'C64 Tilemap Editor', join(folder, 'tiles/full.c64tilemap.json'));
  const c64Stroke = await stroke(160, 100, 200);

  console.log(`load average after: ${load()}`);
  const row = (label, held, whole, n) =>
    console.log(
      `${label.padEnd(44)} core.wasm held ${held.toFixed(1).padStart(6)} ms (${held <= VSYNC ? 'within' : 'over'} one frame)   sent whole as JSON ${whole.toFixed(1).padStart(6)} ms   native ${n.toFixed(2).padStart(6)} ms`,
    );
  row('NES attribute repair, 256 x 120, all groups', maps.repairHeld, maps.repairWhole, nativeMs.BM_NesRepairFullMap);
  row('NES export, 256 x 120, repaired on a copy', maps.exportHeld, maps.exportWhole, nativeMs.BM_NesExportFullMap);
  row('C64 include, 160 x 100', maps.c64Held, maps.c64Whole, nativeMs.BM_C64ExportFullMap);
  console.log(
    `${'NES stroke of 200 cells sent, then the check'.padEnd(44)} core.wasm held ${maps.strokeHeld.toFixed(1).padStart(6)} ms   native ${nativeMs.BM_NesHeldStrokeAndCheck.toFixed(2).padStart(6)} ms`,
  );
  const stats = (gaps) => {
    const all = [...gaps].sort((a, b) => a - b);
    if (!all.length) return 'no frames';
    const over = all.filter((g) => g > VSYNC + 1).length;
    return `${all.length} frames, longest ${all[all.length - 1].toFixed(1)} ms, p99 ${all[Math.min(all.length - 1, Math.floor(all.length * 0.99))].toFixed(1)} ms, ${over} longer than one frame`;
  };
  const screen = (label, r) => {
    const all = Object.values(r.gaps).flat();
    console.log(`${label}: ${stats(all)}; long tasks: ${r.long.length ? r.long.map((d) => `${d.toFixed(0)} ms`).join(', ') : 'none'}`);
    for (const [p, g] of Object.entries(r.gaps)) if (g.length) console.log(`    ${p.padEnd(7)} ${stats(g)}`);
  };
  screen('first stroke after start, 200 moves, full 256 x 120 NES map', nesFirst);
  screen('next stroke of 200 moves on the full 256 x 120 NES map', nesStroke);
  screen('the NES repair pressed, full 256 x 120 map', nesRepair);
  screen('stroke of 200 moves on the full 160 x 100 C64 map', c64Stroke);
} finally {
  await studio.close();
  await xvfb.stop();
}
