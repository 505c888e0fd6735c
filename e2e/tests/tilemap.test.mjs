// The three tile-map editors in the real desktop app: painting, saving and exporting each map,
// the NES attribute repair with its bytes checked in the include, the re-export over the NES
// include that carries no marker, a 7800 row over its display-list budget, and a build with
// the stand-in compiler.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio, makeHome } from '../lib/studio.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { painted, screenshotsFolder, showTheme } from '../lib/looks.mjs';
import { dialogScript, installStandins, launchWithStandins, standinPaths, writeManifest } from '../lib/fixtures.mjs';
import { onPage, until } from '../lib/ui.mjs';

let xvfb;
let studio;
let page;
let script;
const home = makeHome();
const folder = join(home, 'Documents/MarrowStudio/Maps');
const manifestPath = join(folder, 'Maps.marrow');
const tools = standinPaths(home);
const { record } = tools;

const answer = (...answers) => script.answer(...answers);
const { waitFor, waitForOutput, clickButton, chooseMenu, typeInto, strokeGrid, waitForStatus, pressBuild, ...ui } = onPage(() => page, { scope: 'section.tilemap-workshop' });
/** Records the status line's texts from now on, the one it shows now included. */
const recordStatuses = () => ui.recordStatuses('[role="status"][aria-label="Tile map status"]', { current: true });
async function openEditor(kind, title) {
  await page.evaluate((k) => window.studio.workshops.openWorkshop(k, null), kind);
  await page.waitForSelector(`section[aria-label="${title}"]`);
  await recordStatuses();
}
/** A stroke over map cells [x, y], pressed on the first and released on the last. */
const stroke = (cells, columns, rows) => strokeGrid('canvas.tilemap-canvas', cells.map(([x, y]) => [y, x]), columns, rows);
async function exportAs(name) {
  await clickButton('Export include');
  await page.waitForSelector('[role="dialog"] input[type="text"]');
  await typeInto('[role="dialog"] input[type="text"]', name);
  await clickButton('Export .mbi', '[role="dialog"]');
}

