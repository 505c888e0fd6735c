import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore, type Core } from '../../core';
import type { Platform } from '../../platform';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { C64_SPRITE_WORKSHOP } from './C64SpriteWorkshop';
import { spriteRules } from './rules';
import { outputLog, showWorkshops } from '../../testing/workshopHost';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const MANIFEST = JSON.stringify(
  { format: 'marrow-project', version: 1, name: 'Game', target: 'c64', main: 'src/main.mbs', assets: { sprites: ['sprites/ship.c64sprite.json'], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } },
  null,
  2,
);

let host: HTMLDivElement;
let root: Root;
let core: Core;
let failWrite: string | null = null;

beforeEach(async () => {
  localStorage.clear();
  failWrite = null;
  core = await loadCore();
  // A sprite core cannot write stands for any failure of the writer.
  const real = core.call.bind(core);
  vi.spyOn(core, 'call').mockImplementation(((name: string, args?: object) => {
    if (name === 'spriteWrite' && failWrite) throw new Error(failWrite);
    return real(name, args);
  }) as Core['call']);
});
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

/** The workshop on screen as the main window shows it: following the store's `workshop`. */
async function mount(platform: Platform, manifest: string | null) {
  const ops = createOperations(platform, core, 'dark');
  if (manifest) expect(await ops.project.openProject(manifest)).toBe(true);
  ops.store.set({ output: [] });
  ({ host, root } = showWorkshops(ops));
  const log = outputLog(ops);
  return { ops, log, rules: spriteRules(core) };
}

const screen = () => host.querySelector<HTMLElement>('section[aria-label="C64 Sprite Workshop"]');
const statusLine = () => host.querySelector('[role="status"]')!.textContent;
const bytes = () => host.querySelector<HTMLTextAreaElement>('textarea.sprite-bytes')!.value;
const counter = () => host.querySelector('.sprite-play span')!.textContent;
function button(name: string, scope: ParentNode = host): HTMLButtonElement {
  const found = [...scope.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent!.trim()) === name);
  if (!found) throw new Error(`no button ${name}`);
  return found;
}
const click = (name: string, scope?: ParentNode) => act(() => button(name, scope).click());
/** Space on the focused grid paints the cell under the keyboard cursor, at first the top left. */
const paintCorner = () => act(() => host.querySelector('canvas.sprite-grid')!.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true })));
function type(input: HTMLInputElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
function choose(select: HTMLSelectElement, value: string) {
  act(() => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}
async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 200 && !check(); i++) await act(() => new Promise((r) => setTimeout(r, 5)));
  if (!check()) throw new Error(`timed out waiting for ${what}`);
}
const dialog = () => host.querySelector<HTMLElement>('[role="dialog"]');
const alertText = () => dialog()?.querySelector('[role="alert"]')?.textContent ?? null;

/** A project on disk with one saved sprite, the workshop opened from that file. */
async function openFromFile(frames = 2) {
  const disk = new FakeDesktop();
  disk.write('/p/Game.marrow', MANIFEST);
  disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
  const t = await mount(disk.platform, '/p/Game.marrow');
  const project = { ...t.rules.newProject(), frames: Array.from({ length: frames }, () => t.rules.newProject().frames[0]) };
  const text = t.rules.write(project);
  disk.write('/p/sprites/ship.c64sprite.json', text);
  act(() => t.ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, null, { path: '/p/sprites/ship.c64sprite.json', text }));
  expect(statusLine()).toBe('Loaded from project');
  return { ...t, disk, text };
}

