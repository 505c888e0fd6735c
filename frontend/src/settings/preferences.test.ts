import { beforeEach, describe, expect, it } from 'vitest';
import { loadCore } from '../core';
import type { Platform } from '../platform';
import type { ToolCheckEntry } from '../shell/state';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import { DEFERRED_MESSAGE, PREVIEW_TOOL_CHECK } from './preferences';

async function studioOn(platform: Platform) {
  const core = await loadCore();
  const ops = createOperations(platform, core, 'dark');
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  return { ...ops, log };
}

const stored = () => JSON.parse(localStorage.getItem('marrowstudio.tools') ?? 'null');
const commands = (disk: FakeDesktop) => disk.calls.map((c) => c.command);

/** A promise the test settles by hand, to answer calls out of order. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const entry = (id: ToolCheckEntry['id'], status: ToolCheckEntry['status'], path: string | null, message = `${id} ${status}`): ToolCheckEntry => ({
  id,
  label: { compiler: 'marrowBASIC', assembler: 'VASM', nasm: 'NASM', emulator: 'Emulators' }[id],
  path,
  version: null,
  status,
  message,
});

describe('the settings record', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ['nothing stored', null, { uiScale: 1, highlightColor: '#f0b44d', emulatorPaths: [] }],
    ['unreadable JSON', '{"uiScale":', { uiScale: 1, highlightColor: '#f0b44d' }],
    ['a scale above the range', '{"uiScale":3}', { uiScale: 1.6 }],
    ['a scale as a string', '{"uiScale":"1.2"}', { uiScale: 1 }],
    ['a three-digit colour', '{"highlightColor":"ABC"}', { highlightColor: '#aabbcc' }],
    ['a five-digit colour', '{"highlightColor":"#12345"}', { highlightColor: '#f0b44d' }],
    ['only the older single emulator path', '{"emulatorPath":"/emu"}', { emulatorPaths: ['/emu'] }],
    ['the older NES emulator', '{"nesEmulatorPath":"/fceux"}', { emulatorSelections: { nes: '/fceux' } }],
    ['switches stored as words', '{"keepAssembly":"true","amigaEditors":1}', { keepAssembly: false, amigaEditors: false }],
  ])('reads %s', async (_name, text, expected) => {
    if (text !== null) localStorage.setItem('marrowstudio.tools', text);
    const s = await studioOn(new FakeDesktop().platform);
    expect(s.store.get().settings).toMatchObject(expected);
    expect(s.store.get().settings).not.toHaveProperty('emulatorPath');
    expect(s.store.get().settings).not.toHaveProperty('nesEmulatorPath');
  });

  it.each([
    [null, 'unset'],
    ['ready', 'ready'],
    ['deferred', 'deferred'],
    ['Ready', 'unset'],
    ['yes', 'unset'],
  ])('setup stored as %s reads as %s', async (text, state) => {
    if (text !== null) localStorage.setItem('marrowstudio.setup', text);
    const s = await studioOn(new FakeDesktop().platform);
    expect(s.store.get().setupState).toBe(state);
  });

  it('previews the working copy, Cancel drops it and Save stores the whole record and checks it', async () => {
    localStorage.setItem('marrowstudio.tools', JSON.stringify({ uiScale: 1.15, compilerPath: '/old/marrowbasic', futureField: 7 }));
    const disk = new FakeDesktop();
    disk.handlers.set('check_tools', () => [entry('compiler', 'ready', '/old/marrowbasic')]);
    const s = await studioOn(disk.platform);
    s.prefs.openSettings();
    const draft = { ...s.store.get().settings, uiScale: 1.3, highlightColor: '#5b9cf5' };
    s.prefs.preview(draft);
    expect(s.store.get()).toMatchObject({ settingsOpen: true, previewScale: 1.3, previewHighlight: '#5b9cf5' });
    expect(s.store.get().settings.uiScale).toBe(1.15);

    s.prefs.cancelSettings();
    expect(s.store.get()).toMatchObject({ settingsOpen: false, previewScale: null, previewHighlight: null });
    expect(s.store.get().settings.uiScale).toBe(1.15);
    expect(stored().uiScale).toBe(1.15);
    expect(commands(disk)).not.toContain('check_tools');

    s.prefs.openSettings();
    await s.prefs.saveSettings({ ...draft, nasmPath: '/usr/bin/nasm' });
    expect(s.store.get()).toMatchObject({ settingsOpen: false, previewScale: null, previewHighlight: null });
    expect(s.store.get().settings).toMatchObject({ uiScale: 1.3, highlightColor: '#5b9cf5', nasmPath: '/usr/bin/nasm' });
    // Every write stores the whole record, fields this version does not know included.
    expect(stored()).toEqual(s.store.get().settings);
    expect(stored().futureField).toBe(7);
    expect(disk.calls.find((c) => c.command === 'check_tools')?.args.settings).toMatchObject({ uiScale: 1.3, nasmPath: '/usr/bin/nasm' });
  });
});

describe('the toolchain check', () => {
  beforeEach(() => localStorage.clear());

  it('adopts the compiler and NASM the check found, and the folder of the assembler only while none is set', async () => {
    const disk = new FakeDesktop();
    const answers = [
      [entry('compiler', 'ready', '/opt/marrowbasic-1.6/marrowbasic'), entry('assembler', 'ready', '/tools/vasm/vasm6502_oldstyle'), entry('nasm', 'ready', '/usr/bin/nasm'), entry('emulator', 'ready', null)],
    ];
    disk.handlers.set('check_tools', () => answers[0]);
    const s = await studioOn(disk.platform);
    const adopted = await s.prefs.runToolCheck(s.store.get().settings);
    expect(adopted).toMatchObject({ compilerPath: '/opt/marrowbasic-1.6/marrowbasic', assemblerPath: '/tools/vasm', nasmPath: '/usr/bin/nasm' });
    expect(stored()).toMatchObject({ compilerPath: '/opt/marrowbasic-1.6/marrowbasic', assemblerPath: '/tools/vasm', nasmPath: '/usr/bin/nasm' });
    expect(s.store.get().toolCheck).toEqual(answers[0]);
    expect(s.log()).toEqual(['success: Toolchain check passed.']);

    // A set VASM folder stays; the same paths again adopt nothing and store nothing new.
    s.prefs.store({ ...s.store.get().settings, assemblerPath: '/elsewhere/vasm' });
    localStorage.removeItem('marrowstudio.tools');
    expect(await s.prefs.runToolCheck(s.store.get().settings)).toBeNull();
    expect(localStorage.getItem('marrowstudio.tools')).toBeNull();
    expect(s.store.get().settings.assemblerPath).toBe('/elsewhere/vasm');
  });

  it('reports every entry that is not ready on its own line, and a failed call as an error', async () => {
    const disk = new FakeDesktop();
    disk.handlers.set('check_tools', () => [
      entry('compiler', 'missing', null, 'marrowbasic was not found.'),
      entry('assembler', 'ready', null),
      entry('nasm', 'warning', null, 'NASM is only needed for x86.'),
      entry('emulator', 'ready', null),
    ]);
    const s = await studioOn(disk.platform);
    await s.prefs.runToolCheck(s.store.get().settings);
    expect(s.log()).toEqual(['info: marrowBASIC: marrowbasic was not found.\nNASM: NASM is only needed for x86.']);
    expect(localStorage.getItem('marrowstudio.tools')).toBeNull();

    disk.handlers.set('check_tools', () => {
      throw 'missing field `projectsRoot`';
    });
    await s.prefs.runToolCheck(s.store.get().settings);
    expect(s.log().at(-1)).toBe('error: Toolchain check failed: missing field `projectsRoot`');
  });

  it('adopts found paths into the record as it is when the answer comes, not as it was checked', async () => {
    const disk = new FakeDesktop();
    const answer = deferred<ToolCheckEntry[]>();
    disk.handlers.set('check_tools', () => answer.promise);
    const s = await studioOn(disk.platform);
    const checking = s.prefs.runToolCheck(s.store.get().settings);
    s.prefs.store({ ...s.store.get().settings, uiScale: 1.3, emulatorSelections: { c64: '/emu/x64sc' } });
    answer.resolve([entry('compiler', 'ready', '/found/marrowbasic'), entry('nasm', 'ready', '')]);
    await checking;
    expect(s.store.get().settings).toMatchObject({ uiScale: 1.3, emulatorSelections: { c64: '/emu/x64sc' }, compilerPath: '/found/marrowbasic', nasmPath: '' });
    expect(stored()).toEqual(s.store.get().settings);
  });

  it('drops an answer that arrives after a newer check started', async () => {
    const disk = new FakeDesktop();
    const slow = deferred<ToolCheckEntry[]>();
    const answers = [slow.promise, Promise.resolve([entry('compiler', 'ready', '/new/marrowbasic')])];
    disk.handlers.set('check_tools', () => answers.shift());
    const s = await studioOn(disk.platform);
    const first = s.prefs.runToolCheck(s.store.get().settings);
    await s.prefs.runToolCheck(s.store.get().settings);
    slow.resolve([entry('compiler', 'missing', '/old/marrowbasic', 'old answer')]);
    await first;
    expect(s.store.get().toolCheck.map((e) => e.path)).toEqual(['/new/marrowbasic']);
    expect(s.store.get().settings.compilerPath).toBe('/new/marrowbasic');
    expect(s.log()).toEqual(['success: Toolchain check passed.']);
  });

  it('answers the four fixed entries in the browser preview', async () => {
    const browser = { ...new FakeDesktop().platform, kind: 'browser' as const, identity: null };
    const s = await studioOn(browser);
    await s.prefs.runToolCheck(s.store.get().settings);
    expect(s.store.get().toolCheck).toEqual(PREVIEW_TOOL_CHECK);
    expect(s.store.get().toolCheck.map((e) => [e.id, e.version, e.status])).toEqual([
      ['compiler', 'Demo', 'ready'],
      ['assembler', '2.0f', 'ready'],
      ['nasm', '2.16.01', 'ready'],
      ['emulator', 'Demo', 'warning'],
    ]);
    expect(s.log()).toEqual(['info: Emulators: Add emulator folders in the desktop app to enable native Run.']);
  });
});

describe('the emulator scan', () => {
  beforeEach(() => localStorage.clear());

  const vice = { id: '/emu/x64sc', label: 'VICE', path: '/emu/x64sc' };

  it('keeps only the newest scan, shows scanning while one runs, and reports cancel and failure', async () => {
    const disk = new FakeDesktop();
    const slow = deferred<unknown>();
    const fast = deferred<unknown>();
    const answers = [slow.promise, fast.promise];
    disk.handlers.set('scan_emulators', () => answers.shift());
    const s = await studioOn(disk.platform);
    const first = s.prefs.runEmulatorScan(s.store.get().settings);
    const second = s.prefs.runEmulatorScan(s.store.get().settings);
    expect(s.store.get().scanning).toBe(true);
    fast.resolve({ scans: [{ family: 'c64', emulators: [vice] }], cancelled: false });
    await second;
    expect(s.store.get()).toMatchObject({ scanning: false, emulators: { c64: [vice] } });
    slow.resolve({ scans: [], cancelled: true });
    await first;
    expect(s.store.get().emulators).toEqual({ c64: [vice] });
    expect(s.log()).toEqual([]);

    disk.handlers.set('scan_emulators', () => ({ scans: [], cancelled: true }));
    await s.prefs.runEmulatorScan(s.store.get().settings);
    expect(s.log()).toEqual([
      'info: Emulator search cancelled. Add the folders yourself in Tools → Settings → Toolchain, or search again with Find tools in the status bar.',
    ]);

    s.store.set({ emulators: { c64: [vice] } });
    disk.handlers.set('scan_emulators', () => {
      throw '/emu: Permission denied (os error 13)';
    });
    await s.prefs.runEmulatorScan(s.store.get().settings);
    expect(s.store.get()).toMatchObject({ scanning: false, emulators: {} });
    expect(s.log().at(-1)).toBe('error: Emulator discovery failed: /emu: Permission denied (os error 13)');

    await s.prefs.cancelEmulatorScan();
    expect(commands(disk).at(-1)).toBe('cancel_emulator_scan');
  });
});

describe('start-up and the first-run decisions', () => {
  beforeEach(() => localStorage.clear());

  function toolsDisk() {
    const disk = new FakeDesktop();
    disk.handlers.set('check_tools', () => [entry('compiler', 'ready', null)]);
    disk.handlers.set('scan_emulators', () => ({ scans: [], cancelled: false }));
    return disk;
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('a first start opens the wizard, fills the Projects folder and searches for nothing', async () => {
    const disk = toolsDisk();
    const s = await studioOn(disk.platform);
    await s.prefs.start();
    await settle();
    expect(s.store.get().wizardOpen).toBe(true);
    expect(s.store.get().settings.projectsRoot).toBe(disk.root);
    expect(stored().projectsRoot).toBe(disk.root);
    expect(commands(disk)).toEqual(['default_projects_root']);
    // Changing the emulator folders or the target while unanswered does not search either.
    s.prefs.store({ ...s.store.get().settings, emulatorPaths: ['/emu'] });
    s.store.set({ activeTarget: 'nes' });
    await settle();
    expect(commands(disk)).not.toContain('scan_emulators');
    s.prefs.stop();
  });

  it('a ready setup checks and scans at start, and scans again when the emulator folders or the target change', async () => {
    localStorage.setItem('marrowstudio.setup', 'ready');
    localStorage.setItem('marrowstudio.tools', JSON.stringify({ projectsRoot: '/p' }));
    const disk = toolsDisk();
    const s = await studioOn(disk.platform);
    await s.prefs.start();
    await settle();
    expect(s.store.get().wizardOpen).toBe(false);
    expect(commands(disk).sort()).toEqual(['check_tools', 'scan_emulators']);
    s.prefs.store({ ...s.store.get().settings, uiScale: 1.3 });
    await settle();
    expect(commands(disk).filter((c) => c === 'scan_emulators')).toHaveLength(1);
    s.prefs.store({ ...s.store.get().settings, emulatorPaths: ['/emu'] });
    await settle();
    const scans = disk.calls.filter((c) => c.command === 'scan_emulators');
    expect(scans).toHaveLength(2);
    expect(scans[1].args.settings).toMatchObject({ emulatorPaths: ['/emu'] });
    s.store.set({ activeTarget: 'nes' });
    await settle();
    expect(commands(disk).filter((c) => c === 'scan_emulators')).toHaveLength(3);
    s.prefs.stop();
  });

  it('a deferred setup shows no wizard and searches for nothing until Find tools', async () => {
    localStorage.setItem('marrowstudio.setup', 'deferred');
    localStorage.setItem('marrowstudio.tools', JSON.stringify({ projectsRoot: '/p' }));
    const disk = toolsDisk();
    const s = await studioOn(disk.platform);
    await s.prefs.start();
    await settle();
    expect(s.store.get().wizardOpen).toBe(false);
    expect(commands(disk)).toEqual([]);
    await s.prefs.findTools();
    expect(localStorage.getItem('marrowstudio.setup')).toBe('ready');
    expect(commands(disk).sort()).toEqual(['check_tools', 'scan_emulators']);
    s.prefs.stop();
  });

  it.each([
    ['Continue, then Not now', ['continue', 'close'], 'ready', ['check_tools', 'scan_emulators'], [], false],
    ['I will install these later, then Not now', ['later', 'close'], 'deferred', [], [`info: ${DEFERRED_MESSAGE}`], false],
    ['Escape at step 1', ['close'], 'deferred', [], [], false],
    ['Create a project… at step 2 after Later', ['later', 'create'], 'deferred', [], [`info: ${DEFERRED_MESSAGE}`], true],
    ['Create a project… while unanswered', ['create'], 'ready', ['check_tools', 'scan_emulators'], [], true],
  ] as const)('%s', async (_name, steps, setup, searched, output, newProject) => {
    const disk = toolsDisk();
    const s = await studioOn(disk.platform);
    s.store.set({ wizardOpen: true, settings: { ...s.store.get().settings, projectsRoot: '/p' } });
    for (const step of steps) {
      if (step === 'continue') s.prefs.wizardContinue();
      else if (step === 'later') s.prefs.wizardLater();
      else if (step === 'create') s.prefs.wizardCreateProject();
      else s.prefs.wizardClose();
    }
    await settle();
    expect(localStorage.getItem('marrowstudio.setup')).toBe(setup);
    expect(s.store.get()).toMatchObject({ setupState: setup, wizardOpen: false, newProjectOpen: newProject });
    expect(commands(disk).sort()).toEqual(searched);
    expect(s.log().filter((l) => !l.startsWith('success: Toolchain'))).toEqual(output);
  });
});
