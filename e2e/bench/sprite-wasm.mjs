// The sprite workshop's heavy paths in core.wasm inside the real app, beside the native
// figures of bench/sprite_bench.cpp: a 4096 × 4096 picture converted into a frame (pixels
// copied into core's heap, as the workshop does after decoding), and the include for 256
// frames (the project crossing as JSON, the text coming back). One display frame is 16.7 ms.
// Usage (after make build): node bench/sprite-wasm.mjs
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const native = JSON.parse(
  execFileSync(join(repoRoot, 'build/native/bench/marrow_bench'), ['--benchmark_filter=Sprite', '--benchmark_format=json'], { encoding: 'utf8' }),
);
const nativeMs = Object.fromEntries(native.benchmarks.map((b) => [b.name, b.real_time]));

const xvfb = await startXvfb();
const studio = await launchStudio({ display: xvfb.display });
try {
  await studio.page.waitForFunction(() => window.studio, { timeout: 30000 });
  const wasm = await studio.page.evaluate(() => {
    const { core } = window.studio;
    const side = 4096;
    const px = new Uint8ClampedArray(side * side * 4);
    const c = side / 2, r = side * 0.4;
    for (let y = 0; y < side; y++)
      for (let x = 0; x < side; x++) {
        const d = (x - c) ** 2 + (y - c) ** 2, i = (y * side + x) * 4;
        px[i + 3] = 255;
        if (d < r * r * 0.5) px[i] = px[i + 1] = px[i + 2] = 230;
        else if (d < r * r) (px[i] = 200), (px[i + 1] = 60), (px[i + 2] = 40);
      }
    const time = (fn, runs) => {
      fn();
      const t = [];
      for (let k = 0; k < runs; k++) {
        const s = performance.now();
        fn();
        t.push(performance.now() - s);
      }
      return t.sort((a, b) => a - b)[Math.floor(runs / 2)];
    };
    const project = core.call('spriteNew');
    project.frames = Array.from({ length: 256 }, (_, f) => Array.from({ length: 21 }, (_, row) => Array.from({ length: 24 }, (_, col) => ((f + row) % 24 === col ? 1 : 0))));
    return {
      image: time(() => core.spriteImageToFrame(px, side, side, true), 9),
      include: time(() => core.call('spriteInclude', { sprites: [{ fileName: 'ship.c64sprite.json', project }] }), 9),
    };
  });
  const row = (label, w, n) => console.log(`${label.padEnd(44)} wasm ${w.toFixed(1).padStart(7)} ms   native ${n.toFixed(1).padStart(7)} ms   ${w > 16.7 ? 'over one frame' : 'within one frame'}`);
  row('4096 x 4096 image into a multicolour frame', wasm.image, nativeMs.BM_SpriteImageToFrame4096);
  row('sprite include of 256 frames', wasm.include, nativeMs.BM_SpriteInclude256Frames);
} finally {
  await studio.close();
  await xvfb.stop();
}
