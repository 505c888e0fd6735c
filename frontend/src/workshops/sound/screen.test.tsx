import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore, type Core } from '../../core';
import type { Platform } from '../../platform';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { parseArpeggio, soundRules, type SoundFamily } from './rules';
import { SOUND_EDITOR } from './SoundEditor';
import { outputLog, showWorkshops } from '../../testing/workshopHost';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const manifest = (sounds: string[]) =>
  JSON.stringify(
    { format: 'marrow-project', version: 1, name: 'Game', target: 'nes', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds, music: [] } },
    null,
    2,
  );

let host: HTMLDivElement;
let root: Root;
let core: Core;
let played: Blob[];

beforeEach(async () => {
  core = await loadCore();
  played = [];
  // The test page has no media: the element's play is taken as started, and the WAV is kept.
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  URL.createObjectURL = vi.fn((b: Blob) => {
    played.push(b);
    return `blob:sound-${played.length}`;
  }) as typeof URL.createObjectURL;
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function mount(platform: Platform, manifestPath: string | null) {
  const ops = createOperations(platform, core, 'dark');
  if (manifestPath) expect(await ops.project.openProject(manifestPath)).toBe(true);
  ops.store.set({ output: [] });
  ({ host, root } = showWorkshops(ops));
  const log = outputLog(ops);
  return { ops, log, rules: soundRules(core) };
}

const statusLine = () => host.querySelector('[role="status"]')!.textContent;
const heading = () => host.querySelector('.workshop-machine')!.textContent;
const generated = () => host.querySelector<HTMLTextAreaElement>('textarea.sound-generated')!.value;
const steps = () => [...host.querySelectorAll('[role="option"]')].map((o) => o.textContent!.trim());
function button(name: string, scope: ParentNode = host): HTMLButtonElement {
  const buttons = [...scope.querySelectorAll('button')];
  // A preset's button reads its label and then its hint.
  const found = buttons.find((b) => (b.getAttribute('aria-label') ?? b.textContent!.trim()) === name) ?? buttons.find((b) => b.querySelector('strong')?.textContent === name);
  if (!found) throw new Error(`no button ${name}`);
  return found;
}
const click = (name: string, scope?: ParentNode) => act(() => button(name, scope).click());
function slide(id: string, value: number) {
  const input = host.querySelector<HTMLInputElement>(`#${id}`)!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, String(value));
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
function chooseLabelled(label: string, value: string) {
  const select = [...host.querySelectorAll<HTMLLabelElement>('label.sound-choice')].find((l) => l.querySelector('span')!.textContent === label)!.querySelector('select')!;
  act(() => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}
async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 300 && !check(); i++) await act(() => new Promise((r) => setTimeout(r, 5)));
  if (!check()) throw new Error(`timed out waiting for ${what}`);
}

function soundText(name: string, family: SoundFamily, channel = 'pulse1') {
  const rules = soundRules(core);
  const s = rules.blank(family, name);
  return rules.write({ ...s, steps: [{ ...s.steps[0], channel: channel as 'pulse1' }] });
}

describe('the Sound Editor screen', () => {
  it.each([
    ['c64', 'C64 · MOS 6581 / 8580 · game sound designer', 'SID patch · Arcade SFX patch'],
    ['nes', 'NES · APU game sound designer', 'Step 1'],
    ['atari7800', 'Atari 7800 · TIA · game sound designer', 'Step 1'],
    ['amiga', 'Amiga · Paula · four DMA voices', 'Paula'],
  ])('opens for the machine it is given: %s', async (machine, header, panel) => {
    const { ops } = await mount(new FakeDesktop().platform, null);
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, machine));
    expect(heading()).toBe(header);
    expect([...host.querySelectorAll('h2')].map((h) => h.textContent)).toContain(panel);
    expect(steps()).toEqual([machine === 'c64' ? 'Voice 3 · 180 ms' : machine === 'amiga' ? 'Voice 1 · 180 ms' : 'Pulse 1 · 180 ms'].map((s) => `1 ${s}`));
  });

  it("takes a NES-suffixed file's family from the file, and shows its generated calls", async () => {
    const disk = new FakeDesktop();
    const { ops } = await mount(disk.platform, null);
    const text = soundText('Zap', 'atari7800', 'noise');
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, 'c64', { path: '/p/sound/zap.nessound.json', text }));
    expect(heading()).toBe('Atari 7800 · TIA · game sound designer');
    expect(statusLine()).toBe('Loaded from project');
    expect(generated()).toBe("' Step 1 · 180 ms · 440 Hz\nPLAY_NOTE_SHAPE 1, 69, 8, 11\n");
    // Loading collapses the starter sounds.
    expect(button('▸ Starter sounds').getAttribute('aria-expanded')).toBe('false');
  });

  it('refuses a file that is not a sound and stays usable', async () => {
    const { ops } = await mount(new FakeDesktop().platform, null);
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, 'nes', { path: '/p/sound/x.nessound.json', text: '{"format":"marrowstudio-sound","version":3}' }));
    expect(statusLine()).toBe('Could not load sound: Invalid sound project file.');
    click('Add sound step');
    expect(steps()).toEqual(['1 Pulse 1 · 180 ms', '2 Pulse 1 · 120 ms']);
  });

  it('plays a preset at once as WAV data, and Stop ends it', async () => {
    const { ops } = await mount(new FakeDesktop().platform, null);
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, 'c64'));
    click('Alien explosion');
    await until(() => statusLine() === 'Playing SID preview', 'the preview');
    expect(steps()).toEqual(['1 Voice 3 · 420 ms']);
    expect(host.querySelector<HTMLInputElement>('input[type="checkbox"]')!.checked).toBe(true); // the patch routes through the filter
    const audio = host.querySelector<HTMLAudioElement>('audio.sound-preview-audio')!;
    // The element plays the preset's WAV (a render of the blank sound ahead may have come too).
    const src = audio.getAttribute('src')!;
    const blob = played[Number(src.slice('blob:sound-'.length)) - 1];
    const wav = new Uint8Array(await blob.arrayBuffer());
    expect(new TextDecoder().decode(wav.slice(0, 4))).toBe('RIFF');
    expect(wav.length).toBe(44 + Math.ceil((0.42 + 1.2) * 44100) * 4);
    expect(blob.type).toBe('audio/wav');
    expect(HTMLMediaElement.prototype.play).toHaveBeenCalledTimes(1);
    click('Stop');
    expect(statusLine()).toBe('Preview stopped');
    expect(HTMLMediaElement.prototype.pause).toHaveBeenCalled();
    expect(button('Play')).toBeTruthy();
    // Closing the editor lets the audio go.
    act(() => ops.workshops.closeWorkshop());
    expect(URL.revokeObjectURL).toHaveBeenCalledWith(src);
  });

  it('renders the sound on screen ahead, so Play only starts it', async () => {
    const { ops } = await mount(new FakeDesktop().platform, null);
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, 'amiga'));
    await until(() => played.length === 1, 'the first render ahead');
    slide('sound-duration', 500);
    await until(() => played.length === 2, 'the render after the edit');
    const audio = host.querySelector<HTMLAudioElement>('audio.sound-preview-audio')!;
    expect(audio.getAttribute('src')).toBe('blob:sound-2');
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:sound-1');
    const wav = new Uint8Array(await played[1].arrayBuffer());
    expect(wav.length).toBe(44 + Math.ceil((0.5 + 1.2) * 44100) * 4);
    click('Play');
    await until(() => statusLine() === 'Playing Paula preview', 'the preview');
    expect(played).toHaveLength(2);
  });

  it('edits the selected step, keeps the only step, and undoes a slider drag as one step', async () => {
    const { ops } = await mount(new FakeDesktop().platform, null);
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, 'nes'));
    expect(button('Remove').disabled).toBe(true);
    chooseLabelled('Channel', 'noise');
    slide('sound-period', 5);
    expect(generated()).toBe("' Step 1 · 180 ms\nAPU.SOUND 3, 5, 0, 11\n");
    slide('sound-duration', 300);
    slide('sound-duration', 310);
    click('Add sound step');
    expect(steps()).toEqual(['1 Noise · 310 ms', '2 Noise · 120 ms']);
    click('Undo');
    expect(steps()).toEqual(['1 Noise · 310 ms']);
    click('Undo');
    expect(steps()).toEqual(['1 Noise · 180 ms']);
    click('Redo');
    expect(steps()).toEqual(['1 Noise · 310 ms']);
  });

  it('auto-saves a sound opened from a file', async () => {
    const disk = new FakeDesktop();
    const text = soundText('Zap', 'c64');
    disk.write('/p/Game.marrow', manifest(['sound/zap.c64sound.json']));
    disk.write('/p/sound/zap.c64sound.json', text);
    const { ops } = await mount(disk.platform, '/p/Game.marrow');
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, null, { path: '/p/sound/zap.c64sound.json', text }));
    slide('sound-volume', 0.5);
    await until(() => statusLine() === 'Auto-saved zap.c64sound.json', 'the auto-save');
    const saved = JSON.parse(disk.text('/p/sound/zap.c64sound.json')!);
    expect(saved.steps[0].volume).toBe(0.5);
    expect(saved.volume).toBe(0.5);
    expect(saved.preset).toBe('Custom');
  });

  it('exports the sounds of its own family into one player', async () => {
    const disk = new FakeDesktop();
    disk.write('/p/Game.marrow', manifest(['sound/zap.nessound.json', 'sound/boom.nessound.json', 'sound/tia.nessound.json', 'sound/c64.c64sound.json', 'sound/bad.nessound.json']));
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    const zap = soundText('Zap', 'nes');
    disk.write('/p/sound/zap.nessound.json', zap);
    disk.write('/p/sound/boom.nessound.json', soundText('Boom', 'nes', 'noise'));
    disk.write('/p/sound/tia.nessound.json', soundText('Tia', 'atari7800'));
    disk.write('/p/sound/c64.c64sound.json', soundText('Sid', 'c64'));
    disk.write('/p/sound/bad.nessound.json', 'not a sound');
    const { ops, log } = await mount(disk.platform, '/p/Game.marrow');
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, null, { path: '/p/sound/zap.nessound.json', text: zap }));
    click('Export SFX player');
    const dialog = () => host.querySelector<HTMLElement>('[role="dialog"]')!;
    await until(() => !!dialog().querySelector('input[type="checkbox"]'), 'the sound list');
    const names = [...dialog().querySelectorAll('.sound-export-list label')].map((l) => l.textContent);
    expect(names).toEqual(['ZapNES · 1 step', 'BoomNES · 1 step']);
    click('Play Boom', dialog());
    await until(() => played.length === 1, 'the dialog preview');
    await until(() => dialog().textContent!.includes('1 existing include(s) available.') || dialog().textContent!.includes('No existing .mbi files found in src/.'), 'the include list');
    await act(async () => button('Export SFX player', dialog()).click());
    await until(() => log().some((l) => l.startsWith('success: Created SFX player include')), 'the export');
    expect(log()).toContain('success: Created SFX player include src/sfx_player.mbi from 2 selected sound assets.');
    const written = disk.text('/p/src/sfx_player.mbi')!;
    expect(written.split('\n')[0]).toBe("' @marrow-asset kind=sfx name=Zap target=nes");
    expect(written).toContain('PROC SFX_PLAY_ZAP\n');
    expect(written).toContain('PROC SFX_PLAY_BOOM\n');
    expect(statusLine()).toBe('Created sfx_player.mbi');
  });

  it('refuses an export name that leaves src/ and an empty selection, in the dialog', async () => {
    const { ops } = await mount(new FakeDesktop().platform, null);
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, 'nes'));
    click('Export SFX player');
    const dialog = () => host.querySelector<HTMLElement>('[role="dialog"]')!;
    await until(() => !!dialog().querySelector('input[type="checkbox"]'), 'the sound list');
    const name = dialog().querySelector<HTMLInputElement>('input[type="text"]')!;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    act(() => {
      setter.call(name, 'a/../b');
      name.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => button('Export SFX player', dialog()).click());
    expect(dialog().querySelector('[role="alert"]')!.textContent).toBe('Enter a valid include name without folder traversal.');
    act(() => {
      setter.call(name, 'sfx');
      name.dispatchEvent(new Event('input', { bubbles: true }));
    });
    act(() => dialog().querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
    await act(async () => button('Export SFX player', dialog()).click());
    expect(dialog().querySelector('[role="alert"]')!.textContent).toBe('Select at least one sound to export.');
  });
});

