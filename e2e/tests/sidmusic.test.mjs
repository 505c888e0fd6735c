// The SID Music Workshop in the real desktop app: notes typed into a pattern, the preview heard
// through the page's audio element, real .sid and .sng imports, both players exported and a
// build with the stand-in compiler.
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme, painted } from '../lib/looks.mjs';

let xvfb;
let studio;
let page;
let script;
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Tunes');
const manifestPath = join(folder, 'Tunes.marrow');
const compilerPath = join(home, 'tools/marrowbasic');
const assemblerPath = join(home, 'tools/vasm/vasm6502_oldstyle');
const record = join(home, 'record.json');
const TUNES = join(repoRoot, '../shared/testdata/tunes');
const SCREEN = 'section[aria-label="SID Music Workshop"]';

async function waitFor(fn, arg, timeout = 20000) {
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}
const statusText = () => page.$eval('[role="status"][aria-label="SID music status"]', (e) => e.textContent);
async function clickButton(name, scope = SCREEN) {
  const handle = await page.evaluateHandle(
    (s, n) => [...document.querySelectorAll(`${s} button`)].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === n) ?? null,
    scope,
    name,
  );
  const el = handle.asElement();
  if (!el) throw new Error(`no button ${name}`);
  await el.click();
}
async function chooseMenu(menu, item) {
  const triggers = await page.$$('[role="menubar"] > button');
  for (const t of triggers) {
    if ((await t.evaluate((b) => b.textContent)) === menu) {
      await t.click();
      break;
    }
  }
  await page.waitForSelector(`[role="menu"][aria-label="${menu}"]`);
  const handle = await page.evaluateHandle(
    (m, t) => [...document.querySelectorAll(`[role="menu"][aria-label="${m}"] [role="menuitem"]`)].find((b) => b.querySelector('.menu-label')?.textContent.trim() === t) ?? null,
    menu,
    item,
  );
  const el = handle.asElement();
  if (!el) throw new Error(`no item ${item} in ${menu}`);
  await el.click();
}
/** Hands a tune file to the workshop as the window's drop routing does. */
async function dropTune(path) {
  const name = path.split('/').pop();
  const bytes = [...readFileSync(path)];
  await page.evaluate(
    (n, b, s) => {
      const file = new File([new Uint8Array(b)], n);
      const e = new Event('drop', { bubbles: true, cancelable: true });
      Object.defineProperty(e, 'dataTransfer', { value: { types: ['Files'], files: [file] } });
      document.querySelector(s).dispatchEvent(e);
    },
    name,
    bytes,
    SCREEN,
  );
}
async function exportPlayer(exact) {
  await clickButton('Export .mbi include');
  await page.waitForSelector('[role="dialog"] .sid-export-cost label');
  if (exact) {
    await waitFor(() => document.querySelectorAll('[role="dialog"] .sid-export-cost input').length === 2);
    const radios = await page.$$('[role="dialog"] .sid-export-cost input');
    await radios[1].click();
  }
  await clickButton('Create .mbi', '[role="dialog"]');
  await waitFor(() => !document.querySelector('[role="dialog"]'));
}

