import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore, type Core } from '../../core';
import type { Platform } from '../../platform';
import type { Studio } from '../../shell/context';
import { createOperations } from '../../shell/studio';
import { openWorkshop } from '../../shell/workshops';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { MUSIC_WORKSHOP } from './MusicWorkshop';
import { musicRules, type Song } from './rules';
import { outputLog, showWorkshops } from '../../testing/workshopHost';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const manifest = (target: string) =>
  JSON.stringify(
    { format: 'marrow-project', version: 1, name: 'Game', target, main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: ['music/tune.marrowmusic.json'] } },
    null,
    2,
  );

let host: HTMLDivElement;
let root: Root;
let core: Core;
let played: string[];

beforeEach(async () => {
  localStorage.clear();
  core = await loadCore();
  played = [];
  // The web view plays the WAV; here the element only records what it was given.
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
    played.push(this.src);
    return Promise.resolve();
  });
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  let urls = 0;
  URL.createObjectURL = vi.fn(() => `blob:mix-${++urls}`);
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  vi.restoreAllMocks();
});

async function mount(platform: Platform, manifestPath: string | null) {
  const ops = createOperations(platform, core, 'dark');
  const studio = ops as unknown as Studio;
  if (manifestPath) expect(await ops.project.openProject(manifestPath)).toBe(true);
  ops.store.set({ output: [] });
  ({ host, root } = showWorkshops(ops));
  const log = outputLog(ops);
  return { ops, studio, log, rules: musicRules(core) };
}

const statusLine = () => host.querySelector('[role="status"]')!.textContent;
function button(name: string, scope: ParentNode = host): HTMLButtonElement {
  const found = [...scope.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent!.trim()) === name);
  if (!found) throw new Error(`no button ${name}`);
  return found;
}
const click = (name: string, scope?: ParentNode) => act(() => button(name, scope).click());
const grid = () => host.querySelector<HTMLElement>('[role="grid"]')!;
const keys = (...ks: string[]) => {
  for (const key of ks) act(() => grid().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
};
const cellLabel = (row: number, lane: number) => host.querySelectorAll('[role="row"]')[row].querySelectorAll('[role="gridcell"]')[lane].getAttribute('aria-label');
async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 400 && !check(); i++) await act(() => new Promise((r) => setTimeout(r, 5)));
  if (!check()) throw new Error(`timed out waiting for ${what}: ${statusLine()}`);
}

async function openSong(target: string, edit: (s: Song) => Song = (s) => s) {
  const disk = new FakeDesktop();
  disk.write('/p/Game.marrow', manifest(target));
  disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
  const t = await mount(disk.platform, '/p/Game.marrow');
  const text = t.rules.write(edit({ ...t.rules.blank(), name: 'Tune' }));
  disk.write('/p/music/tune.marrowmusic.json', text);
  act(() => t.ops.workshops.openWorkshop(MUSIC_WORKSHOP, null, { path: '/p/music/tune.marrowmusic.json', text }));
  expect(statusLine()).toBe('Loaded from project');
  return { ...t, disk };
}

