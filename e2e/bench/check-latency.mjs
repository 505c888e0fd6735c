// From the last keystroke to the compiler's problem on screen, beside the 650 ms wait plus the
// `check_source` command's own time for the same request, in the real desktop app with the
// stand-in compiler. Each round the stand-in answers a new message, so the row that appears is
// the answer to that keystroke and not the one before.
import { chmodSync, copyFileSync, mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const ROUNDS = 12;
const WAIT_MS = 650;
const standins = join(repoRoot, 'build/native/tests/tools');

const home = makeHome();
const folder = join(tempFolder('marrow-bench-check-'), 'Game');
mkdirSync(join(folder, 'src'), { recursive: true });
writeFileSync(
  join(folder, 'Game.marrow'),
  JSON.stringify({
    format: 'marrow-project', version: 1, name: 'Game', target: 'c64', targets: ['c64'], main: 'src/main.mbs',
    assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] },
  }),
);
const lines = ['PROC MAIN'];
for (let i = 0; i < 400; i++) lines.push(`    PRINT ${i}`);
lines.push('ENDPROC', '');
writeFileSync(join(folder, 'src/main.mbs'), lines.join('\n'));
for (let i = 0; i < 40; i++) writeFileSync(join(folder, `src/lib${i}.mbi`), `' include ${i}\n`);
mkdirSync(join(home, 'tools/vasm'), { recursive: true });
const compiler = join(home, 'tools/marrowbasic');
symlinkSync(join(standins, 'marrowbasic/marrowbasic_standin'), compiler);
const assembler = join(home, 'tools/vasm/vasm6502_oldstyle');
copyFileSync(join(standins, 'vasm/vasm_standin'), assembler);
chmodSync(assembler, 0o755);
// The stand-in answers at once, which leaves the window's fixed costs (a channel round trip and a
// paint) to be weighed against almost nothing; the second series gives it the time a small real
// compile takes, where the budget's ratio says what it is meant to.
const SERIES = [0, 60];
let sleepMs = 0;
const answer = (round) =>
  writeFileSync(`${compiler}.json`, JSON.stringify({ exitCode: 1, stderr: `{source}:2:5: error: round ${round}\n`, ...(sleepMs ? { sleepMs } : {}) }));

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const xvfb = await startXvfb();
let studio;
try {
  studio = await launchStudio({ display: xvfb.display, home });
  const { page } = studio;
  await page.waitForFunction(() => window.studio, { timeout: 30000 });
  await page.evaluate(
    async (manifest, settings) => {
      const { store, project } = window.studio;
      store.set({ settings: { ...store.get().settings, ...settings } });
      await project.openProject(manifest);
      store.set({ bottomTab: 'problems', bottomExpanded: true });
    },
    join(folder, 'Game.marrow'),
    { compilerPath: compiler, assemblerPath: assembler },
  );
  await page.waitForFunction(() => window.studio.store.get().documents.length > 0, { timeout: 20000 });

  // The app's own check_source calls are timed too, to split the latency into its parts.
  await page.evaluate(() => {
    const platform = window.studio.platform;
    const invoke = platform.invoke.bind(platform);
    window.__checks = [];
    platform.invoke = async (command, args) => {
      if (command !== 'check_source') return invoke(command, args);
      const start = performance.now();
      try {
        return await invoke(command, args);
      } finally {
        window.__checks.push({ start, end: performance.now() });
      }
    };
  });
  for (const ms of SERIES) {
    sleepMs = ms;
    const latencies = [];
    const parts = [];
    for (let round = 0; round < ROUNDS; round++) {
      answer(round + 1000 * sleepMs);
      latencies.push(
        await page.evaluate(async (round) => {
          const { editor } = window.studio;
          const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
          const ed = editor.instance;
          ed.focus();
          ed.setPosition({ lineNumber: 3, column: 5 });
          // A burst of typing; the clock starts at the last keystroke.
          for (const ch of 'ab') {
            ed.trigger('keyboard', 'type', { text: ch });
            await frame();
          }
          ed.trigger('keyboard', 'type', { text: 'c' });
          const t0 = performance.now();
          const want = `round ${round}`;
          // The row's arrival in the document, seen as it happens rather than at the next frame.
          const shown = () => [...document.querySelectorAll('button.problem-row')].some((b) => b.title.endsWith(want));
          await new Promise((resolve) => {
            if (shown()) return resolve();
            const watch = new MutationObserver(() => {
              if (!shown()) return;
              watch.disconnect();
              resolve();
            });
            watch.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['title'] });
          });
          const t1 = performance.now();
          const c = window.__checks.at(-1);
          return { total: t1 - t0, toCall: c.start - t0, call: c.end - c.start, toScreen: t1 - c.end };
        }, round + 1000 * sleepMs),
      );
    }
    for (const r of latencies.splice(0)) {
      latencies.push(r.total);
      parts.push(r);
    }

    // The command's own time for the same request, called straight from the page.
    answer(-1);
    const own = await page.evaluate(async (rounds) => {
      const { store, build, project } = window.studio;
      const state = store.get();
      const source = project.resolveStartupFile().absolutePath;
      const content = state.documents.find((d) => d.path === source).content;
      const request = build.rules.checkRequest(source, content, state.settings, state.activeTarget);
      const times = [];
      for (let i = 0; i < rounds; i++) {
        const t0 = performance.now();
        await window.marrow.invoke('check_source', { request });
        times.push(performance.now() - t0);
      }
      return times;
    }, ROUNDS);

    const latency = median(latencies);
    const check = median(own);
    const budget = WAIT_MS + 1.3 * check;
    console.log(`check latency (last keystroke to the problem on screen), ${ROUNDS} rounds, stand-in compiler ${sleepMs ? `taking ${sleepMs} ms` : 'answering at once'}`);
    console.log(`  median ${fmt(latency)}, min ${fmt(Math.min(...latencies))}, max ${fmt(Math.max(...latencies))}`);
    console.log(`  check_source alone: median ${fmt(check)}, min ${fmt(Math.min(...own))}, max ${fmt(Math.max(...own))}`);
    console.log(`  650 ms + check_source = ${fmt(WAIT_MS + check)}; budget 650 ms + 1.3 x check_source = ${fmt(budget)}`);
    console.log(
      `  parts (medians): keystroke to the call ${fmt(median(parts.map((p) => p.toCall)))}, the call in the app ${fmt(median(parts.map((p) => p.call)))}, answer to screen ${fmt(median(parts.map((p) => p.toScreen)))}`,
    );
    console.log(`  above the wait: ${fmt(latency - WAIT_MS)} = ${((latency - WAIT_MS) / check).toFixed(2)} x check_source (${latency <= budget ? 'within' : 'OVER'} budget)`);
  }
} finally {
  await studio?.close();
  await xvfb.stop();
}
