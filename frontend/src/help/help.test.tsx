import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { loadCore } from '../core';
import type { Platform } from '../platform';
import { StudioContext, type Studio } from '../shell/context';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import { versionLine } from './AboutDialog';
import { GUIDE_IMAGES, GUIDES } from './guides';
import type { Block, Inline } from './help';
import { HelpTab } from './HelpTab';
import { HelpViewer } from './HelpViewer';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

async function studioOn(platform: Platform) {
  const core = await loadCore();
  const ops = createOperations(platform, core, 'dark');
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  return { ...ops, log };
}

/** The picture addresses of a parsed page, wherever they stand. */
function images(blocks: Block[]): string[] {
  const walk = (items: Inline[]): string[] =>
    items.flatMap((i) => (i.type === 'image' ? [i.src] : 'children' in i ? walk(i.children) : []));
  return blocks.flatMap((b) =>
    b.type === 'table' ? [...b.header, ...b.rows.flat()].flatMap(walk) : b.type === 'list' ? b.items.flatMap(walk) : 'children' in b ? walk(b.children) : [],
  );
}

const pages = (s: Awaited<ReturnType<typeof studioOn>>) => s.store.get().helpPages.map((p) => p.path);

describe('help pages', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    disk = new FakeDesktop();
  });

  it('opens a guide as the only page, closing the workshop and the find bar', async () => {
    const s = await studioOn(disk.platform);
    s.store.set({ workshop: { kind: 'c64Sprite', machine: null }, find: { open: true, text: 'x', index: 0 }, helpPages: [{ path: '/a.md', content: 'a' }, { path: '/b.md', content: 'b' }], helpIndex: 1 });
    s.help.openGuide('Charset/Tile Editor Guide');
    expect(s.store.get()).toMatchObject({ workshop: null, helpIndex: 0, helpShown: true, find: { open: false, text: 'x' } });
    expect(s.store.get().helpPages).toEqual([{ path: 'Charset/Tile Editor Guide.md', content: GUIDES[2].text }]);
    expect(s.log()).toEqual(['success: Opened Charset/Tile Editor Guide.']);
  });

  it('every guide is real text with a title and no link to a heading it lacks', async () => {
    const s = await studioOn(disk.platform);
    for (const guide of GUIDES) {
      const blocks = s.help.parse(guide.text);
      expect(blocks[0]).toMatchObject({ type: 'heading', level: 1 });
      const ids = new Set(blocks.flatMap((b) => (b.type === 'heading' ? [b.id] : [])));
      const anchors = [...guide.text.matchAll(/\]\(#([^)]+)\)/g)].map((m) => `help-heading-${m[1]}`);
      for (const anchor of anchors) expect(ids, `${guide.name} links to #${anchor}`).toContain(anchor);
      for (const src of images(blocks)) expect(s.help.imageSource(src, guide.path), `${guide.name} shows ${src}`).toBe(GUIDE_IMAGES.get(src));
    }
    expect(images(s.help.parse(GUIDES[0].text)).length).toBeGreaterThan(0);
    expect(s.help.parse(GUIDES[0].text).some((b) => b.type === 'heading' && b.id === 'help-heading-troubleshooting')).toBe(true);
  });

  it('follows a relative link as a new page, Back returns, and another link drops the page ahead', async () => {
    disk.write('/opt/marrowbasic/docs/help/index.md', '# Index\n\n[PRINT](../ref/print.md#syntax) and [INPUT](../ref/input.md)\n');
    disk.write('/opt/marrowbasic/docs/ref/print.md', '# PRINT\n\n## Syntax\n');
    disk.write('/opt/marrowbasic/docs/ref/input.md', '# INPUT\n');
    disk.handlers.set('open_marrow_basic_help', (args) => {
      expect(args).toEqual({ compilerPath: '/opt/marrowbasic/marrowbasic' });
      return '/opt/marrowbasic/docs/help/index.md';
    });
    localStorage.setItem('marrowstudio.tools', JSON.stringify({ compilerPath: '/opt/marrowbasic/marrowbasic' }));
    const s = await studioOn(disk.platform);
    await s.help.openLanguageHelp();
    expect(s.log()).toEqual(['success: Opened Marrow Basic Help: /opt/marrowbasic/docs/help/index.md']);
    expect(pages(s)).toEqual(['/opt/marrowbasic/docs/help/index.md']);

    await s.help.follow('../ref/print.md#syntax');
    expect(pages(s)).toEqual(['/opt/marrowbasic/docs/help/index.md', '/opt/marrowbasic/docs/ref/print.md']);
    expect(s.store.get().helpIndex).toBe(1);
    expect(s.help.pendingAnchor).toBe('help-heading-syntax');

    s.help.back();
    expect(s.store.get().helpIndex).toBe(0);
    s.help.back();
    expect(s.store.get().helpIndex).toBe(0);

    await s.help.follow('../ref/input.md');
    expect(pages(s)).toEqual(['/opt/marrowbasic/docs/help/index.md', '/opt/marrowbasic/docs/ref/input.md']);
    expect(s.help.pendingAnchor).toBeNull();

    await s.help.follow('missing%20page.md');
    expect(s.log().at(-1)).toBe(
      'error: Could not open help link /opt/marrowbasic/docs/ref/missing page.md: /opt/marrowbasic/docs/ref/missing page.md: No such file or directory (os error 2)',
    );
    expect(pages(s)).toHaveLength(2);
  });

  it('a link in a guide opens another guide from the bundle, with its heading to scroll to', async () => {
    const s = await studioOn(disk.platform);
    s.help.openGuide('Charset/Tile Editor Guide');
    await s.help.follow('../Music%20Workshop%20Guide.md#Patterns');
    expect(pages(s)).toEqual(['Charset/Tile Editor Guide.md', 'Music Workshop Guide.md']);
    expect(s.store.get().helpPages[1].content).toBe(GUIDES[3].text);
    expect(s.help.pendingAnchor).toBe('help-heading-patterns');
    await s.help.follow('Charset/./Tile%20Editor%20Guide.md');
    expect(pages(s)).toEqual(['Charset/Tile Editor Guide.md', 'Music Workshop Guide.md', 'Charset/Tile Editor Guide.md']);
    expect(disk.calls).toEqual([]);
  });

  it.each([
    ['../../etc/passwd', 'etc/passwd: it leads outside the built-in guides.'],
    ['../Marrow%20Studio%20Guide.md', 'Marrow Studio Guide.md: it leads outside the built-in guides.'],
    ['Missing%20Guide.md', 'Missing Guide.md: there is no built-in guide of that name.'],
    ['%2e%2e/home/u/notes.md#top', 'home/u/notes.md: it leads outside the built-in guides.'],
  ])('a guide link to %s reads nothing from disk', async (href, message) => {
    disk.write('/etc/passwd', 'root');
    disk.write('Missing Guide.md', '# Not a guide');
    const s = await studioOn(disk.platform);
    s.help.openGuide('Marrow Studio Guide');
    await s.help.follow(href);
    expect(s.log().at(-1)).toBe(`error: Could not open help link ${message}`);
    expect(pages(s)).toEqual(['Marrow Studio Guide.md']);
    expect(disk.calls).toEqual([]);
  });

  it('sends web and mail links to the system browser and keeps heading links on the page', async () => {
    const s = await studioOn(disk.platform);
    s.help.openGuide('Marrow Studio Guide');
    await s.help.follow('HTTPS://example.org/vasm');
    await s.help.follow('mailto:someone@example.org');
    await s.help.follow('#Setting%20up');
    expect(disk.opened).toEqual(['HTTPS://example.org/vasm', 'mailto:someone@example.org']);
    expect(s.help.pendingAnchor).toBe('help-heading-setting-up');
    expect(pages(s)).toEqual(['Marrow Studio Guide.md']);
  });

  it('reports why the language help could not open', async () => {
    disk.handlers.set('open_marrow_basic_help', () => {
      throw 'The marrowBASIC installation has no help document.';
    });
    const s = await studioOn(disk.platform);
    await s.help.openLanguageHelp();
    expect(s.log()).toEqual(['error: Could not open Marrow Basic Help: The marrowBASIC installation has no help document.']);
    expect(s.store.get().helpShown).toBe(false);

    const browser = await studioOn({ ...disk.platform, kind: 'browser', identity: null });
    await browser.help.openLanguageHelp();
    expect(browser.log()).toEqual(['error: Could not open Marrow Basic Help: Marrow Basic help is available in the desktop application.']);
  });

  it.each([
    ['0.4.0', 'Version 0.4.0 · built 2026-12-15 from abc1234'],
    [null, 'development build · built 2026-12-15 from abc1234'],
  ])('the About version line for %s', (version, line) => {
    expect(versionLine(version, '2026-12-15', 'abc1234')).toBe(line);
  });
});

