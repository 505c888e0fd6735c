// Files entering the project in the real desktop app: drops come from Qt as real drag events
// (the shell's drop script replays them onto the window), and the import dialog from the
// dialog script.
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio, repoRoot, writeProject } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

let xvfb;
let studio;
let page;
const work = tempFolder('marrow-e2e-import-');
const drops = join(work, 'drops.jsonl');
const dialogs = join(work, 'dialogs.jsonl');
const outside = join(work, 'outside');

/** One step of a file drag at a point of the window (logical pixels). */
function drag(phase, paths, x = 900, y = 400) {
  const uris = paths.map((p) => (p.startsWith('file://') ? p : `file://${encodeURI(p)}`));
  appendFileSync(drops, `${JSON.stringify({ phase, uris, x, y })}\n`);
}
const drop = (paths, at) => {
  drag('enter', paths, ...(at ?? []));
  drag('drop', paths, ...(at ?? []));
};
const answer = (...answers) => answers.forEach((a) => appendFileSync(dialogs, `${JSON.stringify(a)}\n`));
const output = () => page.evaluate(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
const waitFor = (fn, arg) => page.waitForFunction(fn, { timeout: 15000, polling: 50 }, arg);
/** Waits for a line reported after the last call of `mark()`. */
let seen = 0;
const mark = async () => (seen = await page.evaluate(() => window.studio.store.get().output.length));
const waitForOutput = (line) =>
  waitFor(([l, from]) => window.studio.store.get().output.slice(from).some((e) => `${e.kind}: ${e.text}` === l), [line, seen]);
const manifestOf = (path) => JSON.parse(readFileSync(path, 'utf8'));
// A real ProTracker module of the public test data, read in place.
const mod = join(repoRoot, '../shared/testdata/music/mod/circuslinux/hiscore.mod');

before(async () => {
  xvfb = await startXvfb();
  writeFileSync(drops, '');
  writeFileSync(dialogs, '');
  mkdirSync(outside, { recursive: true });
  studio = await launchStudio({ display: xvfb.display, env: { MARROW_DROP_SCRIPT: drops, MARROW_DIALOG_SCRIPT: dialogs } });
  page = studio.page;
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('dropping files onto the window', () => {
  let manifest;

  test('a drop with no project open asks for one and loses nothing', async () => {
    writeFileSync(join(outside, 'loose.mbs'), 'PROC LOOSE\nENDPROC\n');
    drop([join(outside, 'loose.mbs')]);
    await waitForOutput('info: Create or open a project before dropping files into it.');
    assert.ok(existsSync(join(outside, 'loose.mbs')));
  });

  test('a module dropped with no project open is shown in the Music Workshop', async () => {
    await mark();
    drop([mod]);
    await waitForOutput('info: Reading hiscore.mod into the Music Workshop.');
    await waitFor(() => /hiscore/i.test(document.querySelector('[aria-label="Music Workshop"]')?.textContent ?? ''));
    await page.evaluate(() => window.studio.workshops.closeWorkshop());
  });

  test('dragging a project shows the window overlay, leaving clears it, and the drop opens it', async () => {
    manifest = writeProject(join(work, 'Comet'), 'Comet');
    writeFileSync(join(outside, 'a.mbs'), 'PROC A\nENDPROC\n');
    writeFileSync(join(outside, 'b.mbs'), 'PROC B\nENDPROC\n');
    const paths = [join(outside, 'a.mbs'), manifest, join(outside, 'b.mbs')];
    drag('enter', paths);
    await waitFor(() => document.querySelector('.window-drop-overlay')?.textContent.includes('Drop to open project'));
    assert.match(await page.evaluate(() => document.querySelector('.window-drop-overlay').textContent), /Comet\.marrow replaces the project that is open/);
    drag('leave', []);
    await waitFor(() => !document.querySelector('.window-drop-overlay'));
    drop(paths);
    await waitFor((m) => window.studio.store.get().project.manifestPath === m, manifest);
    await waitForOutput('info: Dropped 2 other files with it, which were left alone: the drop opened a project rather than importing.');
    assert.ok(!existsSync(join(work, 'Comet/src/a.mbs')), 'the other files were left alone');
  });

  test('a source file from outside is copied into src/ and opened', async () => {
    writeFileSync(join(outside, 'level.mbs'), 'PROC LEVEL\nENDPROC\n');
    await mark();
    drop([join(outside, 'level.mbs')]);
    await waitForOutput('success: Imported 1 project file.');
    assert.equal(readFileSync(join(work, 'Comet/src/level.mbs'), 'utf8'), 'PROC LEVEL\nENDPROC\n');
    assert.equal(await page.evaluate(() => window.studio.documents.active?.path), join(work, 'Comet/src/level.mbs'));
  });

  test('a C64 sprite is copied into sprites/, listed in the manifest and opened in its workshop', async () => {
    const bytes = ['$81, $00, $01', ...Array.from({ length: 60 }, () => '$00')].join(', ');
    writeFileSync(join(outside, 'ship.c64sprite.json'), bytes);
    await mark();
    drop([join(outside, 'ship.c64sprite.json')]);
    await waitForOutput('success: Imported 1 project file.');
    assert.ok(existsSync(join(work, 'Comet/sprites/ship.c64sprite.json')));
    assert.deepEqual(manifestOf(manifest).assets.sprites, ['sprites/ship.c64sprite.json']);
    await waitFor(() => window.studio.store.get().workshop?.kind && document.querySelector('[aria-label="C64 Sprite Workshop"]'));
    await page.evaluate(() => window.studio.workshops.closeWorkshop());
  });

  test('a source inside the project but outside src/ is moved there when the user agrees, and the entry point follows it', async () => {
    mkdirSync(join(work, 'Comet/tools'), { recursive: true });
    writeFileSync(join(work, 'Comet/tools/boss.mbs'), 'PROC BOSS\nENDPROC\n');
    writeFileSync(join(work, 'Comet/tools/keep.mbs'), 'PROC KEEP\nENDPROC\n');
    writeFileSync(manifest, JSON.stringify({ ...manifestOf(manifest), main: 'tools/boss.mbs' }));
    await page.evaluate((p) => window.studio.project.openProject(p), manifest);
    await mark();
    answer('Yes', 'No');
    drop([join(work, 'Comet/tools/boss.mbs'), join(work, 'Comet/tools/keep.mbs')]);
    await waitForOutput('success: Imported 2 project files.');
    const lines = await output();
    assert.ok(lines.includes('info: Left keep.mbs at tools/keep.mbs: source has to be under src/ to build as part of the project.'), lines.join('\n'));
    assert.ok(existsSync(join(work, 'Comet/src/boss.mbs')) && !existsSync(join(work, 'Comet/tools/boss.mbs')));
    assert.ok(existsSync(join(work, 'Comet/tools/keep.mbs')));
    assert.equal(manifestOf(manifest).main, 'src/boss.mbs');
    const asked = readFileSync(`${dialogs}.log`, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(
      asked.find((d) => d.message.startsWith('boss.mbs'))?.message,
      'boss.mbs is already inside this project, at tools/boss.mbs, but project source belongs in src/.\n\nMove it to src/boss.mbs?',
    );
  });

  test('a folder, an unreadable path and a path that is not UTF-8 are reported by name, and nothing is lost', async () => {
    mkdirSync(join(outside, 'folder.mbs'), { recursive: true });
    await mark();
    drop([join(outside, 'folder.mbs')]);
    await waitFor(() => window.studio.store.get().output.some((e) => e.kind === 'error' && e.text.startsWith('Could not import folder.mbs: ')));
    drop([`file://${encodeURI(outside)}/bad-%FF.mbs`]);
    await waitForOutput('error: Could not import bad-\ufffd.mbs: its path is not valid UTF-8, so the studio cannot read it.');
  });
});

test('File → Import into project… copies the chosen file and a project manifest is imported, not opened', async () => {
  writeFileSync(join(outside, 'other.marrow'), '{}\n');
  answer(join(outside, 'other.marrow'));
  await mark();
  await page.evaluate(async () => {
    const bar = [...document.querySelectorAll('[role="menubar"] button[aria-haspopup="menu"]')].find((b) => b.textContent.trim() === 'File');
    bar.click();
  });
  await waitFor(() => document.querySelector('[role="menu"][aria-label="File"]'));
  await page.evaluate(() => {
    const item = [...document.querySelectorAll('[role="menu"][aria-label="File"] [role="menuitem"]')].find((b) =>
      (b.querySelector('.menu-label') ?? b).textContent.trim() === 'Import into project…',
    );
    item.click();
  });
  await waitForOutput('success: Imported 1 project file.');
  assert.equal(readFileSync(join(work, 'Comet/other.marrow'), 'utf8'), '{}\n');
  assert.match(await page.evaluate(() => window.studio.store.get().project.manifestPath), /Comet\.marrow$/);
});

describe("the Explorer's file actions", () => {
  const row = (path) => `[role="tree"] [data-path="${path}"]`;
  async function expand(folder) {
    if (await page.$(`${row(folder)}[aria-expanded="false"]`)) await page.click(row(folder));
  }
  async function choose(path, item) {
    await page.click(row(path), { button: 'right' });
    await page.waitForSelector('.row-menu [role="menuitem"]');
    const handle = await page.evaluateHandle(
      (label) => [...document.querySelectorAll('.row-menu [role="menuitem"]')].find((b) => b.textContent.trim() === label) ?? null,
      item,
    );
    await handle.asElement().click();
  }
  const manifest = () => join(work, 'Comet/Comet.marrow');

  test('Rename on a document row renames its file and the document follows', async () => {
    await expand('src');
    await mark();
    await choose('src/level.mbs', 'Rename');
    const box = await page.waitForSelector('.rename-box');
    await box.evaluate((b) => b.select());
    await page.keyboard.type('stage.mbs');
    await page.keyboard.press('Enter');
    await waitForOutput('success: Renamed level.mbs to stage.mbs');
    assert.ok(existsSync(join(work, 'Comet/src/stage.mbs')) && !existsSync(join(work, 'Comet/src/level.mbs')));
    assert.ok(await page.evaluate(() => window.studio.store.get().documents.some((d) => d.path?.endsWith('/src/stage.mbs'))));
  });

  test('Escape leaves the name as it was', async () => {
    await choose('src/stage.mbs', 'Rename');
    await page.waitForSelector('.rename-box');
    await page.keyboard.type('nothing.mbs');
    await page.keyboard.press('Escape');
    await waitFor(() => !document.querySelector('.rename-box'));
    assert.ok(existsSync(join(work, 'Comet/src/stage.mbs')));
  });

  test('Delete on an asset row asks first, then removes the file and its manifest entry and closes its workshop', async () => {
    await expand('sprites');
    await choose('sprites/ship.c64sprite.json', 'Edit');
    await waitFor(() => document.querySelector('[aria-label="C64 Sprite Workshop"]'));
    await mark();
    await choose('sprites/ship.c64sprite.json', 'Delete');
    await page.waitForSelector('.modal');
    assert.match(await page.evaluate(() => document.querySelector('.modal').textContent), /Delete file\?.*This will permanently remove ship\.c64sprite\.json from the project\./s);
    const del = await page.evaluateHandle(() => [...document.querySelectorAll('.modal button')].find((b) => b.textContent.trim() === 'Delete'));
    await del.asElement().click();
    await waitForOutput('success: Deleted sprites/ship.c64sprite.json');
    const lines = await output();
    assert.ok(lines.includes('info: The deleted sprite was closed in the Sprite Workshop.'), lines.join('\n'));
    assert.ok(!existsSync(join(work, 'Comet/sprites/ship.c64sprite.json')));
    assert.deepEqual(manifestOf(manifest()).assets.sprites, []);
    assert.equal(await page.evaluate(() => window.studio.store.get().workshop), null);
  });

  test('New File on a folder row proposes a free name there and creates the chosen file', async () => {
    await mark();
    answer(join(work, 'Comet/src/untitled.mbi'));
    await choose('src', 'New File');
    await waitForOutput(`success: Created ${join(work, 'Comet/src/untitled.mbi')}`);
    const asked = readFileSync(`${dialogs}.log`, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).at(-1);
    assert.equal(asked.defaultPath, join(work, 'Comet/src/untitled.mbi'));
    assert.equal(readFileSync(join(work, 'Comet/src/untitled.mbi'), 'utf8'), '');
  });
});

describe('modules and samples', () => {
  const music = () => page.evaluate(() => document.querySelector('[aria-label="Music Workshop"]') !== null);

  test('with a project open a module is copied into music/, listed and shown in the Music Workshop', async () => {
    await page.evaluate(() => window.studio.workshops.closeWorkshop());
    await mark();
    drop([mod]);
    await waitForOutput('success: Imported 1 project file.');
    assert.ok(existsSync(join(work, 'Comet/music/hiscore.mod')));
    assert.deepEqual(manifestOf(join(work, 'Comet/Comet.marrow')).assets.music, ['music/hiscore.mod']);
    await waitFor(() => document.querySelector('[aria-label="Music Workshop"]'));
    assert.ok(await music());
    await waitFor(() => /hiscore/i.test(document.querySelector('[aria-label="Music Workshop"]')?.textContent ?? ''));
  });
});

test('a tune dragged over the SID Music Workshop shows its overlay and is imported there', async () => {
  const tune = join(repoRoot, '../shared/testdata/tunes/sid/Airwolf.sid');
  await page.evaluate(() => window.studio.workshops.openWorkshop('sidMusic', null));
  await waitFor(() => document.querySelector('[data-drop-target="sid-music"]'));
  const at = await page.evaluate(() => {
    // The drop target wraps the workshop without a box of its own; its section has the box.
    const r = document.querySelector('[data-drop-target="sid-music"] section').getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  });
  await mark();
  drag('enter', [tune], ...at);
  await waitFor(() => document.querySelector('.window-drop-overlay')?.textContent.includes('Drop to import a tune'));
  assert.match(
    await page.evaluate(() => document.querySelector('.window-drop-overlay').textContent),
    /Airwolf\.sid opens in the SID Music Workshop · MIDI, GoatTracker \.sng or \.sid/,
  );
  drag('drop', [tune], ...at);
  await waitForOutput('info: Importing Airwolf.sid into the SID Music Workshop.');
  await waitFor(() => !document.querySelector('.window-drop-overlay'));
  await waitFor(() => /Airwolf/.test(document.querySelector('[data-drop-target="sid-music"]')?.textContent ?? ''), undefined);
  await page.evaluate(() => window.studio.workshops.closeWorkshop());
});

test('a tile map, a shape set, a sound and a file of no class are each imported into their place', async () => {
  // Files the workshops themselves would write, made by core in the page and written outside.
  const texts = await page.evaluate(() => {
    const core = window.studio.core;
    return {
      map: core.call('tilemapNesWrite', { map: core.call('tilemapNesNew', { name: 'level' }) }),
      shapes: core.call('shapesWrite', { set: core.call('shapesNew', { role: 'sprites' }) }),
      sound: core.call('soundWrite', { sound: core.call('soundBlank', { family: 'nes', name: 'zap' }) }),
    };
  });
  const cases = [
    ['level.nestilemap.json', texts.map, 'tiles', 'tilemaps', 'nesTileMap'],
    ['ships.shapes.json', texts.shapes, 'shapes', 'shapes', 'shapes'],
    ['zap.nessound.json', texts.sound, 'sound', 'sounds', null],
    ['notes.txt', 'plain notes\n', '', null, null],
  ];
  for (const [name, text, folder, list, workshop] of cases) {
    writeFileSync(join(outside, name), text);
    await page.evaluate(() => window.studio.workshops.closeWorkshop());
    await mark();
    drop([join(outside, name)]);
    await waitForOutput('success: Imported 1 project file.');
    const relative = folder ? `${folder}/${name}` : name;
    assert.equal(readFileSync(join(work, 'Comet', relative), 'utf8'), text, name);
    if (list) assert.ok(manifestOf(join(work, 'Comet/Comet.marrow')).assets[list].includes(relative), `${name} is listed in ${list}`);
    if (workshop) await waitFor((kind) => window.studio.store.get().workshop?.kind === kind, workshop);
  }
  await page.evaluate(() => window.studio.workshops.closeWorkshop());
});
