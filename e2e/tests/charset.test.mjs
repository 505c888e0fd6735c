// The Charset/Tile Editor and the Portable Shapes Editor in the real desktop app: a glyph drawn,
// exported and built with the stand-in compiler; a .64c opened; multicolour and back; an Atari
// tile export read byte for byte; screenshots in both themes.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeHome } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme, painted } from '../lib/looks.mjs';
import { dialogScript, installStandins, launchWithStandins, standinPaths, writeManifest } from '../lib/fixtures.mjs';
import { onPage } from '../lib/ui.mjs';

let xvfb;
let studio;
let page;
let script;
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Glyphs');
const manifestPath = join(folder, 'Glyphs.marrow');
const tools = standinPaths(home);
const { record } = tools;
const SECTION = 'section[aria-label="Charset/Tile Editor"]';

const answer = (...answers) => script.answer(...answers);
const { waitFor, waitForOutput, clickButton, chooseMenu, typeInto, strokeGrid, backToCode, pressBuild } = onPage(() => page, { scope: SECTION });
const waitForStatus = (label, text) => waitFor(([l, t]) => document.querySelector(`[role="status"][aria-label="${l}"]`)?.textContent === t, [label, text]);
const bytesText = () => page.$eval(`${SECTION} textarea.charset-bytes`, (t) => t.value);

/** Picks glyph `n` in the strip of 16 × 16 glyphs. */
async function pickGlyph(n) {
  const strip = await page.$(`${SECTION} canvas.charset-strip`);
  const box = await strip.boundingBox();
  await page.mouse.click(box.x + ((n % 16) + 0.5) * (box.width / 16), box.y + (Math.floor(n / 16) + 0.5) * (box.height / 16));
}
/** Presses on grid cell (row, col) and drags through the others before releasing. */
const stroke = (cells, cols = 8) => strokeGrid(`${SECTION} canvas.charset-grid`, cells, cols, 8);
async function exportAs(name, range) {
  await clickButton(await page.evaluate((s) => (document.querySelector(`${s} h1`).textContent === 'Tile Editor' ? 'Export tile include' : 'Export charset include'), SECTION));
  await page.waitForSelector('[role="dialog"] input[type="text"]');
  await waitFor(() => ![...document.querySelectorAll('[role="dialog"] option')].some((o) => o.textContent === 'Loading existing includes…'));
  await typeInto('[role="dialog"] input[type="text"]', name);
  if (range) {
    const numbers = await page.$$('[role="dialog"] input[type="number"]');
    for (const [i, v] of [range.first, range.last].entries()) {
      await numbers[i].click({ clickCount: 3 });
      await numbers[i].type(String(v));
    }
  }
  await clickButton('Export .mbi', '[role="dialog"]');
}
const packed = (include, symbol) => {
  const lines = include.split('\n');
  const at = lines.findIndex((l) => l.startsWith(`CONST ${symbol}(`));
  const out = [];
  for (let i = at; i < lines.length && lines[i] !== ''; i++) out.push(...lines[i].replace(/^.* = /, '').trim().replace(/,$/, '').split(', ').map((b) => parseInt(b.slice(1), 16)));
  return out;
};

