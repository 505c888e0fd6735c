// Projects and documents in the real desktop app: native dialogs answer from a dialog script.
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readFileSync, readdirSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme, painted } from '../lib/looks.mjs';

let xvfb;
let studio;
let page;
let script;
const work = tempFolder('marrow-e2e-projects-');

/** Queues answers for the next native dialogs. */
function answer(...answers) {
  for (const a of answers) appendFileSync(script, `${JSON.stringify(a)}\n`);
}
function shownDialogs() {
  return existsSync(`${script}.log`)
    ? readFileSync(`${script}.log`, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l))
    : [];
}
const output = () => page.evaluate(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
const state = (fn) => page.evaluate(fn);
async function waitFor(fn, arg) {
  await page.waitForFunction(fn, { timeout: 15000, polling: 50 }, arg);
}
/** Clicks the button inside `scope` whose text is `text`. */
async function clickText(scope, text) {
  const handle = await page.evaluateHandle(
    (sel, t) => [...document.querySelectorAll(sel)].find((b) => (b.querySelector('.menu-label') ?? b).textContent.trim() === t) ?? null,
    scope,
    text,
  );
  const el = handle.asElement();
  if (!el) throw new Error(`no ${scope} reading ${text}`);
  await el.click();
}
async function chooseMenu(menu, item) {
  await clickText('[role="menubar"] button[aria-haspopup="menu"]', menu);
  await page.waitForSelector(`[role="menu"][aria-label="${menu}"]`);
  await clickText(`[role="menu"][aria-label="${menu}"] [role="menuitem"]`, item);
}

before(async () => {
  xvfb = await startXvfb();
  script = join(tempFolder('marrow-e2e-dialogs-'), 'dialogs.jsonl');
  writeFileSync(script, '');
  studio = await launchStudio({ display: xvfb.display, env: { MARROW_DIALOG_SCRIPT: script } });
  page = studio.page;
  await waitFor(() => window.studio);
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('projects and documents in the desktop app', () => {
  test('New Project writes every file of the project, byte for byte', async () => {
    await chooseMenu('Project', 'New');
    await page.waitForSelector('[role="dialog"][aria-labelledby]');
    const title = await page.$eval('[role="dialog"] h2', (h) => h.textContent);
    assert.equal(title, 'New Project');
    const name = await page.$('[role="dialog"] input');
    await name.click({ clickCount: 3 });
    await name.type('Star Chase');
    const parent = await page.$('#new-project-parent');
    await parent.click({ clickCount: 3 });
    await parent.type(work);
    await page.select('[role="dialog"] select', 'nes');
    await page.click('[role="dialog"] button[type="submit"]');
    await waitFor(() => window.studio.store.get().output.some((e) => e.text === 'Created a new Untitled Project.'));

    const folder = join(work, 'Star Chase');
    assert.equal(
      readFileSync(join(folder, 'Star Chase.marrow'), 'utf8'),
      [
        '{',
        '  "format": "marrow-project",',
        '  "version": 1,',
        '  "name": "Star Chase",',
        '  "target": "nes",',
        '  "targets": [',
        '    "nes"',
        '  ],',
        '  "main": "src/main.mbs",',
        '  "assets": {',
        '    "sprites": [],',
        '    "charsets": [],',
        '    "tilemaps": [],',
        '    "shapes": [],',
        '    "sounds": [],',
        '    "music": []',
        '  },',
        `  "folder": ${JSON.stringify(folder)}`,
        '}',
        '',
      ].join('\n'),
    );
    assert.equal(
      readFileSync(join(folder, 'src/main.mbs'), 'utf8'),
      [
        '@OPTION TARGET nes',
        '@OPTION MAPPER nrom',
        '',
        "' NES INVADERS starter project",
        "' Use the NES Sprite Workshop for 8 × 8 sprite tiles and the Charset/Tile Editor for background tiles.",
        '',
        'CONST SCREEN_WIDTH = 32',
        'CONST SCREEN_HEIGHT = 30',
        'DIM frame AS U16',
        '',
        'PROC MAIN',
        "    ' TODO: configure the palette and draw the first nametable.",
        "    ' TODO: read the controller and update the player sprite.",
        "    ' TODO: move invaders, fire shots, and wait for the next frame.",
        '    WHILE 1 = 1',
        '        frame = frame + 1',
        '        DELAY 1',
        '    ENDWHILE',
        'ENDPROC',
        '',
      ].join('\n'),
    );
    assert.deepEqual(readdirSync(folder).sort(), ['Star Chase.marrow', 'build', 'charsets', 'generated', 'music', 'shapes', 'sound', 'sprites', 'src', 'tiles']);
    for (const kept of ['build', 'charsets', 'generated', 'music', 'shapes', 'sound', 'sprites', 'tiles']) {
      assert.deepEqual(readdirSync(join(folder, kept)), ['.gitkeep']);
      assert.equal(readFileSync(join(folder, kept, '.gitkeep'), 'utf8'), '');
    }
    // The starter is open in a tab, and the tab list is named.
    const tabs = await page.$$eval('[role="tablist"][aria-label="Open files"] [role="tab"]', (t) => t.map((e) => e.textContent));
    assert.deepEqual(tabs, ['MBmain.mbs']);
  });

  test('an edit outside raises the banner; the studio\'s own save raises nothing', async () => {
    const main = join(work, 'Star Chase/src/main.mbs');
    writeFileSync(main, "' changed by another editor\n");
    await page.waitForSelector('.banner', { timeout: 15000 });
    assert.equal(await page.$eval('.banner span', (s) => s.textContent), 'main.mbs changed outside MarrowStudio.');
    assert.equal(await page.$eval('[role="tab"] .tab-mark.external', (m) => m.getAttribute('aria-label')), 'Changed on disk');
    await clickText('.banner button', 'Reload file');
    await waitFor(() => !document.querySelector('.banner'));

    // Type into the editor, save with the shortcut, and let the watchers poll twice.
    await page.click('.monaco-editor .view-lines');
    await page.keyboard.press('End');
    await page.keyboard.type(' typed');
    await waitFor(() => document.querySelector('[role="tab"] .tab-mark.dirty') !== null);
    await page.keyboard.down('Control');
    await page.keyboard.press('s');
    await page.keyboard.up('Control');
    await waitFor(() => window.studio.store.get().output.some((e) => e.text.startsWith('Saved ')));
    assert.match(readFileSync(main, 'utf8'), / typed/);
    await page.evaluate(() => window.studio.watchers.pollNow());
    await page.evaluate(() => window.studio.watchers.pollNow());
    assert.equal(await page.$('.banner'), null);
    assert.equal(await page.$('[role="tab"] .tab-mark'), null);
    assert.deepEqual((await output()).filter((l) => /changed on disk/i.test(l)), []);
  });

  test('the switch guard saves the ticked file and discards the unticked one', async () => {
    const folder = join(work, 'Star Chase');
    writeFileSync(join(folder, 'src/second.mbs'), 'PROC SECOND\nENDPROC\n');
    await waitFor(() => window.studio.store.get().documents.length === 2);
    // Edit both documents.
    await page.evaluate(() => {
      const { documents, store } = window.studio;
      for (const d of store.get().documents) documents.update(d.id, { content: `${d.content}' edited\n` });
    });
    await chooseMenu('Project', 'New');
    await page.waitForSelector('[role="dialog"] button[type="submit"]');
    const name = await page.$('[role="dialog"] input');
    await name.click({ clickCount: 3 });
    await name.type('Second Game');
    await page.click('[role="dialog"] button[type="submit"]');
    await page.waitForSelector('[role="dialog"] .guard-list');
    assert.equal(await page.$eval('[role="dialog"] h2', (h) => h.textContent), 'Save changes before creating a new project?');
    assert.equal(await page.$eval('.modal-summary', (p) => p.textContent), 'All 2 changed files will be saved.');
    const boxes = await page.$$('.guard-row input[type="checkbox"]');
    await boxes[1].click();
    assert.equal(await page.$eval('.modal-summary', (p) => p.textContent), '1 file will be discarded.');
    await clickText('.modal-buttons button', 'Save 1 file and continue');
    await waitFor(() => window.studio.store.get().output.some((e) => e.text === 'Created a new Untitled Project.' && e.id > 3));
    assert.match(readFileSync(join(folder, 'src/main.mbs'), 'utf8'), /' edited\n$/);
    assert.equal(readFileSync(join(folder, 'src/second.mbs'), 'utf8'), 'PROC SECOND\nENDPROC\n');
    assert.equal(await state(() => window.studio.store.get().project.manifest.name), 'Second Game');
  });

  test('a project moved to another folder opens from there through Project → Open', async () => {
    const moved = join(tempFolder('marrow-e2e-moved-'), 'Star Chase');
    renameSync(join(work, 'Star Chase'), moved);
    answer(join(moved, 'Star Chase.marrow'));
    await chooseMenu('Project', 'Open');
    await waitFor(() => window.studio.store.get().output.some((e) => e.text === 'Opened project Star Chase'));
    assert.equal(await state(() => window.studio.store.get().project.manifestPath), join(moved, 'Star Chase.marrow'));
    const docs = await state(() => window.studio.store.get().documents.map((d) => d.relativePath));
    assert.deepEqual(docs, ['src/main.mbs', 'src/second.mbs']);
    const open = shownDialogs().at(-1);
    assert.equal(open.kind, 'openFile');
    assert.deepEqual(open.filters[0], { name: 'Marrow files', extensions: ['marrow', 'mbs', 'mbi', 'bas', '64c'] });
  });
});

describe('editing in the desktop app', () => {
  test('a toolbar edit undoes in one step, find counts case-insensitively, Ctrl-wheel steps the code size once', async () => {
    await page.evaluate(() => {
      const { documents, store } = window.studio;
      documents.addUnsaved('scratch.mbs', 'AB ab\nsecond line\n');
      store.set({ find: { open: false, text: '', index: 0 } });
    });
    await waitFor(() => window.studio.editor.instance?.getModel()?.getValue().startsWith('AB ab'));
    // Toggle line comment over both lines, then one undo restores the text.
    await page.evaluate(() => {
      const ed = window.studio.editor.instance;
      ed.setSelection({ startLineNumber: 1, startColumn: 1, endLineNumber: 2, endColumn: 3 });
    });
    await page.click('.edit-toolbar button[aria-label="Toggle line comment"]');
    assert.equal(await page.evaluate(() => window.studio.editor.instance.getModel().getValue()), "' AB ab\n' second line\n");
    await page.click('.edit-toolbar button[aria-label="Undo"]');
    assert.equal(await page.evaluate(() => window.studio.editor.instance.getModel().getValue()), 'AB ab\nsecond line\n');

    await page.click('.edit-toolbar button[aria-label="Find in file"]');
    await page.waitForSelector('.find-bar input[aria-label="Find in file"]');
    await page.type('.find-bar input', 'ab');
    await waitFor(() => document.querySelector('.find-count')?.textContent === '1 of 2');
    await page.keyboard.press('Escape');

    const before = await page.evaluate(() => window.studio.store.get().codeSize);
    await page.evaluate(() => {
      const target = document.querySelector('.monaco-editor .view-lines');
      // Ten events made within the same few milliseconds, as a fast wheel gives them.
      const events = Array.from({ length: 10 }, () => new WheelEvent('wheel', { deltaY: -100, ctrlKey: true, bubbles: true, cancelable: true }));
      for (const e of events) target.dispatchEvent(e);
    });
    assert.equal(await page.evaluate(() => window.studio.store.get().codeSize), before + 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('marrowstudio.editorFontSize')), String(before + 1));
  });

  test('a big file is whole in the editor: no undo step, the text as on disk, navigation to its far end, then typing and saving', async () => {
    // LF lines first, CR LF for most of the rest: the editor keeps the break most lines use.
    const head = "PRINT \"HEAD\"\n".repeat(8000);
    const body = "    total = total + 1 ' a line of a long generated source\r\n".repeat(40000);
    const path = join(work, 'big.mbs');
    writeFileSync(path, `${head}${body}LAST LINE\r\n`);
    const lines = 8000 + 40000 + 2;
    await page.evaluate((p) => window.studio.documents.openTextFiles([p]), path);
    const early = await state(() => window.studio.editor.instance.getRawOptions().readOnly);
    await page.evaluate((line) => {
      const { documents, store } = window.studio;
      documents.requestReveal(store.get().activeDocumentId, line);
    }, lines - 1);
    await waitFor(() => !window.studio.editor.instance.getRawOptions().readOnly);
    const seen = await state(() => {
      const { editor, store } = window.studio;
      const ed = editor.instance;
      const model = ed.getModel();
      const doc = store.get().documents.find((d) => d.id === store.get().activeDocumentId);
      return {
        sameAsDisk: model.getValue() === doc.content.replace(/\r?\n/g, '\r\n'),
        eol: model.getEOL(),
        lines: model.getLineCount(),
        canUndo: model.canUndo(),
        dirty: doc.content !== doc.savedContent,
      };
    });
    assert.deepEqual(seen, { sameAsDisk: true, eol: '\r\n', lines, canUndo: false, dirty: false });
    assert.equal(early, true, 'the editor takes no typing while the text is still being filled in');
    await waitFor((line) => window.studio.editor.instance.getPosition()?.lineNumber === line, lines - 1);
    await page.evaluate(() => {
      const ed = window.studio.editor.instance;
      ed.setPosition({ lineNumber: ed.getModel().getLineCount(), column: 1 });
      ed.focus();
      ed.trigger('keyboard', 'type', { text: 'END' });
    });
    await page.evaluate(() => window.studio.documents.saveActiveDocument());
    await waitFor((p) => window.studio.store.get().documents.some((d) => d.path === p && d.content === d.savedContent && d.content.endsWith('END')), path);
    assert.equal(readFileSync(path, 'utf8'), `${head}${body}LAST LINE\r\nEND`.replace(/\r?\n/g, '\r\n'));
    // The screenshots after this show the window as the other tests left it.
    await page.evaluate((p) => {
      const { documents, store } = window.studio;
      return documents.closeDocument(store.get().documents.find((d) => d.path === p).id);
    }, path);
  });
});

describe('how it looks', () => {
  test('screenshots in both themes: a project with a changed file, the find bar, the dialogs', async () => {
    const shots = screenshotsFolder();
    const setTheme = (theme) => showTheme(page, theme);
    const frame = () => painted(page);
    // The active document changed on disk and edited, and the find bar open.
    await page.evaluate(() => {
      const { documents, store } = window.studio;
      const d = store.get().documents[0];
      documents.update(d.id, { content: `${d.content}' more\n`, externalContent: 'changed elsewhere\n' });
      documents.activate(d.id);
      store.set({ find: { open: true, text: 'proc', index: 0 } });
    });
    for (const theme of ['dark', 'light']) {
      await setTheme(theme);
      await frame();
      await page.screenshot({ path: join(shots, `project-${theme}.png`) });
      await page.evaluate(() => window.studio.store.set({ newProjectOpen: true }));
      await page.waitForSelector('[role="dialog"]');
      await page.screenshot({ path: join(shots, `new-project-${theme}.png`) });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[role="dialog"]'));
    }
    await setTheme('dark');
    assert.ok(readdirSync(shots).includes('project-light.png'));
  });
});
