// The build controls, the Options popover, the bottom panel and the status bar's phase, drawn
// by React into the document and used through the DOM as a person would.
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore } from '../core';
import type { BuildResult, Diagnostic } from '../core/buildRules';
import { StudioContext, type Studio } from '../shell/context';
import { StatusBar } from '../shell/StatusBar';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import { BottomPanel } from './BottomPanel';
import { BuildControls } from './BuildControls';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const P = '/w/Game';
const MANIFEST = `${P}/Game.marrow`;

async function studioOn(disk: FakeDesktop, main = 'src/main.mbs') {
  const core = await loadCore();
  disk.write(
    MANIFEST,
    JSON.stringify({
      format: 'marrow-project',
      version: 1,
      name: 'Game',
      target: 'c64',
      targets: ['c64'],
      main,
      assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] },
    }),
  );
  const ops = createOperations(disk.platform, core, 'dark');
  await ops.project.openProject(MANIFEST);
  ops.store.set({ output: [], documents: [], activeDocumentId: null });
  return ops;
}
type Ops = Awaited<ReturnType<typeof studioOn>>;

let host: HTMLElement;
let root: Root | null = null;
function draw(s: Ops, node: ReactNode) {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(<StudioContext.Provider value={{ ...s, editor: null } as unknown as Studio}>{node}</StudioContext.Provider>));
}
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host.remove();
});

const $ = <T extends Element = HTMLElement>(selector: string) => host.querySelector<T>(selector);
const named = (name: string) => $<HTMLButtonElement>(`button[aria-label="${name}"]`);
const press = (el: Element | null) => act(() => (el as HTMLElement).click());
const popover = () => document.querySelector<HTMLElement>('.options-popover');
const openOptions = () => press($('.options-button'));

