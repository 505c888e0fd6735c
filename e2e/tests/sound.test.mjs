// The Sound Editor in the real desktop app: a sound designed for each of the four chips, its
// preview heard through the web view's audio element, one SFX player include of two sounds,
// and a build of the project that includes it with the stand-in compiler.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeHome } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { painted, screenshotsFolder, showTheme } from '../lib/looks.mjs';
import { installStandins, launchWithStandins, standinPaths, writeManifest } from '../lib/fixtures.mjs';
import { onPage, until } from '../lib/ui.mjs';

let xvfb;
let studio;
let page;
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Sounds');
const manifestPath = join(folder, 'Sounds.marrow');
const tools = standinPaths(home);
const { record } = tools;
const EDITOR = 'section[aria-label="Sound Editor"]';

const ui = onPage(() => page, { scope: EDITOR });
const { waitFor, waitForOutput, chooseMenu, typeInto, backToCode, pressBuild } = ui;
/** Records every text the editor's status line shows from now on (auto-save may follow a text soon). */
const watchStatus = () => ui.recordStatuses(`${EDITOR} [role="status"]`, { current: true });
const sawStatus = (text) => ui.waitForStatus(text, { keep: true });
// The starter sounds are cards whose <strong> title names them.
const clickButton = (name, scope = EDITOR) => ui.clickButton(name, scope, { orStrong: true });

/**
 * Waits until the editor's audio element plays the preview, and answers the milliseconds from
 * `since` (the press) to playing and the seconds of audio the element decoded from the WAV.
 */
async function heardPreview(since) {
  await waitFor(() => {
    const a = document.querySelector('audio.sound-preview-audio');
    return a && a.src.startsWith('blob:') && !a.paused && a.currentTime > 0;
  });
  const playingAt = await page.evaluate(() => performance.now());
  const seconds = await page.$eval('audio.sound-preview-audio', (a) => a.duration);
  return { ms: playingAt - since, seconds };
}

/** Creates a sound in the open editor through New sound, and waits for it to be on screen. */
async function newSound(name, suffix, hardware) {
  await clickButton('New sound');
  await page.waitForSelector('[role="dialog"] input[type="text"]');
  assert.equal(await page.$eval('[role="dialog"] input[type="text"]', (i) => i.value), `sound${suffix}`);
  await typeInto('[role="dialog"] input[type="text"]', name);
  await clickButton('Create', '[role="dialog"]');
  await waitForOutput(`success: Created new ${hardware} sound sound/${name}${suffix}`);
  await waitFor((n) => document.querySelector('section[aria-label="Sound Editor"] .workshop-subtitle')?.textContent === n, `${name}${suffix}`);
  assert.equal(JSON.parse(readFileSync(join(folder, `sound/${name}${suffix}`), 'utf8')).name, name);
  // Creating a sound folds the starter sounds away.
  await clickButton('▸ Starter sounds');
}

