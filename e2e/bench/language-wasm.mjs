// The language requests on a large project in core.wasm inside the desktop app's web engine,
// beside the native figures of marrow_bench, and typing into that project with every provider
// on: a 20,000-line source with 500 procedures that includes 40 files (the shape of
// bench/language_bench.cpp). Each request is timed three ways: every text sent to the
// stateless door; through the language session with the texts resident and unchanged; and
// with the big source changed by one character per request (typing), which the session
// receives as an edit and analyses again. Figures are reported, not asserted.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

const LINES = 20000;
const PROCEDURES = 500;
const INCLUDES = 40;
const RUNS = 30;
const NATIVE_REPETITIONS = 5;
const TYPED = '  Step12(x, y)\n  Ste';

function makeProject(folder) {
  const source = (relative, content) => {
    const path = `${folder}/${relative}`;
    const name = relative.slice(relative.lastIndexOf('/') + 1);
    return { id: `file:${path}`, name, content, modelPath: `marrowstudio://source/${encodeURIComponent(`file:${path}`)}/${name}`, path, relativePath: relative };
  };
  const lines = [];
  const add = (s) => lines.push(s);
  add('@OPTION TARGET c64');
  for (let k = 0; k < INCLUDES; k++) add(`@INCLUDE "lib/part${k}.mbi"`);
  add('@INCLUDE "hw/{target}.mbi"');
  add('CONST SCREEN = $0400');
  add('DIM score AS WORD');
  const body = Math.floor((LINES - lines.length - 2) / PROCEDURES) - 2;
  let declarationLine = 0;
  for (let n = 0; n < PROCEDURES; n++) {
    add(`/* procedure ${n} */ PROC Step${n}(x AS U8, y AS U8)`);
    for (let b = 0; b < body; b++) {
      const kind = b % 6;
      if (kind === 0) add(`  DIM t${b} AS U8 ' scratch`);
      else if (kind === 1) add(`  IF x > ${b} THEN PRINT "step ${n}"`);
      else if (kind === 2) add(`  Step${(n * 7 + b) % PROCEDURES}(x, y)`);
      else if (kind === 3) add(`  POKE SCREEN + y, PartProc${b % INCLUDES}_1(x)`);
      else if (kind === 4) add('  score = score + 1 : REM count');
      else add('  FOR i = 0 TO 10 : NEXT i');
    }
    add('ENDPROC');
    if (n === PROCEDURES / 2) declarationLine = lines.length - body - 1;
  }
  const paddingLine = lines.length + 1;
  while (lines.length < LINES - 1) add("' padding");
  const completionLine = lines.length + 1;
  add('  Ste');
  const main = source('src/main.mbs', `${lines.join('\n')}\n`);
  const includes = [];
  for (let k = 0; k < INCLUDES; k++) {
    let inc = `' part ${k}\n`;
    for (let f = 0; f < 10; f++) {
      inc += `@EXPORT FUNCTION PartProc${k}_${f}(a AS U8) AS U8\n  RETURN a + 1\nENDFUNCTION\n`;
      inc += `@EXPORT CONST PART${k}_${f} = ${f}\n`;
    }
    includes.push(source(`src/lib/part${k}.mbi`, inc));
  }
  includes.push(source('src/hw/c64.mbi', 'PROC HwInit\nCONST BORDER = $D020\n'));
  return { main, includes, completionLine, declarationLine, paddingLine };
}

// The best of several repetitions: the machine is shared, so the least disturbed run counts.
function nativeFigures() {
  const bench = join(repoRoot, 'build/native/bench/marrow_bench');
  if (!existsSync(bench)) return {};
  const out = execFileSync(
    bench,
    ['--benchmark_filter=BM_(Session(Unchanged|Edited)_)?(OutlineAndSymbols|ProcedurePicker|Completion|FindUsages)$', '--benchmark_format=json', `--benchmark_repetitions=${NATIVE_REPETITIONS}`],
    { encoding: 'utf8', maxBuffer: 16 << 20 },
  );
  const figures = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.run_type !== 'iteration') continue;
    figures[b.run_name] = Math.min(figures[b.run_name] ?? Infinity, b.real_time);
  }
  return figures;
}

const at = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

