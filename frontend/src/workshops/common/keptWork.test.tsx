import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { loadCore, type Core } from '../../core';
import { keptStoreFor } from '../../platform';
import { clearKeptKinds, createKeeping, offerKept, type Keeping } from '../../shell/keeping';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { C64_SPRITE_WORKSHOP } from '../c64sprite/C64SpriteWorkshop';
import { spriteRules } from '../c64sprite/rules';
import { registerWorkshopRecovery, WorkKeeper, workshopKey } from './keptWork';
import { showWorkshops } from '../../testing/workshopHost';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const SHIP = '/p/sprites/ship.c64sprite.json';
const MANIFEST = JSON.stringify({
  format: 'marrow-project',
  version: 1,
  name: 'Game',
  target: 'c64',
  main: 'src/main.mbs',
  assets: { sprites: ['sprites/ship.c64sprite.json'], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] },
});

let core: Core;
let host: HTMLDivElement | null = null;
let root: Root | null = null;

beforeEach(async () => {
  core = await loadCore();
  clearKeptKinds();
});
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
  host = null;
});

async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 300 && !check(); i++) await act(() => new Promise((r) => setTimeout(r, 5)));
  if (!check()) throw new Error(`timed out waiting for ${what}`);
}

describe('the work keeper', () => {
  it('keeps text that differs from the baseline, and forgets it once saved, undone or left', async () => {
    const disk = new FakeDesktop();
    const keep = createKeeping(keptStoreFor(disk.platform));
    const keeper = new WorkKeeper('c64Sprite', 'c64', keep);
    const key = workshopKey('c64Sprite', SHIP);
    const kept = () => (disk.kept.has(key) ? JSON.parse(disk.kept.get(key)!) : null);
    keeper.opened(SHIP, 'A');
    keeper.edited(() => 'A');
    keeper.look();
    await keep.flush();
    expect(kept()).toBeNull(); // loading is not an edit
    keeper.edited(() => 'B');
    keeper.look();
    await keep.flush();
    expect(kept()).toEqual({ kind: 'c64Sprite', machine: 'c64', path: SHIP, text: 'B' });
    keeper.edited(() => 'A');
    keeper.look();
    await keep.flush();
    expect(kept()).toBeNull();
    keeper.edited(() => 'C');
    keeper.look();
    keeper.saved(SHIP, 'C');
    await keep.flush();
    expect(kept()).toBeNull();

    // A first save moves the kept work from "unsaved" to its file; leaving waits for the write.
    keeper.opened(null, 'blank');
    keeper.edited(() => 'drawn');
    keeper.look();
    await keep.flush();
    expect(disk.kept.has(workshopKey('c64Sprite', null))).toBe(true);
    keeper.saved(SHIP, 'drawn');
    keeper.edited(() => 'more');
    keeper.look();
    await keep.flush();
    expect([...disk.kept.keys()]).toEqual([key]);
    let written!: () => void;
    const leaving = keeper.leave(new Promise<void>((r) => (written = r)));
    await keep.flush();
    expect(disk.kept.has(key)).toBe(true);
    written();
    await leaving;
    await keep.flush();
    expect(disk.kept.size).toBe(0);
  });
});