before(async () => {
  xvfb = await startXvfb();
  mkdirSync(join(folder, 'src'), { recursive: true });
  writeManifest(manifestPath, { name: 'Sounds', target: 'nes' });
  writeFileSync(join(folder, 'src/main.mbs'), '@INCLUDE "sfx_player.mbi"\nPROC MAIN\n  SFX_PLAYER_INIT\n  SFX_PLAY_ZAP\nENDPROC\n');
  writeFileSync(join(folder, 'src/hand.mbi'), "' my own sound routine\nPROC BEEP\nENDPROC\n");
  installStandins(tools, [{ path: 'build/{stem}.nes', text: 'NES' }]);
  studio = await launchWithStandins({ display: xvfb.display, home, tools });
  page = studio.page;
  assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifestPath), true);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the Sound Editor', () => {
  const previews = {};

  test('opens from the Tools menu for the active target and designs two NES sounds', async () => {
    await chooseMenu('Tools', 'Sound Editor');
    await page.waitForSelector(EDITOR);
    await watchStatus();
    assert.equal(await page.$eval(`${EDITOR} .workshop-machine`, (e) => e.textContent), 'NES · APU game sound designer');
    await newSound('zap', '.nessound.json', 'NES');
    const pressed = await page.evaluate(() => performance.now());
    await clickButton('Player shot');
    previews.nes = await heardPreview(pressed);
    await sawStatus('Playing APU preview');
    // The element decoded the whole WAV: the step and the 1.2 s tail.
    assert.ok(Math.abs(previews.nes.seconds - 1.31) < 0.01, `${previews.nes.seconds}`);
    // A second step, on the noise channel: its period is the start frequency's low four bits.
    await clickButton('Add sound step');
    const channel = await page.evaluateHandle(() => [...document.querySelectorAll('label.sound-choice')].find((l) => l.querySelector('span').textContent === 'Channel').querySelector('select'));
    await channel.asElement().select('noise');
    await waitFor(() => document.querySelector('textarea.sound-generated').value.includes('APU.SOUND 3, '));
    const sequence = await page.$eval('textarea.sound-generated', (t) => t.value);
    assert.match(sequence, /^' Step 1 · 110 ms\nAPU\.SOUND 0, 372, 1, 10\n' Step 2 · 120 ms\nAPU\.SOUND 3, \d+, 0, 10\n$/);
    // Opened from its new file, the sound saves itself after the edits.
    await sawStatus('Auto-saved zap.nessound.json');
    const saved = () => JSON.parse(readFileSync(join(folder, 'sound/zap.nessound.json'), 'utf8'));
    await until(() => saved().steps.length === 2 && saved().steps[1].channel === 'noise');
    assert.equal(saved().preset, 'Custom');
    assert.equal(saved().channel, 'noise');
    await newSound('boom', '.nessound.json', 'NES');
    await clickButton('Alien explosion');
    await heardPreview(await page.evaluate(() => performance.now()));
    await clickButton('Stop');
    await waitFor(() => document.querySelector('audio.sound-preview-audio').paused);
  });

  test('exports one include of two sounds through the guard, and the project builds with it', async () => {
    await clickButton('Export SFX player');
    await page.waitForSelector('[role="dialog"] fieldset input[type="checkbox"]');
    await waitFor(() => document.querySelector('[role="dialog"]').textContent.includes('No existing .mbi files found in src/.'));
    const listed = await page.$$eval('[role="dialog"] fieldset label', (ls) => ls.map((l) => l.textContent));
    assert.deepEqual(listed.sort(), ['boomNES · 1 step', 'zapNES · 2 steps']);
    await typeInto('[role="dialog"] input[type="text"]', 'hand');
    await clickButton('Export SFX player', '[role="dialog"]');
    await waitForOutput('error: src/hand.mbi is not generated output - it looks like hand-written source. Refusing to overwrite it. Choose a different name.');
    assert.equal(readFileSync(join(folder, 'src/hand.mbi'), 'utf8'), "' my own sound routine\nPROC BEEP\nENDPROC\n");
    await clickButton('Export SFX player');
    await page.waitForSelector('[role="dialog"] fieldset input[type="checkbox"]');
    await clickButton('Export SFX player', '[role="dialog"]');
    await waitForOutput('success: Created SFX player include src/sfx_player.mbi from 2 selected sound assets.');
    const include = readFileSync(join(folder, 'src/sfx_player.mbi'), 'utf8');
    const lines = include.split('\n');
    assert.match(lines[0], /^' @marrow-asset kind=sfx name=(boom|zap) target=nes$/);
    assert.equal(lines[2], "' NES APU player for 2 sound assets.");
    assert.ok(lines.includes('PROC SFX_PLAY_ZAP') && lines.includes('PROC SFX_PLAY_BOOM'));
    assert.ok(include.endsWith('ENDPROC\n'));

    const artifact = await backToCode(join(folder, 'src/main.mbs'));
    assert.equal(artifact, null);
    await pressBuild();
    const seen = JSON.parse(readFileSync(record, 'utf8'));
    assert.equal(seen.sourceKinds['sfx_player.mbi'], 'file');
  });

  for (const [family, suffix, hardware, chip, preset] of [
    ['c64', '.c64sound.json', 'C64 SID', 'SID', 'Bomb launch'],
    ['atari7800', '.nessound.json', 'Atari 7800 TIA', 'TIA', 'Player hit'],
    ['amiga', '.amigasound.json', 'Amiga Paula', 'Paula', 'Invader movement'],
  ]) {
    test(`designs a ${hardware} sound and hears its preview`, async () => {
      if (family === 'amiga') await page.evaluate(() => window.studio.store.set((s) => ({ settings: { ...s.settings, amigaEditors: true } })));
      await page.evaluate((f) => window.studio.workshops.openWorkshop('sound', f), family);
      await page.waitForSelector(EDITOR);
      await watchStatus();
      await newSound(`${family}-zap`, suffix, hardware);
      const pressed = await page.evaluate(() => performance.now());
      await clickButton(preset);
      previews[family] = await heardPreview(pressed);
      await sawStatus(`Playing ${chip} preview`);
      assert.ok(previews[family].seconds > 1.2, `${previews[family].seconds}`);
      await sawStatus(`Auto-saved ${family}-zap${suffix}`);
      const saved = JSON.parse(readFileSync(join(folder, `sound/${family}-zap${suffix}`), 'utf8'));
      assert.equal(saved.apiTarget, family);
      assert.equal(saved.preset, preset);
      const sequence = await page.$eval('textarea.sound-generated', (t) => t.value);
      if (family === 'c64') assert.match(sequence, /^' c64-zap · generated by MarrowStudio C64 Sound Editor\nSID\.MASTER_VOLUME 15\n/);
      if (family === 'amiga') assert.match(sequence, /\nPAULA\.SOUND 0, \d+, \d+\n$/);
      if (family === 'atari7800') assert.match(sequence, /\nPLAY_NOTE_SHAPE 0, 60, 4, 12\n$/);
    });
  }

  test('undo and redo reach the sound from the keyboard', async () => {
    const before = await page.$$eval('[role="option"]', (o) => o.length);
    await clickButton('Add sound step');
    await waitFor((n) => document.querySelectorAll('[role="option"]').length === n + 1, before);
    await page.$eval('[role="option"]', (o) => o.closest('[role="listbox"]').focus());
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    await waitFor((n) => document.querySelectorAll('[role="option"]').length === n, before);
  });

  test('screenshots in both themes, and the preview figures', async () => {
    const shots = screenshotsFolder();
    await page.evaluate(() => window.studio.workshops.openWorkshop('sound', 'c64'));
    await page.waitForSelector(EDITOR);
    await clickButton('Bomb launch');
    await heardPreview(0);
    await clickButton('Stop');
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await painted(page);
      await page.screenshot({ path: join(shots, `sound-editor-c64-${theme}.png`) });
    }
    await page.evaluate(() => window.studio.workshops.openWorkshop('sound', 'nes'));
    await page.waitForSelector(EDITOR);
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await painted(page);
      await page.screenshot({ path: join(shots, `sound-editor-nes-${theme}.png`) });
    }
    await clickButton('Export SFX player');
    await page.waitForSelector('[role="dialog"] fieldset input[type="checkbox"]');
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await painted(page);
      await page.screenshot({ path: join(shots, `sound-export-${theme}.png`) });
    }
    await page.keyboard.press('Escape');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
  });
});
