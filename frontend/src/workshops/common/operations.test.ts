import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore } from '../../core';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { markerHead } from './assets';
import type { AssetSave, CreateWording } from './operations';

const MANIFEST = JSON.stringify(
  { format: 'marrow-project', version: 1, name: 'Game', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } },
  null,
  2,
);

async function setup(open: boolean) {
  const core = await loadCore();
  const disk = new FakeDesktop();
  const ops = createOperations(disk.platform, core, 'dark');
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  if (open) {
    disk.write('/p/Game.marrow', MANIFEST);
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    expect(await ops.project.openProject('/p/Game.marrow')).toBe(true);
  }
  return { core, disk, ops, log, w: ops.workshops };
}

/** Waits for the manifest write that follows an asset save without being awaited. */
const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('creating an asset', () => {
  // Each workshop's wording, as its New dialog passes it; the article and the "new" are theirs.
  const rows: { wording: CreateWording; folder: string; suffix: string; list: 'sprites' | 'tilemaps' | 'music' }[] = [
    {
      wording: { noProject: 'Create or open a project before creating a sprite.', separator: 'Sprite names cannot contain folder separators.', success: 'Created new sprite', failure: 'Could not create sprite' },
      folder: 'sprites',
      suffix: '.c64sprite.json',
      list: 'sprites',
    },
    {
      wording: { noProject: 'Create or open a project before creating an NES tile map.', separator: 'Tile map names cannot contain folder separators.', success: 'Created new NES tile map', failure: 'Could not create NES tile map' },
      folder: 'tiles',
      suffix: '.nestilemap.json',
      list: 'tilemaps',
    },
    {
      wording: { noProject: 'Create or open a project before creating a bitmap.', separator: 'Apple II graphics asset names cannot contain folder separators.', success: 'Created Apple II graphics asset', failure: 'Could not create Apple II graphics asset' },
      folder: 'sprites',
      suffix: '.apple2graphics.json',
      list: 'sprites',
    },
    {
      wording: { noProject: 'Create or open a project before creating music.', separator: 'Music names cannot contain folder separators.', success: 'Created new Music Workshop song', failure: 'Could not create music' },
      folder: 'music',
      suffix: '.marrowmusic.json',
      list: 'music',
    },
  ];

  it('words every outcome as the workshop asks', async () => {
    const closed = await setup(false);
    const open = await setup(true);
    for (const { wording, folder, suffix, list } of rows) {
      const blank = { typedName: 'level one', folder, suffix, list, text: '{}\n', wording };
      expect(await closed.w.createAsset(blank)).toBeNull();
      expect(closed.log().at(-1)).toBe(`info: ${wording.noProject}`);

      expect(await open.w.createAsset({ ...blank, typedName: 'a\\b' })).toBeNull();
      expect(open.log().at(-1)).toBe(`error: ${wording.separator}`);

      open.disk.failWrites.add(`/p/${folder}/broken${suffix}`);
      expect(await open.w.createAsset({ ...blank, typedName: 'broken' })).toBeNull();
      expect(open.log().at(-1)).toBe(`error: ${wording.failure}: /p/${folder}/broken${suffix}: Permission denied (os error 13)`);

      expect(await open.w.createAsset(blank)).toEqual({ path: `/p/${folder}/level one${suffix}`, text: '{}\n' });
      expect(open.log().at(-1)).toBe(`success: ${wording.success} ${folder}/level one${suffix}`);
      expect(open.ops.store.get().project.manifest.assets[list]).toContain(`${folder}/level one${suffix}`);
    }
  });
});