describe('recovering a workshop after a crash', () => {
  /** A studio started over a disk that a killed studio left kept work on. */
  async function start(kept: Record<string, string>, answers: string[], prepare: (disk: FakeDesktop) => unknown = () => {}) {
    const disk = new FakeDesktop();
    const rules = spriteRules(core);
    const drawn = rules.newProject();
    drawn.frames[0][0][0] = 1;
    const onDisk = rules.write(rules.newProject());
    disk.write('/p/Game.marrow', MANIFEST);
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    disk.write(SHIP, onDisk);
    for (const [k, v] of Object.entries(kept)) disk.kept.set(k, v.replace('$DRAWN', JSON.stringify(rules.write(drawn))));
    disk.answers.push(...answers);
    const ops = createOperations(disk.platform, core, 'dark');
    expect(await ops.project.openProject('/p/Game.marrow')).toBe(true);
    const keep: Keeping = createKeeping(keptStoreFor(disk.platform));
    ops.workshops.keeping = keep;
    registerWorkshopRecovery(ops.workshops, disk.platform, [{ kind: C64_SPRITE_WORKSHOP, noun: 'sprite', readable: (t) => (rules.read(t), true) }]);
    ({ host, root } = showWorkshops(ops));
    prepare(disk);
    await act(() => offerKept(keep));
    const status = () => host!.querySelector('[role="status"]')?.textContent ?? null;
    const bytes = () => host!.querySelector<HTMLTextAreaElement>('textarea.sprite-bytes')?.value ?? '';
    const questions = () => disk.shown.filter((s) => s.kind === 'ask').map((s) => (s.options as { message: string }).message);
    return { disk, ops, keep, onDisk, status, bytes, questions };
  }
  const entry = (path: string | null, text: string) => JSON.stringify({ kind: C64_SPRITE_WORKSHOP, machine: 'c64', path, text: '@' }).replace('"@"', text);

  it('brings back edits to a file as unsaved work that nothing writes until Save', async () => {
    const key = workshopKey(C64_SPRITE_WORKSHOP, SHIP);
    const s = await start({ [key]: entry(SHIP, '$DRAWN') }, ['Yes']);
    expect(s.questions()).toEqual(['MarrowStudio closed before your edits to ship.c64sprite.json were saved. Recover them?']);
    expect(s.status()).toBe('Recovered unsaved edits to ship.c64sprite.json; save to keep them.');
    expect(s.bytes().startsWith('$80, $00')).toBe(true);
    // An edit, then well past the auto-save's delay: the file is as it was, the work still kept.
    const grid = host!.querySelector('canvas.sprite-grid')!;
    act(() => grid.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true })));
    act(() => grid.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true })));
    expect(s.bytes().startsWith('$C0, $00')).toBe(true);
    await act(() => new Promise((r) => setTimeout(r, 800)));
    await s.keep.flush();
    expect(s.disk.text(SHIP)).toBe(s.onDisk);
    expect(JSON.parse(s.disk.kept.get(key)!).path).toBe(SHIP);
    const save = [...host!.querySelectorAll('button')].find((b) => b.textContent === 'Save sprite')!;
    act(() => save.click());
    await until(() => s.status() === 'Saved ship.c64sprite.json', 'the save');
    expect(JSON.parse(s.disk.text(SHIP)!).frames[0][0].slice(0, 3)).toEqual([1, 1, 0]);
    await s.keep.flush();
    expect(s.disk.kept.size).toBe(0);
  });

  it.each([
    ['whose file was deleted', true, '$DRAWN', 'Recovered unsaved edits to ship.c64sprite.json, whose file is gone; save to keep them.', '$80, $00'],
    ['that no longer reads', false, '"not a sprite"', 'The kept edits to ship.c64sprite.json could not be read; a new sprite opens instead, and the project is unchanged.', '$00, $00'],
  ])('offers kept work %s by its file name and opens it as a sprite not saved yet', async (_, deleted, text, message, firstBytes) => {
    const key = workshopKey(C64_SPRITE_WORKSHOP, SHIP);
    const s = await start({ [key]: entry(SHIP, text) }, ['Yes'], (disk) => deleted && disk.files.delete(SHIP));
    expect(s.questions()).toEqual(['MarrowStudio closed before your edits to ship.c64sprite.json were saved. Recover them?']);
    expect(s.status()).toBe(message);
    expect(s.bytes().startsWith(firstBytes)).toBe(true);
    expect(host!.querySelector('.workshop-subtitle')!.textContent).toBe('sprite (not saved)');
    expect(s.disk.text(SHIP)).toBe(deleted ? undefined : s.onDisk);
    // The work now lives under the unsaved sprite's key, or nowhere when it could not be read.
    await s.keep.flush();
    expect(s.disk.kept.has(key)).toBe(false);
  });

  it('forgets recovered work left with Back to code', async () => {
    const key = workshopKey(C64_SPRITE_WORKSHOP, null);
    const s = await start({ [key]: entry(null, '$DRAWN') }, ['Yes']);
    expect(s.status()).toBe('Recovered unsaved edits to an unsaved sprite; save to keep them.');
    // At once, before the keeper has looked at the sprite even once.
    act(() => s.ops.workshops.closeWorkshop());
    await until(() => s.disk.kept.size === 0, 'the kept work to go');
  });

  it('keeps nothing of a blank sprite until it is drawn on', async () => {
    const s = await start({}, []);
    act(() => s.ops.workshops.openWorkshop(C64_SPRITE_WORKSHOP, 'c64'));
    // Longer than a look and the keeping's own delay together.
    await act(() => new Promise((r) => setTimeout(r, 800)));
    await s.keep.flush();
    expect(s.disk.calls.filter((c) => c.command === 'keeping_put')).toEqual([]);
    const grid = host!.querySelector('canvas.sprite-grid')!;
    act(() => grid.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true })));
    await until(() => s.disk.kept.has(workshopKey(C64_SPRITE_WORKSHOP, null)), 'the drawn sprite to be kept');
  });

  it('loses nothing of the project when the offer is refused', async () => {
    const key = workshopKey(C64_SPRITE_WORKSHOP, SHIP);
    const s = await start({ [key]: entry(SHIP, '$DRAWN') }, ['No']);
    expect(s.questions()).toHaveLength(1);
    expect(s.ops.store.get().workshop).toBeNull();
    expect(s.disk.text(SHIP)).toBe(s.onDisk);
    await s.keep.flush();
    expect(s.disk.kept.has(key)).toBe(false);
  });
});
