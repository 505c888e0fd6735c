// Native dialogs: answered by a dialog script in automated runs, and shown for real without one.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import { launchStudio } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

let xvfb;
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
});

const readLog = (path) =>
  readFileSync(`${path}.log`, 'utf8')
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => JSON.parse(line));

describe('a dialog script answers the dialogs', () => {
  test('line by line in call order, appended lines included, and logs what each would have shown', async () => {
    const script = join(tempFolder('marrow-e2e-dialogs-'), 'answers.jsonl');
    writeFileSync(
      script,
      ['["/p/game.marrow"]', '"/p/assets"', 'null', '"Delete"', '"Yes"', '"New name"', '"first"', '"second"'].join('\n') + '\n',
    );
    const studio = await launchStudio({ display: xvfb.display, env: { MARROW_DIALOG_SCRIPT: script } });
    try {
      const filters = [{ name: 'Marrow project', extensions: ['marrow'] }];
      assert.deepEqual(await studio.dialog('openFile', { title: 'Open project', defaultPath: '/p', filters }), ['/p/game.marrow']);
      assert.equal(await studio.dialog('openFolder', { title: 'Projects folder' }), '/p/assets');
      assert.equal(await studio.dialog('saveFile', { defaultPath: '/p/src/untitled.mbi' }), null);
      assert.equal(
        await studio.dialog('message', { title: 'Delete file?', message: 'This will permanently remove a.mbs from the project.', kind: 'warning', buttons: ['Cancel', 'Delete'] }),
        'Delete',
      );
      assert.equal(await studio.dialog('ask', { message: 'Move it to src/a.mbs?' }), true);
      assert.equal(await studio.dialog('prompt', { title: 'Rename project', defaultValue: 'Old' }), 'New name');
      // Called together, they are answered in the order they were called.
      assert.deepEqual(
        await studio.page.evaluate(() =>
          Promise.all([window.marrow.dialog('prompt', { title: 'A' }), window.marrow.dialog('prompt', { title: 'B' })]),
        ),
        ['first', 'second'],
      );
      // Used up: Cancel, and No for a question.
      assert.equal(await studio.dialog('ask', { message: 'Again?' }), false);
      appendFileSync(script, 'not json\n"/p/late.mbs"\n');
      assert.equal(await studio.dialog('saveFile', {}), null);
      assert.equal(await studio.dialog('saveFile', {}), '/p/late.mbs');

      const log = readLog(script);
      assert.equal(log.length, 11);
      assert.equal(
        readFileSync(`${script}.log`, 'utf8').split('\n')[0],
        '{"kind":"openFile","title":"Open project","message":"","defaultPath":"/p","filters":[{"name":"Marrow project","extensions":["marrow"]}]}',
      );
      assert.deepEqual(log.map((l) => l.kind), [
        'openFile', 'openFolder', 'saveFile', 'message', 'ask', 'prompt', 'prompt', 'prompt', 'ask', 'saveFile', 'saveFile',
      ]);
      assert.deepEqual(log[3], {
        kind: 'message',
        title: 'Delete file?',
        message: 'This will permanently remove a.mbs from the project.',
        defaultPath: '',
        filters: [],
      });
      assert.deepEqual([log[6].title, log[7].title], ['A', 'B']);
      // The window never showed a dialog, so the page kept working all along.
      assert.deepEqual(await studio.invoke('cancel_emulator_scan', {}), { ok: true, value: null });
    } finally {
      await studio.close();
    }
  });
});

describe('without a script the dialogs are real', () => {
  test('file, prompt and message dialogs show with their titles and answer what the person did', async () => {
    const run = promisify(execFile);
    const env = { ...process.env, DISPLAY: xvfb.display };
    const xdotool = (...args) => run('xdotool', args, { env });
    // Waits for a window with this title to show, and answers its id.
    const windowTitled = async (title) => {
      for (let i = 0; i < 200; i++) {
        const found = await xdotool('search', '--onlyvisible', '--name', `^${title}$`).catch(() => null);
        const id = found?.stdout.trim().split('\n')[0];
        if (id) return id;
        await sleep(100);
      }
      throw new Error(`no window titled ${title} showed`);
    };
    const studio = await launchStudio({ display: xvfb.display });
    let closed = false;
    try {
      const dir = tempFolder('marrow-e2e-dialog-files-');
      writeFileSync(join(dir, 'game.marrow'), '{}\n');
      const open = studio.dialog('openFile', {
        title: 'Open project',
        defaultPath: dir,
        filters: [{ name: 'Marrow project', extensions: ['marrow'] }],
      });
      const openWindow = await windowTitled('Open project');
      await xdotool('windowfocus', '--sync', openWindow);
      await xdotool('type', 'game.marrow');
      await xdotool('key', 'Return');
      assert.deepEqual(await open, [join(dir, 'game.marrow')]);

      const prompt = studio.dialog('prompt', { title: 'Rename project', message: 'New name:', defaultValue: 'Old' });
      const promptWindow = await windowTitled('Rename project');
      await xdotool('windowfocus', '--sync', promptWindow);
      await xdotool('key', 'ctrl+a');
      await xdotool('type', 'Marrow Quest');
      await xdotool('key', 'Return');
      assert.equal(await prompt, 'Marrow Quest');

      const message = studio.dialog('message', { title: 'Delete file?', message: 'Sure?', buttons: ['Cancel', 'Delete'] });
      const messageWindow = await windowTitled('Delete file\\?');
      await xdotool('windowfocus', '--sync', messageWindow);
      // Escape presses the Cancel button.
      await xdotool('key', 'Escape');
      assert.equal(await message, 'Cancel');

      // Closing the studio while a dialog is open cancels it and still ends the process.
      void studio.dialog('message', { title: 'Still open', message: 'Close me.', buttons: ['Keep', 'Drop'] }).catch(() => {});
      await windowTitled('Still open');
      closed = true;
      assert.deepEqual(await studio.close(), { code: 0, signal: null });
    } finally {
      if (!closed) await studio.close();
    }
  });
});
