import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore, type Core } from '../../core';
import type { Platform } from '../../platform';
import type { Studio } from '../../shell/context';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { openAssetRow } from '../../shell/explorer/actions';
import { createKeeping } from '../../shell/keeping';
import { keptStoreFor } from '../../platform';
import { SID_MUSIC_WORKSHOP } from './SidMusicWorkshop';
import { sidRules } from './rules';
import { outputLog, showWorkshops } from '../../testing/workshopHost';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const TUNES = resolve(process.env.MARROW_TESTDATA_DIR ?? resolve(__dirname, '../../../../../shared/testdata'), 'tunes');
const MANIFEST = JSON.stringify(
  { format: 'marrow-project', version: 1, name: 'Game', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: ['music/theme.c64music.json'] } },
  null,
  2,
);

let host: HTMLDivElement;
let root: Root;
let core: Core;
let playing: string[];

beforeEach(async () => {
  localStorage.clear();
  core = await loadCore();
  playing = [];
  // The page's audio element: what it is asked to play is what the listener would hear.
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
    playing.push(this.src);
    return Promise.resolve();
  });
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
  let n = 0;
  URL.createObjectURL = vi.fn(() => `blob:wav-${++n}`);
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  vi.restoreAllMocks();
});

async function mount(platform: Platform, manifest: string | null) {
  const ops = createOperations(platform, core, 'dark');
  if (manifest) expect(await ops.project.openProject(manifest)).toBe(true);
  ops.store.set({ output: [] });
  ({ host, root } = showWorkshops(ops));
  const log = outputLog(ops);
  return { ops, log, rules: sidRules(core) };
}