describe('crash keeping in the Sound Editor', () => {
  it('keeps an unsaved edit for the next start, and opens kept work in its own family', async () => {
    const { ops } = await mount(new FakeDesktop().platform, null);
    const puts: { key: string; text: string }[] = [];
    ops.workshops.keeping = { put: (key, text) => void puts.push({ key, text }), drop: async () => {}, flush: async () => {}, entries: async () => [] };
    act(() => ops.workshops.openWorkshop(SOUND_EDITOR, 'atari7800'));
    slide('sound-volume', 0.3);
    await until(() => puts.length > 0, 'the kept work');
    const kept = JSON.parse(puts[puts.length - 1].text);
    expect(puts[puts.length - 1].key).toBe('workshop:sound:unsaved');
    expect(kept.machine).toBe('atari7800');
    expect(JSON.parse(kept.text).steps[0].volume).toBe(0.3);

    act(() => ops.workshops.closeWorkshop());
    act(() => ops.workshops.openRecovered(SOUND_EDITOR, kept.machine, { path: null, text: kept.text, message: 'Recovered unsaved edits to an unsaved sound; save to keep them.' }));
    expect(heading()).toBe('Atari 7800 · TIA · game sound designer');
    expect(statusLine()).toBe('Recovered unsaved edits to an unsaved sound; save to keep them.');
    expect(generated()).toBe("' Step 1 · 180 ms · 440 Hz\nPLAY_NOTE_SHAPE 0, 69, 4, 5\n");
  });
});

describe('the arpeggio field', () => {
  it.each([
    ['0, 4, 7', [0, 4, 7]],
    ['', [0]],
    ['3 -30 40.6', [3, -24, 24]],
    ['x, 5', [5]],
    ['1 2 3 4 5 6 7 8 9', [1, 2, 3, 4, 5, 6, 7, 8]],
  ])('reads %j', (typed, offsets) => expect(parseArpeggio(typed)).toEqual(offsets));
});
