// Opening a project of 2,000 files, from the request to a typed character on screen, beside
// opening the same folder's startup file alone; then a 5 MB source: open, scroll and type while
// every frame and the engine's long tasks are recorded, with the project open and alone; and the
// longest frame while a file appearing in the open project is taken in. Everything runs in the
// real desktop app under Xvfb.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

function makeProject() {
  const folder = join(tempFolder('marrow-bench-open-'), 'Big');
  const manifest = {
    format: 'marrow-project', version: 1, name: 'Big', target: 'c64', targets: ['c64'], main: 'src/main.mbs',
    assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] }, folder,
  };
  mkdirSync(join(folder, 'src'), { recursive: true });
  writeFileSync(join(folder, 'Big.marrow'), `${JSON.stringify(manifest, null, 2)}\n`);
  writeFileSync(join(folder, 'src/main.mbs'), 'PROC MAIN\nENDPROC\n');
  let n = 2;
  for (let i = 0; n <= 2000; i++) {
    const sub = join(folder, ['src/lib', 'sprites', 'music', 'docs', 'build/c64'][i % 5], `d${Math.floor(i / 50)}`);
    mkdirSync(sub, { recursive: true });
    const ext = ['.mbi', '.c64sprite.json', '.c64music.json', '.txt', '.prg'][i % 5];
    writeFileSync(join(sub, `f${i}${ext}`), `' file ${i}\n`.repeat(20));
    n++;
  }
  return folder;
}

/** In the page: runs `open`, then types one character and waits for it on screen. */
async function openAndType(page, how, path) {
  return page.evaluate(async (how, path) => {
    const { project, documents, editor, store } = window.studio;
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const t0 = performance.now();
    if (how === 'project') await project.openProject(path, false);
    else await documents.openTextFiles([path]);
    await frame();
    editor.instance.focus();
    editor.instance.trigger('keyboard', 'type', { text: 'Q' });
    while (!document.querySelector('.monaco-editor .view-lines')?.textContent.includes('Q')) await frame();
    const t1 = performance.now();
    // Leave nothing dirty behind for the next round.
    for (const d of store.get().documents) documents.update(d.id, { content: d.savedContent });
    store.set({ documents: [], activeDocumentId: null });
    return t1 - t0;
  }, how, path);
}

