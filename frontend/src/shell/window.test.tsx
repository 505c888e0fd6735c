import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BottomPanel } from '../build/BottomPanel';
import { loadCore } from '../core';
import type { Platform } from '../platform';
import { FakeDesktop } from '../testing/fakeDesktop';
import { installShortcuts } from './commands';
import { StudioContext, type Studio } from './context';
import { HeaderRow } from './HeaderRow';
import { SearchPanel, useSearchBadge } from './search/SearchPanel';
import { openSearchHit, runProjectSearch } from './search/search';
import type { SearchResult } from './state';
import { EmptyEditor } from './StartCard';
import { StatusBar } from './StatusBar';
import { createOperations } from './studio';
import { TargetMenu } from './target/TargetMenu';
import { Explorer } from './explorer/Explorer';
import { TabStrip } from '../editor/TabStrip';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const editor = { undo: vi.fn(), redo: vi.fn(), selectedOneLine: () => null, toolbar: vi.fn() };

async function studioOn(platform: Platform) {
  const core = await loadCore();
  const ops = createOperations(platform, core, 'dark');
  const studio = { ...ops, editor } as unknown as Studio;
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  return { studio, store: ops.store, log };
}

let host: HTMLDivElement | null = null;
let root: Root | null = null;
function render(studio: Studio, node: ReactNode): HTMLDivElement {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(<StudioContext.Provider value={studio}>{node}</StudioContext.Provider>));
  return host;
}
const press = (el: Element | null) => act(() => (el as HTMLElement).click());
const key = (el: Element, k: string) => act(() => void el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })));

let disk: FakeDesktop;
beforeEach(() => {
  localStorage.clear();
  disk = new FakeDesktop();
  editor.undo.mockClear();
  editor.redo.mockClear();
});
afterEach(() => {
  if (root) act(() => root!.unmount());
  host?.remove();
  root = null;
  host = null;
});

describe('window-wide shortcuts', () => {
  it.each([
    // key, modifiers, where the focus is, what happens
    ['z', { ctrlKey: true }, 'body', 'undo'],
    ['Z', { metaKey: true, shiftKey: true }, 'body', 'redo'],
    ['z', { ctrlKey: true }, 'editor', 'undo'],
    // A field of the studio's own undoes its own typing.
    ['z', { ctrlKey: true }, 'input', 'nothing'],
    ['z', { metaKey: true }, 'dialog input', 'nothing'],
    ['Z', { ctrlKey: true, shiftKey: true }, 'textarea', 'nothing'],
    ['z', { ctrlKey: true, altKey: true }, 'input', 'nothing'],
    [',', { metaKey: true }, 'dialog input', 'settings'],
    ['=', { ctrlKey: true }, 'dialog input', 'size 15'],
    ['+', { metaKey: true, shiftKey: true }, 'body', 'size 15'],
    ['-', { ctrlKey: true }, 'body', 'size 13'],
    ['z', {}, 'input', 'nothing'],
  ] as const)('%s with %o in %s: %s', async (k, mods, where, effect) => {
    const { studio, store } = await studioOn(disk.platform);
    const stop = installShortcuts(studio);
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    const field = document.createElement(where === 'textarea' || where === 'editor' ? 'textarea' : 'input');
    const code = document.createElement('div');
    code.className = 'monaco-editor';
    document.body.append(code);
    (where.startsWith('dialog') ? dialog : where === 'editor' ? code : document.body).append(field);
    if (where.startsWith('dialog')) store.set({ newProjectOpen: true });
    document.body.append(dialog);
    const target = where === 'body' ? document.body : field;
    const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods });
    target.dispatchEvent(event);
    stop();
    dialog.remove();
    field.remove();
    code.remove();

    const seen = editor.undo.mock.calls.length ? 'undo' : editor.redo.mock.calls.length ? 'redo' : store.get().settingsOpen ? 'settings' : store.get().codeSize !== 14 ? `size ${store.get().codeSize}` : 'nothing';
    expect(seen).toBe(effect);
    expect(event.defaultPrevented).toBe(effect !== 'nothing');
  });
});

