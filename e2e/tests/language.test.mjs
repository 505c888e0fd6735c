// The editor's marrowBASIC features in the real desktop app: the picker, completion from an
// include, F12 into another file, the chooser, the casing formatter and the colours.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme } from '../lib/looks.mjs';

let xvfb;
let studio;
let page;
const work = tempFolder('marrow-e2e-language-');
const folder = join(work, 'Lang Game');

async function waitFor(fn, arg) {
  await page.waitForFunction(fn, { timeout: 15000, polling: 50 }, arg);
}
const text = () => page.evaluate(() => window.studio.editor.instance.getModel().getValue());
const activeName = () => page.evaluate(() => window.studio.store.get().documents.find((d) => d.id === window.studio.store.get().activeDocumentId)?.name);
const cursor = () => page.evaluate(() => window.studio.editor.instance.getPosition().toJSON());
/** Replaces the shown text and puts the cursor at a place, with the editor focused. */
async function show(content, lineNumber = 1, column = 1) {
  await page.evaluate(
    (t, l, c) => {
      const editor = window.studio.editor.instance;
      editor.getModel().setValue(t);
      editor.setPosition({ lineNumber: l, column: c });
      editor.focus();
    },
    content,
    lineNumber,
    column,
  );
}
async function chord(...keys) {
  for (const k of keys) await page.keyboard.down(k);
  for (const k of [...keys].reverse()) await page.keyboard.up(k);
}
/** Waits until the suggestion list shows these labels: exactly these, in this order, or among others. */
async function waitForSuggestions(labels, exact = false) {
  await waitFor(
    ({ labels, exact }) => {
      const shown = [...document.querySelectorAll('.monaco-editor .suggest-widget.visible .monaco-list-row')]
        .sort((a, b) => a.offsetTop - b.offsetTop)
        .map((r) => r.querySelector('.label-name')?.textContent ?? '');
      return exact ? JSON.stringify(shown) === JSON.stringify(labels) : labels.every((l) => shown.includes(l));
    },
    { labels, exact },
  ).catch(async (e) => {
    const shown = await page.$$eval('.monaco-editor .suggest-widget .monaco-list-row', (rs) => rs.map((r) => r.textContent));
    throw new Error(`${e.message}: ${JSON.stringify(shown)} in ${JSON.stringify(await text())}`);
  });
}
async function activate(name) {
  await page.evaluate((n) => {
    const { documents, store } = window.studio;
    documents.activate(store.get().documents.find((d) => d.name === n).id);
  }, name);
  await waitFor((n) => window.studio.editor.instance.getModel()?.uri.toString().endsWith(encodeURIComponent(n)) || window.studio.editor.instance.getModel()?.uri.toString().endsWith(n), name);
}

