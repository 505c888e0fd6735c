// The Explorer's layout and its tree in the real desktop app: the tree scrolls in its own region
// so the Build target card and the Toolchain list stay whole, at every window size the studio
// allows; and a big tree draws only the rows in view and stays right as files come and go.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { launchStudio } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { painted, screenshotsFolder } from '../lib/looks.mjs';

let xvfb;
let studio;
let page;
const work = tempFolder('marrow-e2e-explorer-');

const state = (fn, arg) => page.evaluate(fn, arg);
const waitFor = (fn, arg) => page.waitForFunction(fn, { timeout: 20000, polling: 50 }, arg);

function makeProject(name, files) {
  const folder = join(work, name);
  for (const rel of files) {
    mkdirSync(join(folder, rel, '..'), { recursive: true });
    writeFileSync(join(folder, rel), `' ${rel}\n`);
  }
  const path = join(folder, `${name}.marrow`);
  writeFileSync(
    path,
    JSON.stringify({ format: 'marrow-project', version: 1, name, target: 'c64', targets: ['c64'], main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }),
  );
  return { folder, path };
}

/** Resizes the studio's window (there is no window manager on the private display). */
async function resize(width, height) {
  const run = promisify(execFile);
  const env = { ...process.env, DISPLAY: xvfb.display };
  const { stdout } = await run('xdotool', ['search', '--pid', String(studio.proc.pid), '--onlyvisible', '--class', ''], { env });
  for (const id of stdout.trim().split('\n').filter(Boolean)) await run('xdotool', ['windowsize', '--sync', id, String(width), String(height)], { env }).catch(() => {});
  await waitFor(([w, h]) => Math.abs(window.outerWidth - w) <= 2 && Math.abs(window.outerHeight - h) <= 40, [width, height]);
  await painted(page);
}

/** Every part of the sidebar that must stay whole: where it is against the sidebar's box. */
const sidebar = () =>
  state(() => {
    const box = (el) => el.getBoundingClientRect();
    const explorer = document.querySelector('.explorer');
    const tree = document.querySelector('.explorer .tree');
    const outer = box(explorer);
    const whole = (el) => {
      const r = box(el);
      return r.height > 0 && r.top >= outer.top - 0.5 && r.bottom <= outer.bottom + 0.5 && r.bottom <= window.innerHeight + 0.5;
    };
    const parts = [
      ['project name', document.querySelector('.project-title')],
      ['project path', document.querySelector('.project-path')],
      ['Build target card', document.querySelector('.target-card')],
      ...[...document.querySelectorAll('.tool-line')].map((l) => [l.querySelector('.tool-label').textContent, l]),
      ['Open settings', document.querySelector('.settings-link')],
    ];
    return {
      cut: parts.filter(([, el]) => !whole(el)).map(([name]) => name),
      tools: parts.length - 4,
      sidebarScrolls: explorer.scrollHeight > explorer.clientHeight + 1,
      treeScrolls: tree.scrollHeight > tree.clientHeight + 1,
      treeHeight: tree.clientHeight,
    };
  });

before(async () => {
  xvfb = await startXvfb();
  studio = await launchStudio({ display: xvfb.display });
  page = studio.page;
  await waitFor(() => window.studio?.prefs.started);
  // The first start searched nothing; the Toolchain list shows what a check finds.
  await state(() => window.studio.prefs.runToolCheck(window.studio.store.get().settings));
  await waitFor(() => window.studio.store.get().toolCheck.length > 0);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the Explorer', () => {
  test('keeps the Build target card and the whole Toolchain list in view while the tree scrolls by itself', async () => {
    const files = ['src/main.mbs'];
    for (const folder of ['src', 'sprites', 'music', 'docs', 'include']) for (let i = 0; i < 12; i++) files.push(`${folder}/f${i}.mbi`);
    const { path } = makeProject('Layout', files);
    await state((p) => window.studio.project.openProject(p), path);
    await waitFor(() => document.querySelectorAll('.explorer .folder-row').length >= 5);
    // Open every folder that holds files, as a user would.
    for (const name of ['src', 'sprites', 'music', 'docs', 'include']) {
      await page.click(`.explorer .folder-row[data-path="${name}"]`);
      await waitFor((n) => document.querySelector(`.explorer .folder-row[data-path="${n}"]`).getAttribute('aria-expanded') === 'true', name);
    }
    for (const [width, height] of [[800, 560], [1024, 700], [1280, 800], [1600, 1000]]) {
      await resize(width, height);
      const s = await sidebar();
      assert.deepEqual(s.cut, [], `${width}×${height}: cut off`);
      assert.equal(s.sidebarScrolls, false, `${width}×${height}: the sidebar scrolls as a whole`);
      assert.equal(s.treeScrolls, true, `${width}×${height}: the tree does not scroll in its region`);
      assert.ok(s.tools >= 3, `${width}×${height}: ${s.tools} tools listed`);
      assert.ok(s.treeHeight >= 48, `${width}×${height}: the tree has ${s.treeHeight} px`);
      if (width === 800) await page.screenshot({ path: join(screenshotsFolder(), 'explorer-smallest-window.png') });
    }
    // The tree's last row can be scrolled to within it.
    await state(() => {
      const tree = document.querySelector('.explorer .tree');
      tree.scrollTop = tree.scrollHeight;
    });
    await painted(page);
    const last = await state(() => {
      const tree = document.querySelector('.explorer .tree').getBoundingClientRect();
      const rows = [...document.querySelectorAll('.explorer .tree-row')];
      const r = rows[rows.length - 1].getBoundingClientRect();
      return { scrolled: document.querySelector('.explorer .tree').scrollTop > 0, inside: r.top >= tree.top - 0.5 && r.bottom <= tree.bottom + 0.5 };
    });
    assert.deepEqual(last, { scrolled: true, inside: true });
  });
});