describe('the help viewer', () => {
  let host: HTMLDivElement;
  let root: Root;
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });

  it('renders the page with unique heading ids, padded table rows, and a Back that knows the first page', async () => {
    const disk = new FakeDesktop();
    disk.write('/docs/second.md', '# Second\n');
    const s = await studioOn(disk.platform);
    const text = '# Guide\r\n\r\n## Build\r\n\r\n| A | B | C |\r\n| --- | :---: | ---: |\r\n| 1 |\r\n\r\n## Build\r\n\r\nSee [next](second.md).\r\n';
    s.store.set({ helpPages: [{ path: '/docs/first.md', content: text }], helpIndex: 0, helpShown: true });
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    const studio = { ...s, editor: null } as unknown as Studio;
    act(() =>
      root.render(
        <StudioContext.Provider value={studio}>
          <div role="tablist">
            <HelpTab />
          </div>
          <HelpViewer />
        </StudioContext.Provider>,
      ),
    );
    const region = host.querySelector('[role="region"]')!;
    expect(region.getAttribute('aria-label')).toBe('first.md preview');
    expect([...host.querySelectorAll('h2')].map((h) => h.id)).toEqual(['help-heading-build', 'help-heading-build-2']);
    expect([...host.querySelectorAll('tbody td')].map((td) => td.textContent)).toEqual(['1', '', '']);
    const back = host.querySelector<HTMLButtonElement>('button[aria-label="Back in help"]')!;
    expect(back.disabled).toBe(true);
    expect(back.title).toBe('No previous help page');
    expect(host.querySelector('.help-path')!.textContent).toBe('/docs/first.md');

    await act(async () => {
      host.querySelector<HTMLAnchorElement>('a[href="second.md"]')!.click();
    });
    expect(host.querySelector('h1')!.textContent).toBe('Second');
    expect(back.disabled).toBe(false);
    expect(back.title).toBe('Back in help');
    act(() => back.click());
    expect(host.querySelector('h1')!.textContent).toBe('Guide');

    // The help tab names the page shown; leaving help keeps the pages, its × closes them.
    const tab = host.querySelector<HTMLButtonElement>('[role="tab"]')!;
    expect([tab.textContent, tab.getAttribute('aria-selected')]).toEqual(['?first.md', 'true']);
    act(() => s.store.set({ helpShown: false }));
    expect(host.querySelector('[role="region"]')).toBeNull();
    expect(host.querySelector('[role="tab"]')!.getAttribute('aria-selected')).toBe('false');
    act(() => host.querySelector<HTMLButtonElement>('[role="tab"]')!.click());
    expect(host.querySelector('h1')!.textContent).toBe('Guide');
    act(() => host.querySelector<HTMLButtonElement>('button[aria-label="Close Marrow Basic Help"]')!.click());
    expect(host.querySelector('[role="tab"]')).toBeNull();
    expect(s.store.get()).toMatchObject({ helpPages: [], helpIndex: -1, helpShown: false });
  });

  it('shows a guide’s pictures from the bundle, and only says what any other picture was of', async () => {
    const disk = new FakeDesktop();
    disk.write('/docs/pic.png', 'not a picture');
    const s = await studioOn(disk.platform);
    const [picture] = GUIDE_IMAGES.keys();
    const text = `![The window](${picture}) ![Out](../../docs/pic.png) ![Gone](nowhere.png)`;
    const shown = () => [...host.querySelectorAll('.help-content p > *')].map((el) => [el.tagName, el.getAttribute('src'), el.getAttribute('alt') ?? el.getAttribute('aria-label')]);
    s.store.set({ helpPages: [{ path: 'Marrow Studio Guide.md', content: text }], helpIndex: 0, helpShown: true });
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    act(() =>
      root.render(
        <StudioContext.Provider value={{ ...s, editor: null } as unknown as Studio}>
          <HelpViewer />
        </StudioContext.Provider>,
      ),
    );
    expect(shown()).toEqual([
      ['IMG', GUIDE_IMAGES.get(picture), 'The window'],
      ['SPAN', null, 'Out'],
      ['SPAN', null, 'Gone'],
    ]);
    act(() => s.store.set({ helpPages: [{ path: '/docs/page.md', content: '![A picture](pic.png)' }] }));
    expect(shown()).toEqual([['SPAN', null, 'A picture']]);
    expect(disk.calls).toEqual([]);
  });
});