before(async () => {
  xvfb = await startXvfb();
  script = dialogScript();
  for (const sub of ['src', 'charsets', 'tiles', 'shapes']) mkdirSync(join(folder, sub), { recursive: true });
  writeManifest(manifestPath, { name: 'Glyphs', target: 'c64' });
  writeFileSync(join(folder, 'src/main.mbs'), '@INCLUDE "art.mbi"\nPROC MAIN\n  C64_CHARSET_ART_INSTALL_CHARSET\nENDPROC\n');
  installStandins(tools);
  studio = await launchWithStandins({ display: xvfb.display, home, tools, env: { MARROW_DIALOG_SCRIPT: script.path } });
  page = studio.page;
  assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifestPath), true);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the Charset/Tile Editor', () => {
  test('draws a glyph, exports it and builds the project that includes it', async () => {
    await chooseMenu('Tools', 'Charset/Tile Editor');
    await page.waitForSelector(SECTION);
    const choice = await page.evaluate(() => window.studio.store.get().workshop.kind);
    assert.equal(choice, 'charset');
    await page.waitForFunction((s) => document.querySelector(`${s} h1`)?.textContent === 'Charset Editor', {}, SECTION);
    await pickGlyph(65);
    await stroke([[0, 0], [0, 1], [0, 2], [0, 3]]);
    await stroke([[7, 7]]);
    assert.equal(await bytesText(), '$F0, $00, $00, $00, $00, $00, $00, $01');
    await waitForStatus('Charset status', 'Editing glyph 41');
    await clickButton('Undo');
    assert.equal(await bytesText(), '$F0, $00, $00, $00, $00, $00, $00, $00');
    await clickButton('Redo');

    await exportAs('art');
    await waitForOutput('success: Created charset include src/art.mbi');
    const include = readFileSync(join(folder, 'src/art.mbi'), 'utf8');
    assert.equal(include.split('\n')[0], "' @marrow-asset kind=charset name=art target=c64");
    assert.ok(include.includes("' Standard character set, glyphs 64..127.\n"));
    const bytes = packed(include, 'C64_CHARSET_ART');
    assert.equal(bytes.length, 512);
    assert.deepEqual(bytes.slice(8, 16), [0xf0, 0, 0, 0, 0, 0, 0, 0x01]);

    await backToCode(join(folder, 'src/main.mbs'));
    await pressBuild();
    assert.equal(JSON.parse(readFileSync(record, 'utf8')).sourceKinds['art.mbi'], 'file');
    await page.evaluate(() => window.studio.workshops.openWorkshop('charset', 'c64'));
    await page.waitForSelector(SECTION);
  });

  test('opens a .64c and shows its glyphs; refuses a ragged one with the glyphs kept', async () => {
    // Four glyphs at $3800: a box, an A, a diagonal and a bar.
    const glyphs = [
      [0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff],
      [0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0x00],
      [0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01],
      [0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00],
    ];
    const file = join(home, 'font.64c');
    writeFileSync(file, Buffer.from([0x00, 0x38, ...glyphs.flat()]));
    answer([file]);
    await clickButton('Open charset');
    await waitForStatus('Charset status', 'Imported font.64c · 4 glyphs · load address $3800');
    await waitForOutput('success: Imported 4 glyphs from font.64c');
    for (const [n, g] of glyphs.entries()) {
      await pickGlyph(n);
      assert.equal(await bytesText(), g.map((b) => `$${b.toString(16).toUpperCase().padStart(2, '0')}`).join(', '));
    }
    // Through the studio's import it becomes a charset project of its own in charsets/.
    answer([file]);
    await clickButton('Import charset file');
    await waitForOutput('success: Imported 1 project file.');
    await page.waitForFunction((s) => document.querySelector(`${s} .workshop-subtitle`)?.textContent === 'font.c64charset.json', {}, SECTION);
    const imported = JSON.parse(readFileSync(join(folder, 'charsets/font.c64charset.json'), 'utf8'));
    assert.equal(imported.format, 'marrowstudio-c64-charset');
    assert.deepEqual(imported.glyphs[1][0], [0, 0, 0, 1, 1, 0, 0, 0]);
    await waitFor(() => window.studio.store.get().project.manifest.assets.charsets.includes('charsets/font.c64charset.json'));
    await pickGlyph(3);
    assert.equal(await bytesText(), '$00, $00, $FF, $FF, $FF, $FF, $00, $00');
    const ragged = join(home, 'ragged.64c');
    writeFileSync(ragged, Buffer.from([0, 0x38, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]));
    answer([ragged]);
    await clickButton('Open charset');
    await waitForStatus('Charset status', 'Could not load charset: C64 charset data must contain exactly 8 bytes per glyph.');
    assert.equal(await bytesText(), '$00, $00, $FF, $FF, $FF, $FF, $00, $00');
  });

  test('switches to multicolour and back', async () => {
    await pickGlyph(1);
    await clickButton('Multicolour');
    await waitForStatus('Charset status', 'Converted to multicolour: each pair of pixels is now one colour cell.');
    // $18 = 00 01 10 00 and $3C = 00 11 11 00 → cells 0 1 1 0 → 00 01 01 00; $66 → cells 1 1 1 1.
    assert.equal(await bytesText(), '$14, $14, $55, $55, $55, $55, $55, $00');
    await stroke([[7, 0]], 4);
    await clickButton('Standard');
    await waitForStatus('Charset status', 'Converted to standard: multicolour cells collapsed to one bit.');
    assert.equal(await bytesText(), '$3C, $3C, $FF, $FF, $FF, $FF, $FF, $C0');
  });

  test('screenshots in both themes', async () => {
    const shots = screenshotsFolder();
    await clickButton('Multicolour');
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await painted(page);
      await page.screenshot({ path: join(shots, `charset-editor-${theme}.png`) });
      await clickButton('Export charset include');
      await page.waitForSelector('[role="dialog"] input[type="number"]');
      await painted(page);
      await page.screenshot({ path: join(shots, `charset-export-${theme}.png`) });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[role="dialog"]'));
    }
    await clickButton('Standard');
  });

  test('an Atari tile export of two glyphs, byte for byte', async () => {
    const glyph = (rows) => rows.map((b) => Array.from({ length: 8 }, (_, c) => (b >> (7 - c)) & 1));
    const blank = glyph([0, 0, 0, 0, 0, 0, 0, 0]);
    const glyphs = Array.from({ length: 256 }, () => blank);
    glyphs[0] = glyph([0x3c, 0x42, 0x81, 0xff, 0x81, 0x81, 0x42, 0x3c]);
    glyphs[1] = glyph([0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80]);
    const file = join(folder, 'tiles/level.atari8tiles.json');
    writeFileSync(file, `${JSON.stringify({ format: 'marrowstudio-atari8-tiles', version: 1, target: 'atari8', glyphs }, null, 2)}\n`);
    answer([file]);
    await clickButton('Open charset');
    await waitForOutput('success: Loaded tile set from level.atari8tiles.json');
    await page.waitForFunction((s) => document.querySelector(`${s} h1`)?.textContent === 'Tile Editor', {}, SECTION);
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await painted(page);
      await page.screenshot({ path: join(screenshotsFolder(), `tile-editor-${theme}.png`) });
    }
    await exportAs('tiles', { first: 0, last: 1 });
    await waitForOutput('success: Created charset include src/tiles.mbi');
    const include = readFileSync(join(folder, 'src/tiles.mbi'), 'utf8');
    assert.equal(include.split('\n')[0], "' @marrow-asset kind=charset name=level target=atari8");
    assert.deepEqual(packed(include, 'ATARI_TILES_TILES'), [0x3c, 0x42, 0x81, 0xff, 0x81, 0x81, 0x42, 0x3c, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80]);
    assert.ok(include.includes('\tTILE_DEFINE FIRST_TILE, ADDR ATARI_TILES_TILES\n\tTILE_DEFINE FIRST_TILE + 1, ADDR ATARI_TILES_TILES + 8\nENDPROC\n'));
    // Exporting the C64 side over it is another machine's include.
    await page.evaluate(() => window.studio.workshops.openWorkshop('charset', 'c64'));
    await page.waitForFunction((s) => document.querySelector(`${s} h1`)?.textContent === 'Charset Editor', {}, SECTION);
    await exportAs('tiles');
    await waitForOutput('error: src/tiles.mbi is a generated charset include for a different machine, and this export is for c64. Choose a different name.');
    assert.equal(readFileSync(join(folder, 'src/tiles.mbi'), 'utf8'), include);
  });
});

