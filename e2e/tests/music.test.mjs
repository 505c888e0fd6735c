// The Music Workshop in the real desktop app: a song typed on the tracker grid, heard through the
// web view's audio element, saved, exported as the portable player and as each machine's own
// player, built with the stand-in compiler, and real modules, MIDI and FamiTracker files imported.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeHome, repoRoot } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { painted, screenshotsFolder, showTheme } from '../lib/looks.mjs';
import { dialogScript, installStandins, launchWithStandins, standinPaths, writeManifest } from '../lib/fixtures.mjs';
import { onPage } from '../lib/ui.mjs';

let xvfb;
let studio;
let page;
let script;
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Tunes');
const manifestPath = join(folder, 'Tunes.marrow');
const tools = standinPaths(home);
const { record } = tools;
const testdata = join(repoRoot, '../shared/testdata');
const SCREEN = 'section[aria-label="Music Workshop"]';

const answer = (...answers) => script.answer(...answers);
const { waitFor, waitForOutput, clickButton, chooseMenu, typeInto, backToCode, pressBuild } = onPage(() => page, { scope: SCREEN, timeout: 20000 });
const statusText = () => page.$eval(`${SCREEN} [role="status"]`, (e) => e.textContent);
const waitForStatus = (text) => waitFor((t) => document.querySelector('section[aria-label="Music Workshop"] [role="status"]')?.textContent === t, text);

const cellLabel = (row, lane) => page.evaluate((r, l) => document.querySelectorAll('[role="grid"] [role="row"]')[r].querySelectorAll('[role="gridcell"]')[l].getAttribute('aria-label'), row, lane);
async function chooseTarget(target) {
  await clickButton('Target API');
  await page.select(`${SCREEN} [aria-label="Target API"] select`, target);
}
async function exportAs(name) {
  await clickButton('Export player include');
  await page.waitForSelector('[role="dialog"] input[type="text"]');
  await typeInto('[role="dialog"] input[type="text"]', name);
  await clickButton('Export .mbi', '[role="dialog"]');
  await waitFor(() => !document.querySelector('[role="dialog"]'));
}
async function importFile(kind, path) {
  await clickButton('Import ▾');
  answer([path]);
  await clickButton(kind, '[role="menu"][aria-label="Import"]');
}

