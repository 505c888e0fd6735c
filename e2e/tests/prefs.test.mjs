// Settings, the first-run wizard and the help viewer in the real desktop app.
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme } from '../lib/looks.mjs';

let xvfb;
let studio;
let page;
const home = makeHome();
const script = join(tempFolder('marrow-e2e-prefs-dialogs-'), 'dialogs.jsonl');

const state = (fn, arg) => page.evaluate(fn, arg);
const output = () => state(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
async function waitFor(fn, arg) {
  await page.waitForFunction(fn, { timeout: 20000, polling: 50 }, arg);
}
/** The element with `role` whose accessible name is `name`, through the accessibility tree. */
async function byRole(role, name) {
  const handle = await page.waitForSelector(`::-p-aria([name="${name}"][role="${role}"])`, { timeout: 20000 });
  return handle;
}
async function click(role, name) {
  await (await byRole(role, name)).click();
}
/** Opens a menu of the menu bar and chooses an item by its label. */
async function chooseMenu(menu, item) {
  await click('menuitem', menu);
  const handle = await page.waitForFunction(
    (t) => [...document.querySelectorAll('[role="menu"] [role="menuitem"]')].find((b) => (b.querySelector('.menu-label') ?? b).textContent.trim() === t),
    { timeout: 20000 },
    item,
  );
  await handle.asElement().click();
}
const dialogTitle = () => state(() => document.querySelector('[role="dialog"] h2')?.textContent ?? null);
const frame = () => state(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

before(async () => {
  xvfb = await startXvfb();
  writeFileSync(script, '');
});
// A test that failed half-way leaves no dialog over the window for the next one.
beforeEach(async () => {
  await page?.evaluate(() => {
    window.studio.prefs.cancelSettings();
    window.studio.store.set({ aboutOpen: false });
  });
});
after(async () => {
  await studio?.close();
  await xvfb?.stop();
});

async function start(firstRun) {
  studio = await launchStudio({ display: xvfb.display, home, env: { MARROW_DIALOG_SCRIPT: script }, firstRun });
  page = studio.page;
  await waitFor(() => window.studio?.prefs.started);
}

describe('the first start', () => {
  test('shows the wizard and searches for nothing until it is answered; after Later a restart shows no wizard and still searches nothing', async () => {
    await start(true);
    await byRole('dialog', 'Welcome to Marrow Studio');
    assert.equal(await state(() => document.querySelector('[role="dialog"] .eyebrow').textContent), 'First run · step 1 of 2');
    assert.deepEqual(await state(() => window.studio.prefs.searches), { checks: 0, scans: 0 });
    assert.deepEqual(await state(() => window.studio.store.get().toolCheck), []);
    // The Projects folder is filled from the back end's default even before the answer.
    const root = await state(() => window.studio.store.get().settings.projectsRoot);
    assert.equal(root, join(home, 'Documents/Programming'));

    await click('button', 'I will install these later');
    await byRole('dialog', 'Create your first project');
    assert.equal(await state(() => localStorage.getItem('marrowstudio.setup')), 'deferred');
    assert.deepEqual(await output(), [
      'info: Toolchain search skipped, because there is nothing to find yet. Install marrowBASIC, VASM and an emulator, then use Find tools in the status bar or Check installation in Tools → Settings → Toolchain.',
    ]);
    await click('button', 'Not now');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
    assert.deepEqual(await state(() => window.studio.prefs.searches), { checks: 0, scans: 0 });
    await studio.close();

    await start(true);
    assert.equal(await state(() => window.studio.store.get().wizardOpen), false);
    assert.equal(await dialogTitle(), null);
    assert.deepEqual(await state(() => window.studio.prefs.searches), { checks: 0, scans: 0 });
    assert.deepEqual(await output(), []);
  });
});

describe('settings', () => {
  const zoom = () => state(() => Math.round(window.devicePixelRatio * 100) / 100);
  const accentMain = () => state(() => document.documentElement.style.getPropertyValue('--accent-main'));

  test('scale and highlight preview across the window, Cancel restores them and Save stores them', async () => {
    await chooseMenu('Tools', 'Settings…');
    await byRole('dialog', 'Settings');
    assert.equal(await zoom(), 1);
    assert.equal(await accentMain(), '');

    await click('button', 'Large 130%');
    await waitFor(() => Math.abs(window.devicePixelRatio - 1.3) < 0.01);
    assert.equal(await state(() => document.querySelector('.scale-value').textContent), '130%');
    await click('button', 'Arcade blue');
    await waitFor(() => document.documentElement.style.getPropertyValue('--accent-main') === '#5b9cf5');
    // The dialog's own default button is painted from the derived palette.
    const saveFill = await state(() => getComputedStyle([...document.querySelectorAll('button')].find((b) => b.textContent === 'Save settings')).backgroundColor);
    assert.notEqual(saveFill, 'rgb(240, 180, 77)');

    await click('button', 'Cancel');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
    await waitFor(() => Math.abs(window.devicePixelRatio - 1) < 0.01);
    assert.equal(await accentMain(), '');
    assert.equal(await state(() => localStorage.getItem('marrowstudio.tools') === null || JSON.parse(localStorage.getItem('marrowstudio.tools')).uiScale === 1), true);

    // Escape cancels too; the keyboard reaches the slider.
    await page.keyboard.down('Control');
    await page.keyboard.press(',');
    await page.keyboard.up('Control');
    await byRole('dialog', 'Settings');
    const slider = await byRole('slider', 'Interface size');
    await slider.focus();
    await page.keyboard.press('ArrowRight');
    await waitFor(() => Math.abs(window.devicePixelRatio - 1.05) < 0.01);
    await page.keyboard.press('Escape');
    await waitFor(() => Math.abs(window.devicePixelRatio - 1) < 0.01);

    await chooseMenu('Tools', 'Settings…');
    await click('button', 'Extra large 150%');
    await click('button', 'Ember');
    await click('button', 'Save settings');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
    const saved = JSON.parse(await state(() => localStorage.getItem('marrowstudio.tools')));
    assert.equal(saved.uiScale, 1.5);
    assert.equal(saved.highlightColor, '#ef6f5a');
    assert.equal(await zoom(), 1.5);
    assert.equal(await accentMain(), '#ef6f5a');
    // Saving checks the toolchain with the new record.
    await waitFor(() => window.studio.prefs.searches.checks === 1);

    // Back to the stock look for what follows.
    await page.evaluate(() => window.studio.prefs.store({ ...window.studio.store.get().settings, uiScale: 1, highlightColor: '#f0b44d' }));
    await waitFor(() => Math.abs(window.devicePixelRatio - 1) < 0.01);
  });

  test('Check installation finds the stand-in compiler and VASM and shows their lines under the fields', async () => {
    const standins = join(repoRoot, 'build/native/tests/tools');
    const tools = join(home, 'tools');
    mkdirSync(join(tools, 'vasm'), { recursive: true });
    const compilerPath = join(tools, 'marrowbasic');
    copyFileSync(join(standins, 'marrowbasic/marrowbasic_standin'), compilerPath);
    chmodSync(compilerPath, 0o755);
    writeFileSync(`${compilerPath}.json`, JSON.stringify({ banner: 'marrowBASIC 1.6.0' }));
    for (const name of ['vasm6502_oldstyle', 'vasmz80_oldstyle']) {
      copyFileSync(join(standins, 'vasm/vasm_standin'), join(tools, 'vasm', name));
      chmodSync(join(tools, 'vasm', name), 0o755);
    }

    await chooseMenu('Tools', 'Settings…');
    await click('button', 'Toolchain');
    const compilerField = await byRole('textbox', 'marrowBASIC compiler');
    await compilerField.type(compilerPath);
    // The VASM folder through the native folder dialog, answered by the script.
    writeFileSync(script, `${JSON.stringify(join(tools, 'vasm'))}\n`, { flag: 'a' });
    await click('button', 'Browse for VASM folder');
    await waitFor((p) => document.querySelector('input[placeholder="Auto-detect"][aria-describedby$="assemblerPath-help"]')?.value === p, join(tools, 'vasm'));

    await page.evaluate(() => window.studio.store.set({ toolCheck: [] }));
    await click('button', 'Check installation');
    await waitFor(() => window.studio.store.get().toolCheck.length === 4);
    const entries = await state(() => Object.fromEntries(window.studio.store.get().toolCheck.map((e) => [e.id, e])));
    assert.equal(entries.compiler.status, 'ready', JSON.stringify(entries.compiler));
    assert.equal(entries.compiler.version, 'marrowBASIC 1.6.0');
    const lines = await state(() => [...document.querySelectorAll('.check-message')].map((m) => [m.dataset.status, m.textContent]));
    assert.deepEqual(lines[0], ['ready', entries.compiler.message]);
    assert.deepEqual(lines[1], [entries.assembler.status, entries.assembler.message]);
    assert.ok((await output()).some((l) => l.includes('Toolchain check') || l.startsWith('info: ')));

    await click('button', 'Save settings');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
    const saved = JSON.parse(await state(() => localStorage.getItem('marrowstudio.tools')));
    assert.equal(saved.compilerPath, compilerPath);
    assert.equal(saved.assemblerPath, join(tools, 'vasm'));
  });
});

describe('help', () => {
  test('a guide opens in the editor area, a link to a heading scrolls there, and Back returns from a second page', async () => {
    await chooseMenu('Help', 'Marrow Studio Guide');
    const region = await byRole('region', 'Marrow Studio Guide.md preview');
    assert.ok(region);
    assert.ok((await output()).includes('success: Opened Marrow Studio Guide.'));
    const back = await byRole('button', 'Back in help');
    assert.equal(await back.evaluate((b) => [b.disabled, b.title].join('|')), 'true|No previous help page');
    // The guide's pictures come out of the executable's resources, past the content policy.
    await waitFor(() => {
      const pictures = [...document.querySelectorAll('.help-page img')];
      return pictures.length >= 4 && pictures.every((img) => img.complete && img.naturalWidth >= 800);
    });

    await (await page.waitForSelector('.help-page a[href="#troubleshooting"]')).click();
    await waitFor(() => {
      const region = document.querySelector('.help-page');
      const heading = document.getElementById('help-heading-troubleshooting');
      return Math.abs(heading.getBoundingClientRect().top - region.getBoundingClientRect().top) < 4 || region.scrollTop + region.clientHeight >= region.scrollHeight - 1;
    });
    assert.ok(await state(() => document.querySelector('.help-page').scrollTop > 0));

    // A page of the compiler's help with a relative link, read from disk as the language help would be.
    const docs = join(home, 'docs');
    mkdirSync(join(docs, 'ref'), { recursive: true });
    writeFileSync(join(docs, 'index.md'), '# Language\n\nSee [PRINT](ref/print%20statement.md#syntax).\n');
    writeFileSync(join(docs, 'ref/print statement.md'), `# PRINT\n\n${'Text.\n\n'.repeat(80)}## Syntax\n\nPRINT expression\n`);
    await page.evaluate((path) => window.marrow.invoke('read_source_file', { path }).then((content) => window.studio.store.set({ helpPages: [{ path, content }], helpIndex: 0, helpShown: true })), join(docs, 'index.md'));
    await (await page.waitForSelector('.help-page a')).click();
    await byRole('region', 'print statement.md preview');
    await waitFor(() => document.querySelector('.help-page').scrollTop > 0);
    assert.equal(await back.evaluate((b) => b.disabled), false);
    await back.click();
    await byRole('region', 'index.md preview');
  });

  test('About shows the version line and closes', async () => {
    await chooseMenu('Help', 'About Marrow Studio');
    await byRole('dialog', 'Marrow Studio');
    const version = await state(() => window.studio.store.get().identity.version);
    const line = await state(() => document.querySelector('.about-version').textContent);
    assert.match(line, new RegExp(`^Version ${version.replace(/\./g, '\\.')} · built \\d{4}-\\d{2}-\\d{2} from \\S+$`));
    await click('button', 'Close about');
    await waitFor(() => !document.querySelector('[role="dialog"]'));
  });
});

describe('how it looks', () => {
  test('screenshots of the settings (both sections), the wizard, About and a help page, in both themes at 100% and 130%', async () => {
    const shots = screenshotsFolder();
    const setTheme = (theme) => showTheme(page, theme);
    const closeDialogs = async () => {
      await page.evaluate(() => {
        window.studio.prefs.cancelSettings();
        window.studio.store.set({ wizardOpen: false, aboutOpen: false });
      });
      await waitFor(() => !document.querySelector('[role="dialog"]'));
    };
    for (const scale of [1, 1.3]) {
      await page.evaluate((s) => window.studio.prefs.store({ ...window.studio.store.get().settings, uiScale: s }), scale);
      await waitFor((s) => Math.abs(window.devicePixelRatio - s) < 0.01, scale);
      const tag = scale === 1 ? '100' : '130';
      for (const theme of ['dark', 'light']) {
        await setTheme(theme);
        await page.evaluate(() => window.studio.help.openGuide('Marrow Studio Guide'));
        await frame();
        await page.screenshot({ path: join(shots, `help-${theme}-${tag}.png`) });
        await page.evaluate(() => document.querySelector('.help-page img').scrollIntoView({ block: 'center' }));
        await frame();
        await page.screenshot({ path: join(shots, `help-picture-${theme}-${tag}.png`) });

        await page.evaluate(() => window.studio.prefs.openSettings());
        await byRole('dialog', 'Settings');
        await frame();
        await page.screenshot({ path: join(shots, `settings-appearance-${theme}-${tag}.png`) });
        const scrolled = await page.evaluate(() => {
          const pane = document.querySelector('[role="dialog"] [role="region"]');
          pane.scrollTop = pane.scrollHeight;
          return pane.scrollTop;
        });
        assert.ok(scrolled > 0, 'the Appearance section scrolls');
        await frame();
        await page.screenshot({ path: join(shots, `settings-colour-${theme}-${tag}.png`) });
        // The sections share one scroller; the Toolchain section opens at its top all the same.
        await click('button', 'Toolchain');
        await byRole('region', 'Toolchain');
        assert.equal(await state(() => document.querySelector('[role="dialog"] [role="region"]').scrollTop), 0);
        await frame();
        await page.screenshot({ path: join(shots, `settings-toolchain-${theme}-${tag}.png`) });
        await closeDialogs();

        await page.evaluate(() => window.studio.store.set({ wizardOpen: true }));
        await byRole('dialog', 'Welcome to Marrow Studio');
        await frame();
        await page.screenshot({ path: join(shots, `wizard-${theme}-${tag}.png`) });
        await closeDialogs();

        await page.evaluate(() => window.studio.store.set({ aboutOpen: true }));
        await byRole('dialog', 'Marrow Studio');
        await frame();
        await page.screenshot({ path: join(shots, `about-${theme}-${tag}.png`) });
        await closeDialogs();
      }
    }
    await setTheme('dark');
    await page.evaluate(() => window.studio.prefs.store({ ...window.studio.store.get().settings, uiScale: 1 }));
  });
});