const transportStatus = () => host.querySelector('[aria-label="Transport status"]')!.textContent;
const statusLine = () => host.querySelector('[aria-label="SID music status"]')?.textContent ?? host.querySelector('[role="status"]')!.textContent;
function button(name: string, scope: ParentNode = host): HTMLButtonElement {
  const found = [...scope.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent!.trim()) === name);
  if (!found) throw new Error(`no button ${name}`);
  return found;
}
const click = (name: string, scope?: ParentNode) => act(() => button(name, scope).click());
const grid = () => host.querySelector<HTMLElement>('[role="grid"]')!;
const press = (key: string) => act(() => void grid().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
const notes = (voice: number, count: number) =>
  [...grid().querySelectorAll('.sid-row')].slice(0, count).map((r) => r.querySelectorAll('.sid-cell')[voice].querySelector('.note')!.textContent);
async function until(check: () => boolean, what: string, tries = 400) {
  for (let i = 0; i < tries && !check(); i++) await act(() => new Promise((r) => setTimeout(r, 5)));
  if (!check()) throw new Error(`timed out waiting for ${what}: ${statusLine()}`);
}
function drop(files: File[]) {
  act(() => {
    const e = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(e, 'dataTransfer', { value: { types: ['Files'], files } });
    host.querySelector('section[aria-label="SID Music Workshop"]')!.dispatchEvent(e);
  });
}
const tuneFile = (path: string) => new File([readFileSync(resolve(TUNES, path))], path.split('/').pop()!);

async function openFromFile() {
  const disk = new FakeDesktop();
  disk.write('/p/Game.marrow', MANIFEST);
  disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
  const t = await mount(disk.platform, '/p/Game.marrow');
  t.ops.workshops.keeping = createKeeping(keptStoreFor(disk.platform));
  const text = t.rules.write({ ...t.rules.blank(), name: 'Theme' });
  disk.write('/p/music/theme.c64music.json', text);
  act(() => t.ops.workshops.openWorkshop(SID_MUSIC_WORKSHOP, null, { path: '/p/music/theme.c64music.json', text }));
  expect(statusLine()).toBe('Loaded from project');
  return { ...t, disk };
}

describe('the SID Music Workshop screen', () => {
  it('opens a project .sng from the Explorer converted, without a file, so Save asks where', async () => {
    const { disk, ops, log } = await openFromFile();
    disk.handlers.set('read_binary_file', () => Array.from(readFileSync(resolve(TUNES, 'goattracker/consultant.sng'))));
    await act(() => openAssetRow(ops as unknown as Studio, 'music', 'music/consultant.sng'));
    await until(() => statusLine().startsWith('Converted music/consultant.sng in the SID Music Workshop.'), 'the conversion');
    expect(log()).toContainEqual(expect.stringMatching(/^success: Converted music\/consultant.sng in the SID Music Workshop\./));
    expect(host.querySelector('.workshop-subtitle')!.textContent).toBe('tune (not saved)');
    expect(notes(0, 32).some((n) => n !== '···')).toBe(true);
  });

  it('takes notes from the keyboard into the grid and saves them to the file it came from', async () => {
    const { disk, rules } = await openFromFile();
    expect(host.querySelector('[data-drop-target="sid-music"]')).not.toBeNull();
    expect(grid().querySelectorAll('.sid-row')).toHaveLength(32);
    press('z');
    press('m');
    press('1');
    press('Tab');
    press('q');
    expect(notes(0, 4)).toEqual(['C-4', 'B-4', 'OFF', '···']);
    expect(notes(1, 4)).toEqual(['···', '···', '···', 'C-5']);
    click('Undo');
    expect(notes(1, 4)[3]).toBe('···');
    click('Save tune');
    await until(() => statusLine() === 'Saved theme.c64music.json', 'the save');
    const saved = rules.read(disk.text('/p/music/theme.c64music.json')!);
    expect(saved.patterns[0].rows.slice(0, 4).map((r) => r[0].note)).toEqual(['C-4', 'B-4', 'OFF', null]);
    expect(saved.patterns[0].rows[3][1].note).toBeNull();
  });

  it('keeps an imported tune against a crash and brings it back unsaved', async () => {
    const { disk, ops, rules } = await openFromFile();
    drop([tuneFile('goattracker/consultant.sng')]);
    await until(() => statusLine().startsWith('Converted consultant.sng'), 'the import');
    press('End');
    press('z');
    // Past the keeper's look at the change and the keeping's own delay.
    await act(() => new Promise((r) => setTimeout(r, 800)));
    await ops.workshops.keeping.flush();
    const kept = [...disk.kept.values()].map((v) => JSON.parse(v) as { kind: string; path: string | null; text: string });
    const mine = kept.find((k) => k.kind === SID_MUSIC_WORKSHOP);
    expect(mine?.path).toBeNull();
    const tune = rules.read(mine!.text);
    expect(tune.patterns[0].rows[31][0].note).toBe('C-4');
    act(() => ops.workshops.openRecovered(SID_MUSIC_WORKSHOP, 'c64', { path: null, text: mine!.text, message: 'Recovered unsaved tune' }));
    expect(statusLine()).toBe('Recovered unsaved tune');
    expect(notes(0, 32)[31]).toBe('C-4');
    expect(host.querySelector('.workshop-subtitle')!.textContent).toBe('tune (not saved)');
  });

  it('plays the song through an audio element as WAV, pauses, resumes and stops', async () => {
    await openFromFile();
    press('z');
    // The edit's auto-save says so in the status line; let it land before the transport speaks.
    await until(() => statusLine().startsWith('Auto-saved'), 'the auto-save');
    // The screen readies the audio output on a moment of silence first: what counts is after Play.
    const made = () => (URL.createObjectURL as ReturnType<typeof vi.fn>).mock.calls.length;
    const madeAtPlay = made();
    const playedAtPlay = playing.length;
    click('▶ Play');
    await until(() => playing.length > playedAtPlay, 'the audio to start');
    expect(playing[playedAtPlay]).toBe(`blob:wav-${madeAtPlay + 1}`);
    // The first slice plays while the second renders, and the transport says it is rendering.
    expect(transportStatus()).toMatch(/^Rendering SID preview…( \d+%)? This may take a moment\.$/);
    // The tune is 3.84 s: two slices of two seconds make the whole render, one audio URL each,
    // and the whole takes over from the first slice.
    await until(() => playing[playing.length - 1] === `blob:wav-${madeAtPlay + 2}`, 'the render to finish');
    expect(transportStatus()).toBe('Pattern 00 · row 00');
    click('❚❚ Pause');
    expect(statusLine()).toBe('Song preview paused');
    expect(transportStatus()).toBe('Paused · Pattern 00 · row 00');
    click('▶ Play');
    await until(() => statusLine() === 'Song preview resumed', 'the resume');
    click('■ Stop');
    expect(host.querySelector('[aria-label="Transport status"]')!.textContent).toBe('Stopped');
    // Unchanged data replays what was rendered.
    const before = made();
    const playedBefore = playing.length;
    click('▶ Play');
    await until(() => playing.length > playedBefore, 'the replay');
    expect([made(), playing[playing.length - 1]]).toEqual([before, `blob:wav-${madeAtPlay + 2}`]);
  });

  it('asks before previewing a song too long to hold, and plays its first two minutes when told', async () => {
    await openFromFile();
    click('Craft');
    click('Load 3-minute demo');
    const made = () => (URL.createObjectURL as ReturnType<typeof vi.fn>).mock.calls.map(([blob]) => (blob as Blob).size);
    const before = { made: made().length, played: playing.length };
    const dialog = () => host.querySelector<HTMLElement>('[role="dialog"]');
    const long = /^This song is \d+\.\d minutes long - about (\d+) MB of preview buffers\. It can play the first 2 minutes\.$/;
    // Cancel and Escape both leave the question with nothing played and the status line as it was.
    for (const leave of [() => click('Cancel', dialog()!), () => act(() => void document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })))]) {
      click('▶ Play');
      expect(dialog()!.querySelector('h2')!.textContent).toBe('This preview is long');
      expect(dialog()!.textContent).toMatch(/The song is \d+:\d\d long, and the preview holds it as about \d+ MB of sample buffers\./);
      expect(document.activeElement!.textContent).toBe('Play the first 2 minutes');
      expect(statusLine()).toMatch(long);
      leave();
      expect(dialog()).toBeNull();
      expect(statusLine()).toMatch(long);
    }
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect([made().length, playing.length, transportStatus()]).toEqual([before.made, before.played, 'Stopped']);

    click('▶ Play');
    click('Play the first 2 minutes', dialog()!);
    const rendering = / 2 min · ~61 MB audio buffers This may take a moment\.$/;
    expect(transportStatus()).toMatch(new RegExp(`^Rendering SID preview…${rendering.source}`));
    await until(() => /^Rendering SID preview… \d+%/.test(transportStatus()), 'the percent', 4000);
    expect(transportStatus()).toMatch(rendering);
    await until(() => statusLine().startsWith('Playing the first 2 minutes of '), 'the whole two minutes', 20000);
    expect(statusLine()).toMatch(/^Playing the first 2 minutes of \d+\.\d minutes - the rest of the song is not rendered\.$/);
    // The whole preview's WAV holds 120 s of 16-bit stereo after its 44-byte header.
    expect(Math.max(...made().slice(before.made))).toBe(44 + 120 * 44100 * 4);
    expect(transportStatus()).toMatch(/^Pattern [0-9A-F]{2} · row [0-9A-F]{2}$/);
  }, 60000);

  it('edits and removes wave program steps in the Instrument tab, each undone by the frame', async () => {
    await openFromFile();
    const steps = () =>
      [...host.querySelectorAll('.sid-wave-program li')].map((li) => `${li.querySelector<HTMLInputElement>('input')!.value}:${li.querySelector<HTMLSelectElement>('select')!.value}`);
    click('＋ Add step');
    click('＋ Add step');
    expect(steps()).toEqual(['1:pulse', '2:pulse']);
    const field = <T extends HTMLElement>(label: string) => host.querySelector<T>(`[aria-label="${label}"]`)!;
    act(() => {
      const select = field<HTMLSelectElement>('Wave program step 2 waveform');
      select.value = 'noise';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(steps()).toEqual(['1:pulse', '2:noise']);
    // A later tick for the first step moves it after the second, where it plays.
    act(() => {
      const tick = field<HTMLInputElement>('Wave program step 1 tick');
      tick.focus();
      tick.value = '7';
      tick.blur();
    });
    expect(steps()).toEqual(['2:noise', '7:pulse']);
    click('Remove wave program step 1');
    expect([steps(), statusLine()]).toEqual([['7:pulse'], 'Removed the wave program step at tick 2 from Instrument 1']);
    click('Undo');
    expect(steps()).toEqual(['2:noise', '7:pulse']);
    click('Undo');
    expect(steps()).toEqual(['1:pulse', '2:noise']);
    click('Redo');
    expect(steps()).toEqual(['2:noise', '7:pulse']);
  });

  it('imports a dropped .sng as a new tune, and leaves the tune alone on a refused file', async () => {
    await openFromFile();
    press('z');
    drop([new File(['x'], 'notes.txt')]);
    expect(statusLine()).toBe('Drop a MIDI file, a GoatTracker .sng or a .sid file to import it.');
    drop([new File([new Uint8Array([1, 2, 3])], 'broken.sid')]);
    await until(() => statusLine().startsWith('Could not read broken.sid: '), 'the refusal');
    expect(host.querySelector('[role="dialog"]')!.textContent).toContain('Could not import broken.sid');
    expect(notes(0, 1)).toEqual(['C-4']);
    click('Close', host.querySelector('[role="dialog"]')!);
    drop([tuneFile('goattracker/consultant.sng')]);
    await until(() => statusLine().startsWith('Converted consultant.sng into a new tune: '), 'the import');
    expect(statusLine()).toMatch(/Save will ask for a file name/);
    expect(host.querySelector('.workshop-subtitle')!.textContent).toBe('tune (not saved)');
  });

  it('exports the tracker player and, for an imported .sid, the exact player the guard then protects', async () => {
    const { disk, log } = await openFromFile();
    click('Export .mbi include');
    await until(() => !!host.querySelector('.sid-export-cost label'), 'the cost panel');
    act(() => host.querySelector<HTMLFormElement>('[role="dialog"] form')!.requestSubmit());
    await until(() => disk.text('/p/src/theme.mbi') !== undefined, 'the tracker include');
    expect(disk.text('/p/src/theme.mbi')).toMatch(/SIDM_/);
    drop([tuneFile('sid/Airwolf.sid')]);
    await until(() => statusLine().startsWith('Converted Airwolf.sid'), 'the .sid import');
    const exportExact = async () => {
      click('Export .mbi include');
      await until(() => [...host.querySelectorAll('.sid-export-cost label')].some((l) => l.textContent!.startsWith('Export the exact player')), 'the exact choice');
      act(() => [...host.querySelectorAll<HTMLInputElement>('.sid-export-cost input')][1].click());
      act(() => host.querySelector<HTMLFormElement>('[role="dialog"] form')!.requestSubmit());
      await until(() => !host.querySelector('[role="dialog"]'), 'the dialog to close');
    };
    await exportExact();
    const exact = disk.text('/p/src/airwolf-exact.mbi');
    expect(exact).toMatch(/^' Generated by MarrowStudio SID Music Workshop - exact register player/);
    const before = log().length;
    await exportExact();
    expect(disk.text('/p/src/airwolf-exact.mbi')).toBe(exact);
    expect(log().slice(before).join('\n')).toMatch(/^error: /m);
  });
});
