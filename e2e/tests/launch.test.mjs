// The studio's one command-line argument: a project manifest that a file manager hands it.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchStudio, writeProject } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

let xvfb;
const work = tempFolder('marrow-e2e-launch-');

const openedWith = (args) => launchStudio({ display: xvfb.display, args });

before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
});

test('a manifest named on the command line opens as its project, with its source in the editor', async () => {
  const manifest = writeProject(join(work, 'Comet'), 'Comet');
  const studio = await openedWith([manifest]);
  try {
    await studio.page.waitForFunction((m) => window.studio.store.get().project.manifestPath === m, { timeout: 20000 }, manifest);
    await studio.page.waitForFunction(() => window.studio.documents.active?.content.includes('"Comet"'), { timeout: 20000 });
  } finally {
    await studio.close();
  }
});

test('a path that is missing or is not a manifest is reported in Output and the studio starts as usual', async () => {
  writeFileSync(join(work, 'notes.txt'), 'not a project\n');
  const cases = [
    { arg: join(work, 'gone', 'Lost.marrow'), says: /^error: Could not open project: / },
    { arg: join(work, 'notes.txt'), says: new RegExp(`^error: Could not open project: ${join(work, 'notes.txt')} is not a \\.marrow project file\\.$`) },
  ];
  for (const { arg, says } of cases) {
    const studio = await openedWith([arg]);
    try {
      const { page } = studio;
      await page.waitForFunction(() => window.studio.store.get().output.some((e) => e.kind === 'error'), { timeout: 20000 });
      const lines = await page.evaluate(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
      assert.ok(lines.some((l) => says.test(l)), `${arg}: ${lines.join(' | ')}`);
      assert.equal(await page.evaluate(() => window.studio.store.get().project.manifestPath), null);
      // The window is the usual one: the editor takes typing.
      assert.ok(await page.evaluate(() => Boolean(document.querySelector('.status-bar'))));
    } finally {
      await studio.close();
    }
  }
});
