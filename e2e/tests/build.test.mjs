// Building, checking and running from the window, in the real desktop app with the stand-in
// compiler and a stand-in emulator (and Stella from the distribution, when it is installed).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchStudio, makeHome, repoRoot } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';
import { screenshotsFolder, showTheme, painted } from '../lib/looks.mjs';

const standins = join(repoRoot, 'build/native/tests/tools');
let xvfb;
let studio;
let page;
let home;
// A project folder whose path has a space and letters outside ASCII.
const project = join(tempFolder('marrow-e2e-build-'), 'Jeux vidéo', 'Étoile');
const main = join(project, 'src/main.mbs');
let compiler;
let emulator;

/** What the stand-in compiler does on its next start. */
const compilerDoes = (config) => writeFileSync(`${compiler}.json`, JSON.stringify(config));
const output = () => page.evaluate(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
async function waitFor(fn, arg, timeout = 20000) {
  await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}
async function waitForOutput(text) {
  await waitFor((t) => window.studio.store.get().output.some((e) => e.text === t), text).catch(async (e) => {
    throw new Error(`${e.message}\nOutput:\n${(await output()).join('\n')}`);
  });
}
/** The button (or tab) whose accessible name is `name`, found through the accessibility tree. */
async function byRole(role, name) {
  // A button that opens a popup is exposed as a pop-up button: found by its name alone.
  const query = role === 'popup' ? `::-p-aria(${name})` : `::-p-aria([name="${name}"][role="${role}"])`;
  return page.waitForSelector(query, { timeout: 10000 });
}
const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

before(async () => {
  xvfb = await startXvfb();
  home = makeHome();
  mkdirSync(join(project, 'src'), { recursive: true });
  writeFileSync(
    join(project, 'Étoile.marrow'),
    JSON.stringify({
      format: 'marrow-project',
      version: 1,
      name: 'Étoile',
      target: 'c64',
      targets: ['c64', 'atari2600'],
      main: 'src/main.mbs',
      assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] },
    }),
  );
  writeFileSync(main, 'PROC MAIN\n    PRINT 1\nENDPROC\n');
  mkdirSync(join(home, 'tools/vasm'), { recursive: true });
  compiler = join(home, 'tools/marrowbasic');
  symlinkSync(join(standins, 'marrowbasic/marrowbasic_standin'), compiler);
  const assembler = join(home, 'tools/vasm/vasm6502_oldstyle');
  copyFileSync(join(standins, 'vasm/vasm_standin'), assembler);
  chmodSync(assembler, 0o755);
  // The stand-in emulator finds its script and record beside its own file, so it is copied.
  mkdirSync(join(home, 'emu'));
  emulator = join(home, 'emu/x64sc');
  copyFileSync(join(standins, 'emulators/emulator_standin'), emulator);
  chmodSync(emulator, 0o755);

  studio = await launchStudio({ display: xvfb.display, home, env: { SDL_AUDIODRIVER: 'dummy' } });
  page = studio.page;
  await waitFor(() => window.studio);
  await page.evaluate(
    async (manifestPath, settings) => {
      const { store, project } = window.studio;
      store.set({ settings: { ...store.get().settings, ...settings } });
      await project.openProject(manifestPath);
    },
    join(project, 'Étoile.marrow'),
    { compilerPath: compiler, assemblerPath: assembler, emulatorSelections: { c64: emulator, atari2600: '/usr/bin/stella' } },
  );
  await waitFor((m) => window.studio.store.get().documents.some((d) => d.path === m), main);
});
after(async () => {
  await studio?.invoke('stop_emulator', {});
  await studio?.close();
  await xvfb?.stop();
});