describe('the sprite workshop screen', () => {
  it('plays the preview every 280 ms, wrapping, until Stop', async () => {
    const disk = new FakeDesktop();
    const { ops } = await mount(disk.platform, null);
    vi.useFakeTimers();
    act(() => ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, null));
    expect(counter()).toBe('Frame 1 / 2');
    expect(button('■ Stop').disabled).toBe(true);
    click('▶ Play');
    expect(button('▶ Play').disabled).toBe(true);
    act(() => vi.advanceTimersByTime(279));
    expect(counter()).toBe('Frame 1 / 2');
    act(() => vi.advanceTimersByTime(1));
    expect(counter()).toBe('Frame 2 / 2');
    act(() => vi.advanceTimersByTime(280));
    expect(counter()).toBe('Frame 1 / 2');
    act(() => vi.advanceTimersByTime(280));
    click('■ Stop');
    act(() => vi.advanceTimersByTime(2000));
    expect(counter()).toBe('Frame 2 / 2');
  });

  it('copies the selected frame onto another, never onto itself, and clears it', async () => {
    const disk = new FakeDesktop();
    const { ops } = await mount(disk.platform, null);
    act(() => ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, null));
    paintCorner();
    expect(bytes().startsWith('$80, $00')).toBe(true);
    const target = host.querySelector<HTMLSelectElement>('#sprite-copy-target')!;
    choose(target, '0');
    expect(button('Copy frame').disabled).toBe(true);
    choose(target, '1');
    click('Copy frame');
    click('Frame 2');
    expect(bytes().startsWith('$80, $00')).toBe(true);
    click('Clear');
    expect(bytes()).toBe(Array(63).fill('$00').join(', '));
    click('Frame 1');
    expect(bytes().startsWith('$80, $00')).toBe(true);
  });

  it('takes only images from a drop, and no more of them than a sprite has frames', async () => {
    const { log } = await openFromFile();
    const drop = (files: File[]) =>
      act(() => {
        const event = new Event('drop', { bubbles: true, cancelable: true });
        Object.defineProperty(event, 'dataTransfer', { value: { files } });
        screen()!.dispatchEvent(event);
      });
    drop([new File(['notes'], 'notes.txt', { type: 'text/plain' })]);
    expect(statusLine()).toBe('Drop one or more image files to import them.');
    const before = bytes();
    drop(Array.from({ length: 257 }, (_, i) => new File(['x'], `f${i}.png`, { type: 'image/png' })));
    expect(statusLine()).toBe('Could not import 257 images: a sprite can have at most 256 frames.');
    expect(bytes()).toBe(before);
    expect(log()).toEqual([]);
  });

  it('disables Add frame at the frame limit and says why', async () => {
    await openFromFile(256);
    expect(button('Add frame').disabled).toBe(true);
    expect(button('Add frame').title).toBe('A sprite can have at most 256 frames');
    click('Delete frame 256');
    expect(button('Add frame').disabled).toBe(false);
  });

  it('reports a sprite it cannot write, on Save in the log and on auto-save in the status line', async () => {
    const { log } = await openFromFile();
    failWrite = 'the writer is broken';
    click('Save sprite');
    await until(() => log().length > 0, 'the save report');
    expect(log()).toEqual(['error: Could not save sprite asset: the writer is broken']);
    paintCorner();
    await until(() => statusLine() === 'Could not save sprite asset: the writer is broken', 'the auto-save report');
  });

  it('writes the edits of the last moments when the workshop closes or reopens', async () => {
    const { ops, disk, text } = await openFromFile();
    for (const leave of [() => ops.workshops.closeWorkshop(), () => ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, null)]) {
      disk.write('/p/sprites/ship.c64sprite.json', text);
      act(() => ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, null, { path: '/p/sprites/ship.c64sprite.json', text }));
      paintCorner();
      act(leave);
      await until(() => disk.text('/p/sprites/ship.c64sprite.json') !== text, 'the pending save');
      expect(JSON.parse(disk.text('/p/sprites/ship.c64sprite.json')!).frames[0][0][0]).toBe(1);
    }
  });
});

describe('the export dialog', () => {
  async function openExport() {
    click('Export sprite include');
    await until(() => !!dialog()?.querySelector('fieldset input[type="checkbox"]'), 'the sprite list');
    return dialog()!;
  }

  it('refuses a traversing name and an empty selection inside the dialog', async () => {
    const { disk, log } = await openFromFile();
    const d = await openExport();
    const name = d.querySelector<HTMLInputElement>('input[type="text"]')!;
    type(name, 'level/../x-sprites');
    click('Export .mbi', d);
    await until(() => alertText() !== null, 'the name refusal');
    expect(alertText()).toBe('Enter a valid include name without folder traversal.');
    type(name, 'x-sprites');
    for (const box of d.querySelectorAll<HTMLInputElement>('fieldset input[type="checkbox"]')) act(() => box.click());
    click('Export .mbi', d);
    await until(() => alertText() === 'Select at least one C64 sprite to include.', 'the selection refusal');
    expect(dialog()).not.toBeNull();
    expect(disk.text('/p/src/x-sprites.mbi')).toBeUndefined();
    expect(log()).toEqual([]);
  });

  it('writes nothing and claims nothing on the desktop without a project', async () => {
    const disk = new FakeDesktop();
    const { ops, log } = await mount(disk.platform, null);
    const created = vi.fn(() => 'blob:x');
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: created, revokeObjectURL: () => {} }));
    act(() => ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, null));
    const d = await openExport();
    type(d.querySelector<HTMLInputElement>('input[type="text"]')!, 'ship-sprites');
    click('Export .mbi', d);
    await until(() => dialog() === null, 'the dialog to close');
    expect(created).not.toHaveBeenCalled();
    expect(statusLine()).toBe('');
    expect(log()).toEqual([]);
    expect([...disk.files.keys()]).toEqual([]);
  });
});

describe('the browser preview', () => {
  it('downloads the project and the include, the include under its last name segment', async () => {
    const disk = new FakeDesktop();
    const { ops, rules } = await mount({ ...disk.platform, kind: 'browser', identity: null }, null);
    const blobs: Blob[] = [];
    const names: string[] = [];
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: (b: Blob) => (blobs.push(b), 'blob:x'), revokeObjectURL: () => {} }));
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    act(() => ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, null));
    expect(() => button('New Sprite')).toThrow();
    paintCorner();
    click('Save sprite');
    await until(() => statusLine() === 'Sprite project downloaded', 'the project download');
    const project = JSON.parse(await blobs[0].text());
    expect(project.frames[0][0][0]).toBe(1);
    expect(await blobs[0].text()).toBe(rules.write(project));

    click('Export sprite include');
    await until(() => !!dialog()?.querySelector('fieldset input[type="checkbox"]'), 'the sprite list');
    type(dialog()!.querySelector<HTMLInputElement>('input[type="text"]')!, 'sub/ship-sprites');
    click('Export .mbi', dialog()!);
    await until(() => statusLine() === 'Exported ship-sprites.mbi', 'the include download');
    expect(names).toEqual(['sprite.c64sprite.json', 'ship-sprites.mbi']);
    expect(await blobs[1].text()).toBe(rules.include([{ fileName: 'sprite', project }]));
    expect(dialog()).toBeNull();
  });
});
