// The shared workshop frame in the real desktop app, through the C64 Sprite Workshop: Save
// pressed right after an edit writes once and keeps its status, undo and redo answer the keys,
// and unsaved sprite edits survive a studio killed with SIGKILL.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio, makeHome } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { clickButton as clickIn, strokeGrid, waitFor as waitOn } from '../lib/ui.mjs';

let xvfb;
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Frame');
const manifestPath = join(folder, 'Frame.marrow');
const shipPath = join(folder, 'sprites/ship.c64sprite.json');
const SCREEN = 'section[aria-label="C64 Sprite Workshop"]';

/** A launch over the shared home whose native dialogs take `answers` in order. */
async function start(...answers) {
  const script = join(tempFolder('marrow-e2e-frame-'), 'dialogs.jsonl');
  writeFileSync(script, answers.map((a) => `${JSON.stringify(a)}\n`).join(''));
  const studio = await launchStudio({ display: xvfb.display, home, env: { MARROW_DIALOG_SCRIPT: script } });
  const page = studio.page;
  const waitFor = (fn, arg) => waitOn(page, fn, arg, 20000);
  const shown = () => (existsSync(`${script}.log`) ? readFileSync(`${script}.log`, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);
  await waitFor(() => window.studio?.prefs.started);
  return { ...studio, waitFor, shown };
}

/** Kills the studio the way a crash would: no close, no unload, no flush. */
async function crash(studio) {
  const exited = new Promise((resolve) => studio.proc.once('exit', resolve));
  studio.proc.kill('SIGKILL');
  await exited;
}

const bytes = (page) => page.$eval(`${SCREEN} textarea`, (t) => t.value);
const statusText = (page) => page.$eval(`${SCREEN} [role="status"]`, (s) => s.textContent);

const clickButton = (page, name, scope = SCREEN) => clickIn(page, name, scope);

/** Presses on grid cell (row, col) of a standard sprite and drags through the rest. */
const stroke = (page, cells) => strokeGrid(page, 'canvas[aria-label="Sprite pixel grid"]', cells, 24, 21);

async function shortcut(page, key, shift = false) {
  await page.keyboard.down('Control');
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
}

let studio;

before(async () => {
  xvfb = await startXvfb();
  mkdirSync(join(folder, 'src'), { recursive: true });
  mkdirSync(join(folder, 'sprites'), { recursive: true });
  writeFileSync(
    manifestPath,
    `${JSON.stringify({ format: 'marrow-project', version: 1, name: 'Frame', target: 'c64', main: 'src/main.mbs', assets: { sprites: ['sprites/ship.c64sprite.json'], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }, null, 2)}\n`,
  );
  writeFileSync(join(folder, 'src/main.mbs'), 'PROC MAIN\nENDPROC\n');
  studio = await start();
  // The sprite file is written by the studio's own writer, so opening it is no change.
  await studio.page.evaluate(async (m) => window.studio.project.openProject(m), manifestPath);
  const text = await studio.page.evaluate(() => window.studio.core.call('spriteWrite', { project: window.studio.core.call('spriteNew') }));
  writeFileSync(shipPath, text);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the workshop frame', () => {
  test('Save right after an edit writes the file once and its "Saved" status stays', async () => {
    const { page, waitFor } = studio;
    await page.evaluate((p, text) => window.studio.workshops.openWorkshop('c64Sprite', 'c64', { path: p, text }), shipPath, readFileSync(shipPath, 'utf8'));
    await page.waitForSelector(SCREEN);
    await waitFor(() => document.querySelector('section[aria-label="C64 Sprite Workshop"] [role="status"]')?.textContent === 'Loaded from project');
    // Every write of the sprite file and every status the line shows, from here on.
    await page.evaluate((p) => {
      window.__writes = [];
      window.__statuses = [];
      const platform = window.studio.platform;
      const invoke = platform.invoke.bind(platform);
      platform.invoke = (command, args) => {
        if (command === 'save_source_file' && args?.path === p) window.__writes.push(performance.now());
        return invoke(command, args);
      };
      const el = document.querySelector('section[aria-label="C64 Sprite Workshop"] [role="status"]');
      new MutationObserver(() => window.__statuses.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
    }, shipPath);
    // The edit (Space paints under the grid's cursor, at first the top left cell) and Save, as
    // two inputs straight after each other; the page notes when each arrived.
    await page.evaluate(() => {
      window.__inputs = {};
      window.addEventListener('keydown', (e) => e.key === ' ' && (window.__inputs.edit = performance.now()), { capture: true, once: true });
      window.addEventListener('click', () => (window.__inputs.save = performance.now()), { capture: true, once: true });
    });
    await page.focus('canvas[aria-label="Sprite pixel grid"]');
    await page.keyboard.press(' ');
    await clickButton(page, 'Save sprite');
    const { edit: edited, save: saved } = await page.evaluate(() => window.__inputs);
    assert.ok(saved - edited < 300, `Save came ${saved - edited} ms after the edit, not inside the auto-save's delay`);
    await waitFor(() => window.__writes.length === 1);
    // Until well past the moment the edit's auto-save was due, nothing more is written.
    await waitFor((due) => performance.now() > due, edited + 350 + 600);
    assert.equal(await page.evaluate(() => window.__writes.length), 1);
    assert.equal(await statusText(page), 'Saved ship.c64sprite.json');
    assert.ok(!(await page.evaluate(() => window.__statuses)).some((s) => s.startsWith('Auto-saved')));
    assert.equal(JSON.parse(readFileSync(shipPath, 'utf8')).frames[0][0][0], 1);
  });

  test('undo and redo answer Ctrl+Z and Ctrl+Shift+Z, and inside a text field undo its typing', async () => {
    const { page } = studio;
    await stroke(page, [[1, 0], [1, 1], [1, 2]]);
    await stroke(page, [[2, 0]]);
    const drawn = await bytes(page);
    assert.ok(drawn.startsWith('$80, $00, $00, $E0, $00, $00, $80'), drawn);
    await shortcut(page, 'z');
    assert.ok((await bytes(page)).startsWith('$80, $00, $00, $E0, $00, $00, $00'));
    await shortcut(page, 'z');
    assert.ok((await bytes(page)).startsWith('$80, $00, $00, $00, $00, $00, $00'));
    await shortcut(page, 'z', true);
    assert.ok((await bytes(page)).startsWith('$80, $00, $00, $E0, $00, $00, $00'));
    await clickButton(page, 'Redo');
    assert.equal(await bytes(page), drawn);
    // The code behind the workshop is left alone by the keys.
    assert.equal(await page.evaluate(() => window.studio.store.get().documents.find((d) => d.path.endsWith('main.mbs'))?.content ?? 'PROC MAIN\nENDPROC\n'), 'PROC MAIN\nENDPROC\n');

    await clickButton(page, 'Export sprite include');
    const input = await page.waitForSelector('[role="dialog"] input[type="text"]');
    await input.click({ clickCount: 3 });
    await input.type('x');
    await shortcut(page, 'z');
    assert.equal(await input.evaluate((i) => i.value), 'c64-sprites.mbi');
    assert.equal(await bytes(page), drawn);
    await clickButton(page, 'Cancel', '[role="dialog"]');
  });

  test('unsaved sprite edits survive a studio killed with SIGKILL, offered back and nothing written', async () => {
    const { page, waitFor } = studio;
    await page.evaluate(() => window.studio.workshops.openWorkshop('c64Sprite', 'c64'));
    await waitFor(() => document.querySelector('section[aria-label="C64 Sprite Workshop"] .workshop-subtitle')?.textContent === 'sprite (not saved)');
    await stroke(page, [[5, 0], [5, 1], [5, 2], [5, 3]]);
    const drawn = await bytes(page);
    await waitFor(() =>
      window.marrow
        .invoke('keeping_entries')
        .then((e) => e.some((k) => k.key === 'workshop:c64Sprite:unsaved' && JSON.parse(JSON.parse(k.text).text).frames[0][5].slice(0, 5).join() === '1,1,1,1,0')),
    );
    const spritesBefore = readdirSync(join(folder, 'sprites'));
    await crash(studio);
    studio = null;

    studio = await start('Yes');
    const next = studio;
    await next.waitFor(() => document.querySelector('section[aria-label="C64 Sprite Workshop"] [role="status"]')?.textContent?.startsWith('Recovered'));
    assert.equal(await statusText(next.page), 'Recovered unsaved edits to an unsaved sprite; save to keep them.');
    assert.equal(await bytes(next.page), drawn);
    assert.deepEqual(
      next.shown().map((d) => [d.kind, d.title, d.message]),
      [['ask', 'Recover unsaved edits', 'MarrowStudio closed before your edits to an unsaved sprite were saved. Recover them?']],
    );
    assert.deepEqual(readdirSync(join(folder, 'sprites')), spritesBefore);
    // Still kept after the offer, so a second crash would find it again; Back to code ends it.
    await next.waitFor(() => window.marrow.invoke('keeping_entries').then((e) => e.some((k) => k.key === 'workshop:c64Sprite:unsaved')));
    await clickButton(next.page, 'Back to code');
    await next.waitFor(() => window.marrow.invoke('keeping_entries').then((e) => e.length === 0));
  });
});
