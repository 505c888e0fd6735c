// The studio's window in the real desktop app: menus, dividers, theme, Explorer, Target menu,
// project search. One app instance; every step waits for what it expects to see.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

let xvfb;
let studio;
let page;
const work = tempFolder('marrow-e2e-window-');

const state = (fn, arg) => page.evaluate(fn, arg);
const output = () => state(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
async function waitFor(fn, arg) {
  await page.waitForFunction(fn, { timeout: 15000, polling: 50 }, arg);
}
/** The labels of the rows of an open menu, headings and notes included. */
const menuRows = (name) =>
  state(
    (n) =>
      [...document.querySelector(`[role="menu"][aria-label="${n}"]`).children].map((el) =>
        el.getAttribute('role') === 'menuitem'
          ? `${el.querySelector('.menu-label').textContent}${el.disabled ? ' (disabled)' : ''}${el.getAttribute('aria-haspopup') ? ' ›' : ''}`
          : el.getAttribute('role') === 'separator'
            ? '—'
            : `[${el.textContent}]`,
      ),
    name,
  );
async function openMenu(name) {
  const triggers = await page.$$('[role="menubar"] > button');
  for (const t of triggers) {
    if ((await t.evaluate((b) => b.textContent)) === name) {
      await t.click();
      await page.waitForSelector(`[role="menu"][aria-label="${name}"]`);
      return;
    }
  }
  throw new Error(`no menu ${name}`);
}
async function closeMenus() {
  await page.keyboard.press('Escape');
  await waitFor(() => !document.querySelector('[role="menu"]'));
}

function makeProject(name, manifest, files) {
  const folder = join(work, name);
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(join(folder, rel, '..'), { recursive: true });
    writeFileSync(join(folder, rel), text);
  }
  const path = join(folder, `${name}.marrow`);
  writeFileSync(
    path,
    `${JSON.stringify({ format: 'marrow-project', version: 1, name, main: 'src/main.mbs', assets: { sprites: [], sounds: [], music: [] }, ...manifest }, null, 2)}\n`,
  );
  return path;
}
async function openProject(path) {
  await state((p) => window.studio.project.openProject(p), path);
  await waitFor((p) => window.studio.store.get().project.manifestPath === p, path);
}

