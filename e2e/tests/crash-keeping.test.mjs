// What a studio killed with SIGKILL leaves for the next start: the text typed two seconds before,
// and the settings and project saved a second before. The web view writes its own storage to
// disk only about once a minute, so none of this may depend on it.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { launchStudio, makeHome } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

let xvfb;
const home = makeHome();
const project = join(home, 'Documents/Programming/Keep');
const manifestPath = join(project, 'Keep.marrow');
const mainPath = join(project, 'src/main.mbs');

/**
 * A launch over the shared home whose native dialogs take `answers` in order. The first-run
 * wizard is left to the stored answer, so a lost answer shows as the wizard coming back.
 */
async function start(...answers) {
  const script = join(tempFolder('marrow-e2e-keeping-'), 'dialogs.jsonl');
  writeFileSync(script, answers.map((a) => `${JSON.stringify(a)}\n`).join(''));
  const studio = await launchStudio({ display: xvfb.display, home, env: { MARROW_DIALOG_SCRIPT: script }, firstRun: true });
  const shown = () => (existsSync(`${script}.log`) ? readFileSync(`${script}.log`, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l)) : []);
  const waitFor = (fn, arg) => studio.page.waitForFunction(fn, { timeout: 20000, polling: 50 }, arg);
  await waitFor(() => window.studio?.prefs.started);
  /** Clicks the button whose accessible name is `name`. */
  const click = async (name) => {
    await (await studio.page.waitForSelector(`::-p-aria([name="${name}"][role="button"])`, { timeout: 20000 })).click();
  };
  return { ...studio, shown, waitFor, click, state: (fn, arg) => studio.page.evaluate(fn, arg) };
}

/** Kills the studio the way a crash would: no close, no unload, no flush. */
async function crash(studio) {
  const exited = new Promise((resolve) => studio.proc.once('exit', resolve));
  studio.proc.kill('SIGKILL');
  await exited;
}

before(async () => {
  xvfb = await startXvfb();
  mkdirSync(join(project, 'src'), { recursive: true });
  writeFileSync(
    manifestPath,
    JSON.stringify({ format: 'marrow-project', version: 1, name: 'Keep', target: 'c64', targets: ['c64'], main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } }),
  );
  writeFileSync(mainPath, 'PROC MAIN\nENDPROC\n');
});
after(async () => {
  await xvfb?.stop();
});

describe('a studio killed shortly after a change', () => {
  test('keeps the first-run answer, the project opened and the settings saved a second before', async () => {
    // All within the first seconds of the first start, before the web view wrote anything.
    const first = await start();
    await first.click('I will install these later');
    await first.click('Not now');
    await first.state((path) => window.studio.project.openProject(path), manifestPath);
    await first.state(() => window.studio.prefs.openSettings());
    await first.click('Large 130%');
    await first.click('Save settings');
    assert.equal(await first.state(() => JSON.parse(localStorage.getItem('marrowstudio.tools')).uiScale), 1.3);
    await sleep(1000);
    await crash(first);

    const next = await start();
    try {
      await next.waitFor((path) => window.studio.store.get().project.manifestPath === path, manifestPath);
      assert.equal(await next.state(() => window.studio.store.get().wizardOpen), false);
      assert.equal(await next.state(() => window.studio.store.get().settings.uiScale), 1.3);
      assert.deepEqual(await next.state(() => JSON.parse(localStorage.getItem('marrowstudio.recentProjects'))), [{ path: manifestPath, name: 'Keep' }]);
    } finally {
      await next.close();
    }
  });

  test('offers back the text typed two seconds before, and again after a second crash', async () => {
    const first = await start();
    await first.waitFor((path) => window.studio.store.get().documents.some((d) => d.path === path), mainPath);
    await first.page.click('.monaco-editor .view-lines');
    await first.page.keyboard.down('Control');
    await first.page.keyboard.press('End');
    await first.page.keyboard.up('Control');
    await first.page.keyboard.type('REM typed before the crash');
    await first.waitFor(() => window.studio.store.get().documents[0].content.endsWith('REM typed before the crash'));
    const typed = await first.state(() => window.studio.store.get().documents[0].content);
    await sleep(2000);
    await crash(first);

    const question = 'MarrowStudio closed before your edits to ' + mainPath + ' were saved. Recover them?';
    // Yes, then killed again before anything else happens: the text is still kept.
    const second = await start('Yes');
    await second.waitFor((t) => window.studio.store.get().documents.some((d) => d.content === t), typed);
    assert.deepEqual(second.shown().map((d) => [d.kind, d.title, d.message]), [['ask', 'Recover unsaved edits', question]]);
    assert.equal(readFileSync(mainPath, 'utf8'), 'PROC MAIN\nENDPROC\n');
    await crash(second);

    const third = await start('Yes');
    try {
      await third.waitFor((t) => window.studio.store.get().documents.some((d) => d.content === t && d.savedContent !== t), typed);
      // Saving ends the keeping: a clean close and start ask nothing.
      await third.state(() => window.studio.documents.saveActiveDocument());
      assert.equal(readFileSync(mainPath, 'utf8'), typed);
      await third.waitFor(() => window.marrow.invoke('keeping_entries').then((e) => e.length === 0));
    } finally {
      await third.close();
    }
    const fourth = await start();
    try {
      await fourth.waitFor(() => performance.getEntriesByName('marrow.startup.offered').length === 1);
      assert.deepEqual(fourth.shown(), []);
    } finally {
      await fourth.close();
    }
  });
});