before(async () => {
  xvfb = await startXvfb();
  script = dialogScript();
  mkdirSync(join(folder, 'src'), { recursive: true });
  mkdirSync(join(folder, 'music'), { recursive: true });
  writeManifest(manifestPath, { name: 'Tunes', target: 'c64', targets: ['c64', 'atari7800', 'coco'] });
  writeFileSync(join(folder, 'src/main.mbs'), '@INCLUDE "tune-player.mbi"\nPROC MAIN\n  MUSIC_INIT\n  WHILE 1 = 1\n    FRAME_WAIT\n    MUSIC_TICK\n  ENDWHILE\nENDPROC\n');
  installStandins(tools);
  studio = await launchWithStandins({ display: xvfb.display, home, tools, env: { MARROW_DIALOG_SCRIPT: script.path } });
  page = studio.page;
  assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifestPath), true);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the Music Workshop', () => {
  test('opens from the Tools menu and takes a song typed on the tracker keyboard', async () => {
    await chooseMenu('Tools', 'Music Workshop');
    await page.waitForSelector(SCREEN);
    assert.equal(await page.evaluate(() => window.studio.store.get().workshop.kind), 'music');
    await page.click(`${SCREEN} [role="grid"]`);
    // Lead: C-4 D-4 E-4 G-4 down the first rows; Bass: C-3 on row 0 and an OFF on row 4.
    await page.evaluate(() => document.querySelector('[role="grid"] [role="gridcell"]').click());
    for (const key of ['z', 'x', 'c', 'b']) await page.keyboard.press(key);
    await page.keyboard.press('Home');
    await page.keyboard.press('Tab');
    await page.keyboard.press('[');
    await page.keyboard.press('z');
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
    await page.keyboard.press('=');
    assert.equal(await cellLabel(0, 0), 'Row 1 Lead: C-4 instrument 1');
    assert.equal(await cellLabel(3, 0), 'Row 4 Lead: G-4 instrument 1');
    assert.equal(await cellLabel(0, 1), 'Row 1 Bass: C-3 instrument 1');
    assert.equal(await cellLabel(4, 1), 'Row 5 Bass: OFF instrument 1');
    await page.$eval(`${SCREEN} input[aria-label="Rhythm lane enabled"]`, (i) => i.click());
    assert.equal(await page.$eval(`${SCREEN} input[aria-label="Rhythm lane enabled"]`, (i) => i.checked), false);
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    assert.equal(await page.$eval(`${SCREEN} input[aria-label="Rhythm lane enabled"]`, (i) => i.checked), true);
  });

  test('plays the song as a WAV in the web view, pauses, resumes and stops', async () => {
    await clickButton('▶ Play song');
    await waitFor(() => {
      const a = document.querySelector('audio[aria-label="Song preview"]');
      return a && !a.paused && a.currentTime > 0.05;
    });
    // The opening plays first; once the whole song is mixed it carries on from there.
    await waitForStatus('Playing New Song');
    await waitFor(() => [...document.querySelectorAll('section[aria-label="Music Workshop"] button')].some((b) => b.textContent.trim() === '▶ Play song'));
    await waitFor(() => {
      const a = document.querySelector('audio[aria-label="Song preview"]');
      return !a.paused && a.readyState >= 2;
    });
    // 32 rows of 0.12 s and the last note's release: the decoded WAV is the song's length.
    const duration = await page.$eval('audio[aria-label="Song preview"]', (a) => a.duration);
    assert.ok(duration >= 3.84 && duration < 5, `duration ${duration}`);
    await clickButton('❚❚ Pause');
    assert.equal(await statusText(), 'Song preview paused');
    await clickButton('▶ Resume');
    await waitForStatus('Song preview resumed');
    await clickButton('■ Stop');
    assert.equal(await page.$eval('audio[aria-label="Song preview"]', (a) => a.paused), true);
  });

  test('saves the song into music/ and exports the portable player and each machine player', async () => {
    await page.$eval(`${SCREEN} .music-field input`, (i) => i.focus());
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.type('Tune');
    answer(join(folder, 'music/tune.marrowmusic.json'));
    await clickButton('Save');
    await waitForOutput('success: Saved Music Workshop asset music/tune.marrowmusic.json');
    const saved = JSON.parse(readFileSync(join(folder, 'music/tune.marrowmusic.json'), 'utf8'));
    assert.equal(saved.format, 'marrowstudio-music');
    assert.equal(saved.patterns[0].rows[3][0].note, 'G-4');

    await exportAs('tune-player');
    await waitForOutput('success: Created Music Workshop include src/tune-player.mbi');
    const portable = readFileSync(join(folder, 'src/tune-player.mbi'), 'utf8');
    assert.equal(portable.split('\n')[0], "' @marrow-asset kind=music name=Tune target=c64");
    assert.ok(portable.includes('CONST MUSIC_EVENT_COUNT AS U16 = 5\n'));
    assert.ok(portable.includes('    NOTE_C4, NOTE_C3, NOTE_D4, NOTE_E4, NOTE_G4\n'));

    for (const [target, name, header] of [
      ['atari7800', 'tune-7800', "' Two-voice TIA player: call MUSIC_INIT once, then MUSIC_TICK once per game frame."],
      ['amiga', 'tune-amiga', "' Four-voice Paula player: call MUSIC_INIT once, then MUSIC_TICK once per game frame."],
      ['coco', 'tune-coco', "' Timed DAC player: call MUSIC_INIT once, then MUSIC_TICK once per game frame."],
    ]) {
      await chooseTarget(target);
      await exportAs(name);
      await waitForOutput(`success: Created Music Workshop include src/${name}.mbi`);
      const text = readFileSync(join(folder, `src/${name}.mbi`), 'utf8');
      assert.equal(text.split('\n')[0], `' @marrow-asset kind=music name=Tune target=${target}`);
      assert.ok(text.includes(`${header}\n`), name);
    }
    // The guard: a 7800 include is not replaced by the CoCo player.
    await exportAs('tune-7800');
    await waitForOutput('error: src/tune-7800.mbi is a generated music include for a different machine, and this export is for coco. Choose a different name.');
    assert.ok(readFileSync(join(folder, 'src/tune-7800.mbi'), 'utf8').includes('for the Atari 7800'));
  });

  test('builds the project that includes the portable player with the stand-in compiler', async () => {
    await backToCode(join(folder, 'src/main.mbs'));
    await pressBuild();
    const seen = JSON.parse(readFileSync(record, 'utf8'));
    assert.equal(seen.sourceKinds['tune-player.mbi'], 'file');
    await page.evaluate((path, text) => window.studio.workshops.openWorkshop('music', null, { path, text }), join(folder, 'music/tune.marrowmusic.json'), readFileSync(join(folder, 'music/tune.marrowmusic.json'), 'utf8'));
    await page.waitForSelector(SCREEN);
    await waitForStatus('Loaded from project');
  });

  test('imports a real ProTracker module, a MIDI file and a FamiTracker module from the test data', async () => {
    await importFile('ProTracker module', join(testdata, 'music/mod/circuslinux/hiscore.mod'));
    await waitFor(() => /^Imported hiscore\.mod/.test(document.querySelector('section[aria-label="Music Workshop"] [role="status"]')?.textContent ?? ''));
    assert.equal(await page.$eval(`${SCREEN} .workshop-subtitle`, (e) => e.textContent), 'Unsaved song');
    assert.ok((await page.$$(`${SCREEN} .music-patterns li`)).length > 1);

    await importFile('MIDI', join(testdata, 'tunes/midi/jazz-soft/test-c-major-scale.mid'));
    await waitFor(() => /^Imported test-c-major-scale\.mid/.test(document.querySelector('section[aria-label="Music Workshop"] [role="status"]')?.textContent ?? ''));
    const notes = await page.$$eval(`${SCREEN} [role="gridcell"]`, (cells) => cells.map((c) => c.getAttribute('aria-label')).filter((l) => !l.includes(': empty')));
    assert.ok(notes.length >= 8, notes.join('\n'));

    await importFile('FamiTracker module', join(testdata, 'music/famitracker/nes-starter-kit/victoryloop.ftm'));
    await waitFor(() => /^Imported victoryloop\.ftm/.test(document.querySelector('section[aria-label="Music Workshop"] [role="status"]')?.textContent ?? ''));

    // A file that is not a MIDI file: the importer's sentence, and the song stays as it was.
    const before = await page.$$eval(`${SCREEN} [role="gridcell"]`, (cells) => cells.map((c) => c.getAttribute('aria-label')).join('|'));
    await importFile('MIDI', join(testdata, 'tunes/midi/jazz-soft/test-not-a-midi-file.mid'));
    await waitForOutput('error: Could not convert MIDI: This is not a Standard MIDI file.');
    assert.equal(await page.$$eval(`${SCREEN} [role="gridcell"]`, (cells) => cells.map((c) => c.getAttribute('aria-label')).join('|')), before);
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await painted(page);
      await page.screenshot({ path: join(screenshotsFolder(), `music-workshop-${theme}.png`) });
    }
  });

  test('on an Amiga project: a recorded sample and a designed wave as instruments, the DMA player and its bank', async () => {
    const amigaFolder = join(home, 'Documents/MarrowStudio/Paula');
    mkdirSync(join(amigaFolder, 'src'), { recursive: true });
    const amigaManifest = join(amigaFolder, 'Paula.marrow');
    writeManifest(amigaManifest, { name: 'Paula', target: 'amiga' });
    writeFileSync(join(amigaFolder, 'src/main.mbs'), 'PROC MAIN\nENDPROC\n');
    await page.evaluate(() => window.studio.workshops.closeWorkshop());
    assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), amigaManifest), true);
    await page.evaluate(() => {
      const { store } = window.studio;
      store.set({ settings: { ...store.get().settings, amigaEditors: true } });
    });
    await chooseMenu('Tools', 'Music Workshop');
    await page.waitForSelector(SCREEN);
    assert.equal(await page.$eval(`${SCREEN} [aria-label="Target API"] select`, (s) => s.value).catch(() => null), null);
    await importFile('Sample as instrument', join(testdata, 'music/samples/speech-u8-mono-8363.wav'));
    await waitFor(() => /^Imported speech-u8-mono-8363: /.test(document.querySelector('section[aria-label="Music Workshop"] [role="status"]')?.textContent ?? ''));
    // The new instrument is the patch: a note typed now plays the recording.
    await page.evaluate(() => document.querySelector('[role="grid"] [role="gridcell"]').click());
    await page.keyboard.press('z');
    // The Bass lane's instrument 1 plays a designed square cycle.
    await page.select(`${SCREEN} [aria-label="Instrument"] select`, '1');
    const startFrom = await page.evaluateHandle(() => [...document.querySelectorAll('[aria-label="Instrument"] label')].find((l) => l.textContent.startsWith('Start from')).querySelector('select'));
    await startFrom.asElement().select('square');
    await clickButton('Use for this instrument');
    await waitForStatus('Warm bass plays the designed 32-byte cycle');
    await page.keyboard.press('Tab');
    await page.evaluate(() => document.querySelectorAll('[role="grid"] [role="row"]')[0].querySelectorAll('[role="gridcell"]')[1].click());
    await page.keyboard.press('x');
    await clickButton('Target API');
    assert.equal(await page.$eval(`${SCREEN} [aria-label="Target API"] select`, (s) => s.value), 'amiga');
    assert.ok((await page.$eval('textarea[aria-label="Generated player"]', (t) => t.value)).includes("' Four-voice Paula DMA player:"));
    await exportAs('paula-player');
    await waitForOutput('success: Created Music Workshop include src/paula-player.mbi');
    await waitForOutput('success: Created the sample bank src/new-song-samples.bin');
    const include = readFileSync(join(amigaFolder, 'src/paula-player.mbi'), 'utf8');
    const bank = readFileSync(join(amigaFolder, 'src/new-song-samples.bin'));
    const lines = include.split('\n').filter((l) => l.startsWith('@INCLUDE_FILE'));
    assert.equal(lines.length, 2, include.slice(0, 2000));
    const counts = lines.map((l) => Number(/COUNT (\d+)$/.exec(l)[1]));
    assert.equal(counts.reduce((a, b) => a + b, 0), bank.length);
    assert.ok(include.includes(`CONST MUSIC_BANK_BYTES AS U32 = ${bank.length}\n`));
    await clickButton('Instrument');
  });

  test('screenshots in both themes, then Back to code', async () => {
    const shots = screenshotsFolder();
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await clickButton('Instrument');
      await page.$eval(`${SCREEN} .music-designer`, (e) => e.scrollIntoView({ block: 'center' }));
      await painted(page);
      await page.screenshot({ path: join(shots, `music-amiga-instrument-${theme}.png`) });
      await clickButton('Mix');
      await chooseTarget('amiga');
      await painted(page);
      await page.screenshot({ path: join(shots, `music-target-api-${theme}.png`) });
      await clickButton('Export player include');
      await page.waitForSelector('[role="dialog"] input[type="text"]');
      await painted(page);
      await page.screenshot({ path: join(shots, `music-export-${theme}.png`) });
      await page.keyboard.press('Escape');
      await waitFor(() => !document.querySelector('[role="dialog"]'));
    }
    await clickButton('Back to code');
    await waitFor(() => window.studio.store.get().workshop === null);
  });
});
