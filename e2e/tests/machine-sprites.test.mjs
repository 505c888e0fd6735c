// The NES, Atari, Atari 7800 and Apple II workshops in the real desktop app: each opens from the
// Tools menu for its project's machine, draws, saves, imports a picture whose bytes follow the
// hardware's layout, exports through the overwrite guard and builds with the stand-in compiler.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeHome } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme, painted } from '../lib/looks.mjs';
import { png } from '../lib/png.mjs';
import { dialogScript, installStandins, launchWithStandins, standinPaths, writeManifest } from '../lib/fixtures.mjs';
import { onPage, until } from '../lib/ui.mjs';

let xvfb;
let studio;
let page;
let script;
const home = makeHome();
const tools = standinPaths(home);
const { record } = tools;

// Per machine: its project target, the workshop, the grid's cells, the saved file, and what a
// stroke on row 0 at columns 0 and 7 and a picture of a lit left half come to in its bytes.
const MACHINES = [
  { target: 'nes', title: 'NES Sprite Workshop', kind: 'nesSprite', grid: 'NES sprite pixel grid', cols: 8, rows: 8, file: 'ship.nessprite.json', saved: 'NES sprite asset', format: 'marrowstudio-nes-sprite', stroke: '$81, $00', picture: [...Array(8).fill(0xf0), ...Array(8).fill(0xf0)], createdWhat: 'NES sprite include', markerTarget: 'nes' },
  { target: 'atari800', title: 'Atari Sprite Workshop', kind: 'atariSprite', grid: 'Atari sprite pixel grid', cols: 8, rows: 16, file: 'ship.atari8sprite.json', saved: 'Atari sprite asset', format: 'marrowstudio-atari8-sprite', stroke: '$81, $00', picture: Array(16).fill(0xf0), createdWhat: 'Atari sprite include', markerTarget: 'atari8' },
  { target: 'atari7800', title: 'Atari 7800 Sprite Workshop', kind: 'atari7800Sprite', grid: 'Atari 7800 sprite pixel grid', cols: 8, rows: 8, file: 'ship.atari7800sprite.json', saved: 'Atari 7800 sprite asset', format: 'marrowstudio-atari7800-sprite', stroke: '$81, $00', picture: Array(8).fill(0xf0), createdWhat: 'Atari 7800 sprite include', markerTarget: 'atari7800' },
  { target: 'apple2', title: 'Apple II Graphics Workshop', kind: 'apple2Graphics', grid: 'Apple II graphics asset pixel grid', cols: 14, rows: 8, file: 'ship.apple2graphics.json', saved: 'Apple II graphics asset', format: 'marrowstudio-apple2-graphics' },
];

const answer = (...answers) => script.answer(...answers);
const { waitFor, waitForOutput, clickButton, chooseMenu, typeInto, strokeGrid, waitForStatus, backToCode, pressBuild, ...ui } = onPage(() => page);
const recordStatuses = () => ui.recordStatuses('[role="status"][aria-label="Sprite status"]');
const stroke = (m, cells) => strokeGrid(`canvas[aria-label="${m.grid}"]`, cells, m.cols, m.rows);
const section = (m) => `section[aria-label="${m.title}"]`;
const bytesText = (m) => page.$eval(`${section(m)} textarea`, (t) => t.value);
const dataLines = (text) => text.split('\n').filter((l) => l.startsWith('    $')).map((l) => l.trim().replace(/,$/, '').split(', ').map((b) => parseInt(b.slice(1), 16)));

function project(m) {
  const folder = join(home, `Documents/MarrowStudio/${m.kind}`);
  mkdirSync(join(folder, 'src'), { recursive: true });
  mkdirSync(join(folder, 'sprites'), { recursive: true });
  const manifest = join(folder, 'Game.marrow');
  writeManifest(manifest, { name: 'Game', target: m.target });
  writeFileSync(join(folder, 'src/main.mbs'), '@INCLUDE "ship-sprites.mbi"\nPROC MAIN\nENDPROC\n');
  writeFileSync(join(folder, 'src/hand-sprites.mbi'), "' my own sprite table\nCONST MINE = 1\n");
  writeFileSync(join(folder, 'src/c64-sprites.mbi'), "' @marrow-asset kind=sprites name=a target=c64\n");
  return { folder, manifest };
}

async function build(folder) {
  await backToCode(join(folder, 'src/main.mbs'));
  await pressBuild();
  const seen = JSON.parse(readFileSync(record, 'utf8'));
  assert.equal(seen.sourceKinds['ship-sprites.mbi'], 'file');
}

