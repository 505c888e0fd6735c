// The SID Music Workshop in the app. First the demo tune (three minutes, three voices, filter),
// too long to hold whole, so Play asks first: how long from pressing "Play the first 2 minutes"
// until its audio element plays, and the longest display frame while the rest of the two minutes
// renders in the worker, against the goals of 150 ms and 33 ms. Then every PSID file of
// the test data imported (capture and transcription) by core.wasm in the app, beside the native
// import (marrow-assets sid import) and sidplayfp rendering the same length, in the same run.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const ROUNDS = 3;
const SIDS = join(repoRoot, '../shared/testdata/tunes/sid');
const assets = ['build/marrow-assets', 'build/native/cli/marrow-assets'].map((p) => join(repoRoot, p)).find(existsSync);
const ms = (f) => {
  const t0 = process.hrtime.bigint();
  f();
  return Number(process.hrtime.bigint() - t0) / 1e6;
};

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  const page = studio.page;
  try {
    await page.waitForFunction(() => window.studio);
    await page.evaluate(() => window.studio.workshops.openWorkshop('sidMusic', null));
    await page.waitForSelector('section[aria-label="SID Music Workshop"]');
    const click = (name) =>
      page.evaluate((n) => [...document.querySelectorAll('section[aria-label="SID Music Workshop"] button')].find((b) => b.textContent.trim() === n).click(), name);
    // Play on the demo asks first; this finds the dialog's answer once it is on screen.
    await page.evaluate(() => {
      window.firstTwoMinutes = () =>
        new Promise((resolve) => {
          const look = () => {
            const b = [...document.querySelectorAll('[role="dialog"] button')].find((x) => x.textContent.trim() === 'Play the first 2 minutes');
            if (b) resolve(b);
            else requestAnimationFrame(look);
          };
          look();
        });
    });
    await click('Craft');
    await click('Load 3-minute demo');
    const rounds = [];
    for (let i = 0; i < ROUNDS; i++) {
      // A changed tempo each round, so no round replays the audio of the one before.
      await page.evaluate((bpm) => {
        const input = [...document.querySelectorAll('.sid-song label')].find((l) => l.textContent.startsWith('Beats per minute')).querySelector('input');
        const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        set.call(input, String(bpm));
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }, 120 + i);
      rounds.push(
        await page.evaluate(
          () =>
            new Promise(async (resolve) => {
              const audio = document.querySelector('audio[data-sid-preview]');
              const play = [...document.querySelectorAll('.sid-transport button')].find((b) => b.textContent.includes('Play'));
              play.click();
              const confirm = await window.firstTwoMinutes();
              let last = performance.now();
              let longest = 0;
              let started = null;
              const t0 = performance.now();
              const frame = () => {
                const now = performance.now();
                longest = Math.max(longest, now - last);
                last = now;
                if (started === null && !audio.paused && audio.currentTime > 0) started = now - t0;
                // The render is over when the element holds the whole two minutes.
                if (started !== null && audio.duration > 119) {
                  document.querySelector('.sid-transport button:nth-child(2)').click();
                  resolve({ started, longest, took: now - t0 });
                } else requestAnimationFrame(frame);
              };
              confirm.click();
              requestAnimationFrame(frame);
            }),
        ),
      );
    }
    const started = Math.min(...rounds.map((r) => r.started));
    const longest = Math.max(...rounds.map((r) => r.longest));
    // The floor the machine sets: the last round's tune played again, which replays its audio
    // with nothing to render, for as long as the longest render took.
    const floor = await page.evaluate(
      (span) =>
        new Promise(async (resolve) => {
          const play = [...document.querySelectorAll('.sid-transport button')].find((b) => b.textContent.includes('Play'));
          let last = performance.now();
          let worst = 0;
          const t0 = last;
          const frame = () => {
            const now = performance.now();
            worst = Math.max(worst, now - last);
            last = now;
            if (now - t0 < span) return requestAnimationFrame(frame);
            document.querySelector('.sid-transport button:nth-child(2)').click();
            resolve(worst);
          };
          play.click();
          (await window.firstTwoMinutes()).click();
          requestAnimationFrame(frame);
        }),
      Math.max(...rounds.map((r) => r.took)),
    );
    console.log(
      `SID preview of the 3-minute demo's first 2 minutes in the app: audio playing ${started.toFixed(0)} ms after "Play the first 2 minutes" (best of ${ROUNDS}; goal 150 ms), longest frame during the render ${longest.toFixed(1)} ms (worst of ${ROUNDS}; goal 33 ms); each round ${rounds.map((r) => `${r.started.toFixed(0)} ms / ${r.longest.toFixed(1)} ms`).join(', ')}; replaying with nothing to render, longest frame ${floor.toFixed(1)} ms`,
    );

    const files = readdirSync(SIDS).filter((f) => f.endsWith('.sid') && readFileSync(join(SIDS, f)).subarray(0, 4).toString() === 'PSID');
    for (const file of files) {
      const bytes = [...readFileSync(join(SIDS, file))];
      const app = await page.evaluate(
        (name, b) => {
          const t0 = performance.now();
          try {
            const r = window.studio.core.call('sidImport', { fileName: name, bytes: b });
            return { ms: performance.now() - t0, seconds: r.seconds ?? 0 };
          } catch (error) {
            return { ms: performance.now() - t0, error: String(error.message ?? error) };
          }
        },
        file,
        bytes,
      );
      let native = '';
      if (assets) {
        const out = join(tmpdir(), `marrow-sid-import-${process.pid}.json`);
        try {
          native = `native ${ms(() => execFileSync(assets, ['sid', 'import', join(SIDS, file), '-o', out], { stdio: 'ignore' })).toFixed(0)} ms`;
        } catch {
          native = 'native refused';
        }
        rmSync(out, { force: true });
      }
      let sidplay = '';
      if (app.seconds) {
        const wav = join(tmpdir(), `marrow-sid-bench-${process.pid}.wav`);
        try {
          sidplay = `sidplayfp ${ms(() => execFileSync('sidplayfp', ['-q', `-w${wav}`, `-t${Math.ceil(app.seconds)}`, join(SIDS, file)], { stdio: 'ignore' })).toFixed(0)} ms`;
        } catch {
          sidplay = 'sidplayfp not available';
        }
        rmSync(wav, { force: true });
      }
      console.log(`  ${file}: core.wasm in the app ${app.ms.toFixed(0)} ms${app.error ? ` (refused: ${app.error})` : ` for ${app.seconds.toFixed(0)} s`}; ${native}${sidplay ? `; ${sidplay} for the same length` : ''}`);
    }
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