async function bigSource(page, path) {
  return page.evaluate(async (path) => {
    const { documents, editor, store } = window.studio;
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    // Every frame from the request on, by the engine's animation-frame times, and every task the
    // engine itself reports as long.
    const long = [];
    const observer = new PerformanceObserver((list) => long.push(...list.getEntries().map((e) => e.duration)));
    observer.observe({ type: 'longtask' });
    const gaps = { opening: [], scrolling: [], typing: [] };
    let phase = 'opening';
    let last = performance.now();
    let running = true;
    const tick = (now) => {
      gaps[phase].push(now - last);
      last = now;
      if (running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const t0 = performance.now();
    await documents.openTextFiles([path]);
    const ed = editor.instance;
    const length = store.get().documents.find((d) => d.id === store.get().activeDocumentId).content.length;
    while (ed.getModel().getValueLength() !== length || ed.getRawOptions().readOnly) await frame();
    const opened = performance.now() - t0;
    ed.focus();
    phase = 'scrolling';
    for (let i = 0; i < 60; i++) {
      ed.setScrollTop(ed.getScrollTop() + 4000);
      await frame();
    }
    phase = 'typing';
    for (let i = 0; i < 60; i++) {
      ed.trigger('keyboard', 'type', { text: 'x' });
      await frame();
    }
    running = false;
    observer.disconnect();
    const worst = (a) => Math.max(...a);
    const all = [...gaps.opening, ...gaps.scrolling, ...gaps.typing].sort((a, b) => a - b);
    return {
      opened,
      longest: all[all.length - 1],
      p99: all[Math.floor(all.length * 0.99)],
      opening: worst(gaps.opening),
      scroll: worst(gaps.scrolling),
      typing: worst(gaps.typing),
      longTasks: long.length ? worst(long) : 0,
    };
  }, path);
}

const report = (where, r) =>
  console.log(
    `5 MB source ${where}: whole in the editor ${r.opened.toFixed(0)} ms after the request; longest frame ${r.longest.toFixed(1)} ms ` +
      `(opening ${r.opening.toFixed(1)}, scrolling ${r.scroll.toFixed(1)}, typing ${r.typing.toFixed(1)}), p99 ${r.p99.toFixed(1)} ms; ` +
      `longest long task ${r.longTasks ? `${r.longTasks.toFixed(0)} ms` : 'none'} (goal: no frame over 50 ms)`,
  );

const xvfb = await startXvfb();
try {
  const studio = await launchStudio({ display: xvfb.display });
  try {
    const folder = makeProject();
    await studio.page.waitForFunction(() => window.studio);
    const rounds = { project: [], file: [] };
    for (let i = 0; i < 5; i++) {
      rounds.project.push(await openAndType(studio.page, 'project', join(folder, 'Big.marrow')));
      rounds.file.push(await openAndType(studio.page, 'file', join(folder, 'src/main.mbs')));
    }
    const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)].toFixed(1);
    console.log(`open a 2,000-file project to a typed character: median ${median(rounds.project)} ms (5 runs)`);
    console.log(`open its startup file alone to a typed character: median ${median(rounds.file)} ms (5 runs)`);

    // The source lies outside the project: a file appearing in the project is measured apart.
    const big = join(tempFolder('marrow-bench-5mb-'), 'big.mbs');
    const line = "    total = total + 1 ' a line of a long generated source\n";
    writeFileSync(big, line.repeat(Math.ceil((5 * 1024 * 1024) / line.length)));
    report('beside the 2,000-file project', await bigSource(studio.page, big));
    // The rounds above closed the project's documents behind the studio's back; open it again as a
    // user has it, every source a tab, and let it settle.
    await studio.page.evaluate(async (path) => {
      const { project, store } = window.studio;
      await project.openProject(path, false);
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const sources = () => store.get().project.files.filter((f) => /\.(mbs|mbi|bas)$/.test(f)).length;
      while (store.get().documents.length < sources()) await frame();
      for (let i = 0; i < 30; i++) await frame();
    }, join(folder, 'Big.marrow'));
    // Five files appear one after the other, each measured from before it is written until ten
    // frames after the watcher (every 1.5 seconds) has taken it in.
    const appearances = [];
    for (let k = 0; k < 5; k++) {
      await studio.page.evaluate((name) => {
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        const seen = () => window.studio.store.get().project.files.includes(name);
        window.appeared = (async () => {
          let longest = 0;
          let last = await frame();
          for (let after = 0; after < 10; after += seen() ? 1 : 0) {
            const now = await frame();
            longest = Math.max(longest, now - last);
            last = now;
          }
          return longest;
        })();
      }, `src/appeared${k}.mbi`);
      writeFileSync(join(folder, `src/appeared${k}.mbi`), "' new\n");
      appearances.push(await studio.page.evaluate(() => window.appeared));
    }
    console.log(
      `a file appearing in the open 2,000-file project: longest frame while the watcher takes it in ${appearances.map((t) => t.toFixed(1)).join(', ')} ms ` +
        `(median ${median(appearances)} ms, 5 files; goal: no frame over 33 ms)`,
    );
  } finally {
    await studio.close();
  }
  // The same source in a window that holds nothing else.
  const alone = await launchStudio({ display: xvfb.display });
  try {
    await alone.page.waitForFunction(() => window.studio);
    const big = join(tempFolder('marrow-bench-5mb-'), 'big.mbs');
    const line = "    total = total + 1 ' a line of a long generated source\n";
    writeFileSync(big, line.repeat(Math.ceil((5 * 1024 * 1024) / line.length)));
    report('alone', await bigSource(alone.page, big));
  } finally {
    await alone.close();
  }
} finally {
  await xvfb.stop();
}