before(async () => {
  xvfb = await startXvfb();
  studio = await launchStudio({ display: xvfb.display });
  page = studio.page;
  await waitFor(() => window.studio);
  await page.evaluate((parent) => window.studio.project.createProject(parent, 'Lang Game', 'c64', false), work);
  await waitFor(() => window.studio.store.get().activeDocumentId !== null);
  mkdirSync(join(folder, 'src/lib'), { recursive: true });
  writeFileSync(
    join(folder, 'src/lib/gfx.mbi'),
    "' Drawing helpers\n\n@EXPORT PROC DrawShip(x AS U8, y AS U8)\n  POKE x, y\nENDPROC\n",
  );
  await page.evaluate(() => window.studio.watchers.pollNow());
  await waitFor(() => window.studio.store.get().project.files.includes('src/lib/gfx.mbi'));
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

describe('marrowBASIC in the editor', () => {
  test('a procedure typed into the source appears in the picker, and choosing it goes to its line', async () => {
    await show("' start\n\n", 2, 1);
    await page.keyboard.type('PROC Zap');
    await page.keyboard.press('Escape');
    const picker = 'select[aria-label="Go to procedure"]';
    await waitFor(() => /^PROC Zap$/m.test(window.studio.editor.instance.getModel().getValue())).catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await text())}`);
    });
    await waitFor(
      (sel) => [...(document.querySelector(sel)?.options ?? [])].some((o) => o.textContent === 'Zap'),
      picker,
    ).catch(async (e) => {
      const seen = await page.evaluate((sel) => ({
        text: window.studio.editor.instance.getModel().getValue(),
        stored: window.studio.store.get().documents.map((d) => [d.name, d.content]),
        options: [...(document.querySelector(sel)?.options ?? [])].map((o) => o.textContent),
      }), picker);
      throw new Error(`${e.message}: ${JSON.stringify(seen)}`);
    });
    const options = await page.$$eval(`${picker} option`, (os) => os.map((o) => [o.textContent, o.disabled]));
    assert.deepEqual(options[0], ['Go to procedure…', true]);
    await page.evaluate(() => window.studio.editor.instance.setPosition({ lineNumber: 1, column: 3 }));
    await page.select(picker, '2');
    await waitFor(() => window.studio.editor.instance.getPosition().lineNumber === 2);
    assert.deepEqual(await cursor(), { lineNumber: 2, column: 1 });
    assert.equal(await page.$eval(picker, (s) => s.value), '');
  });

  test('completion offers a procedure of an included file that is not open', async () => {
    await show('@INCLUDE "lib/gfx.mbi"\n\n', 3, 1);
    await page.keyboard.type('DrawS');
    await waitFor(() =>
      [...document.querySelectorAll('[role="option"]')].some((o) => (o.getAttribute('aria-label') ?? o.textContent).includes('DrawShip')),
    );
    await page.keyboard.press('Enter');
    await waitFor(() => window.studio.editor.instance.getModel().getLineContent(3) === 'DrawShip');
  });

  test('F12 on a name defined in another file opens that file at the definition', async () => {
    await show('@INCLUDE "lib/gfx.mbi"\nPROC Main\n  DrawShip(1, 2)\nENDPROC\n', 3, 5);
    await page.keyboard.press('F12');
    await waitFor(() => window.studio.store.get().documents.some((d) => d.name === 'gfx.mbi'));
    await waitFor(() => window.studio.editor.instance.getPosition().lineNumber === 3);
    assert.equal(await activeName(), 'gfx.mbi');
    assert.deepEqual(await cursor(), { lineNumber: 3, column: 1 });
  });

  test('a Ctrl-press on a name goes to its definition in the other file', async () => {
    await activate('main.mbs');
    await show('@INCLUDE "lib/gfx.mbi"\nPROC Main\n  DrawShip(1, 2)\nENDPROC\n', 1, 1);
    await activate('gfx.mbi');
    await page.evaluate(() => window.studio.editor.instance.setPosition({ lineNumber: 1, column: 1 }));
    await activate('main.mbs');
    const point = await page.evaluate(() => {
      const editor = window.studio.editor.instance;
      const at = editor.getScrolledVisiblePosition({ lineNumber: 3, column: 6 });
      const box = editor.getDomNode().getBoundingClientRect();
      return { x: box.left + at.left + 2, y: box.top + at.top + at.height / 2 };
    });
    await page.keyboard.down('Control');
    await page.mouse.click(point.x, point.y);
    await page.keyboard.up('Control');
    await waitFor(() => window.studio.editor.instance.getModel().uri.toString().endsWith('gfx.mbi'));
    await waitFor(() => window.studio.editor.instance.getPosition().lineNumber === 3);
    assert.equal(await activeName(), 'gfx.mbi');
  });

  test('F12 on a procedure declaration lists its calls in the chooser', async () => {
    await activate('main.mbs');
    await show('@INCLUDE "lib/gfx.mbi"\nPROC Main\n  DrawShip(1, 2)\nENDPROC\nPROC Other\n  DrawShip(3, 4)\nENDPROC\n', 1, 1);
    await activate('gfx.mbi');
    await page.evaluate(() => {
      const editor = window.studio.editor.instance;
      editor.setPosition({ lineNumber: 3, column: 20 });
      editor.focus();
    });
    await page.keyboard.press('F12');
    await page.waitForSelector('[role="dialog"][aria-label="Choose procedure usage"]', { timeout: 15000 });
    const entries = await page.$$eval('[role="dialog"][aria-label="Choose procedure usage"] [role="option"]', (os) =>
      os.map((o) => o.textContent),
    );
    // Both calls lie in one file: no other file shares its name, so the name is enough.
    assert.deepEqual(entries, ['main.mbsMain · line 3', 'main.mbsOther · line 6']);
    const chooser = await page.$eval('[role="dialog"][aria-label="Choose procedure usage"]', (d) => ({
      title: d.querySelector('.lang-chooser-title').innerText,
      height: d.getBoundingClientRect().height,
    }));
    assert.deepEqual(chooser, { title: 'Choose usage', height: Math.min(360, 48 + 34 * 2) });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await waitFor(() => !document.querySelector('[role="dialog"][aria-label="Choose procedure usage"]'));
    await waitFor(() => window.studio.editor.instance.getPosition().lineNumber === 6);
    assert.equal(await activeName(), 'main.mbs');
  });

  test('an include path is offered once its quote is typed, and accepting it writes the quoted path', async () => {
    await activate('main.mbs');
    await show('\n', 1, 1);
    await page.keyboard.type('@INCLUDE "l');
    await waitForSuggestions(['lib/gfx.mbi']);
    await page.keyboard.press('Enter');
    await waitFor(() => window.studio.editor.instance.getModel().getLineContent(1) === '@INCLUDE "lib/gfx.mbi"');
  });

  test('option values follow @OPTION and its name, even after the space', async () => {
    await show('\n', 1, 1);
    await page.keyboard.type('@OPTION OUTPUT_TYPE ');
    await waitForSuggestions(['prg', 'crt', 'd64', 'cart-easy-flash'], true);
    await page.keyboard.press('Enter');
    await waitFor(() => window.studio.editor.instance.getModel().getLineContent(1) === '@OPTION OUTPUT_TYPE prg');
  });

  test('a snippet is inserted with its tab stops, the repeated one edited in both places', async () => {
    await show('\n', 1, 1);
    await page.keyboard.type('FOR');
    await waitForSuggestions(['FOR … NEXT']);
    const row = await page.evaluateHandle(() =>
      [...document.querySelectorAll('.monaco-editor .suggest-widget.visible .monaco-list-row')].find(
        (r) => r.querySelector('.label-name')?.textContent === 'FOR … NEXT',
      ),
    );
    await row.asElement().click();
    await waitFor(() => window.studio.editor.instance.getModel().getLineContent(1) === 'FOR I = 0 TO 10');
    for (const [typed, tab] of [['n', true], ['1', true], ['9', true]]) {
      await page.keyboard.type(typed);
      if (tab) await page.keyboard.press('Tab');
    }
    await waitFor(() => window.studio.editor.instance.getModel().getLineContent(1) === 'FOR n = 1 TO 9');
    const lines = (await text()).split('\n');
    assert.equal(lines[2], 'NEXT n');
    assert.match(lines[1], /^\s+$/);
    // The last Tab leaves the cursor at the snippet's end stop, in the body.
    assert.equal((await cursor()).lineNumber, 2);
  });

  test('signature help shows the called procedure with the parameter being typed', async () => {
    await show('@INCLUDE "lib/gfx.mbi"\n\n', 2, 1);
    await page.keyboard.type('DrawShip(1, ');
    await waitFor(() => document.querySelector('.monaco-editor .parameter-hints-widget .signature .parameter.active')?.textContent === 'y AS U8');
    assert.equal(
      await page.$eval('.monaco-editor .parameter-hints-widget .signature .code', (c) => c.textContent),
      'PROC DrawShip(x AS U8, y AS U8)',
    );
    await page.keyboard.press('Escape');
  });

  test('a 5 MB text with 100,000-character lines and half a surrogate pair keeps the editor and the analysis answering', async () => {
    await page.evaluate(() => {
      const long = `x = "${'a'.repeat(100000)}`;
      const block = Array.from({ length: 2500 }, (_, i) => `PROC P${i}\n  PRINT "\uD83D ${'b'.repeat(1900)}"\nENDPROC`).join('\n');
      const editor = window.studio.editor.instance;
      editor.getModel().setValue(`${long}\n/* open\n${block}\n*/\n${long}\n\n`);
      const last = editor.getModel().getLineCount();
      editor.setPosition({ lineNumber: last, column: 1 });
      editor.focus();
    });
    assert.ok((await page.evaluate(() => window.studio.editor.instance.getModel().getValueLength())) > 5_000_000);
    await page.keyboard.type('PROC Last');
    await page.keyboard.press('Escape');
    // Only the procedure after the block comment is one; the 2,500 inside it are blanked.
    await waitFor(() => {
      const options = [...(document.querySelector('select[aria-label="Go to procedure"]')?.options ?? [])].map((o) => o.textContent);
      return options.length === 2 && options[1] === 'Last';
    });
    await show("' small again\n", 1, 1);
  });

  test('the casing formatter is one edit, undone in one step', async () => {
    const before = 'print$ x: rem hi\nREM keep me\ny = $ff + "Quoted" \' Comment\n';
    await show(before, 1, 1);
    await chord('Control', 'Shift', 'P');
    await waitFor(() => window.studio.editor.instance.getModel().getValue().startsWith('Print$'));
    assert.equal(await text(), 'Print$ X: Rem Hi\nREM keep me\nY = $ff + "Quoted" \' Comment\n');
    await chord('Control', 'Shift', 'U');
    await waitFor(() => window.studio.editor.instance.getModel().getValue().startsWith('PRINT$'));
    await chord('Control', 'z');
    await waitFor(() => window.studio.editor.instance.getModel().getValue().startsWith('Print$'));
    await chord('Control', 'z');
    await waitFor((b) => window.studio.editor.instance.getModel().getValue() === b, before);
  });
});

