// Build, check and run in the browser preview: nothing is compiled, the build is simulated.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchChromium, serveDist } from '../lib/preview.mjs';

let server;
let browser;
before(async () => {
  server = await serveDist();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  server?.close();
});

test('Build and run in the preview reports the simulated command with the chosen options', async () => {
  const page = await browser.newPage();
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.studio);
  // The first-run wizard greets a fresh preview too; Escape puts the tools off.
  await page.waitForFunction(() => window.studio.store.get().wizardOpen);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.studio.store.get().wizardOpen);
  await page.evaluate(async () => {
    const { documents, build, store } = window.studio;
    await documents.newFile();
    const doc = store.get().documents[0];
    documents.update(doc.id, { content: 'PROC MAIN\n    PRINT 1\nENDPROC\n' });
    build.builder.setOptions({ optimize: 'speed', region: 'REGION_PAL' });
    store.set({ output: [] });
  });
  const button = await page.waitForSelector('::-p-aria([name="Build and run"][role="button"])');
  await button.click();
  await page.waitForFunction(() => window.studio.store.get().phase === 'running', { timeout: 10000 });
  const output = await page.evaluate(() => window.studio.store.get().output.map((e) => `${e.kind}: ${e.text}`));
  assert.deepEqual(output, [
    'success: Saved in browser preview memory.',
    'command: Building untitled.mbs',
    'command: marrowbasic build untitled.mbs --set target=c64 --set optimize=speed --set region=REGION_PAL',
    'info: Browser preview: simulated c64 build completed.',
    'success: Built untitled.prg',
    'success: Launched untitled.prg for Commodore 64.',
  ]);
  // The Output tab shows them, and its log is announced politely.
  assert.equal(await page.$eval('[role="log"]', (l) => l.getAttribute('aria-live')), 'polite');
  await page.close();
});