before(async () => {
  xvfb = await startXvfb();
  script = join(tempFolder('marrow-e2e-dialogs-'), 'dialogs.jsonl');
  writeFileSync(script, '');
  mkdirSync(join(folder, 'src'), { recursive: true });
  mkdirSync(join(folder, 'music'), { recursive: true });
  writeFileSync(
    manifestPath,
    `${JSON.stringify({ format: 'marrow-project', version: 1, name: 'Tunes', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }, null, 2)}\n`,
  );
  writeFileSync(join(folder, 'src/main.mbs'), '@INCLUDE "tune.mbi"\nPROC MAIN\n  SIDM_INIT\nENDPROC\n');
  mkdirSync(join(home, 'tools/vasm'), { recursive: true });
  copyFileSync(join(repoRoot, 'build/native/tests/tools/vasm/vasm_standin'), assemblerPath);
  chmodSync(assemblerPath, 0o755);
  symlinkSync(join(repoRoot, 'build/native/tests/tools/marrowbasic/marrowbasic_standin'), compilerPath);
  writeFileSync(`${compilerPath}.json`, JSON.stringify({ record, products: [{ path: 'build/{stem}.prg', text: 'PRG' }] }));
  studio = await launchStudio({ display: xvfb.display, home, env: { MARROW_DIALOG_SCRIPT: script } });
  page = studio.page;
  await waitFor(() => window.studio);
  await page.evaluate((c, a) => localStorage.setItem('marrowstudio.tools', JSON.stringify({ compilerPath: c, assemblerPath: a })), compilerPath, assemblerPath);
  assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifestPath), true);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the SID Music Workshop', () => {
  test('opens from the Tools menu; notes typed into the grid play as WAV through the audio element', async () => {
    await chooseMenu('Tools', 'SID Music Workshop');
    await page.waitForSelector(SCREEN);
    assert.equal(await statusText(), 'Blank tune ready');
    await page.focus(`${SCREEN} [role="grid"]`);
    for (const key of ['z', 'c', 'b', '1']) await page.keyboard.press(key);
    const notes = await page.$$eval(`${SCREEN} .sid-row`, (rows) => rows.slice(0, 4).map((r) => r.querySelector('.sid-cell .note').textContent));
    assert.deepEqual(notes, ['C-4', 'E-4', 'G-4', 'OFF']);
    await clickButton('▶ Play');
    await waitFor(() => {
      const a = document.querySelector('audio[data-sid-preview]');
      return a && a.src.startsWith('blob:') && !a.paused && a.currentTime > 0;
    });
    // The element decoded the WAV: the blank tune's 32 rows at 125 bpm and speed 6 last 3.84 s.
    await waitFor(() => Math.abs(document.querySelector('audio[data-sid-preview]').duration - 3.84) < 0.01);
    assert.match(await page.$eval('[aria-label="Transport status"]', (e) => e.textContent), /^Pattern 00 · row [0-9A-F]{2}$/);
    await clickButton('■ Stop');
    await waitFor(() => document.querySelector('[aria-label="Transport status"]').textContent === 'Stopped');
  });

  test('imports a real .sid and a real .sng, and refuses an RSID leaving the tune alone', async () => {
    await dropTune(join(TUNES, 'sid/Hotrod.sid'));
    await waitFor(() => document.querySelector('[role="status"][aria-label="SID music status"]').textContent.startsWith('Could not read Hotrod.sid: '));
    await clickButton('Close', '[role="dialog"]');
    assert.equal(await page.$eval(`${SCREEN} .sid-row .note`, (e) => e.textContent), 'C-4');
    await dropTune(join(TUNES, 'goattracker/consultant.sng'));
    await waitFor(() => document.querySelector('[role="status"][aria-label="SID music status"]').textContent.startsWith('Converted consultant.sng into a new tune: '));
    await dropTune(join(TUNES, 'sid/Airwolf.sid'));
    await waitFor(() => document.querySelector('[role="status"][aria-label="SID music status"]').textContent.startsWith('Converted Airwolf.sid into a new tune: '));
    assert.match(await statusText(), /of the tune's own player\. Save will ask for a file name/);
  });

  test('Cancel stops a long .sid capture: the next import is answered at once', async () => {
    // A PSID whose player spends most of its cycle budget in a delay loop each frame, with its
    // gate held, so the capture runs until its fifteen-second limit unless it is stopped.
    const header = Buffer.alloc(124);
    header.write('PSID', 0, 'latin1');
    for (const [at, value] of [[4, 2], [6, 124], [8, 0x1000], [10, 0x1000], [12, 0x1001], [14, 1], [16, 1]]) header.writeUInt16BE(value, at);
    header.write('Slow player', 22, 'latin1');
    // init: RTS. play: LDA #$11; STA $D404; INC $D400; LDY #0; LDX #0; loop: DEX; BNE loop; DEY; BNE loop; RTS
    const code = [0x60, 0xa9, 0x11, 0x8d, 0x04, 0xd4, 0xee, 0x00, 0xd4, 0xa0, 0x00, 0xa2, 0x00, 0xca, 0xd0, 0xfd, 0x88, 0xd0, 0xfa, 0x60];
    const slow = join(tempFolder('marrow-e2e-slow-sid-'), 'slow.sid');
    writeFileSync(slow, Buffer.concat([header, Buffer.from(code)]));
    await dropTune(slow);
    await page.waitForSelector(`${SCREEN} .sid-reading`);
    await clickButton('Cancel');
    await waitFor(() => document.querySelector('[role="status"][aria-label="SID music status"]').textContent === 'Import cancelled; the loaded tune is unchanged.');
    assert.equal(await page.$(`${SCREEN} .sid-reading`), null);
    // A capture left running would hold the worker for the rest of its fifteen seconds.
    await dropTune(join(TUNES, 'sid/Airwolf.sid'));
    await waitFor(() => document.querySelector('[role="status"][aria-label="SID music status"]').textContent.startsWith('Converted Airwolf.sid into a new tune: '), undefined, 8000);
  });

  test('exports both players and builds with the stand-in compiler', async () => {
    await page.evaluate(() => {
      const name = document.querySelector('section[aria-label="SID Music Workshop"] .sid-song input[type="text"]');
      name.focus();
    });
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.type('tune');
    await exportPlayer(false);
    const tracker = readFileSync(join(folder, 'src/tune.mbi'), 'utf8');
    assert.match(tracker, /SIDM_TICK/);
    await exportPlayer(true);
    assert.match(readFileSync(join(folder, 'src/tune-exact.mbi'), 'utf8'), /^' Generated by MarrowStudio SID Music Workshop - exact register player/);
    // A second exact export meets the guard: the first has no marker, so it counts as hand-written.
    const before = await page.evaluate(() => window.studio.store.get().output.length);
    await exportPlayer(true);
    await waitFor((n) => window.studio.store.get().output.slice(n).some((e) => e.kind === 'error'), before);

    await page.evaluate(async (source) => {
      const { store, workshops, documents } = window.studio;
      const stored = JSON.parse(localStorage.getItem('marrowstudio.tools'));
      store.set({ settings: { ...store.get().settings, ...stored }, output: [] });
      workshops.closeWorkshop();
      await documents.openTextFiles([source]);
    }, join(folder, 'src/main.mbs'));
    const build = await page.waitForSelector('::-p-aria([name="Build"][role="button"])');
    await build.click();
    await waitFor(() => window.studio.store.get().output.some((e) => e.kind === 'success' && e.text.startsWith('Built ')));
    const seen = JSON.parse(readFileSync(record, 'utf8'));
    assert.equal(seen.sourceKinds['tune.mbi'], 'file');
    await page.evaluate(() => window.studio.workshops.openWorkshop('sidMusic', null));
    await page.waitForSelector(SCREEN);
  });

  test('screenshots in both themes', async () => {
    const shots = screenshotsFolder();
    await clickButton('Load 3-minute demo').catch(async () => {
      await clickButton('Craft');
      await clickButton('Load 3-minute demo');
    });
    await waitFor(() => document.querySelector('[role="status"][aria-label="SID music status"]').textContent === 'Loaded the Neon Patrol Warehouse Mix demo.');
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await clickButton('Instrument');
      await painted(page);
      await page.screenshot({ path: join(shots, `sid-music-${theme}.png`) });
      await clickButton('SID chip');
      await painted(page);
      await page.screenshot({ path: join(shots, `sid-music-chip-${theme}.png`) });
    }
  });

  test('the three-minute demo asks first, then plays its first two minutes from the worker', async () => {
    await clickButton('▶ Play');
    await page.waitForSelector('[role="dialog"]');
    assert.equal(await page.$eval('[role="dialog"] h2', (e) => e.textContent), 'This preview is long');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Play the first 2 minutes');
    await page.keyboard.press('Enter');
    await waitFor(() => document.querySelector('[aria-label="Transport status"]').textContent.startsWith('Rendering SID preview…'));
    await waitFor(() => {
      const a = document.querySelector('audio[data-sid-preview]');
      return Math.abs(a.duration - 120) < 0.01 && !a.paused;
    }, undefined, 60000);
    await waitFor(() => document.querySelector('[role="status"][aria-label="SID music status"]').textContent.startsWith('Playing the first 2 minutes of '));
    await clickButton('■ Stop');
    await waitFor(() => document.querySelector('[aria-label="Transport status"]').textContent === 'Stopped');
  });
});