describe('how it looks', () => {
  test('coloured code in both themes', async () => {
    const shots = screenshotsFolder();
    await activate('main.mbs');
    await show(
      [
        "' Colours of every kind of token",
        '@OPTION TARGET c64',
        '@INCLUDE "lib/gfx.mbi"',
        'CONST BORDER = $D020',
        'DIM score AS U8, mask AS U8',
        '/* a block /\' nested \'/ comment */',
        '',
        'PROC Draw(x AS U8, y AS U8)',
        '  IF x > 10 THEN',
        '    POKE BORDER, %0101 + 3.5',
        '    vic.border = score',
        '  ENDIF',
        '  CALL DrawShip',
        '  DrawShip(x, y)',
        '  PRINT "score: \\"", score : REM done',
        '  PRINT "unterminated',
        'ENDPROC',
        '',
      ].join('\n'),
      10,
      9,
    );
    const setTheme = (theme) => showTheme(page, theme);
    for (const theme of ['dark', 'light']) {
      await setTheme(theme);
      const background = theme === 'dark' ? 'rgb(27, 27, 27)' : 'rgb(255, 255, 255)';
      await waitFor((bg) => getComputedStyle(document.querySelector('.monaco-editor .monaco-editor-background')).backgroundColor === bg, background);
      // The editor's own colours and the token colours are in place.
      const keyword = theme === 'dark' ? 'rgb(255, 107, 107)' : 'rgb(215, 58, 73)';
      await waitFor(
        (k) => [...document.querySelectorAll('.monaco-editor .view-line span span')].some((s) => s.textContent === 'PROC' && getComputedStyle(s).color === k),
        keyword,
      );
      const cursor = theme === 'dark' ? 'rgb(240, 180, 77)' : 'rgb(161, 107, 14)';
      assert.equal(await page.$eval('.monaco-editor .cursor', (c) => getComputedStyle(c).backgroundColor), cursor);
      await page.screenshot({ path: join(shots, `language-${theme}.png`) });
      // The chooser over the usages of a procedure declared in the other file.
      await activate('gfx.mbi');
      await page.evaluate(() => {
        const editor = window.studio.editor.instance;
        editor.setPosition({ lineNumber: 3, column: 20 });
        editor.focus();
      });
      await page.keyboard.press('F12');
      await page.waitForSelector('[role="dialog"][aria-label="Choose procedure usage"]', { timeout: 15000 });
      await page.screenshot({ path: join(shots, `language-chooser-${theme}.png`) });
      await page.keyboard.press('Escape');
      await waitFor(() => !document.querySelector('[role="dialog"][aria-label="Choose procedure usage"]'));
      await activate('main.mbs');
    }
    await setTheme('dark');
    assert.ok(readdirSync(shots).includes('language-light.png'));
  });

  test('a highlight chosen in Settings recolours the cursor at once, and Cancel takes it back', async () => {
    const cursorColour = () => page.$eval('.monaco-editor .cursor', (c) => getComputedStyle(c).backgroundColor);
    assert.equal(await cursorColour(), 'rgb(240, 180, 77)');
    const byRole = (role, name) => page.waitForSelector(`::-p-aria([name="${name}"][role="${role}"])`, { timeout: 15000 });
    await (await byRole('menuitem', 'Tools')).click();
    const item = await page.waitForFunction(
      () => [...document.querySelectorAll('[role="menu"] [role="menuitem"]')].find((b) => (b.querySelector('.menu-label') ?? b).textContent.trim() === 'Settings…'),
      { timeout: 15000 },
    );
    await item.asElement().click();
    await byRole('dialog', 'Settings');
    const button = async (label) => (await byRole('button', label)).asElement();
    await (await button('Arcade blue')).click();
    await waitFor(() => getComputedStyle(document.querySelector('.monaco-editor .cursor')).backgroundColor === 'rgb(91, 156, 245)');
    await (await button('Cancel')).click();
    await waitFor(() => !document.querySelector('[role="dialog"]'));
    await waitFor(() => getComputedStyle(document.querySelector('.monaco-editor .cursor')).backgroundColor === 'rgb(240, 180, 77)');
  });
});