const native = nativeFigures();
const work = tempFolder('marrow-bench-language-');
const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    const { page } = studio;
    await page.waitForFunction(() => window.studio, { timeout: 30000 });
    await page.evaluate((parent) => window.studio.project.createProject(parent, 'Big', 'c64', false), work);
    await page.waitForFunction(() => window.studio.store.get().activeDocumentId !== null, { timeout: 30000 });
    const folder = await page.evaluate(() => window.studio.store.get().project.manifestPath.replace(/\/[^/]*$/, ''));
    const p = makeProject(folder);
    const request = (current, lineNumber, column) => ({ current, open: [], project: p.includes, includeValues: { target: 'c64' }, lineNumber, column });
    const cases = [
      ['outline plus symbols', 'OutlineAndSymbols', 'languageAnalyse', (main) => ({ source: main })],
      ['procedure picker', 'ProcedurePicker', 'languageProcedurePicker', (main) => ({ source: main })],
      ['completion', 'Completion', 'languageComplete', (main) => request(main, p.completionLine, 6)],
      ['find usages (F12)', 'FindUsages', 'languageGoTo', (main) => request(main, p.declarationLine, 30)],
    ];
    // Typing into the padding line: two texts one character apart, taken in turn.
    const typed = ['p', 'P'].map((c) => {
      const lines = p.main.content.split('\n');
      lines[p.paddingLine - 1] = `' ${c}adding`;
      return { ...p.main, content: lines.join('\n') };
    });
    console.log(`language requests on ${LINES} lines, ${PROCEDURES} procedures, ${INCLUDES} includes; native: best of ${NATIVE_REPETITIONS}, core.wasm in the app: median and best of ${RUNS}`);
    console.log(`${'request'.padEnd(22)} ${'texts'.padEnd(10)} ${'native'.padStart(9)} ${'wasm median'.padStart(12)} ${'wasm best'.padStart(10)}  ratio (best)`);
    const way = { every: 'every text', unchanged: 'unchanged', edited: 'edited' };
    for (const [label, nativeName, call, args] of cases) {
      const times = await page.evaluate(
        (name, whole, typedArgs, runs) => {
          const { core } = window.studio;
          const time = (run) => {
            for (let i = 0; i < 3; i++) run(i);
            const out = [];
            for (let i = 0; i < runs; i++) {
              const t0 = performance.now();
              run(i + 3);
              out.push(performance.now() - t0);
            }
            return out;
          };
          // The session door on the page's own instance, as the language worker uses its own.
          return {
            every: time(() => core.call(name, whole)),
            unchanged: time(() => core.languageCall(name, whole)),
            edited: time((i) => core.languageCall(name, typedArgs[i % 2])),
          };
        },
        call,
        args(p.main),
        typed.map(args),
        RUNS,
      );
      for (const kind of ['every', 'unchanged', 'edited']) {
        const n = native[kind === 'every' ? `BM_${nativeName}` : `BM_Session${kind === 'edited' ? 'Edited' : 'Unchanged'}_${nativeName}`];
        const median = at(times[kind], 0.5);
        const best = Math.min(...times[kind]);
        console.log(
          `${label.padEnd(22)} ${way[kind].padEnd(10)} ${n === undefined ? '      n/a' : `${n.toFixed(2).padStart(6)} ms`} ${median.toFixed(2).padStart(9)} ms ${best.toFixed(2).padStart(7)} ms  ${n ? `${(best / n).toFixed(2)}×` : 'n/a'}`,
        );
      }
    }

    // Typing with every provider on: the big source open, its includes on disk in the project.
    for (const inc of p.includes) {
      mkdirSync(join(inc.path, '..'), { recursive: true });
      writeFileSync(inc.path, inc.content);
    }
    await page.evaluate(() => window.studio.watchers.pollNow());
    await page.waitForFunction((n) => window.studio.store.get().project.files.filter((f) => f.endsWith('.mbi')).length >= n, { timeout: 30000 }, p.includes.length);
    await page.evaluate((text) => {
      const editor = window.studio.editor.instance;
      editor.getModel().setValue(text);
      const line = editor.getModel().getLineCount();
      editor.setPosition({ lineNumber: line, column: 1 });
      editor.revealLine(line);
      editor.focus();
    }, p.main.content);
    // The web engine's performance timeline: every animation frame's start (a frame whose work
    // overruns makes the next one start a whole display interval late), the long tasks, and
    // the event timing of each key (input to the frame that shows it).
    await page.evaluate(() => {
      window.__frames = [];
      window.__longTasks = [];
      window.__events = [];
      new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((e) => e.duration))).observe({ entryTypes: ['longtask'] });
      try {
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) if (e.name.startsWith('key') || e.name === 'beforeinput' || e.name === 'input') window.__events.push({ duration: e.duration, processing: e.processingEnd - e.processingStart });
        }).observe({ type: 'event', durationThreshold: 16, buffered: false });
      } catch {
        // No event timing in this engine: the frame figures stand alone.
      }
      let last = performance.now();
      const tick = (now) => {
        window.__frames.push(now - last);
        last = now;
        if (!window.__stopFrames) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const keys = 5 * (TYPED.length + 1);
    for (let round = 0; round < 5; round++) {
      await page.keyboard.type(TYPED, { delay: 40 });
      await page.keyboard.press('Escape');
      await page.keyboard.press('Enter');
    }
    await page.evaluate(() => new Promise((r) => setTimeout(r, 500)));
    const { frames, longTasks, events } = await page.evaluate(() => {
      window.__stopFrames = true;
      return { frames: window.__frames.slice(1), longTasks: window.__longTasks, events: window.__events };
    });
    // A display interval here is 1000/60 ms; an interval well above it is a frame that ran long.
    const interval = at(frames, 0.5);
    const late = frames.filter((f) => f > interval * 1.5).length;
    console.log(
      `typing ${keys} keys into the ${LINES}-line source, every provider on: ${frames.length} frames, interval median ${interval.toFixed(1)} ms, ` +
        `p99 ${at(frames, 0.99).toFixed(1)} ms, longest ${Math.max(...frames).toFixed(1)} ms; ${late} frames later than 1.5 intervals; ` +
        `${longTasks.length} long tasks (>50 ms) on the page's thread, longest ${longTasks.length ? Math.max(...longTasks).toFixed(0) : 0} ms; ` +
        (events.length
          ? `key and input events taking 16 ms or more from input to their frame: ${events.length}, duration p99 ${at(events.map((e) => e.duration), 0.99).toFixed(0)} ms, ` +
            `handlers p99 ${at(events.map((e) => e.processing), 0.99).toFixed(1)} ms, longest ${Math.max(...events.map((e) => e.processing)).toFixed(1)} ms`
          : 'no key or input event took 16 ms or more to its frame'),
    );
  } finally {
    await studio.close();
  }
} finally {
  await xvfb.stop();
}