describe('build, check and run in the desktop app', () => {
  test('a typed error shows as a squiggle at once and as the compiler’s problem after the check', async () => {
    compilerDoes({ exitCode: 1, stderr: '{source}:2:11: error: Unknown word PRNT\n' });
    await page.click('.monaco-editor .view-lines');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    // No Enter after the name: a completion list that opens over "lives" would take it.
    await page.keyboard.type('DIM lives');
    // The live check needs no compiler: its squiggle and problem are there before any check answers.
    await waitFor(() => window.studio.store.get().problems.some((p) => p.message.startsWith('DIM declarations need a type.')));
    await page.waitForSelector('.monaco-editor .squiggly-error');
    await waitFor(() => window.studio.store.get().problems.some((p) => p.message === 'Unknown word PRNT'));
    const problems = await page.evaluate(() => window.studio.store.get().problems);
    assert.deepEqual(
      problems.map((p) => `${p.filePath}:${p.lineNumber}:${p.startColumn} ${p.message}`),
      [
        `${main}:2:11 Unknown word PRNT`,
        `${main}:4:1 DIM declarations need a type. Add AS U8, AS I16, AS STRING, or another supported type.`,
      ],
    );
    // The tab's badge counts them; the check's shadow path never reaches the list.
    await byRole('tab', 'Problems 2 problems');
    // The squiggles follow the list: the list is published first.
    await waitFor(() => document.querySelectorAll('.monaco-editor .squiggly-error').length >= 2);
  });

  test('a problem row pressed with the mouse, Space or Enter lands on its line and column', async () => {
    const tab = await byRole('tab', 'Problems 2 problems');
    await tab.click();
    const row = await page.waitForSelector(`button[title="main.mbs:2:11 — Unknown word PRNT"]`);
    const ways = {
      mouse: () => row.click(),
      Space: async () => {
        await row.focus();
        await page.keyboard.press('Space');
      },
      Enter: async () => {
        await row.focus();
        await page.keyboard.press('Enter');
      },
    };
    for (const [way, press] of Object.entries(ways)) {
      // Put the cursor somewhere else first, so landing is the row's doing.
      await page.evaluate(() => window.studio.editor.instance.setPosition({ lineNumber: 1, column: 1 }));
      await press();
      await waitFor(() => window.studio.editor.instance.getSelection().startColumn === 11);
      const selection = await page.evaluate(() => {
        const s = window.studio.editor.instance.getSelection();
        return [s.startLineNumber, s.startColumn, s.endLineNumber, s.endColumn, window.studio.editor.instance.hasTextFocus()];
      });
      assert.deepEqual(selection, [2, 11, 2, 12, true], way);
    }
  });

  test('Build and run saves, builds, launches the emulator and reports each step', async () => {
    compilerDoes({ stdout: 'compiled {source}\n', products: [{ path: 'build/{stem}.prg', text: 'PRG' }] });
    const button = await byRole('button', 'Build and run');
    await button.click();
    await waitFor(() => window.studio.store.get().output.some((e) => e.text.startsWith('Launched ')));
    const log = await output();
    const artifact = /^success: Built (.*)$/m.exec(log.join('\n'))[1];
    assert.ok(artifact.startsWith(join(project, 'src/build/')) && artifact.endsWith('main.prg'), artifact);
    assert.ok(log.includes(`success: Launched ${artifact} for Commodore 64.`), log.join('\n'));
    for (const line of [`success: Saved ${main}`, `command: Building ${main}`, `success: Built ${artifact}`]) {
      assert.ok(log.includes(line), `${line}\n${log.join('\n')}`);
    }
    assert.ok(log.some((l) => l.startsWith('info: compiled ')), log.join('\n'));
    assert.equal(readFileSync(main, 'utf8'), 'PROC MAIN\n    PRINT 1\nENDPROC\nDIM lives');
    const calls = readFileSync(`${emulator}.calls`, 'utf8');
    const pid = Number(/^pid (\d+)$/m.exec(calls)[1]);
    assert.ok(calls.includes(`arg ${artifact}`), calls);
    assert.ok(alive(pid), 'the emulator process runs');
    assert.equal(await page.evaluate(() => window.studio.store.get().phase), 'running');
    await page.waitForSelector('::-p-text(Emulator running)');
    // The Output tab is active after a build, and its log is on screen.
    await byRole('tab', 'Output');
    assert.equal(await page.$eval('[role="log"]', (l) => l.textContent.includes('Launched')), true);
  });

  test('the Run menu’s Build and Build and run reach the build and the launch', async () => {
    compilerDoes({ products: [{ path: 'build/{stem}.prg', text: 'PRG' }] });
    const choose = async (label) => {
      await (await byRole('menuitem', 'Run')).click();
      const item = await page.waitForFunction(
        (l) => [...document.querySelectorAll('.menu-popup[aria-label="Run"] .menu-item')].find((b) => b.querySelector('.menu-label')?.textContent === l),
        { timeout: 10000, polling: 50 },
        label,
      );
      await item.asElement().click();
    };
    await page.evaluate(() => window.studio.store.set({ output: [] }));
    await choose('Build');
    await waitForOutput(`Building ${main}`);
    await waitFor(() => window.studio.store.get().phase === 'idle');
    assert.equal((await output()).some((l) => l.startsWith('success: Launched ')), false);
    await choose('Build and run');
    await waitFor(() => window.studio.store.get().output.some((e) => e.text.startsWith('Launched ')));
    assert.equal(await page.evaluate(() => window.studio.store.get().phase), 'running');
  });

  test('a build asked for twice at once runs once', async () => {
    compilerDoes({ sleepMs: 1500, products: [{ path: 'build/{stem}.prg', text: 'PRG' }] });
    const before = (await output()).filter((l) => l.startsWith('command: Building')).length;
    await page.evaluate(() => {
      void window.studio.build.builder.build();
      void window.studio.build.builder.build();
    });
    await byRole('button', 'Building');
    await waitFor(() => window.studio.store.get().phase !== 'building');
    const log = await output();
    assert.equal(log.filter((l) => l.startsWith('command: Building')).length - before, 1);
    assert.ok(log.includes('info: A build is already running. Wait for it to finish, then build again.'));
  });

  test('a compiler that prints 10 MB of garbage fails the build with one catch-all problem', async () => {
    const line = 'x\u0001\u0007 garbage \ufffd without a place ';
    compilerDoes({ exitCode: 2, stdout: 'begin\n', stderr: `${line.repeat(Math.ceil((10 * 1024 * 1024) / line.length))}\nend` });
    await page.evaluate(() => window.studio.store.set({ output: [] }));
    await page.evaluate(() => window.studio.build.builder.build());
    const state = await page.evaluate(() => {
      const s = window.studio.store.get();
      return { phase: s.phase, problems: s.problems.map((p) => `${p.lineNumber}:${p.startColumn} ${p.message}`), sizes: s.output.map((e) => [e.kind, e.text.length]) };
    });
    assert.equal(state.phase, 'error');
    assert.ok(state.problems.includes('1:1 The compiler rejected this source. See Output for the complete compiler message.'), state.problems.join('\n'));
    const stderr = state.sizes.find(([kind, size]) => kind === 'error' && size > 10 * 1024 * 1024);
    assert.ok(stderr, JSON.stringify(state.sizes));
    // The first failed build opened Problems; on Output the log shows both ends of the text.
    assert.equal(await page.evaluate(() => window.studio.store.get().bottomTab), 'problems');
    await (await byRole('tab', 'Output with errors')).click();
    await waitFor(() => {
      const text = document.querySelector('[role="log"]')?.textContent ?? '';
      return /characters not shown/.test(text) && text.includes('without a place \nend');
    });
  });

  test('Stella from the distribution starts on the private display', async (t) => {
    if (!existsSync('/usr/bin/stella')) {
      t.skip('Stella is not installed (scripts/install-deps installs it): the real emulator case is skipped.');
      return;
    }
    // A 4 KB cartridge that loops for ever.
    const rom = new Array(4096).fill(0xea);
    rom.splice(0, 3, 0x4c, 0x00, 0xf0);
    rom.splice(0xffc, 4, 0x00, 0xf0, 0x00, 0xf0);
    compilerDoes({ products: [{ path: 'build/{stem}.bin', bytes: rom }] });
    await page.evaluate(() => window.studio.project.setActiveTarget('atari2600'));
    await waitFor(() => window.studio.store.get().activeTarget === 'atari2600');
    await page.evaluate(() => window.studio.build.builder.buildAndRun());
    await waitFor(() => window.studio.store.get().output.some((e) => e.text.endsWith(' for Atari 2600.')), undefined, 60000).catch(
      async (e) => {
        throw new Error(`${e.message}\nOutput:\n${(await output()).join('\n')}\n${studio.log()}`);
      },
    );
    // The stand-in it replaced was closed first; Stella's window is on our display.
    let windows = '';
    for (let i = 0; i < 100 && !windows.includes('Stella'); i++) {
      windows = execFileSync('xwininfo', ['-root', '-tree'], { env: { ...process.env, DISPLAY: xvfb.display } }).toString();
      if (!windows.includes('Stella')) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(windows.includes('Stella'), windows);
    const calls = readFileSync(`${emulator}.calls`, 'utf8');
    const firstPid = Number(/^pid (\d+)$/m.exec(calls)[1]);
    assert.equal(alive(firstPid), false);
  });

  test('screenshots in both themes: problems, output and the Options popover', async () => {
    const shots = screenshotsFolder();
    const setTheme = (theme) => showTheme(page, theme);
    const frame = () => painted(page);
    await page.evaluate(() => window.studio.build.builder.setOptions({ optimize: 'speed', showWarnings: true }));
    await byRole('popup', 'Options 2 compiler options enabled');
    for (const theme of ['dark', 'light']) {
      await setTheme(theme);
      await page.evaluate(() => window.studio.store.set({ bottomTab: 'problems', bottomExpanded: true }));
      await frame();
      await page.screenshot({ path: join(shots, `build-problems-${theme}.png`) });
      await page.evaluate(() => window.studio.store.set({ bottomTab: 'output' }));
      const options = await byRole('popup', 'Options 2 compiler options enabled');
      await options.click();
      await page.waitForSelector('::-p-aria([name="Compiler parameters"][role="dialog"])');
      await frame();
      await page.screenshot({ path: join(shots, `build-options-${theme}.png`) });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('.options-popover'));
    }
    await setTheme('dark');
    await page.evaluate(() => window.studio.build.builder.resetOptions());
    await byRole('popup', 'Options');
  });
});
