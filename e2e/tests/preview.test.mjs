// The front end alone in a browser: it knows it is the preview and still uses core.wasm.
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

test('the browser preview shows its mode, the default target and no shell version', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForSelector('.status-bar');
  const status = await page.$eval('.status-bar', (el) => el.innerText.split('\n').map((s) => s.trim()));
  assert.deepEqual(status, ['Ready', 'Code 14px', 'Commodore 64', 'UTF-8', 'Browser preview']);
  assert.equal(await page.evaluate(() => window.marrow), undefined);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a stored light theme is in place before the first paint', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => localStorage.setItem('marrowstudio.theme', 'light'));
  // Read the attribute as soon as the body exists, before the module script has run.
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('readystatechange', () => {
      window.__themeAtParse ??= document.documentElement.getAttribute('data-theme');
    });
  });
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForSelector('.status-bar');
  assert.equal(await page.evaluate(() => window.__themeAtParse), 'light');
  assert.equal(await page.$eval('meta[name="theme-color"]', (m) => m.content), '#eceae3');
  await page.close();

  // Any other stored word reads as the dark theme.
  const other = await browser.newPage();
  await other.evaluateOnNewDocument(() => localStorage.setItem('marrowstudio.theme', 'sepia'));
  await other.goto(server.url, { waitUntil: 'load' });
  await other.waitForSelector('.status-bar');
  assert.equal(await other.evaluate(() => document.documentElement.getAttribute('data-theme')), null);
  assert.equal(await other.$eval('meta[name="theme-color"]', (m) => m.content), '#151511');
  await other.close();
});

test('without the back end, project operations say where they are available and new files live in memory', async () => {
  const page = await browser.newPage();
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.studio);
  const output = await page.evaluate(async () => {
    const { project, documents, store } = window.studio;
    await project.openProjectDialog();
    await project.openRecent('/somewhere/x.marrow');
    await project.saveProject();
    await documents.newFile();
    await documents.saveActiveDocument();
    return store.get().output.map((e) => `${e.kind}: ${e.text}`);
  });
  assert.deepEqual(output, [
    'info: Open Project is available in the installed desktop application.',
    'info: Recent projects are available in the installed desktop application.',
    'info: Save Project is available in the installed desktop application.',
    'info: Created untitled.mbs. Save it to choose its location.',
    'success: Saved in browser preview memory.',
  ]);
  const tabs = await page.$$eval('[role="tablist"][aria-label="Open files"] [role="tab"]', (t) => t.map((e) => e.getAttribute('aria-selected')));
  assert.deepEqual(tabs, ['true']);
  await page.close();
});