describe('saving an asset', () => {
  const sprite: AssetSave = { currentPath: null, defaultRelative: 'sprites/sprite.c64sprite.json', dialogKey: 'saveSprite', extensions: ['c64sprite.json', 'json', 'bin'], list: 'sprites', label: 'sprite asset', text: '{}\n' };

  it('reports a save outside the project, a failed write, and a failure label of its own', async () => {
    const { disk, w, log, ops } = await setup(true);
    disk.answers.push('/elsewhere/x.c64sprite.json', 'Yes');
    expect(await w.saveAsset(sprite)).toBe('/elsewhere/x.c64sprite.json');
    expect(disk.text('/elsewhere/x.c64sprite.json')).toBe('{}\n');
    expect(log().at(-1)).toBe('success: Saved sprite asset /elsewhere/x.c64sprite.json outside the project, so the project does not list it.');
    await settle();
    expect(ops.store.get().project.manifest.assets.sprites).toEqual([]);

    disk.failWrites.add('/p/sprites/ro.c64sprite.json');
    expect(await w.saveAsset({ ...sprite, currentPath: '/p/sprites/ro.c64sprite.json' })).toBeNull();
    expect(log().at(-1)).toBe('error: Could not save sprite asset: /p/sprites/ro.c64sprite.json: Permission denied (os error 13)');
    // An auto-save is silent about success only.
    const before = log().length;
    expect(await w.saveAsset({ ...sprite, currentPath: '/p/sprites/ro.c64sprite.json', silent: true })).toBeNull();
    expect(log().slice(before)).toEqual(['error: Could not save sprite asset: /p/sprites/ro.c64sprite.json: Permission denied (os error 13)']);
    expect(await w.saveAsset({ ...sprite, currentPath: '/p/sprites/ok.c64sprite.json', silent: true })).toBe('/p/sprites/ok.c64sprite.json');
    expect(log()).toHaveLength(before + 1);

    const sound = { ...sprite, list: 'sounds' as const, label: 'C64 SID sound asset', failureLabel: 'sound asset' };
    expect(await w.saveAsset({ ...sound, currentPath: '/p/sound/zap.c64sound.json' })).toBe('/p/sound/zap.c64sound.json');
    expect(log().at(-1)).toBe('success: Saved C64 SID sound asset sound/zap.c64sound.json');
    disk.failWrites.add('/p/sound/zap.c64sound.json');
    expect(await w.saveAsset({ ...sound, currentPath: '/p/sound/zap.c64sound.json' })).toBeNull();
    expect(log().at(-1)).toBe('error: Could not save sound asset: /p/sound/zap.c64sound.json: Permission denied (os error 13)');
  });

  it('proposes the first-save paths core names, the slug taken from the asset', async () => {
    const { w } = await setup(true);
    expect(w.rules.firstSave('c64Sprite')).toEqual({ path: 'sprites/sprite.c64sprite.json', dialogKey: 'saveSprite' });
    expect(w.rules.firstSave('sidMusic', ' Moon Base #2 ')).toEqual({ path: 'music/moon-base-2.c64music.json', dialogKey: 'saveSidMusic' });
    expect(() => w.rules.firstSave('palette')).toThrow();
  });
});

describe('listing generated includes', () => {
  it('hands core only the head of each include, and still finds markers behind wide characters', async () => {
    const { core, disk, w } = await setup(true);
    const marker = "' @marrow-asset kind=sprites name=x target=c64\n";
    disk.write('/p/src/big-sprites.mbi', marker + 'CONST A = 1\n'.repeat(100_000));
    // 560 rockets are 1,120 UTF-16 units and 2,240 UTF-8 bytes, but only 560 characters.
    disk.write('/p/src/wide-sprites.mbi', `${'🚀'.repeat(560)}\n${marker}`);
    disk.write('/p/src/late-sprites.mbi', `${'x'.repeat(600)}\n${marker}`);
    disk.write('/p/src/levels/map.mbi', 'no marker\n');
    const call = vi.spyOn(core, 'call');
    expect(await w.listIncludes('sprites')).toEqual(['big-sprites.mbi', 'wide-sprites.mbi']);
    const sent = call.mock.calls.find(([name]) => name === 'assetIncludesOfKind')![1] as { files: { text: string | null }[] };
    expect(sent.files).toHaveLength(4);
    for (const f of sent.files) expect(f.text!.length).toBeLessThanOrEqual(1200);

    // Without a marker to read, every .mbi under src/ is offered by its path there.
    expect(await w.listAllIncludes()).toEqual(['big-sprites.mbi', 'late-sprites.mbi', 'levels/map.mbi', 'wide-sprites.mbi']);
  });

  it('cuts a head without splitting a surrogate pair', () => {
    expect(markerHead('a'.repeat(1199) + '🚀')).toBe('a'.repeat(1199));
    expect(markerHead('🚀'.repeat(700))).toBe('🚀'.repeat(600));
    expect(markerHead('short')).toBe('short');
  });
});
