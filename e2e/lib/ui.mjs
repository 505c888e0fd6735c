// Driving the studio's web view the way a person would: buttons and menus found by the text they
// show, fields typed into, strokes dragged across a grid canvas, and waits on conditions (never
// on fixed times). Each helper takes the page first; `onPage` binds them to a page that a test
// file only has once its `before` has launched the studio.

/** Waits until `fn(arg)` holds in the page, polling every 50 ms. */
export function waitFor(page, fn, arg, timeout = 15000) {
  return page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}

/** Waits until the Output panel holds the line `kind: text`. */
export function waitForOutput(page, text, timeout) {
  return waitFor(page, (t) => window.studio.store.get().output.some((e) => `${e.kind}: ${e.text}` === t), text, timeout);
}

/**
 * Clicks the button in `scope` whose aria-label (or, without one, whose text) is `name`. With
 * `orStrong` a button whose <strong> heading reads `name` counts too (the cards that carry a
 * title and a line of description).
 */
export async function clickButton(page, name, scope, { orStrong = false } = {}) {
  const handle = await page.evaluateHandle(
    (s, n, strong) => [...document.querySelectorAll(`${s} button`)].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === n || (strong && b.querySelector('strong')?.textContent === n)) ?? null,
    scope,
    name,
    orStrong,
  );
  const el = handle.asElement();
  if (!el) throw new Error(`no button ${name}`);
  await el.click();
}

/** Opens `menu` in the menu bar and clicks its item labelled `item`. */
export async function chooseMenu(page, menu, item) {
  for (const t of await page.$$('[role="menubar"] > button')) {
    if ((await t.evaluate((b) => b.textContent)) !== menu) continue;
    await t.click();
    await page.waitForSelector(`[role="menu"][aria-label="${menu}"]`);
    const handle = await page.evaluateHandle(
      (m, i) => [...document.querySelectorAll(`[role="menu"][aria-label="${m}"] [role="menuitem"]`)].find((b) => b.querySelector('.menu-label')?.textContent.trim() === i) ?? null,
      menu,
      item,
    );
    const el = handle.asElement();
    if (!el) throw new Error(`no item ${item} in ${menu}`);
    return el.click();
  }
  throw new Error(`no menu ${menu}`);
}

/** Replaces the text of the field at `selector` with `text`, as a triple click and typing do. */
export async function typeInto(page, selector, text) {
  const input = await page.$(selector);
  await input.click({ clickCount: 3 });
  await input.type(text);
}

/**
 * A stroke on the grid canvas at `selector` of `cols` × `rows` cells: pressed on the centre of
 * the first [row, col] cell, dragged through the others and released on the last.
 */
export async function strokeGrid(page, selector, cells, cols, rows) {
  const grid = await page.$(selector);
  const box = await grid.boundingBox();
  const at = ([r, c]) => [box.x + ((c + 0.5) * box.width) / cols, box.y + ((r + 0.5) * box.height) / rows];
  await page.mouse.move(...at(cells[0]));
  await page.mouse.down();
  for (const cell of cells.slice(1)) await page.mouse.move(...at(cell), { steps: 2 });
  await page.mouse.up();
}

/**
 * Records every text the status line at `selector` shows from now on, for `waitForStatus`
 * (a status can be replaced within a frame, by auto-save for one). With `current` the text
 * it shows now counts as seen.
 */
export function recordStatuses(page, selector, { current = false } = {}) {
  return page.evaluate(
    (s, now) => {
      const el = document.querySelector(s);
      window.__statuses = now ? [el.textContent] : [];
      new MutationObserver(() => window.__statuses.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
    },
    selector,
    current,
  );
}

/**
 * Waits until the recorded status line has shown `text` since the last wait; unless `keep` is
 * set, that text and everything before it are used up, so the next wait needs a newer one.
 */
export function waitForStatus(page, text, { keep = false, timeout } = {}) {
  return waitFor(
    page,
    ([t, k]) => {
      const seen = window.__statuses ?? [];
      const at = seen.indexOf(t);
      if (at < 0) return false;
      if (!k) seen.splice(0, at + 1);
      return true;
    },
    [text, keep],
    timeout,
  );
}

/** Leaves the workshop for the code and opens `source` in the editor; answers null. */
export function backToCode(page, source) {
  return page.evaluate(async (s) => {
    const { store, workshops, documents } = window.studio;
    const stored = JSON.parse(localStorage.getItem('marrowstudio.tools'));
    store.set({ settings: { ...store.get().settings, ...stored }, output: [] });
    workshops.closeWorkshop();
    await documents.openTextFiles([s]);
    return null;
  }, source);
}

/** Presses Build and waits for the Output panel's success line. */
export async function pressBuild(page, timeout) {
  const build = await page.waitForSelector('::-p-aria([name="Build"][role="button"])');
  await build.click();
  await waitFor(page, () => window.studio.store.get().output.some((e) => e.kind === 'success' && e.text.startsWith('Built ')), undefined, timeout);
}

/** Polls a condition on the disk (not in the page) until it holds. */
export async function until(check, timeout = 15000) {
  const end = Date.now() + timeout;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${check}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/**
 * The helpers above bound to the page `getPage()` answers when they run, with the test file's
 * own default button scope and wait timeout.
 */
export function onPage(getPage, { scope, timeout = 15000 } = {}) {
  return {
    waitFor: (fn, arg) => waitFor(getPage(), fn, arg, timeout),
    waitForOutput: (text) => waitForOutput(getPage(), text, timeout),
    clickButton: (name, s = scope, options) => clickButton(getPage(), name, s, options),
    chooseMenu: (menu, item) => chooseMenu(getPage(), menu, item),
    typeInto: (selector, text) => typeInto(getPage(), selector, text),
    strokeGrid: (selector, cells, cols, rows) => strokeGrid(getPage(), selector, cells, cols, rows),
    recordStatuses: (selector, options) => recordStatuses(getPage(), selector, options),
    waitForStatus: (text, options) => waitForStatus(getPage(), text, { timeout, ...options }),
    backToCode: (source) => backToCode(getPage(), source),
    pressBuild: () => pressBuild(getPage(), timeout),
  };
}