before(async () => {
  xvfb = await startXvfb();
  script = dialogScript('marrow-e2e-tilemap-');
  mkdirSync(join(folder, 'src'), { recursive: true });
  mkdirSync(join(folder, 'tiles'), { recursive: true });
  mkdirSync(join(folder, 'charsets'), { recursive: true });
  writeManifest(manifestPath, { name: 'Maps', target: 'c64', assets: { charsets: ['charsets/font.c64charset.json'] } });
  writeFileSync(join(folder, 'src/main.mbs'), '@INCLUDE "level-map.mbi"\nPROC MAIN\n  POKE 1024, TILEMAP_LEVEL_MAP(0)\nENDPROC\n');
  writeFileSync(join(folder, 'src/hand.mbi'), "' my own background\nCONST SKY = 1\n");
  installStandins(tools);
  studio = await launchWithStandins({ display: xvfb.display, home, tools, env: { MARROW_DIALOG_SCRIPT: script.path } });
  page = studio.page;
  // A charset whose glyph 0 is a brick and glyph 42 a diamond: the C64 map shows its glyphs.
  await page.evaluate((path) => {
    const { core } = window.studio;
    const cs = core.call('charsetNew', { side: 'c64' });
    cs.glyphs[0] = ['11111111', '10001000', '10001000', '11111111', '00100010', '00100010', '11111111', '00000000'].map((r) => [...r].map(Number));
    cs.glyphs[42] = ['00011000', '00111100', '01111110', '11111111', '01111110', '00111100', '00011000', '00000000'].map((r) => [...r].map(Number));
    cs.palette = { background: 6, color1: 11, color2: 12, cell: 7 };
    return window.studio.ctx.files.save(path, core.call('charsetWrite', { project: cs }));
  }, join(folder, 'charsets/font.c64charset.json'));
  assert.equal(await page.evaluate((p) => window.studio.project.openProject(p), manifestPath), true);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

/** Kills the studio the way a crash would: no close, no unload, no flush. */
async function crash() {
  const exited = new Promise((resolve) => studio.proc.once('exit', resolve));
  studio.proc.kill('SIGKILL');
  await exited;
  studio = null;
}

describe('the tile-map editors', () => {
  test('C64: opens from the Tools menu, paints, saves, exports and the project builds', async () => {
    const item = await page.evaluate(() => {
      const entry = window.studio.core.call('toolsMenu', { activeTarget: 'c64', targets: ['c64'], amigaEditors: false }).entries.find((e) => e.kind === 'tilemap');
      return entry.itemLabel;
    });
    await chooseMenu('Tools', item);
    await page.waitForSelector('section[aria-label="C64 Tilemap Editor"]');
    await recordStatuses();
    assert.equal(await page.evaluate(() => window.studio.store.get().workshop.kind), 'c64TileMap');
    // Solid (metatile 1) is selected: one stroke across row 0, one undone whole.
    await stroke([[0, 0], [1, 0], [2, 0]], 40, 25);
    await stroke([[5, 5], [6, 5]], 40, 25);
    await clickButton('Undo');
    answer(join(folder, 'tiles/level.c64tilemap.json'));
    await clickButton('Save tile map');
    await waitForOutput('success: Saved tile map asset tiles/level.c64tilemap.json');
    const saved = JSON.parse(readFileSync(join(folder, 'tiles/level.c64tilemap.json'), 'utf8'));
    assert.deepEqual(saved.layers[0].cells.slice(0, 4), ['solid', 'solid', 'solid', null]);
    assert.equal(saved.layers[0].cells[5 * 40 + 5], null, 'the undone stroke is gone');

    // The name rule of the dialog, then the export through the guard.
    await exportAs('../x');
    await waitFor(() => document.querySelector('[role="dialog"] [role="alert"]')?.textContent === 'Enter a valid include name without folder traversal.');
    await typeInto('[role="dialog"] input[type="text"]', 'level-map');
    await clickButton('Export .mbi', '[role="dialog"]');
    await waitForOutput('success: Created tile map include src/level-map.mbi');
    await waitForStatus('Exported level-map.mbi');
    const include = readFileSync(join(folder, 'src/level-map.mbi'), 'utf8').split('\n');
    assert.equal(include[0], "' @marrow-asset kind=tilemap name=\"Platform Level\" target=c64");
    const mapLine = include.find((l) => l.startsWith('CONST TILEMAP_PLATFORM_LEVEL_MAP(999) AS U8 = '));
    assert.ok(mapLine);
    assert.deepEqual(mapLine.split(' = ')[1].split(', ').slice(0, 4).map(Number), [1, 1, 1, 0]);
    assert.ok(include.includes("' Atomic graphics source: charsets/font.c64charset.json."), 'the project charset is the glyph source');

    await page.evaluate(() => {
      const { store } = window.studio;
      store.set({ settings: { ...store.get().settings, ...JSON.parse(localStorage.getItem('marrowstudio.tools')) }, output: [] });
    });
    // Opened from its file, the map saves itself after an edit.
    await stroke([[10, 10]], 40, 25);
    await waitForStatus('Auto-saved level.c64tilemap.json');
    assert.equal(JSON.parse(readFileSync(join(folder, 'tiles/level.c64tilemap.json'), 'utf8')).layers[0].cells[10 * 40 + 10], 'solid');
    await clickButton('Back to code');
    await page.evaluate((source) => window.studio.documents.openTextFiles([source]), join(folder, 'src/main.mbs'));
    await pressBuild();
    assert.equal(JSON.parse(readFileSync(record, 'utf8')).sourceKinds['level-map.mbi'], 'file');
  });

  test('NES: a conflict is repaired, its attribute byte exported, and the include re-exported over itself', async () => {
    await openEditor('nesTileMap', 'NES Tilemap Editor');
    // Edge has palette 1, Corner palette 2: one 2 × 2 group holds both.
    await clickButton('Edge');
    await stroke([[0, 0], [0, 1]], 32, 30);
    await clickButton('Corner');
    await stroke([[1, 0]], 32, 30);
    await waitFor(() => document.querySelector('[aria-label="Attribute check"] strong')?.textContent === '1 groups need fixing');
    await clickButton('Apply NES-safe layout');
    await waitForStatus('Fixed 1 NES palette groups · 1 palette variant(s) added');
    await waitFor(() => document.querySelector('[aria-label="Attribute check"] strong')?.textContent === 'NES-compatible');
    await exportAs('sky');
    await waitForOutput('success: Created NES tile map include src/sky.mbi');
    const text = readFileSync(join(folder, 'src/sky.mbi'), 'utf8');
    const lines = text.split('\n');
    assert.equal(lines[0], "' MarrowStudio NES background tile map generated from Scrolling Background.");
    const attr = lines.find((l) => l.startsWith('CONST NES_TILEMAP_SCROLLING_BACKGROUND_ATTR(63) AS U8 = '));
    assert.ok(attr, 'a 32 × 30 map has 8 × 8 attribute bytes');
    // Group 0 (quadrant 0 of block 0) is palette 1 after the repair; everything else palette 0.
    assert.deepEqual(attr.split(' = ')[1].split(', ').map(Number), [1, ...Array(63).fill(0)]);
    assert.ok(lines.includes("' 4: corner-palette-1 (1x1) palette 1"));

    // The same text again over its own include is written without a question; a changed map asks.
    await exportAs('sky');
    await waitFor(() => window.studio.store.get().output.filter((e) => e.text === 'Created NES tile map include src/sky.mbi').length === 2);
    await stroke([[5, 5]], 32, 30);
    answer('Yes');
    await exportAs('sky');
    await waitFor(() => window.studio.store.get().output.filter((e) => e.text === 'Created NES tile map include src/sky.mbi').length === 3);
    assert.notEqual(readFileSync(join(folder, 'src/sky.mbi'), 'utf8'), text);
    const asked = readFileSync(`${script.path}.log`, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((d) => d.kind === 'ask');
    assert.equal(asked.at(-1).message, 'Replace the generated tile map include src/sky.mbi?');
    // Hand-written source is refused and left alone.
    await exportAs('hand');
    await waitForOutput('error: src/hand.mbi is not generated output - it looks like hand-written source. Refusing to overwrite it. Choose a different name.');
    assert.equal(readFileSync(join(folder, 'src/hand.mbi'), 'utf8'), "' my own background\nCONST SKY = 1\n");
  });

  test('Atari 7800: a row alternating palettes is over budget, shown on the map and in the warnings', async () => {
    await openEditor('atari7800TileMap', 'Atari 7800 Tilemap Editor');
    await waitFor(() => document.querySelector('[aria-label="Budget"]')?.textContent === 'Within budget');
    // Checker (palette 1) and Brick (palette 2) in turn along row 3.
    for (const [tile, start] of [['Tile 3 Checker', 0], ['Tile 4 Brick', 1]]) {
      await clickButton(tile);
      for (let x = start; x < 40; x += 2) await stroke([[x, 3]], 40, 24);
    }
    await waitFor(() => document.querySelector('[aria-label="Budget"]')?.textContent === 'Over budget');
    const warnings = await page.$$eval('[aria-label="Warnings"] li', (l) => l.map((x) => x.textContent));
    assert.deepEqual(warnings, ["screen-1 row 3 needs 200 display-list bytes for its palette runs, over the 26 a row has; merge palettes or split the row's tiles."]);
    assert.ok(await page.evaluate(() => [...document.querySelectorAll('.tilemap-budget .workshop-alert')].some((p) => p.textContent === 'Row 4 needs 200 of 26 display-list bytes for its palette runs; merge palettes or split the run.')));
    // The marked row is drawn over the tiles in red.
    const marked = await page.$eval('canvas.tilemap-canvas', (c) => {
      const g = c.getContext('2d');
      const px = c.width / 40;
      const [r, , b] = g.getImageData(Math.floor(px * 0.5), Math.floor(px * 3.05), 1, 1).data;
      return r > b;
    });
    assert.ok(marked);
    answer(join(folder, 'tiles/hall.atari7800tilemap.json'));
    await clickButton('Save tile map');
    await waitForOutput('success: Saved Atari 7800 tile map asset tiles/hall.atari7800tilemap.json');
    await exportAs('hall-map');
    await waitForOutput('success: Created Atari 7800 tile map include src/hall-map.mbi');
    const lines = readFileSync(join(folder, 'src/hall-map.mbi'), 'utf8').split('\n');
    assert.equal(lines[0], "' @marrow-asset kind=tilemap name=hall-map.mbi target=atari7800");
    assert.ok(lines.includes('CONST HALL_MAP_SCREEN_1_SPAN_COUNT = 63'));
    // A colour edit goes into the project's colour RAM and the copy every other 7800 asset keeps.
    const other = join(folder, 'tiles/other.atari7800tilemap.json');
    await page.evaluate(async (path) => {
      const { core, ctx, project } = window.studio;
      await ctx.files.save(path, core.call('tilemapA78Write', { map: core.call('tilemapA78New', { name: 'Other' }) }));
      await project.addAssetPath('tilemaps', 'tiles/other.atari7800tilemap.json');
    }, other);
    await page.select('select[aria-label="Palette 1 colour 2"]', String(0x44));
    await waitForStatus('Set palette 1 colour 2 to $44');
    await until(() => JSON.parse(readFileSync(manifestPath, 'utf8')).atari7800ColourRam?.[1]?.[2] === 0x44);
    await until(() => JSON.parse(readFileSync(other, 'utf8')).palettes[1][1] === 0x44);
    // A 7800 export onto the C64 include is another machine's.
    await exportAs('level-map');
    await waitForOutput('error: src/level-map.mbi is a generated tile map include for a different machine, and this export is for atari7800. Choose a different name.');
  });

  test('screenshots of the three editors in both themes', async () => {
    const shots = screenshotsFolder();
    for (const [kind, title, name] of [
      ['atari7800TileMap', 'Atari 7800 Tilemap Editor', 'tilemap-atari7800'],
      ['nesTileMap', 'NES Tilemap Editor', 'tilemap-nes'],
      ['c64TileMap', 'C64 Tilemap Editor', 'tilemap-c64'],
    ]) {
      if (kind !== 'atari7800TileMap') await openEditor(kind, title);
      if (kind === 'nesTileMap') {
        await clickButton('Edge');
        await stroke([[2, 2], [3, 2], [4, 2]], 32, 30);
        await clickButton('Corner');
        await stroke([[3, 3]], 32, 30);
      }
      if (kind === 'c64TileMap') {
        await stroke([[0, 24], [1, 24], [2, 24], [3, 24], [4, 24], [5, 24], [6, 24], [7, 24]], 40, 25);
        await clickButton('Pickup');
        await stroke([[3, 21], [5, 21]], 40, 25);
        // The glyphs have come from the charset: a painted cell is not the background.
        await waitFor(() => {
          const c = document.querySelector('canvas.tilemap-canvas');
          const px = c.width / 40;
          const d = c.getContext('2d').getImageData(Math.floor(px * 0.1), Math.floor(px * 24.1), 1, 1).data;
          return d[0] > 150;
        });
      }
      for (const theme of ['dark', 'light']) {
        await showTheme(page, theme);
        await painted(page);
        await page.screenshot({ path: join(shots, `${name}-${theme}.png`) });
      }
    }
    await showTheme(page, 'dark');
    for (const name of ['tilemap-c64', 'tilemap-nes', 'tilemap-atari7800']) assert.ok(statSync(join(shots, `${name}-light.png`)).size > 10000);
  });

  test('an unsaved NES map survives a studio killed with SIGKILL and is offered back', async () => {
    await openEditor('nesTileMap', 'NES Tilemap Editor');
    await clickButton('Corner');
    await stroke([[7, 7], [8, 7]], 32, 30);
    await waitFor(() =>
      window.marrow
        .invoke('keeping_entries')
        .then((e) => e.some((k) => k.key === 'workshop:nesTileMap:unsaved' && JSON.parse(JSON.parse(k.text).text).layers[0].cells[7 * 32 + 8] === 'corner')),
    );
    await crash();
    script = dialogScript('marrow-e2e-tilemap-');
    script.answer('Yes', join(folder, 'tiles/recovered.nestilemap.json'));
    studio = await launchStudio({ display: xvfb.display, home, env: { MARROW_DIALOG_SCRIPT: script.path } });
    page = studio.page;
    await waitFor(() => document.querySelector('section[aria-label="NES Tilemap Editor"] [role="status"][aria-label="Tile map status"]')?.textContent?.startsWith('Recovered'));
    assert.equal(
      await page.$eval('section[aria-label="NES Tilemap Editor"] [role="status"][aria-label="Tile map status"]', (s) => s.textContent),
      'Recovered unsaved edits to an unsaved NES tile map; save to keep them.',
    );
    await clickButton('Save tile map');
    await waitForOutput('success: Saved NES tile map asset tiles/recovered.nestilemap.json');
    const saved = JSON.parse(readFileSync(join(folder, 'tiles/recovered.nestilemap.json'), 'utf8'));
    assert.deepEqual(saved.layers[0].cells.slice(7 * 32 + 7, 7 * 32 + 9), ['corner', 'corner']);
    await waitFor(() => window.marrow.invoke('keeping_entries').then((e) => !e.some((k) => k.key.startsWith('workshop:nesTileMap'))));
  });
});
