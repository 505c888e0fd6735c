// The C64 Sprite Workshop in the real desktop app: drawing, saving, image import, exporting a
// sprite include through the overwrite guard, and building a project that includes it.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeHome } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme, painted } from '../lib/looks.mjs';
import { dialogScript, installStandins, launchWithStandins, standinPaths, writeManifest } from '../lib/fixtures.mjs';
import { png } from '../lib/png.mjs';
import { onPage, until } from '../lib/ui.mjs';

let xvfb;
let studio;
let page;
let script;
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Sprites');
const manifestPath = join(folder, 'Sprites.marrow');
const tools = standinPaths(home);
const { record } = tools;
const SECTION = 'section[aria-label="C64 Sprite Workshop"]';

/** A GIF whose header claims a 20,000 × 20,000 screen around a single pixel. */
function hugeGif() {
  const screen = Buffer.from([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x20, 0x4e, 0x20, 0x4e, 0x80, 0, 0, 0, 0, 0, 255, 255, 255]);
  const image = Buffer.from([0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b]);
  return Buffer.concat([screen, image]);
}

/** A GIF whose header claims a screen of no pixels at all. */
function emptyGif() {
  return Buffer.from([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0, 0, 0, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b]);
}

const answer = (...answers) => script.answer(...answers);
const output = () => page.evaluate(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
const { waitFor, waitForOutput, clickButton, chooseMenu, typeInto, strokeGrid, waitForStatus, backToCode, pressBuild, ...ui } = onPage(() => page, { scope: SECTION });
const recordStatuses = () => ui.recordStatuses('[role="status"][aria-label="Sprite status"]');
const bytesText = () => page.$eval(`${SECTION} textarea`, (t) => t.value);

/** Presses the pointer on grid cell (row, col) and drags through the other cells before releasing. */
async function stroke(cells) {
  const cols = await page.evaluate(() => (document.querySelector('[role="radio"][aria-label="Multicolor"]').getAttribute('aria-checked') === 'true' ? 12 : 24));
  await strokeGrid('canvas[aria-label="Sprite pixel grid"]', cells, cols, 21);
}
async function exportAs(name) {
  await clickButton('Export sprite include');
  await page.waitForSelector('[role="dialog"] fieldset input[type="checkbox"]');
  await typeInto('[role="dialog"] input[type="text"]', name);
  await clickButton('Export .mbi', '[role="dialog"]');
}

before(async () => {
  xvfb = await startXvfb();
  script = dialogScript();
  mkdirSync(join(folder, 'src'), { recursive: true });
  mkdirSync(join(folder, 'sprites'), { recursive: true });
  writeManifest(manifestPath, { name: 'Sprites', target: 'c64' });
  writeFileSync(join(folder, 'src/main.mbs'), '@INCLUDE "ship-sprites.mbi"\nPROC MAIN\n  POKE 2040, 13\nENDPROC\n');
  writeFileSync(join(folder, 'src/hand-sprites.mbi'), "' my own sprite table\nCONST MINE = 1\n");
  writeFileSync(join(folder, 'src/atari-sprites.mbi'), "' @marrow-asset kind=sprites name=a target=atari8\n");
  installStandins(tools);
  studio = await launchWithStandins({ display: xvfb.display, home, tools, env: { MARROW_DIALOG_SCRIPT: script.path } });
  page = studio.page;
  assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifestPath), true);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the C64 Sprite Workshop', () => {
  test('opens from the Tools menu, draws strokes that undo whole, and shows the native bytes', async () => {
    await chooseMenu('Tools', 'Sprite Editor');
    await page.waitForSelector('section[aria-label="C64 Sprite Workshop"]');
    await recordStatuses();
    assert.deepEqual(await page.evaluate(() => { const { kind, machine } = window.studio.store.get().workshop; return { kind, machine }; }), { kind: 'c64Sprite', machine: 'c64' });
    await stroke([[0, 0]]);
    await stroke([[0, 7]]);
    await stroke([[20, 21], [20, 22], [20, 23]]);
    assert.ok((await bytesText()).startsWith('$81, $00, $00, $00'), await bytesText());
    assert.ok((await bytesText()).endsWith('$00, $00, $07'));
    await clickButton('↶ Undo');
    assert.ok((await bytesText()).endsWith('$00, $00, $00'));
    await stroke([[20, 21], [20, 22], [20, 23]]);
  });

  test('saves the sprite into sprites/ and lists it in the manifest', async () => {
    answer(join(folder, 'sprites/ship.c64sprite.json'));
    await clickButton('Save sprite');
    await waitForOutput('success: Saved sprite asset sprites/ship.c64sprite.json');
    await waitForStatus('Saved ship.c64sprite.json');
    const saved = JSON.parse(readFileSync(join(folder, 'sprites/ship.c64sprite.json'), 'utf8'));
    assert.equal(saved.format, 'marrowstudio-c64-sprite');
    assert.equal(saved.frames.length, 2);
    assert.deepEqual(saved.frames[0][0].slice(0, 8), [1, 0, 0, 0, 0, 0, 0, 1]);
    await waitFor(() => window.studio.store.get().project.manifest.assets.sprites.includes('sprites/ship.c64sprite.json'));
    await until(() => JSON.parse(readFileSync(manifestPath, 'utf8')).assets.sprites.includes('sprites/ship.c64sprite.json'));
  });

  test('refuses bad files and images with the workshop left as it was', async () => {
    const before = await bytesText();
    const bad = join(home, 'bad.c64sprite.json');
    writeFileSync(bad, '{"frames": [[[0, 1]]]}');
    answer([bad]);
    await clickButton('Open sprite');
    await waitForStatus('Could not load sprite: Invalid C64 sprite project file.');
    const notImage = join(home, 'notes.png');
    writeFileSync(notImage, 'not a picture');
    const huge = join(home, 'huge.gif');
    writeFileSync(huge, hugeGif());
    const empty = join(home, 'empty.gif');
    writeFileSync(empty, emptyGif());
    for (const file of [notImage, huge, empty]) {
      await clickButton('⇄ Flip X');
      await waitForStatus('Flipped frame 1 horizontally');
      await clickButton('⇄ Flip X');
      answer([file]);
      await clickButton('Import image into frame');
      await waitForStatus('Could not read those images.');
    }
    assert.equal(await bytesText(), before);
    await stroke([[10, 10]]);
    assert.notEqual(await bytesText(), before);
    await clickButton('↶ Undo');
  });

  test('imports a picture into the selected frame, converted in core', async () => {
    // Frame 2: a 48 × 42 picture whose left half is white: twelve set pixels a row.
    await clickButton('Frame 2');
    const picture = join(home, 'half.png');
    writeFileSync(picture, png(48, 42, (x, y) => (x < 24 || (x === 47 && y === 41) ? [255, 255, 255, 255] : [0, 0, 0, 255])));
    answer([picture]);
    await clickButton('Import image into frame');
    await waitForStatus('Imported half.png into frame 2');
    assert.ok((await bytesText()).startsWith('$FF, $F0, $00, $FF, $F0, $00'), await bytesText());
    // Opened from its file, the sprite saves itself after the edit.
    await waitForStatus('Auto-saved ship.c64sprite.json');
    const saved = JSON.parse(readFileSync(join(folder, 'sprites/ship.c64sprite.json'), 'utf8'));
    assert.deepEqual(saved.frames[1][0].slice(0, 13), [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0]);
  });

  test('exports through the guard: refusals in the log, the include written, and the project builds', async () => {
    await exportAs('hand-sprites');
    await waitForOutput('error: src/hand-sprites.mbi is not generated output - it looks like hand-written source. Refusing to overwrite it. Choose a different name.');
    assert.equal(readFileSync(join(folder, 'src/hand-sprites.mbi'), 'utf8'), "' my own sprite table\nCONST MINE = 1\n");
    await exportAs('atari-sprites');
    await waitForOutput('error: src/atari-sprites.mbi is a generated sprite set include for a different machine, and this export is for c64. Choose a different name.');

    await exportAs('ship.mbi');
    await waitFor(() => document.querySelector('[role="dialog"] [role="alert"]')?.textContent === 'Sprite includes must end in -sprites.mbi.');
    const existing = await page.$$eval('[role="dialog"] select option', (o) => o.map((x) => x.textContent));
    assert.deepEqual(existing, ['Select an existing *-sprites.mbi file…', 'atari-sprites.mbi']);
    const input = await page.$('[role="dialog"] input[type="text"]');
    await input.click({ clickCount: 3 });
    await input.type('ship-sprites');
    await clickButton('Export .mbi', '[role="dialog"]');
    await waitForOutput('success: Created C64 sprite include src/ship-sprites.mbi');
    await waitForStatus('Exported ship-sprites.mbi');

    const include = readFileSync(join(folder, 'src/ship-sprites.mbi'), 'utf8');
    const lines = include.split('\n');
    assert.equal(lines[0], "' @marrow-asset kind=sprites name=ship target=c64");
    assert.ok(lines.includes('CONST C64_SPRITE_SHIP_DATA(125) AS U8 ='));
    const data = lines.filter((l) => l.startsWith('    $')).map((l) => l.trim().replace(/,$/, '').split(', ').map((b) => parseInt(b.slice(1), 16)));
    assert.equal(data.length, 2);
    assert.deepEqual(data[0].slice(0, 3), [0x81, 0x00, 0x00]);
    assert.deepEqual(data[0].slice(60), [0x00, 0x00, 0x07]);
    assert.deepEqual(data[1].slice(0, 3), [0xff, 0xf0, 0x00]);
    assert.ok(include.endsWith('\n') && !include.endsWith('\n\n'));

    // Back to code and Build, with the compiler the settings name: the include sits beside the source.
    const artifact = await backToCode(join(folder, 'src/main.mbs'));
    assert.equal(artifact, null);
    await pressBuild();
    const seen = JSON.parse(readFileSync(record, 'utf8'));
    assert.equal(seen.sourceKinds['ship-sprites.mbi'], 'file');
    const built = await page.evaluate(() => window.studio.store.get().lastArtifact);
    assert.equal(readFileSync(built, 'utf8'), 'PRG');
    // Back into the workshop for the tests that follow.
    await page.evaluate(() => window.studio.workshops.openWorkshop('c64Sprite', null));
    await page.waitForSelector('section[aria-label="C64 Sprite Workshop"]');
  });

  test('New Sprite creates a blank sprite in the project; the shared-colour notice shows once', async () => {
    await clickButton('New Sprite');
    await page.waitForSelector('[role="dialog"] input[type="text"]');
    const name = await page.$('[role="dialog"] input[type="text"]');
    await name.click({ clickCount: 3 });
    await name.type('a/b');
    await clickButton('Create', '[role="dialog"]');
    await waitFor(() => document.querySelector('[role="dialog"] [role="alert"]')?.textContent === 'Sprite name cannot contain folder separators.');
    await name.click({ clickCount: 3 });
    await name.type('enemy');
    await clickButton('Create', '[role="dialog"]');
    await waitForOutput('success: Created new sprite sprites/enemy.c64sprite.json');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
    assert.equal(JSON.parse(readFileSync(join(folder, 'sprites/enemy.c64sprite.json'), 'utf8')).frames.length, 2);
    assert.equal(await page.$eval('section[aria-label="C64 Sprite Workshop"] .workshop-subtitle', (e) => e.textContent), 'enemy.c64sprite.json');

    await clickButton('Multicolor');
    await clickButton('Shared 0');
    await clickButton('5 Green');
    await page.waitForSelector('[role="dialog"]');
    assert.equal(await page.$eval('[role="dialog"] h2', (h) => h.textContent), 'Shared colours apply to every multicolour sprite');
    await clickButton('Got it', '[role="dialog"]');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
    assert.equal(await page.evaluate(() => localStorage.getItem('marrowstudio.spriteSharedColourNoticeSeen')), '1');
    await clickButton('Shared 1');
    await clickButton('4 Purple');
    assert.equal(await page.$('[role="dialog"]'), null);
    await until(() => /"shared1": 4/.test(readFileSync(join(folder, 'sprites/enemy.c64sprite.json'), 'utf8')));
  });

  test('screenshots in both themes, then Back to code', async () => {
    const shots = screenshotsFolder();
    const frame = () => painted(page);
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await clickButton('Multicolor');
      await stroke([[5, 3], [5, 4], [5, 5]]);
      await frame();
      await page.screenshot({ path: join(shots, `sprite-workshop-${theme}.png`) });
      await clickButton('Export sprite include');
      await page.waitForSelector('[role="dialog"] fieldset input[type="checkbox"]');
      await frame();
      await page.screenshot({ path: join(shots, `sprite-export-${theme}.png`) });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[role="dialog"]'));
      await clickButton('↶ Undo');
      await clickButton('↶ Undo');
    }
    await clickButton('Back to code');
    await waitFor(() => window.studio.store.get().workshop === null && !document.querySelector('section[aria-label="C64 Sprite Workshop"]'));
    assert.ok((await output()).length > 0);
  });

  test('exports a multicolour picture as the VIC-II reads it: three bytes a row, two bits a cell', async () => {
    // . = 00 transparent, a = 01 shared 0, b = 10 sprite colour, c = 11 shared 1; the bytes
    // beside each row are worked out by hand.
    const rows = {
      cccccccccccc: [0xff, 0xff, 0xff],
      'c..........c': [0xc0, 0x00, 0x03],
      'c.aaaabbbb.c': [0xc5, 0x5a, 0xa3],
      'c.bbbbaaaa.c': [0xca, 0xa5, 0x53],
      'cabc.....bac': [0xdb, 0x00, 0x27],
      abcabcabcabc: [0x6d, 0xb6, 0xdb],
    };
    const art = Array.from({ length: 21 }, (_, r) =>
      r === 0 || r === 20 ? 'cccccccccccc' : r === 5 ? 'c.aaaabbbb.c' : r === 6 ? 'c.bbbbaaaa.c' : r === 10 ? 'cabc.....bac' : r === 15 ? 'abcabcabcabc' : 'c..........c',
    );
    const frame = art.map((line) => [...line].map((c) => (c === '.' ? 0 : c.charCodeAt(0) - 96)));
    const file = join(folder, 'sprites/pic.c64sprite.json');
    writeFileSync(file, `${JSON.stringify({ format: 'marrowstudio-c64-sprite', version: 1, mode: 'multicolor', frames: [frame], spriteColor: 7, shared0: 2, shared1: 3, expandX: false, expandY: false }, null, 2)}\n`);
    await page.evaluate(() => window.studio.workshops.openWorkshop('c64Sprite', null));
    await page.waitForSelector('section[aria-label="C64 Sprite Workshop"]');
    await recordStatuses();
    answer([file]);
    await clickButton('Open sprite');
    await waitForStatus('Loaded pic.c64sprite.json');
    await exportAs('pic-sprites');
    await waitForOutput('success: Created C64 sprite include src/pic-sprites.mbi');
    const lines = readFileSync(join(folder, 'src/pic-sprites.mbi'), 'utf8').split('\n');
    const at = lines.indexOf('CONST C64_SPRITE_PIC_DATA(62) AS U8 =');
    assert.ok(at > 0 && lines.includes('CONST C64_SPRITE_PIC_MODE = 1'));
    const data = lines[at + 1].trim().replace(/,$/, '').split(', ').map((b) => parseInt(b.slice(1), 16));
    assert.deepEqual(data, art.flatMap((line) => rows[line]));
  });
});
