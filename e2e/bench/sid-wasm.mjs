// The SID preview in core.wasm inside the desktop app's web engine: 20 seconds of the demo song
// (three voices, filter) rendered in slices through the calls the workshop uses, beside the
// native figure of bench/sid_bench.cpp (BM_SidRenderSongWithFilter) run in the same go.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const SECONDS = 20;
const ROUNDS = 3;

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    const rounds = [];
    for (let i = 0; i < ROUNDS; i++) {
      rounds.push(
        await studio.page.evaluate(async (seconds) => {
          const core = window.studio.core;
          const tune = core.call('sidTuneDemo');
          const t0 = performance.now();
          const { id } = core.call('sidRenderStart', { tune, seconds });
          let done = false;
          let samples = 0;
          while (!done) {
            const slice = core.sidRenderSlice(id);
            samples += slice.frames.length / 2;
            done = slice.done;
          }
          return { ms: performance.now() - t0, samples };
        }, SECONDS),
      );
    }
    const best = rounds.reduce((a, b) => (a.ms < b.ms ? a : b));
    const wasm = SECONDS / (best.ms / 1000);
    let native = null;
    try {
      const out = execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=BM_SidRenderSongWithFilter', '--benchmark_format=json', '--benchmark_repetitions=3'], {
        encoding: 'utf8',
      });
      // The best of the repetitions, as the wasm figure is the best of its rounds.
      const runs = JSON.parse(out).benchmarks.filter((b) => b.run_type === 'iteration');
      native = Math.max(...runs.map((b) => b.x_realtime));
    } catch (error) {
      console.log(`native figure not available: ${error.message.split('\n')[0]}`);
    }
    console.log(
      `SID preview, ${SECONDS} s of the demo with filter: core.wasm in the app ${wasm.toFixed(0)}× real time (best of ${ROUNDS}, ${best.ms.toFixed(0)} ms, slices as 16-bit stereo, as the workshop takes them)` +
        (native ? `; native ${native.toFixed(0)}×; wasm/native ${(wasm / native).toFixed(2)}` : ''),
    );
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
