// Importing each real ProTracker module of the test data in core.wasm inside the desktop app's
// web engine (the call the Music Workshop's import makes), beside the native figure of
// bench/music_bench.cpp (BM_MusicImportMod) and openmpt123 loading and rendering the same module
// to a WAV file, all in the same go.
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const ROUNDS = 5;
const mods = join(repoRoot, '../shared/testdata/music/mod');
const MODULES = [
  'circuslinux/hiscreen.mod',
  'tecnoballz/high-score.mod',
  'circuslinux/hiscore.mod',
  'tecnoballz/area5-game.mod',
  'tecnoballz/termigator_reg-zbb.mod',
  'tecnoballz/fridge-in-space_from_reg-zbb.mod',
  'circuslinux/klovninarki.mod',
];

let native = {};
try {
  const out = execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=BM_MusicImportMod', '--benchmark_format=json'], {
    encoding: 'utf8',
  });
  for (const b of JSON.parse(out).benchmarks) native[b.name.replace('BM_MusicImportMod/', '')] = b.real_time; // microseconds
} catch (error) {
  console.log(`native figures not available: ${error.message.split('\n')[0]}`);
}

function openmptMs(file) {
  const wav = join(tmpdir(), `marrow-music-bench-${process.pid}.wav`);
  try {
    const t0 = performance.now();
    execFileSync('openmpt123', ['--batch', '-q', '--force', '-o', wav, file]);
    return performance.now() - t0;
  } catch {
    return null;
  } finally {
    rmSync(wav, { force: true });
  }
}

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    for (const name of MODULES) {
      const bytes = [...readFileSync(join(mods, name))];
      const result = await studio.page.evaluate(
        async ({ name, bytes, rounds }) => {
          const core = window.studio.core;
          let best = Infinity;
          let rows = 0;
          for (let i = 0; i < rounds; i++) {
            const t0 = performance.now();
            const r = core.call('musicImport', { fileName: name, bytes });
            best = Math.min(best, performance.now() - t0);
            rows = r.song.order.length;
          }
          return { best, orders: rows };
        },
        { name, bytes, rounds: ROUNDS },
      );
      const openmpt = openmptMs(join(mods, name));
      const nat = native[name];
      console.log(
        `${name} (${bytes.length} bytes): core.wasm in the app ${result.best.toFixed(2)} ms (best of ${ROUNDS}, the call with its JSON both ways)` +
          (nat ? `; native import ${(nat / 1000).toFixed(2)} ms` : '') +
          (openmpt !== null ? `; openmpt123 to WAV ${openmpt.toFixed(0)} ms` : '; openmpt123 not available'),
      );
    }
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