describe('the Options popover', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    disk = new FakeDesktop();
  });

  it('lists its groups in order, with the Startup file group only while there are candidates, in locale order', async () => {
    const s = await studioOn(disk);
    const groups = () =>
      [...popover()!.querySelectorAll('.options-group')].map((g) => ({
        title: g.querySelector('legend, .options-legend')!.textContent,
        description: g.querySelector(':scope > .options-description')?.textContent ?? null,
        choices: [...g.querySelectorAll('.options-choice, .options-flag-label, option')].map((c) => c.textContent),
      }));
    const setFiles = (files: string[]) => act(() => s.store.set((st) => ({ project: { ...st.project, files } })));
    setFiles(['src/inc/tiles.mbi', 'lib/extra.mbs', 'notes.txt']);
    draw(s, <BuildControls />);
    openOptions();
    expect(popover()!.querySelector('h2')!.textContent).toBe('Compiler parameters');
    expect(popover()!.querySelector('.options-head .options-description')!.textContent).toBe('Only selected values are added to the build command.');
    const fixed = [
      { title: 'Optimization', description: 'Choose whether generated code favors speed or size.', choices: ['Default', 'Speed', 'Size'] },
      { title: 'Array indexing', description: 'Set the first index used by arrays without an explicit base.', choices: ['0-based', '1-based'] },
      { title: 'Video region', description: 'Override timing data for PAL or NTSC targets.', choices: ['Automatic', 'NTSC', 'PAL'] },
      { title: 'Build flags', description: null, choices: ['Debug mode', 'Show warnings', 'Show timings', 'Size report'] },
    ];
    expect(groups()).toEqual(fixed);
    expect([...popover()!.querySelectorAll('.options-flag .options-description')].map((d) => d.textContent)).toEqual([
      'Enable DEBUG and @ASSERT.',
      'Include compiler warnings in Output.',
      'Print compiler phase timings.',
      'Report output size and memory use.',
    ]);

    setFiles(['src/zeta.mbs', 'src/Éclair.mbs', 'src/main.mbs', 'src/inc/tiles.mbi', 'src/b.MBS', 'lib/extra.mbs']);
    expect(groups()).toEqual([
      {
        title: 'Startup file',
        description: 'The source file Run builds. Defaults to src/main.mbs, then to the first .mbs in the project.',
        choices: ['src/b.MBS', 'src/Éclair.mbs', 'src/main.mbs', 'src/zeta.mbs'],
      },
      ...fixed,
    ]);
    const select = popover()!.querySelector('select')!;
    expect(select.value).toBe('src/main.mbs');
    act(() => {
      select.value = 'src/zeta.mbs';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await vi.waitFor(() => expect(JSON.parse(disk.text(MANIFEST)!).main).toBe('src/zeta.mbs'));
    expect(popover()!.querySelector('select')!.value).toBe('src/zeta.mbs');
  });

  it('shows the first candidate when main names none of them', async () => {
    const s = await studioOn(disk, 'src/gone.mbs');
    s.store.set((st) => ({ project: { ...st.project, files: ['src/b.mbs', 'src/a.mbs'] } }));
    draw(s, <BuildControls />);
    openOptions();
    expect(popover()!.querySelector('select')!.value).toBe('src/a.mbs');
  });

  it('counts the changed options on its badge, and Reset, shown only then, restores the defaults', async () => {
    const s = await studioOn(disk);
    draw(s, <BuildControls />);
    openOptions();
    const reset = () => [...popover()!.querySelectorAll('button')].find((b) => b.textContent === 'Reset') ?? null;
    const choose = (label: string) => press([...popover()!.querySelectorAll('label')].find((l) => l.textContent!.startsWith(label))!.querySelector('input'));
    expect(reset()).toBeNull();
    expect($('.build-badge')).toBeNull();
    choose('Speed');
    choose('Debug mode');
    expect($('.build-badge')!.textContent).toBe('2');
    expect($('.build-badge')!.getAttribute('aria-label')).toBe('2 compiler options enabled');
    expect(JSON.parse(localStorage.getItem('marrowstudio.compilerBuildOptions')!)).toMatchObject({ optimize: 'speed', debug: true });
    press(reset());
    expect(s.store.get().compilerOptions).toEqual(s.build.rules.compilerOptionsRead(null));
    expect(JSON.parse(localStorage.getItem('marrowstudio.compilerBuildOptions')!)).toEqual(s.build.rules.compilerOptionsRead(null));
    expect(reset()).toBeNull();
    expect($('.build-badge')).toBeNull();
  });

  it('opens 7 pixels below the button, its left edge kept between 8 and the width less 368', async () => {
    const s = await studioOn(disk);
    draw(s, <BuildControls />);
    const button = $<HTMLButtonElement>('.options-button')!;
    const width = window.innerWidth;
    const cases = [
      { windowWidth: 1000, left: 0, placed: 8 },
      { windowWidth: 1000, left: 300, placed: 300 },
      { windowWidth: 1000, left: 632, placed: 632 },
      { windowWidth: 1000, left: 900, placed: 632 },
      { windowWidth: 300, left: 100, placed: 8 },
    ];
    try {
      for (const c of cases) {
        Object.defineProperty(window, 'innerWidth', { value: c.windowWidth, configurable: true });
        button.getBoundingClientRect = () => ({ left: c.left, right: c.left + 80, top: 10, bottom: 40, width: 80, height: 30, x: c.left, y: 10, toJSON: () => ({}) });
        openOptions();
        expect({ ...c, placed: popover()!.style.left, top: popover()!.style.top }).toEqual({ ...c, placed: `${c.placed}px`, top: '47px' });
        openOptions();
        expect(popover()).toBeNull();
      }
    } finally {
      Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
    }
  });

  it('closes on a press outside it or on Escape, which gives the button back its focus', async () => {
    const s = await studioOn(disk);
    draw(s, <BuildControls />);
    openOptions();
    const pointer = (el: Element) => act(() => el.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true })));
    pointer(popover()!.querySelector('input')!);
    expect(popover()).not.toBeNull();
    pointer(document.body);
    expect(popover()).toBeNull();
    openOptions();
    act(() => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(popover()).toBeNull();
    expect(document.activeElement).toBe($('.options-button'));
  });
});

