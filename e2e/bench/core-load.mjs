// core.wasm on the start-up path: its size, and how long loadCore takes in the real desktop app
// (waiting for the module the boot script downloads and compiles while the bundle is read, then
// instantiating it), read from the page's performance entries on the first start and on 20
// reloads of the page.
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const RELOADS = 20;
const wasmBytes = statSync(join(repoRoot, 'frontend/src/core/generated/core.wasm')).size;

const loaded = (page) =>
  page.waitForFunction(() => performance.getEntriesByName('marrow.core.load', 'measure').length === 1, { timeout: 30000 });
const measure = (page) =>
  page.evaluate(() => {
    const m = performance.getEntriesByName('marrow.core.load', 'measure')[0];
    return { duration: m.duration, end: m.startTime + m.duration };
  });

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    const { page } = studio;
    await loaded(page);
    const first = await measure(page);
    const reloads = [];
    for (let i = 0; i < RELOADS; i++) {
      await page.reload({ waitUntil: 'load' });
      await loaded(page);
      reloads.push(await measure(page));
    }
    const at = (values, q) => {
      const sorted = [...values].sort((a, b) => a - b);
      return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(1);
    };
    const durations = reloads.map((r) => r.duration);
    const ends = reloads.map((r) => r.end);
    console.log(`core.wasm: ${wasmBytes} bytes, an asset of its own`);
    console.log(
      `core.wasm load (loadCore): first start ${first.duration.toFixed(1)} ms, ` +
        `${RELOADS} reloads median ${at(durations, 0.5)} ms, p90 ${at(durations, 0.9)} ms; ` +
        `ready ${first.end.toFixed(1)} ms after navigation on the first start, ${at(ends, 0.5)} ms median on reloads`,
    );
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