before(async () => {
  xvfb = await startXvfb();
  studio = await launchStudio({ display: xvfb.display });
  page = studio.page;
  await waitFor(() => window.studio);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('the window', () => {
  test('start card, hints, theme switch and dividers', async () => {
    await page.waitForSelector('[role="region"][aria-label="Start"]');
    await page.click('button[aria-label="Close start screen"]');
    await waitFor(() => document.querySelector('.empty-hint')?.textContent === 'No project open — use Project ▸ New or Project ▸ Open.');

    const theme = await page.$('[role="switch"]');
    assert.equal(await theme.evaluate((b) => b.getAttribute('aria-label')), 'Light mode (Dark)');
    await theme.click();
    await waitFor(() => document.documentElement.getAttribute('data-theme') === 'light');
    assert.equal(await state(() => localStorage.getItem('marrowstudio.theme')), 'light');
    assert.equal(await theme.evaluate((b) => b.getAttribute('aria-label')), 'Light mode (Light)');
    await theme.click();
    await waitFor(() => !document.documentElement.hasAttribute('data-theme'));

    const side = await page.$('[role="separator"][aria-label="Resize project panel"]');
    await side.focus();
    await page.keyboard.press('Home');
    await waitFor(() => document.querySelector('.explorer').getBoundingClientRect().width === 176);
    await page.keyboard.down('Shift');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.up('Shift');
    assert.equal(await side.evaluate((d) => d.getAttribute('aria-valuenow')), '208');
    await page.keyboard.press('End');
    assert.equal(await side.evaluate((d) => d.getAttribute('aria-valuenow')), '420');

    // Dragging the bottom divider far above the window's top stops at the limit.
    const bottom = await page.$('[role="separator"][aria-label="Resize bottom panel"]');
    const box = await bottom.boundingBox();
    await page.mouse.move(box.x + 50, box.y + 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 50, -400, { steps: 4 });
    await page.mouse.up();
    assert.equal(await bottom.evaluate((d) => d.getAttribute('aria-valuenow')), '420');
    assert.equal(await state(() => document.querySelector('.bottom-panel').style.height), '420px');
    await bottom.focus();
    await page.keyboard.press('Home');
    assert.equal(await bottom.evaluate((d) => d.getAttribute('aria-valuenow')), '90');
  });

  test('the sidebar divider stands on the sidebar edge and follows the pointer', async () => {
    const side = await page.$('[role="separator"][aria-label="Resize project panel"]');
    const edge = () => state(() => document.querySelector('.explorer').getBoundingClientRect().right);
    const grip = async () => {
      const box = await side.boundingBox();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2, left: box.x, width: box.width };
    };
    const dragBy = async (dx, dy = 0) => {
      const g = await grip();
      await page.mouse.move(g.x, g.y);
      await page.mouse.down();
      await page.mouse.move(g.x + dx, g.y + dy, { steps: 5 });
      await page.mouse.up();
    };
    await side.focus();
    await page.keyboard.press('Home');
    await waitFor(() => document.querySelector('.explorer').getBoundingClientRect().width === 176);
    assert.deepEqual(await grip().then((g) => [g.left, g.width]), [(await edge()) - 3, 6]);
    // What is under the pointer at the sidebar's edge is the divider.
    const at = await grip();
    assert.equal(await state(([x, y]) => document.elementFromPoint(x, y)?.getAttribute('aria-label'), [at.x, at.y]), 'Resize project panel');

    await dragBy(60, 30);
    assert.equal(await side.evaluate((d) => d.getAttribute('aria-valuenow')), '236');
    assert.equal(await edge(), 236);
    assert.equal((await grip()).left, 233);

    // Past the window's right edge the width stops at its limit, and the divider goes with it.
    const width = await state(() => window.innerWidth);
    await dragBy(width + 400 - (await grip()).x);
    assert.equal(await side.evaluate((d) => d.getAttribute('aria-valuenow')), '420');
    assert.equal(await edge(), 420);
    assert.equal((await grip()).left, 417);
    await side.focus();
    await page.keyboard.press('ArrowLeft');
    assert.equal(await side.evaluate((d) => d.getAttribute('aria-valuenow')), '412');

    // Back to the starting layout by pointer, for the tests and the screenshots that follow.
    await dragBy(228 - 412);
    assert.equal(await edge(), 228);
    const bottom = await page.$('[role="separator"][aria-label="Resize bottom panel"]');
    const box = await bottom.boundingBox();
    await page.mouse.move(box.x + 80, box.y + 3);
    await page.mouse.down();
    await page.mouse.move(box.x + 80, box.y + 3 - 100, { steps: 4 });
    await page.mouse.up();
    assert.equal(await bottom.evaluate((d) => d.getAttribute('aria-valuenow')), '190');
  });

  test('the Tools menu offers each workshop for the machines of the project', async () => {
    const c64 = makeProject('OnlyC64', { target: 'c64', targets: ['c64'] }, { 'src/main.mbs': 'PROC MAIN\nENDPROC\n' });
    await openProject(c64);
    await openMenu('Tools');
    assert.deepEqual(await menuRows('Tools'), [
      'Settings…',
      '—',
      'Sprite Editor',
      'Charset/Tile Editor',
      'Tilemap Editor',
      'Sound Editor',
      'Music Workshop',
      'SID Music Workshop',
      'Portable Shapes',
    ]);
    await closeMenus();

    const both = makeProject('Both', { target: 'c64', targets: ['c64', 'nes'] }, { 'src/main.mbs': 'PROC MAIN\nENDPROC\n' });
    await openProject(both);
    await openMenu('Tools');
    const rows = await menuRows('Tools');
    assert.equal(rows[2], 'Sprite Editor ›');
    assert.equal(rows[3], 'Charset/Tile Editor');
    const sprite = await page.$('[role="menu"][aria-label="Tools"] .submenu-row');
    await sprite.hover();
    await page.waitForSelector('[role="menu"][aria-label="Sprite Editor"]');
    assert.deepEqual(await menuRows('Sprite Editor'), ['[Sprite Editor]', 'Commodore 64', 'NES']);
    await closeMenus();

    const amiga = makeProject('Amy', { target: 'amiga', targets: ['amiga'] }, { 'src/main.mbs': 'PROC MAIN\nENDPROC\n' });
    await openProject(amiga);
    await openMenu('Tools');
    const amigaRows = await menuRows('Tools');
    assert.ok(amigaRows.includes('Music Workshop (disabled)'));
    assert.ok(amigaRows.includes('Sprite Editor (disabled)'));
    assert.ok(amigaRows.some((r) => r.startsWith('[The Amiga editors are switched off')));
    assert.ok(amigaRows.some((r) => r.startsWith('[A greyed-out editor has no machine')));
    await closeMenus();
  });

  test('the Explorer lists the project, sets the run target and deletes after asking', async () => {
    const path = makeProject('Tree', { target: 'c64.demo', targets: ['c64.demo'] }, {
      'src/main.mbs': 'PROC MAIN\nENDPROC\n',
      'src/other.mbs': 'PROC OTHER\nENDPROC\n',
      'src/notes.txt': 'notes\n',
      '.hidden/secret.mbs': 'x\n',
      'sprites/.gitkeep': '',
    });
    await openProject(path);
    await waitFor(() => document.querySelectorAll('[role="tree"] > [role="treeitem"]').length >= 9);
    const top = () => state(() => [...document.querySelectorAll('[role="tree"] > [role="treeitem"]')].map((r) => r.textContent));
    assert.deepEqual((await top()).slice(0, 9), ['›SRC', '›SPRITES', '›CHARSETS', '›TILES', '›SHAPES', '›SOUND', '›MUSIC', '›GENERATED', '›BUILD']);
    assert.ok(!(await top()).some((t) => t.includes('Tree.marrow') || t.includes('secret')));
    assert.equal(await state(() => document.querySelector('.target-adapter').textContent), 'VICE x64sc adapter');

    // Keyboard: the first folder takes focus, Right opens it.
    await page.focus('[role="treeitem"][data-path="src"]');
    await page.keyboard.press('ArrowRight');
    await page.waitForSelector('[role="treeitem"][data-path="src/other.mbs"]');
    // Open files are document rows without a run badge; closed, main.mbs shows the badge and
    // other.mbs offers to become the run target.
    assert.equal(await state(() => document.querySelector('[data-path="src/main.mbs"]').classList.contains('kind-document')), true);
    assert.equal(await state(() => !!document.querySelector('[data-path="src/main.mbs"] .run-badge, [data-path="src/main.mbs"] .run-set')), false);
    // A document from outside the project is listed under src by its name.
    mkdirSync(join(work, 'elsewhere'), { recursive: true });
    writeFileSync(join(work, 'elsewhere/stray.mbi'), 'DIM stray AS BYTE\n');
    await state((p) => window.studio.documents.openTextFiles([p]), join(work, 'elsewhere/stray.mbi'));
    await page.waitForSelector('[role="treeitem"][data-path="src/stray.mbi"].kind-document');

    await state(() => window.studio.documents.closeMany('all'));
    await page.waitForSelector('[data-path="src/main.mbs"] [aria-label="Run target"]');
    await page.click('button[aria-label="Set other.mbs as the run target"]');
    await waitFor(() => window.studio.store.get().project.manifest.main === 'src/other.mbs');
    await page.waitForSelector('[data-path="src/other.mbs"] [aria-label="Run target"]');

    await page.click('[data-path="src/notes.txt"] button[aria-label="Delete notes.txt"]');
    await page.waitForSelector('[role="dialog"]');
    assert.equal(await state(() => document.querySelector('[role="dialog"] .modal-text').textContent), 'This will permanently remove notes.txt from the project.');
    await page.click('[role="dialog"] button.danger');
    await waitFor(() => window.studio.store.get().output.some((e) => e.text === 'Deleted src/notes.txt'));
    assert.equal(existsSync(join(work, 'Tree/src/notes.txt')), false);
    await waitFor(() => !document.querySelector('[data-path="src/notes.txt"]'));

    // An asset row opens its file in the workshop.
    const spriteText = await state(() => window.studio.core.call('spriteWrite', { project: window.studio.core.call('spriteNew') }));
    mkdirSync(join(work, 'Tree/sprites'), { recursive: true });
    writeFileSync(join(work, 'Tree/sprites/hero.c64sprite.json'), spriteText);
    await state(() => window.studio.project.addAssetPath('sprites', 'sprites/hero.c64sprite.json'));
    await page.click('[role="treeitem"][data-path="sprites"]');
    await page.waitForSelector('[role="treeitem"][data-path="sprites/hero.c64sprite.json"]');
    await page.click('[role="treeitem"][data-path="sprites/hero.c64sprite.json"]', { clickCount: 2 });
    await page.waitForSelector('section[aria-label="C64 Sprite Workshop"]');
    assert.ok((await output()).includes('success: Opened sprite sprites/hero.c64sprite.json'));
    await state(() => window.studio.workshops.closeWorkshop());

    // Another project collapses every folder again.
    await openProject(join(work, 'Both/Both.marrow'));
    await waitFor(() => document.querySelector('[role="treeitem"][data-path="src"]')?.getAttribute('aria-expanded') === 'false');
  });

  test('the Target menu picks the machine and the emulator Run uses', async () => {
    await state(() =>
      window.studio.store.set({ emulators: { nes: [{ id: 'fceux', label: 'FCEUX', path: '/usr/games/fceux' }, { id: 'mesen', label: 'Mesen', path: '/opt/mesen' }] } }),
    );
    await page.click('.target-summary');
    await page.waitForSelector('[role="menu"][aria-label="Target and emulator selection"]');
    const rows = await state(() =>
      [...document.querySelectorAll('[aria-label="Target and emulator selection"] > *')].map((el) => el.textContent),
    );
    assert.equal(rows[0], 'Target and emulator');
    assert.equal(rows[1], 'Commodore 64current');
    assert.equal(rows[2], 'Nintendo Entertainment Systemin project›');
    assert.equal(rows[3], 'Add a machine');
    assert.equal(rows.length, 4 + 35);

    // A family without emulators: pressing its row chooses it and closes the menu.
    const press = (label) =>
      state((l) => [...document.querySelectorAll('.target-row')].find((b) => b.querySelector('.target-row-label')?.textContent === l).click(), label);
    await press('Atari 2600');
    await waitFor(() => window.studio.store.get().activeTarget === 'atari2600' && !document.querySelector('.target-popover'));

    await page.click('.target-summary');
    await page.waitForSelector('.target-row');
    await press('Nintendo Entertainment System');
    await page.waitForSelector('[role="menu"][aria-label="Nintendo Entertainment System emulators"]');
    await state(() => [...document.querySelectorAll('.emulator-row')].find((b) => b.textContent === 'Mesen').click());
    await waitFor(() => JSON.parse(localStorage.getItem('marrowstudio.tools') ?? '{}').emulatorSelections?.nes === '/opt/mesen');
    assert.equal(await state(() => window.studio.store.get().activeTarget), 'nes');

    await page.click('.target-summary');
    await page.hover('.target-row.current');
    await page.waitForSelector('.emulator-row');
    await state(() => [...document.querySelectorAll('.emulator-row')].find((b) => b.textContent === 'Automatic').click());
    await waitFor(() => !('nes' in JSON.parse(localStorage.getItem('marrowstudio.tools')).emulatorSelections));
  });

  test('project search lists hits by file and opens one at its column', async () => {
    const path = makeProject('Finds', { target: 'c64', targets: ['c64'] }, {
      'src/main.mbs': 'PROC MAIN\n  score = score + score + score\nENDPROC\n',
      'src/lib.mbi': 'DIM score AS BYTE\n',
      'docs/readme.md': 'The SCORE is kept.\n',
    });
    await openProject(path);
    await page.click('button[aria-label="Find in project"]');
    await page.waitForSelector('input[aria-label="Search text in project files"]');
    await page.type('input[aria-label="Search text in project files"]', 'score');
    await page.keyboard.press('Enter');
    await waitFor(() => window.studio.store.get().search.result !== null);
    assert.equal(await state(() => document.querySelector('.search-summary').textContent), '3 results in 3 files for “score”');
    assert.ok((await output()).includes('info: 3 results in 3 files for "score".'));
    const counts = await state(() => [...document.querySelectorAll('.hit-count')].map((c) => c.textContent));
    assert.deepEqual(counts, ['4']);

    await page.click('.hit-row[title="src/lib.mbi:1"]');
    await waitFor(() => window.studio.store.get().documents.find((d) => d.id === window.studio.store.get().activeDocumentId)?.name === 'lib.mbi');
    await waitFor(() => {
      const sel = window.studio.editor.selectedOneLine?.();
      return sel === 'score';
    });
  });

  test('screenshots of the window in both themes at two interface scales', async () => {
    const shots = join(repoRoot, 'build/screenshots');
    mkdirSync(shots, { recursive: true });
    // The default layout, with the search that just ran summarised at the top of its tab.
    assert.deepEqual(
      await state(() => [document.querySelector('.explorer').getBoundingClientRect().width, document.querySelector('.bottom-panel').style.height]),
      [228, '190px'],
    );
    assert.equal(await state(() => window.studio.store.get().bottomTab), 'search');
    // Pressing a hit scrolled its row into view; the shots show the list from its top, with no
    // control left looking focused.
    const showSummary = () =>
      state(() => {
        for (let el = document.querySelector('.search-summary'); el; el = el.parentElement) el.scrollTop = 0;
        document.activeElement?.blur();
      });
    const summaryInView = () => {
      const summary = document.querySelector('.search-summary').getBoundingClientRect();
      const content = document.querySelector('#bottom-panel-content').getBoundingClientRect();
      return summary.top >= content.top && summary.bottom <= content.bottom;
    };
    await showSummary();
    await waitFor(summaryInView);
    for (const scale of [1, 1.3]) {
      for (const theme of ['dark', 'light']) {
        await state(
          ([t, s]) => {
            if (t === 'light') document.documentElement.setAttribute('data-theme', 'light');
            else document.documentElement.removeAttribute('data-theme');
            window.studio.store.set({ theme: t, previewScale: s === 1 ? null : s });
          },
          [theme, scale],
        );
        // The pointer rests on the empty editor, hovering nothing.
        await page.mouse.move(900, 300);
        await showSummary();
        await waitFor(summaryInView);
        await page.screenshot({ path: join(shots, `window-${theme}-${scale}.png`) });
        await openMenu('Tools');
        await page.screenshot({ path: join(shots, `menu-${theme}-${scale}.png`) });
        await closeMenus();
      }
    }
    await state(() => window.studio.store.set({ theme: 'dark', previewScale: null }));
  });
});