describe('project search', () => {
  const result = (total: number, files: string[], truncated = false): SearchResult => ({
    files: files.map((path) => ({ path, matches: [{ line: 1, column: 1, length: 5, text: 'score', count: 1 }] })),
    total,
    truncated,
  });
  const saved = (store: Awaited<ReturnType<typeof studioOn>>['store']) =>
    store.set((s) => ({ project: { ...s.project, manifestPath: '/p/Game.marrow' } }));

  it('without a project, says so in Output and searches nothing', async () => {
    const { studio, store, log } = await studioOn(disk.platform);
    store.set({ bottomTab: 'problems' });
    await runProjectSearch(studio, 'score', false);
    expect(log()).toEqual(['info: Open a project before searching its files.']);
    expect(store.get().bottomTab).toBe('output');
    expect(store.get().search).toMatchObject({ result: null, pending: false });
    expect(disk.calls).toEqual([]);
  });

  it('of two quick searches shows only the second one’s answer', async () => {
    const answers: ((r: SearchResult) => void)[] = [];
    disk.handlers.set('search_project_files', () => new Promise<SearchResult>((resolve) => answers.push(resolve)));
    const { studio, store, log } = await studioOn(disk.platform);
    saved(store);
    const first = runProjectSearch(studio, 'old', false);
    const second = runProjectSearch(studio, 'new', true);
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    expect(disk.calls.map((c) => [c.args.query, c.args.matchCase])).toEqual([['old', false], ['new', true]]);
    answers[1](result(1, ['src/b.mbs']));
    await second;
    answers[0](result(2, ['src/a.mbs', 'src/c.mbs']));
    await first;
    expect(store.get().search).toMatchObject({ query: 'new', pending: false, result: { total: 1 } });
    expect(log()).toEqual(['info: 1 result in 1 file for "new".']);
  });

  it('leaves no hit of a project behind when another is opened, created or restored, nor lets one open its file', async () => {
    const manifest = (name: string) =>
      JSON.stringify({ format: 'marrow-project', version: 1, name, target: 'c64', targets: ['c64'], main: 'src/a.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } });
    for (const name of ['A', 'B']) {
      disk.write(`/${name}/${name}.marrow`, manifest(name));
      disk.write(`/${name}/src/a.mbs`, `score in ${name}`);
    }
    const answers: ((r: SearchResult) => void)[] = [];
    disk.handlers.set('search_project_files', () => new Promise<SearchResult>((resolve) => answers.push(resolve)));
    const { studio, store } = await studioOn(disk.platform);
    function Panel() {
      return <BottomPanel search={{ content: <SearchPanel />, badge: useSearchBadge() }} />;
    }
    const view = render(studio, <Panel />);
    const shown = () => [view.querySelector('.search-results')?.textContent ?? view.querySelector('.panel-note')?.textContent, view.querySelector('.tab-badge')?.textContent ?? null];
    const hitOfA = result(1, ['src/a.mbs']);
    const opened = () => store.get().documents.map((d) => d.path);
    const switches: [string, () => Promise<unknown>][] = [
      ['opening B', () => studio.project.openProject('/B/B.marrow')],
      ['creating C', () => studio.project.createProject('/', 'C', 'c64', false)],
      ['restoring B', () => (localStorage.setItem('marrowstudio.lastProject', '/B/B.marrow'), studio.project.restoreLastProject())],
    ];
    for (const [what, change] of switches) {
      await act(() => studio.project.openProject('/A/A.marrow'));
      const searching = runProjectSearch(studio, 'score', false);
      await vi.waitFor(() => expect(answers.length).toBeGreaterThan(0));
      answers.shift()!(hitOfA);
      await act(() => searching);
      expect(shown(), what).toEqual([expect.stringContaining('src/a.mbs'), '1']);

      // One answered before the switch, one still running across it.
      const late = runProjectSearch(studio, 'score', false);
      await vi.waitFor(() => expect(answers.length).toBeGreaterThan(0));
      await act(() => change());
      answers.shift()!(hitOfA);
      await act(() => late);
      expect(shown(), what).toEqual(['Use the magnifier in the Explorer to search every file in the project.', null]);
      expect(store.get().search.result, what).toBeNull();
    }

    // A hit kept from A while B is open (however it got there) opens nothing of B's.
    await act(() => studio.project.openProject('/B/B.marrow'));
    store.set((s) => ({ search: { ...s.search, result: hitOfA, projectPath: '/A/A.marrow' } }));
    const before = opened();
    await openSearchHit(studio, 'src/a.mbs', hitOfA.files[0].matches[0]);
    expect(opened()).toEqual(before);
    expect(store.get().reveal).toBeNull();
  });

  it('summarises a truncated result and names the badge by its count', async () => {
    const { studio, store } = await studioOn(disk.platform);
    function Panel() {
      return <BottomPanel search={{ content: <SearchPanel />, badge: useSearchBadge() }} />;
    }
    const view = render(studio, <Panel />);
    act(() => store.set({ bottomTab: 'search', search: { query: 'score', result: result(2, ['src/a.mbs', 'src/c.mbs'], true), pending: false, sequence: 1, projectPath: null } }));
    expect(view.querySelector('.search-summary')!.textContent).toBe('2 results in 2 files for “score” — showing the first 2');
    const badgeName = () => view.querySelector('.tab-badge')?.getAttribute('aria-label');
    expect(badgeName()).toBe('2 search results');
    act(() => store.set({ search: { query: 'score', result: result(1, ['src/a.mbs']), pending: false, sequence: 2, projectPath: null } }));
    expect(view.querySelector('.search-summary')!.textContent).toBe('1 result in 1 file for “score”');
    expect(badgeName()).toBe('1 search result');
  });
});

describe('the editor header and the empty editor', () => {
  it('opens the Format popover from the toolbar and closes it with Escape', async () => {
    const { studio, store } = await studioOn(disk.platform);
    const chosen: string[] = [];
    act(() => store.set({ activeDocumentId: 'doc' }));
    const view = render(studio, <HeaderRow buildControls={null} picker={null} onFormat={(m) => chosen.push(m)} />);
    const format = view.querySelector<HTMLButtonElement>('button[aria-label="Format"]')!;
    expect(format.title).toBe('Format (Ctrl+Shift+U/P)');
    press(format);
    const menu = view.querySelector('[role="menu"][aria-label="Format casing"]')!;
    expect(menu.querySelector('.menu-heading')!.textContent).toBe('Format casing');
    expect([...menu.querySelectorAll('[role="menuitem"]')].map((b) => [b.querySelector('.menu-label')!.textContent, b.querySelector('.menu-shortcut')!.textContent])).toEqual([
      ['UPPERCASE', 'Ctrl+Shift+U'],
      ['Proper Case', 'Ctrl+Shift+P'],
    ]);
    expect(document.activeElement?.textContent).toContain('UPPERCASE');
    key(document.activeElement!, 'Escape');
    expect(view.querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(format);

    press(format);
    press(view.querySelectorAll('[role="menuitem"]')[1]);
    expect(chosen).toEqual(['proper']);
    expect(view.querySelector('[role="menu"]')).toBeNull();
  });

  it('shows the start card with the recent projects, and the project hint once a project without sources is open', async () => {
    disk.write('/p/Empty/Empty.marrow', JSON.stringify({ format: 'marrow-project', version: 1, name: 'Empty', main: 'src/main.mbs', target: 'c64', targets: ['c64'], assets: { sprites: [], sounds: [], music: [] } }));
    const { studio, store } = await studioOn(disk.platform);
    act(() => store.set((s) => ({ project: { ...s.project, recent: [{ name: 'Empty', path: '/p/Empty/Empty.marrow' }] } })));
    const view = render(studio, <EmptyEditor />);
    const card = view.querySelector('[role="region"][aria-label="Start"]')!;
    expect(card.querySelector('h2')!.textContent).toBe('Start a project');
    const recent = card.querySelector('[aria-label="Recent projects"]')!;
    expect(recent.querySelector('h3')!.textContent).toBe('Recent projects');
    const entry = recent.querySelector<HTMLButtonElement>('button')!;
    expect([entry.title, entry.querySelector('.recent-name')!.textContent, entry.querySelector('.recent-path')!.textContent]).toEqual([
      '/p/Empty/Empty.marrow',
      'Empty',
      '/p/Empty/Empty.marrow',
    ]);

    await act(async () => {
      entry.click();
      await vi.waitFor(() => expect(store.get().project.manifestPath).toBe('/p/Empty/Empty.marrow'));
    });
    expect(store.get().documents).toEqual([]);
    expect(view.querySelector('.empty-hint')!.textContent).toBe('No file open — choose one in the project tree, or use File ▸ New file.');
  });
});

describe('the status bar', () => {
  it('shows a running emulator scan with a Cancel that stops it, and Find tools otherwise', async () => {
    disk.handlers.set('cancel_emulator_scan', () => null);
    const { studio, store } = await studioOn(disk.platform);
    const view = render(studio, <StatusBar />);
    expect(view.querySelector('.status-button')!.textContent).toBe('Find tools');
    act(() => store.set({ scanning: true }));
    expect(view.querySelector('.status-scan > span')!.textContent).toBe('Searching for emulators…');
    const cancel = [...view.querySelectorAll('button')].find((b) => b.textContent === 'Cancel')!;
    expect(cancel.title).toBe('Stop searching. Nothing configured is lost.');
    expect([...view.querySelectorAll('button')].some((b) => b.textContent === 'Find tools')).toBe(false);
    await act(async () => cancel.click());
    expect(disk.calls.map((c) => c.command)).toEqual(['cancel_emulator_scan']);
  });
});

describe('the Target menu', () => {
  const rowLabels = (view: HTMLElement) => [...view.querySelectorAll('.target-row-label')].map((r) => r.textContent);

  it('puts an unknown active target in front under its id', async () => {
    const { studio, store } = await studioOn(disk.platform);
    act(() => store.set((s) => ({ activeTarget: 'foo', project: { ...s.project, manifest: { ...s.project.manifest, target: 'foo', targets: ['c64'] } } })));
    const view = render(studio, <TargetMenu />);
    expect(view.querySelector('.target-summary strong')!.textContent).toBe('foo');
    press(view.querySelector('.target-summary'));
    expect(rowLabels(view).slice(0, 2)).toEqual(['foo', 'Commodore 64']);
    expect(view.querySelector('.target-row.current .target-row-label')!.textContent).toBe('foo');
  });

  it('stores an emulator chosen for c64.demo as the choice of the whole c64 family', async () => {
    const { studio, store } = await studioOn(disk.platform);
    act(() =>
      store.set((s) => ({
        activeTarget: 'c64.demo',
        emulators: { c64: [{ id: 'x64sc', label: 'VICE x64sc', path: '/usr/bin/x64sc' }] },
        project: { ...s.project, manifest: { ...s.project.manifest, target: 'c64.demo', targets: ['c64.demo'] } },
      })),
    );
    const view = render(studio, <TargetMenu />);
    press(view.querySelector('.target-summary'));
    press(view.querySelector('.target-row.current'));
    press([...view.querySelectorAll('.emulator-row')].find((b) => b.textContent === 'VICE x64sc')!);
    expect(store.get().settings.emulatorSelections).toEqual({ c64: '/usr/bin/x64sc' });
    expect(JSON.parse(localStorage.getItem('marrowstudio.tools')!).emulatorSelections).toEqual({ c64: '/usr/bin/x64sc' });
    expect(store.get().activeTarget).toBe('c64.demo');
    expect(view.querySelector('.target-popover')).toBeNull();
  });

  it.each([
    [1280, 600, 600],
    [1280, 1100, 932],
    [300, 40, 8],
  ])('in a window %i wide, a summary at %i opens the popover at %i', async (width, left, expected) => {
    const { studio } = await studioOn(disk.platform);
    const view = render(studio, <TargetMenu />);
    vi.spyOn(window, 'innerWidth', 'get').mockReturnValue(width);
    vi.spyOn(view.querySelector('.target-summary')!, 'getBoundingClientRect').mockReturnValue({ left, right: left + 120, top: 40, bottom: 70, width: 120, height: 30, x: left, y: 40, toJSON: () => ({}) });
    press(view.querySelector('.target-summary'));
    expect((view.querySelector('.target-popover') as HTMLElement).style.left).toBe(`${expected}px`);
    vi.restoreAllMocks();
  });
});

describe('lists of open documents', () => {
  it('the tree and the tabs draw again when a mark changes, not for each key typed', async () => {
    // jsdom lays nothing out; the tab strip's scrollbar only watches sizes.
    globalThis.ResizeObserver ??= class {
      observe() {}
      unobserve() {}
      disconnect() {}
    } as unknown as typeof ResizeObserver;
    const { studio, store } = await studioOn(disk.platform);
    const calls = vi.spyOn(studio.core, 'call');
    const docs = ['a', 'b', 'c'].map((n) => ({ id: `file:/p/src/${n}.mbs`, path: `/p/src/${n}.mbs`, name: `${n}.mbs`, relativePath: `src/${n}.mbs`, content: n, savedContent: n }));
    store.set({ documents: docs, activeDocumentId: docs[0].id });
    const host = render(
      studio,
      <>
        <TabStrip />
        <Explorer />
      </>,
    );
    const trees = () => calls.mock.calls.filter(([name]) => name === 'explorerTree').length;
    const marks = () => host.querySelectorAll('.tab-mark.dirty').length;
    const type = (text: string) => act(() => store.set((s) => ({ documents: s.documents.map((d, i) => (i === 0 ? { ...d, content: text } : d)) })));
    const start = trees();
    expect(start).toBeGreaterThan(0);
    type('a1');
    expect(marks()).toBe(1);
    const dirty = trees();
    type('a12');
    type('a123');
    expect(trees()).toBe(dirty);
    type('a');
    expect(marks()).toBe(0);
    expect(trees() - dirty).toBeLessThanOrEqual(1);
    calls.mockRestore();
  });

  it('a long strip draws the tabs near its view, keeps the room of the rest, and follows the active tab', async () => {
    globalThis.ResizeObserver ??= class {
      observe() {}
      unobserve() {}
      disconnect() {}
    } as unknown as typeof ResizeObserver;
    // jsdom lays nothing out: every tab is 100 px and the strip shows 500 px of them.
    const scrolls = new WeakMap<Element, number>();
    const rect = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 100, height: 30 } as DOMRect);
    const width = Object.getOwnPropertyDescriptor(Element.prototype, 'clientWidth');
    const left = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollLeft');
    Object.defineProperty(Element.prototype, 'clientWidth', { configurable: true, get() { return (this as Element).classList.contains('tab-strip') ? 500 : 0; } });
    Object.defineProperty(Element.prototype, 'scrollLeft', {
      configurable: true,
      get() { return scrolls.get(this as Element) ?? 0; },
      set(v: number) { scrolls.set(this as Element, v); (this as Element).dispatchEvent(new Event('scroll')); },
    });
    const frames = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
    try {
      const { studio, store } = await studioOn(disk.platform);
      const name = (i: number) => `f${String(i).padStart(3, '0')}.mbs`;
      const docs = Array.from({ length: 200 }, (_, i) => ({ id: `file:/p/src/${name(i)}`, path: `/p/src/${name(i)}`, name: name(i), relativePath: `src/${name(i)}`, content: '', savedContent: '' }));
      store.set({ documents: docs, activeDocumentId: docs[0].id });
      const host = render(studio, <TabStrip />);
      await frames();
      await frames();
      const names = () => [...host.querySelectorAll('.tab .tab-name')].map((n) => n.textContent);
      const rooms = () => [...host.querySelectorAll<HTMLElement>('.tab-room')].map((r) => r.style.width);
      // 500 px in view and 800 px either side: the first thirteen tabs, the room of the rest after them.
      expect(names()).toEqual(docs.slice(0, 13).map((d) => d.name));
      expect(rooms()).toEqual(['18700px']);

      act(() => studio.documents.activate(docs[150].id));
      await frames();
      const strip = host.querySelector('.tab-strip')!;
      expect(strip.scrollLeft).toBe(151 * 100 - 500);
      expect(names()).toContain('f150.mbs');
      expect(host.querySelector('.tab.active .tab-name')?.textContent).toBe('f150.mbs');
      expect(rooms()).toEqual([`${(150 - 4 - 8) * 100}px`, `${(200 - 151 - 8) * 100}px`]);

      // The arrow keys walk on past the drawn tabs, and the tab reached takes the focus.
      act(() => studio.documents.activate(docs[158].id));
      await frames();
      key(host.querySelector('.tab.active .tab-main')!, 'ArrowRight');
      await frames();
      expect(store.get().activeDocumentId).toBe(docs[159].id);
      expect((document.activeElement as HTMLElement).closest('.tab')?.querySelector('.tab-name')?.textContent).toBe('f159.mbs');
    } finally {
      rect.mockRestore();
      if (width) Object.defineProperty(Element.prototype, 'clientWidth', width);
      if (left) Object.defineProperty(Element.prototype, 'scrollLeft', left);
    }
  });
});
