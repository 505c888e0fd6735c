// The Sound Editor's preview in the desktop app: a one-second sound of each chip rendered to WAV
// in core.wasm inside the web engine (the render the workshops' worker runs), beside the native
// figure of bench/sound_bench.cpp (BM_SoundRenderOneSecond), and the time from pressing Play to
// the audio element playing, with the render in the worker.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const ROUNDS = 15;
const FAMILIES = ['c64', 'nes', 'atari7800', 'amiga'];
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    const { page } = studio;
    await page.waitForFunction(() => window.studio, { timeout: 30000 });
    const wasm = {};
    for (const family of FAMILIES) {
      wasm[family] = await page.evaluate(
        (f, rounds) => {
          const core = window.studio.core;
          // The native benchmark's sound: four 250 ms steps sweeping down; the SID's filtered.
          const s = core.call('soundBlank', { family: f, name: 'Bench' });
          const channels = ['pulse1', 'triangle', 'noise', 'pulse2'];
          s.steps = channels.map((channel, i) => ({ ...s.steps[0], channel, durationMs: 250, startHz: 1200 - i * 200, endHz: 200 }));
          Object.assign(s.sid.instrument, { filter: true, vibratoDepth: 30, pulseModDepth: 600, gateTicks: 45 });
          s.sid.filter.mode = 'lowpass';
          const times = [];
          for (let i = 0; i < rounds; i++) {
            const t0 = performance.now();
            core.soundRenderWav(s);
            times.push(performance.now() - t0);
          }
          return times;
        },
        family,
        ROUNDS,
      );
    }

    // Press to playing: Play in the editor, the render in the worker, the element's `playing`.
    const starts = {};
    for (const family of FAMILIES) {
      await page.evaluate((f) => window.studio.workshops.openWorkshop('sound', f), family);
      await page.waitForSelector('section[aria-label="Sound Editor"] audio');
      starts[family] = [];
      for (let i = 0; i < ROUNDS; i++) {
        starts[family].push(
          await page.evaluate(
            () =>
              new Promise((resolve) => {
                const audio = document.querySelector('audio.sound-preview-audio');
                const play = [...document.querySelectorAll('section[aria-label="Sound Editor"] button')].find((b) => b.getAttribute('aria-label') === 'Play');
                const t0 = performance.now();
                audio.addEventListener('playing', () => resolve(performance.now() - t0), { once: true });
                play.click();
              }),
          ),
        );
        await page.evaluate(() => [...document.querySelectorAll('section[aria-label="Sound Editor"] button')].find((b) => b.getAttribute('aria-label') === 'Stop')?.click());
      }
    }

    let native = {};
    try {
      const out = execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=BM_SoundRenderOneSecond', '--benchmark_format=json', '--benchmark_repetitions=3'], { encoding: 'utf8' });
      for (const b of JSON.parse(out).benchmarks.filter((x) => x.run_type === 'iteration')) native[b.label] = Math.min(native[b.label] ?? Infinity, b.real_time);
    } catch (error) {
      console.log(`native figure not available: ${error.message.split('\n')[0]}`);
      native = {};
    }
    for (const family of FAMILIES) {
      const w = wasm[family];
      console.log(
        `${family}: one-second sound to WAV in core.wasm in the app median ${median(w).toFixed(2)} ms, best ${Math.min(...w).toFixed(2)} ms (a frame is 16.7 ms)` +
          (native[family] ? `; native ${native[family].toFixed(2)} ms; wasm/native ${(median(w) / native[family]).toFixed(2)}` : '') +
          `; Play to playing median ${median(starts[family]).toFixed(0)} ms, worst ${Math.max(...starts[family]).toFixed(0)} ms (${ROUNDS} presses)`,
      );
    }
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