describe('the bottom panel', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    disk = new FakeDesktop();
  });
  const tab = (name: string) => [...host.querySelectorAll<HTMLButtonElement>('[role="tab"]')].find((t) => t.getAttribute('aria-label') === name) ?? null;
  const clear = () => $('button[title="Clear output"]');
  const toggle = () => $<HTMLButtonElement>('.bottom-icon[aria-expanded]')!;

  it('starts on Output, whose ⌫ alone clears the log back to its empty text', async () => {
    const s = await studioOn(disk);
    draw(s, <BottomPanel search={{ content: <p>search here</p>, badge: null }} />);
    expect(tab('Output')!.getAttribute('aria-selected')).toBe('true');
    expect($('[role="log"]')!.textContent).toBe('Build messages will appear here.');
    act(() => s.report('command', 'Building /w/Game/src/main.mbs'));
    expect($('.output-entry')!.textContent).toMatch(/^\d\d:\d\d:\d\d>Building \/w\/Game\/src\/main\.mbs$/);
    expect(clear()!.textContent).toBe('⌫');
    press(clear());
    expect(s.store.get().output).toEqual([]);
    expect($('[role="log"]')!.textContent).toBe('Build messages will appear here.');
    for (const name of ['Problems', 'Search']) {
      press(tab(name));
      expect(clear(), name).toBeNull();
    }
  });

  it('collapses with ⌄, expands with ⌃, a tab or a new output entry', async () => {
    const s = await studioOn(disk);
    draw(s, <BottomPanel search={{ content: <p>search here</p>, badge: null }} />);
    const state = () => ({ symbol: toggle().textContent, title: toggle().title, content: $('.bottom-content') !== null });
    expect(state()).toEqual({ symbol: '⌄', title: 'Collapse panel', content: true });
    press(toggle());
    expect(state()).toEqual({ symbol: '⌃', title: 'Expand panel', content: false });
    press(toggle());
    expect(state().content).toBe(true);
    press(toggle());
    press(tab('Search'));
    expect(state().content).toBe(true);
    expect($('.bottom-content')!.textContent).toBe('search here');
    press(toggle());
    act(() => s.report('info', 'later'));
    expect(state().content).toBe(true);
  });

  it('names the problem count on the Problems tab, one problem and many', async () => {
    const s = await studioOn(disk);
    draw(s, <BottomPanel search={{ content: null, badge: null }} />);
    const problem = (line: number): Diagnostic => ({ lineNumber: line, startColumn: 2, endColumn: 3, message: `m${line}`, severity: 'error' });
    for (const [count, name] of [[1, 'Problems 1 problem'], [2, 'Problems 2 problems']] as const) {
      act(() => s.store.set({ problems: Array.from({ length: count }, (_, i) => problem(i + 1)) }));
      expect(tab(name), name).not.toBeNull();
      expect(tab(name)!.querySelector('.tab-badge')!.getAttribute('aria-label')).toBe(name.slice('Problems '.length));
    }
    press(tab('Problems 2 problems'));
    expect([...host.querySelectorAll('.problem-row')].map((r) => (r as HTMLElement).title)).toEqual(['1:2 — m1', '2:2 — m2']);
    act(() => s.store.set({ problems: [] }));
    expect(tab('Problems')).not.toBeNull();
  });
});

describe('the phase', () => {
  beforeEach(() => localStorage.clear());

  it('reads Building while a build runs, with both buttons off, then Needs attention or Ready', async () => {
    const disk = new FakeDesktop();
    disk.write(`${P}/src/main.mbs`, 'PROC MAIN\n  PRINT 1\nENDPROC\n');
    const s = await studioOn(disk);
    let finish: (r: BuildResult) => void = () => {};
    disk.handlers.set('build_source', () => new Promise<BuildResult>((resolve) => (finish = resolve)));
    draw(
      s,
      <>
        <BuildControls />
        <StatusBar />
      </>,
    );
    const phase = () => $('.status-phase')!.textContent;
    const buttons = () => [...host.querySelectorAll<HTMLButtonElement>('.build-button:not(.options-button)')].map((b) => `${b.getAttribute('aria-label')}|${b.title}|${b.disabled}`);
    expect(phase()).toBe('Ready');
    expect(buttons()).toEqual(['Build|Build (⌘B)|false', 'Build and run|Build and run (⌘R)|false']);
    for (const [success, after] of [[false, 'Needs attention'], [true, 'Ready']] as const) {
      press(named('Build'));
      await vi.waitFor(() => expect(phase()).toBe('Building'));
      expect(buttons()).toEqual(['Building|Building…|true', 'Build and run|Build and run (⌘R)|true']);
      await act(async () => finish({ success, command: '', stdout: '', stderr: success ? '' : 'boom', artifactPath: success ? `${P}/main.prg` : null, assemblyPath: null }));
      await vi.waitFor(() => expect(phase()).toBe(after));
    }
  });
});
