// The Music Workshop's preview mix in core.wasm inside the desktop app's web engine: a
// three-minute four-lane song (the same 1,536 rows as bench/music_players_bench.cpp) mixed
// through the calls the workshop's worker makes, beside the native figure run in the same go;
// and how long after pressing Play the song is heard in the workshop itself.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const ROUNDS = 3;

/** The benchmark's song, built in the page from the blank song as the native one is built. */
function buildSong() {
  const core = window.studio.core;
  const song = core.call('musicSongBlank');
  const notes = ['C-4', 'E-4', 'G-4', 'A#4', 'D-5', 'F-3', 'A-3', 'C-3'];
  const rows = Array.from({ length: 64 }, (_, r) =>
    [0, 1, 2, 3].map((lane) =>
      r % 2 === 0 ? { note: notes[(r / 2 + lane * 3) % 8], instrument: [2, 1, 3, 4][lane], effect: '' } : { note: null, instrument: 1, effect: '' },
    ),
  );
  song.name = 'Bench Song';
  song.patterns = [{ id: 0, name: 'Pattern 00', rows }];
  song.order = Array(24).fill(0);
  return song;
}

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    const page = studio.page;
    await page.waitForFunction(() => window.studio);
    const rounds = [];
    for (let i = 0; i < ROUNDS; i++) {
      rounds.push(
        await page.evaluate(async (build) => {
          const song = new Function(`return (${build})()`)();
          const core = window.studio.core;
          const t0 = performance.now();
          const { id, rows } = core.call('musicMixStart', { song });
          let done = false;
          while (!done) done = core.call('musicMixStep', { id, voices: 48 }).done;
          const wav = core.musicMixWav(id);
          const ms = performance.now() - t0;
          return { ms, rows, bytes: wav.length };
        }, buildSong.toString()),
      );
    }
    const best = rounds.reduce((a, b) => (a.ms < b.ms ? a : b));
    const seconds = best.rows * 0.12;
    const wasm = seconds / (best.ms / 1000);

    // Play in the workshop: from the press to the audio element playing, the first time after
    // opening (the audio output and the worker's code still cold) and again after an edit, so
    // nothing of the first mix is reused.
    const starts = await page.evaluate(async (build) => {
      const song = new Function(`return (${build})()`)();
      const { core, workshops } = window.studio;
      workshops.openWorkshop('music', null, { path: '/tmp/bench.marrowmusic.json', text: core.call('musicSongWrite', { song }) });
      for (let i = 0; i < 200 && !document.querySelector('audio[aria-label="Song preview"]'); i++) await new Promise((r) => setTimeout(r, 10));
      const audio = document.querySelector('audio[aria-label="Song preview"]');
      const button = (name) => [...document.querySelectorAll('section[aria-label="Music Workshop"] button')].find((b) => b.textContent.trim() === name);
      const settle = () => new Promise((r) => setTimeout(r, 1000));
      const press = async () => {
        const heard = new Promise((resolve) => audio.addEventListener('playing', () => resolve(performance.now()), { once: true }));
        const t0 = performance.now();
        button('▶ Play song').click();
        const t1 = await heard;
        // Wait for the whole mix, then stop.
        for (let i = 0; i < 1000 && !button('▶ Play song'); i++) await new Promise((r) => setTimeout(r, 10));
        button('■ Stop').click();
        return t1 - t0;
      };
      // As a user would, Play is pressed once the workshop has settled.
      await settle();
      const cold = await press();
      const grid = document.querySelector('[role="grid"]');
      grid.focus();
      grid.dispatchEvent(new KeyboardEvent('keydown', { key: 'q', bubbles: true }));
      await settle();
      const warm = await press();
      return { cold, warm };
    }, buildSong.toString());

    let native = null;
    try {
      const out = execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=BM_MusicMixThreeMinuteSong', '--benchmark_format=json', '--benchmark_repetitions=3'], { encoding: 'utf8' });
      const runs = JSON.parse(out).benchmarks.filter((b) => b.run_type === 'iteration');
      native = Math.max(...runs.map((b) => b.x_realtime));
    } catch (error) {
      console.log(`native figure not available: ${error.message.split('\n')[0]}`);
    }
    console.log(
      `Music preview mix, ${seconds.toFixed(0)} s four-lane song: core.wasm in the app ${wasm.toFixed(0)}× real time (best of ${ROUNDS}, ${best.ms.toFixed(0)} ms, WAV ${(best.bytes / 1e6).toFixed(1)} MB)` +
        (native ? `; native ${native.toFixed(0)}×; wasm/native ${(wasm / native).toFixed(2)}` : '') +
        `; Play to sound in the workshop ${starts.cold.toFixed(0)} ms the first time, ${starts.warm.toFixed(0)} ms after an edit`,
    );
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