describe('the Portable Shapes Editor', () => {
  test('draws a shape and exports the portable include', async () => {
    await chooseMenu('Tools', 'Portable Shapes');
    const shapes = 'section[aria-label="Portable Shapes Editor"]';
    await page.waitForSelector(shapes);
    const grid = await page.$(`${shapes} canvas.charset-grid`);
    const box = await grid.boundingBox();
    await page.mouse.move(box.x + box.width / 16, box.y + box.height / 16);
    await page.mouse.down();
    await page.mouse.move(box.x + (box.width * 15) / 16, box.y + box.height / 16, { steps: 8 });
    await page.mouse.up();
    assert.equal(await page.$eval(`${shapes} textarea`, (t) => t.value), '255, 0, 0, 0, 0, 0, 0, 0');
    for (const theme of ['dark', 'light']) {
      await showTheme(page, theme);
      await painted(page);
      await page.screenshot({ path: join(screenshotsFolder(), `shapes-editor-${theme}.png`) });
    }
    // art.mbi is the charset's include: another kind, refused.
    await clickButton('Export shapes include', shapes);
    await page.waitForSelector('[role="dialog"] input[type="text"]');
    await clickButton('Export .mbi', '[role="dialog"]');
    await waitForOutput("error: src/art.mbi is a generated portable shapes include's file, but it holds other generated output. Choose a different name.");
    await clickButton('Export shapes include', shapes);
    const input = await page.waitForSelector('[role="dialog"] input[type="text"]');
    await input.click({ clickCount: 3 });
    await input.type('ship');
    await clickButton('Export .mbi', '[role="dialog"]');
    await waitForOutput('success: Created portable shapes include src/ship.mbi');
    const include = readFileSync(join(folder, 'src/ship.mbi'), 'utf8');
    assert.ok(include.startsWith("' @marrow-asset kind=shapes name=art target=portable\n"));
    assert.ok(include.includes('CONST SHAPES_ART_SPRITE[7] AS U8 = %\n\tXXXXXXXX\n\t........\n'));
  });
});