before(async () => {
  xvfb = await startXvfb();
  script = dialogScript();
  installStandins(tools, [{ path: 'build/{stem}.bin', text: 'BIN' }]);
  studio = await launchWithStandins({ display: xvfb.display, home, tools, env: { MARROW_DIALOG_SCRIPT: script.path } });
  page = studio.page;
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the machine sprite workshops', () => {
  for (const m of MACHINES) {
    test(`${m.title}: draw, save, import a picture, export and build`, async () => {
      const { folder, manifest } = project(m);
      assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifest), true);
      await chooseMenu('Tools', 'Sprite Editor');
      await page.waitForSelector(section(m));
      assert.equal(await page.evaluate(() => window.studio.store.get().workshop.kind), m.kind);
      await recordStatuses();

      // Two cells of row 0: one stroke each, and undo takes back exactly one.
      await stroke(m, [[0, 0]]);
      await stroke(m, [[0, 7]]);
      await stroke(m, [[3, 3]]);
      await clickButton('Undo', section(m));
      if (m.stroke) assert.ok((await bytesText(m)).startsWith(m.stroke), await bytesText(m));
      else await waitForStatus('Painted Pixel cell 3, 3');

      answer(join(folder, `sprites/${m.file}`));
      await clickButton(`Save ${m.stroke ? 'sprite' : 'graphics'}`, section(m));
      await waitForOutput(`success: Saved ${m.saved} sprites/${m.file}`);
      const saved = JSON.parse(readFileSync(join(folder, `sprites/${m.file}`), 'utf8'));
      assert.equal(saved.format, m.format);
      assert.deepEqual(saved.frames[0][0].slice(0, 8), [1, 0, 0, 0, 0, 0, 0, 1]);
      assert.deepEqual(saved.frames[0][3].slice(0, 8), [0, 0, 0, 0, 0, 0, 0, 0]);

      // A picture four pixels a cell, its left half lit and one lit pixel in the far corner so
      // the content spans the whole picture; that corner cell averages to dark.
      await clickButton('Frame 2', section(m));
      const picture = join(home, `${m.kind}.png`);
      const w = m.cols * 4;
      const h = m.rows * 4;
      writeFileSync(picture, png(w, h, (x, y) => (x < w / 2 || (x === w - 1 && y === h - 1) ? [255, 255, 255, 255] : [0, 0, 0, 255])));
      answer([picture]);
      await clickButton('Import image into frame', section(m));
      await waitForStatus(`Imported ${m.kind}.png into frame 2`);
      await waitForStatus(`Auto-saved ${m.file}`);
      const again = JSON.parse(readFileSync(join(folder, `sprites/${m.file}`), 'utf8'));
      const half = [...Array(m.cols / 2).fill(1), ...Array(m.cols / 2).fill(0)];
      if (m.kind !== 'nesSprite') assert.deepEqual(again.frames[1][m.rows - 1], half);
      else assert.deepEqual(again.frames[1][7], [3, 3, 3, 3, 0, 0, 0, 0]);

      if (!m.stroke) {
        // The Apple II exports text for the clipboard; pasted into an include, it builds.
        await clickButton('Export MarrowBASIC data', section(m));
        await page.waitForSelector(`${section(m)} textarea`);
        const text = await bytesText(m);
        const lines = text.split('\n');
        assert.equal(lines[0], "' MarrowStudio Apple II hi-res sprite export");
        assert.equal(lines.find((l) => l.startsWith('DIM HGR_FRAME_B')), `DIM HGR_FRAME_B[111] AS U8 = ${Array(8).fill([...Array(7).fill(1), ...Array(7).fill(0)].join(', ')).join(', ')}`);
        writeFileSync(join(folder, 'src/ship-sprites.mbi'), text);
        await build(folder);
        return;
      }

      const exportAs = async (name) => {
        await clickButton('Export sprite include', section(m));
        await page.waitForSelector('[role="dialog"] fieldset input[type="checkbox"]');
        await typeInto('[role="dialog"] input[type="text"]', name);
        await clickButton('Export .mbi', '[role="dialog"]');
      };
      await exportAs('hand-sprites');
      await waitForOutput('error: src/hand-sprites.mbi is not generated output - it looks like hand-written source. Refusing to overwrite it. Choose a different name.');
      await exportAs('c64-sprites');
      await waitForOutput(`error: src/c64-sprites.mbi is a generated sprite set include for a different machine, and this export is for ${m.markerTarget}. Choose a different name.`);
      await exportAs('ship-sprites');
      await waitForOutput(`success: Created ${m.createdWhat} src/ship-sprites.mbi`);
      const include = readFileSync(join(folder, 'src/ship-sprites.mbi'), 'utf8');
      assert.equal(include.split('\n')[0], `' @marrow-asset kind=sprites name=ship target=${m.markerTarget}`);
      assert.ok(include.endsWith('\n') && !include.endsWith('\n\n'));
      const data = dataLines(include);
      const frames = m.kind === 'nesSprite' ? data.slice(-2) : m.kind === 'atari7800Sprite' ? data.slice(-2) : data;
      assert.deepEqual(frames[0].slice(0, 1), [0x81]);
      assert.deepEqual(frames[1], m.picture);
      await build(folder);
    });
  }

  test('the 7800 sprite workshop and the 7800 tile-map editor edit the same project palettes', async () => {
    const m = MACHINES[2];
    const manifest = join(home, `Documents/MarrowStudio/${m.kind}/Game.marrow`);
    assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifest), true);
    await page.evaluate((kind) => window.studio.workshops.openWorkshop(kind, 'atari7800'), m.kind);
    await page.waitForSelector(section(m));
    await recordStatuses();
    await page.select(`${section(m)} select[aria-label="Palette 3 colour 2"]`, String(0x46));
    await waitForStatus('Set palette 3 colour 2 to $46');
    await until(() => JSON.parse(readFileSync(manifest, 'utf8')).atari7800ColourRam?.[3]?.[2] === 0x46);
    await page.evaluate(() => window.studio.workshops.openWorkshop('atari7800TileMap', 'atari7800'));
    await page.waitForSelector('select[aria-label="Palette 3 colour 2"]');
    assert.equal(await page.$eval('select[aria-label="Palette 3 colour 2"]', (s) => s.value), String(0x46));
    // And back: the tile map's edit shows in a sprite opened after it.
    await page.select('select[aria-label="Palette 5 colour 1"]', String(0x94));
    await until(() => JSON.parse(readFileSync(manifest, 'utf8')).atari7800ColourRam?.[5]?.[1] === 0x94);
    await page.evaluate((kind) => window.studio.workshops.openWorkshop(kind, 'atari7800'), m.kind);
    await page.waitForSelector(section(m));
    assert.equal(await page.$eval(`${section(m)} select[aria-label="Palette 5 colour 1"]`, (s) => s.value), String(0x94));
  });

  test('the Apple II New dialog makes the chosen preset, lo-res in a .apple2lores.json file', async () => {
    const m = MACHINES[3];
    const folder = join(home, `Documents/MarrowStudio/${m.kind}`);
    assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), join(folder, 'Game.marrow')), true);
    await page.evaluate((kind) => window.studio.workshops.openWorkshop(kind, 'apple2'), m.kind);
    await page.waitForSelector(section(m));
    await clickButton('New Graphics', section(m));
    await page.waitForSelector('[role="dialog"] input[type="text"]');
    assert.equal(await page.$eval('[role="dialog"] input[type="text"]', (i) => i.value), 'graphics');
    await page.select('[role="dialog"] select', 'lores-tile');
    const name = await page.$('[role="dialog"] input[type="text"]');
    await name.click({ clickCount: 3 });
    await name.type('blocks');
    await clickButton('Create', '[role="dialog"]');
    await waitForOutput('success: Created Apple II graphics asset sprites/blocks.apple2lores.json');
    const made = JSON.parse(readFileSync(join(folder, 'sprites/blocks.apple2lores.json'), 'utf8'));
    assert.deepEqual([made.format, made.mode, made.width, made.height, made.assetType], ['marrowstudio-apple2-graphics', 'BITMAP_LORES', 8, 8, 'tile']);
    await page.waitForSelector(`${section(m)} [role="radio"][title="Yellow"]`);
  });

  test('screenshots of each workshop in both themes', async () => {
    const shots = screenshotsFolder();
    for (const m of MACHINES) {
      await page.evaluate((kind) => window.studio.workshops.openWorkshop(kind, null), m.kind);
      await page.waitForSelector(section(m));
      await stroke(m, [[1, 1], [1, 2], [2, 2]]);
      for (const theme of ['dark', 'light']) {
        await showTheme(page, theme);
        await painted(page);
        await page.screenshot({ path: join(shots, `${m.kind}-${theme}.png`) });
      }
    }
    await showTheme(page, 'dark');
    await clickButton('Back to code', section(MACHINES[3]));
    await waitFor(() => window.studio.store.get().workshop === null);
  });
});