describe('the Music Workshop screen', () => {
  it('enters notes from the keyboard, toggles lanes and undoes each step', async () => {
    await openSong('c64');
    keys('z', 'e', 'Tab', '=');
    expect(cellLabel(0, 0)).toBe('Row 1 Lead: C-4 instrument 1');
    expect(cellLabel(1, 0)).toBe('Row 2 Lead: E-5 instrument 1');
    expect(cellLabel(2, 1)).toBe('Row 3 Bass: OFF instrument 1');
    const harmony = host.querySelector<HTMLInputElement>('input[aria-label="Harmony lane enabled"]')!;
    act(() => harmony.click());
    expect(harmony.checked).toBe(false);
    click('Undo');
    expect(host.querySelector<HTMLInputElement>('input[aria-label="Harmony lane enabled"]')!.checked).toBe(true);
    click('Undo');
    expect(cellLabel(2, 1)).toBe('Row 3 Bass: empty instrument 1');
    click('Redo');
    expect(cellLabel(2, 1)).toBe('Row 3 Bass: OFF instrument 1');
  });

  it('shows the Target API player and warns in Mix when the target has fewer voices', async () => {
    await openSong('atari7800');
    act(() => button('Target API').click());
    const select = host.querySelector<HTMLSelectElement>('[aria-label="Target API"] select')!;
    expect(select.value).toBe('atari7800');
    expect(host.querySelector<HTMLTextAreaElement>('textarea[aria-label="Generated player"]')!.value).toContain("' Two-voice TIA player:");
    act(() => {
      select.value = 'portable';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(host.querySelector<HTMLTextAreaElement>('textarea[aria-label="Generated player"]')!.value).toContain("' Portable player:");
    act(() => button('Mix').click());
    expect(host.querySelector('[role="alert"]')!.textContent).toBe(
      '4 lanes are enabled, and the Atari 7800 plays 2 voices at once, so some notes will not be heard where the lanes overlap.',
    );
  });

  it('plays the opening at once, then the whole mix from where it got to; pauses, resumes, reuses an unchanged mix and cancels on Play', async () => {
    await openSong('c64', (s) => {
      s.patterns[0].rows[0][0] = { note: 'C-4', instrument: 2, effect: '' };
      return s;
    });
    const madeBefore = vi.mocked(URL.createObjectURL).mock.calls.length;
    const playedBefore = played.length;
    click('▶ Play song');
    expect(button('■ Cancel mix')).toBeTruthy();
    await until(() => !!host.querySelector('button') && [...host.querySelectorAll('button')].some((b) => b.textContent === '▶ Play song') && statusLine() === 'Playing Tune', 'the whole mix');
    // The opening and the whole song are two WAVs: the opening is played first, then the whole.
    expect(vi.mocked(URL.createObjectURL).mock.calls.length).toBe(madeBefore + 2);
    expect(played.slice(playedBefore)).toEqual([`blob:mix-${madeBefore + 1}`, `blob:mix-${madeBefore + 2}`]);
    const whole = played[played.length - 1];
    click('❚❚ Pause');
    expect(statusLine()).toBe('Song preview paused');
    click('▶ Resume');
    await until(() => statusLine() === 'Song preview resumed', 'resume');
    click('■ Stop');
    const before = played.length;
    click('▶ Play song');
    await until(() => played.length === before + 1, 'the replay');
    expect(played[played.length - 1]).toBe(whole); // the same mix, not mixed again
    expect(vi.mocked(URL.createObjectURL).mock.calls.length).toBe(madeBefore + 2);
    keys('c');
    click('▶ Play song');
    click('■ Cancel mix');
    expect(statusLine()).toBe('Song render cancelled');
  });

  it('exports the DMA player through the guard and writes the bank beside it', async () => {
    const { disk, log } = await openSong('amiga', (s) => ({
      ...s,
      amigaSamples: [{ id: 1, name: 'kick', data: btoa(String.fromCharCode(1, 2, 3)), lengthBytes: 3, loopStartBytes: 0, loopLengthBytes: 0, volume: 64, finetune: 0 }],
      instruments: s.instruments.map((i, n) => (n === 0 ? { ...i, sample: 1 } : i)),
    }));
    const binaries = new Map<string, number[]>();
    disk.handlers.set('save_binary_file', (args) => {
      binaries.set(args.path as string, args.bytes as number[]);
      return null;
    });
    click('Export player include');
    const dialog = host.querySelector<HTMLElement>('[role="dialog"]')!;
    expect(dialog.querySelector<HTMLInputElement>('input[type="text"]')!.value).toBe('tune-player.mbi');
    expect(dialog.textContent).toContain('Amiga Paula DMA sample player · sample bank src/tune-samples.bin');
    await act(async () => button('Export .mbi', dialog).click());
    await until(() => log().some((l) => l.includes('sample bank')), 'the bank');
    expect(log()).toContain('success: Created Music Workshop include src/tune-player.mbi');
    expect(log()).toContain('success: Created the sample bank src/tune-samples.bin');
    expect(disk.text('/p/src/tune-player.mbi')).toContain('@INCLUDE_FILE MUSIC_SAMPLE_BANK_0 "tune-samples.bin" OFFSET 0 COUNT 4');
    expect(binaries.get('/p/src/tune-samples.bin')).toEqual([1, 2, 3, 0]);
  });

  it('designs a single-cycle wave on the Amiga and makes it the instrument’s looping sample', async () => {
    await openSong('amiga');
    const select = (label: string) => [...host.querySelectorAll<HTMLLabelElement>('[aria-label="Instrument"] label')].find((l) => l.textContent!.startsWith(label))!.querySelector('select')!;
    act(() => {
      select('Start from').value = 'square';
      select('Start from').dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(host.querySelector<HTMLInputElement>('input[aria-label="Harmonic 3"]')!.value).toBe('0.333');
    click('Use for this instrument');
    expect(statusLine()).toBe('Warm bass plays the designed 32-byte cycle');
    act(() => button('Target API').click());
    const text = host.querySelector<HTMLTextAreaElement>('textarea[aria-label="Generated player"]')!.value;
    expect(text).toContain("' Four-voice Paula DMA player:");
    expect(text).toContain('CONST MUSIC_SAMPLE_LOOP_LENGTHS(0) AS U16 =\n    32\n');
    click('Undo');
    act(() => button('Target API').click());
    expect(host.querySelector<HTMLTextAreaElement>('textarea[aria-label="Generated player"]')!.value).toContain("' Four-voice Paula player:");
  });

  it('reads a file the window hands over from a drop, and names a failed read', async () => {
    const disk = new FakeDesktop();
    disk.write('/p/Game.marrow', manifest('c64'));
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    const { ops } = await mount(disk.platform, '/p/Game.marrow');
    // One track: middle C for a quarter note at 96 ticks a quarter.
    const track = [0x00, 0x90, 0x3c, 0x40, 0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00];
    const midi = new Uint8Array([
      ...[0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60],
      ...[0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, track.length],
      ...track,
    ]);
    const handOver = (drop: object) => ((ops.workshops as unknown as { pendingMusicDrop: object }).pendingMusicDrop = drop);
    handOver({ request: 1, name: 'one.mid', bytes: midi, error: null });
    act(() => ops.workshops.openWorkshop(MUSIC_WORKSHOP, null, { path: null as unknown as string, text: '' }));
    await until(() => /^Imported one\.mid/.test(statusLine() ?? ''), 'the import');
    expect(cellLabel(0, 0)).toBe('Row 1 Lead: C-4 instrument 2'); // a single note from middle C up goes to the Lead
    expect(host.querySelector('.workshop-subtitle')!.textContent).toBe('Unsaved song');
    handOver({ request: 2, name: 'gone.mod', bytes: new Uint8Array(), error: 'No such file' });
    act(() => ops.workshops.openWorkshop(MUSIC_WORKSHOP, null, { path: null as unknown as string, text: '' }));
    expect(statusLine()).toBe('Could not open gone.mod: No such file');
  });

  it('stays switched off on an Amiga project until the Amiga editors are on', async () => {
    const disk = new FakeDesktop();
    disk.write('/p/Game.marrow', manifest('amiga'));
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    const { ops, studio, log } = await mount(disk.platform, '/p/Game.marrow');
    act(() => openWorkshop(studio, 'Music Workshop', null));
    expect(ops.store.get().workshop).toBeNull();
    expect(log()).toContain(
      'info: The Music Workshop is switched off for the Amiga while it is still being built. Turn on "Amiga editors" in Tools - Settings - Toolchain to use it. Building and running an Amiga game is unaffected.',
    );
    ops.store.set({ settings: { ...ops.store.get().settings, amigaEditors: true } });
    act(() => openWorkshop(studio, 'Music Workshop', null));
    expect(ops.store.get().workshop?.kind).toBe(MUSIC_WORKSHOP);
  });
});
