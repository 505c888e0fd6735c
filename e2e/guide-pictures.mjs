// Takes the pictures of the studio guide (frontend/guides/images/) from the real desktop app,
// so they can be taken again whenever the window changes: `node guide-pictures.mjs` after
// `make build`. Not a test: it checks nothing beyond what it waits for.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchStudio, makeHome, repoRoot } from './lib/studio.mjs';
import { startXvfb } from './lib/xvfb.mjs';

const out = join(repoRoot, 'frontend/guides/images');
mkdirSync(out, { recursive: true });

const home = makeHome();
const folder = join(home, 'Documents/Programming/Invaders');
const files = {
  'src/main.mbs': [
    "' Invaders: the player's ship, the score and the lives.",
    'DIM score AS BYTE',
    'DIM lives AS BYTE',
    '',
    'PROC MAIN',
    '  score = 0',
    '  lives = 3',
    '  PRINT "INVADERS"',
    '  AddPoints',
    'ENDPROC',
    '',
    'PROC AddPoints',
    '  score = score + 10',
    'ENDPROC',
    '',
  ].join('\n'),
  'src/levels.mbi': "' The level table.\nDIM level AS BYTE\n",
  'docs/notes.md': '# Notes\n\nThe score goes up by 10 for each invader.\n',
};
for (const [rel, text] of Object.entries(files)) {
  mkdirSync(join(folder, rel, '..'), { recursive: true });
  writeFileSync(join(folder, rel), text);
}
for (const sub of ['sprites', 'charsets', 'tiles', 'shapes', 'sound', 'music', 'generated', 'build']) mkdirSync(join(folder, sub), { recursive: true });
const manifest = join(folder, 'Invaders.marrow');
writeFileSync(
  manifest,
  `${JSON.stringify({ format: 'marrow-project', version: 1, name: 'Invaders', target: 'c64', targets: ['c64'], main: 'src/main.mbs', assets: { sprites: [], sounds: [], music: [] } }, null, 2)}\n`,
);

const xvfb = await startXvfb();
const studio = await launchStudio({ display: xvfb.display, home });
const { page } = studio;
const waitFor = (fn, arg) => page.waitForFunction(fn, { timeout: 20000, polling: 50 }, arg);
const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const shoot = async (name) => {
  await page.evaluate(() => document.activeElement?.blur());
  await frame();
  await page.screenshot({ path: join(out, name) });
};
const clickButton = async (label, within = 'body') => {
  const handle = await page.waitForFunction(
    ([l, w]) => [...document.querySelector(w).querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === l),
    { timeout: 20000 },
    [label, within],
  );
  await handle.asElement().click();
};

try {
  await waitFor(() => window.studio?.prefs.started);
  await page.evaluate((p) => window.studio.project.openProject(p), manifest);
  await waitFor(() => window.studio.store.get().documents.some((d) => d.name === 'main.mbs'));
  await page.click('[role="treeitem"][data-path="src"]');
  await page.waitForSelector('[role="treeitem"][data-path="src/levels.mbi"]');

  // The workspace, with a project search in the bottom panel.
  await page.click('button[aria-label="Find in project"]');
  await page.type('input[aria-label="Search text in project files"]', 'score');
  await page.keyboard.press('Enter');
  await waitFor(() => document.querySelector('.search-summary'));
  await page.evaluate(() => window.studio.editor.focus?.());
  await shoot('workspace.png');

  // The Format popover over the editor.
  await page.click('button[aria-label="Format"]');
  await page.waitForSelector('[role="menu"][aria-label="Format casing"]');
  await frame();
  await page.screenshot({ path: join(out, 'format-popover.png'), clip: { x: 0, y: 0, width: 900, height: 260 } });
  await page.keyboard.press('Escape');

  // Settings, Appearance: the highlight picker.
  await page.evaluate(() => window.studio.prefs.openSettings());
  await page.waitForSelector('[role="dialog"] [role="group"][aria-label="Highlight colour wheel"]');
  await page.evaluate(() => {
    const pane = document.querySelector('[role="dialog"] [role="region"]');
    const heading = [...pane.querySelectorAll('h3')].find((h) => h.textContent === 'Highlight colour');
    pane.scrollTop += heading.getBoundingClientRect().top - pane.getBoundingClientRect().top - 24;
  });
  await shoot('highlight-picker.png');
  await page.evaluate(() => window.studio.prefs.cancelSettings());
  await waitFor(() => !document.querySelector('[role="dialog"]'));

  // The C64 Sprite Workshop with a small invader drawn in it.
  await page.evaluate(() => window.studio.store.set({ workshop: { kind: 'c64Sprite', machine: null } }));
  await page.waitForSelector('canvas[aria-label="Sprite pixel grid"]');
  const grid = await page.$('canvas[aria-label="Sprite pixel grid"]');
  const box = await grid.boundingBox();
  const invader = ['  X     X  ', '   X   X   ', '  XXXXXXX  ', ' XX XXX XX ', 'XXXXXXXXXXX', 'X XXXXXXX X', 'X X     X X', '   XX XX   '];
  for (const [r, line] of invader.entries()) {
    for (const [c, ch] of [...line].entries()) {
      if (ch !== 'X') continue;
      await page.mouse.click(box.x + ((c + 6.5) * box.width) / 24, box.y + ((r + 6.5) * box.height) / 21);
    }
  }
  await clickButton('Add frame');
  await clickButton('Frame 1');
  await shoot('sprite-workshop.png');
} finally {
  await studio.close();
  await xvfb.stop();
}
