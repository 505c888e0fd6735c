import { describe, expect, it } from 'vitest';
import { loadCore } from '../../core';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { fitZoom, idCells, indexCells, SUFFIXES, tilemapRules } from './rules';
import { stemOf } from './shell';
import { tilemapWorkshopFor } from './TilemapWorkshop';

const MANIFEST = JSON.stringify(
  { format: 'marrow-project', version: 1, name: 'Game', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } },
  null,
  2,
);

describe('tile-map screens', () => {
  it('fits a map at the largest quarter step inside the limits', () => {
    const cases: [number, number, number, number, number, number, number][] = [
      // map w, h, box w, h, min, max → zoom
      [1280, 800, 1000, 1000, 0.25, 2, 0.75],
      [8192, 3840, 1000, 800, 0.25, 2, 0.25],
      [320, 200, 2000, 2000, 0.25, 2, 2],
      [640, 384, 700, 700, 0.5, 3, 1],
      [640, 384, 500, 500, 0.5, 3, 0.75],
    ];
    for (const [w, h, bw, bh, min, max, z] of cases) expect(fitZoom(w, h, bw, bh, min, max), `${w}x${h} in ${bw}x${bh}`).toBe(z);
  });

  it('turns map cells into indices and back, and picks the editor by suffix', () => {
    const ids = ['empty', 'solid', 'pickup'];
    const cells = ['solid', null, 'pickup', 'ghost'];
    expect(indexCells(cells, ids)).toEqual([1, -1, 2, -1]);
    expect(idCells([1, -1, 2], ids)).toEqual(['solid', null, 'pickup']);
    const editors: [string, string][] = [
      ['level.c64tilemap.json', 'C64 Tilemap Editor'],
      ['old.tilemap', 'C64 Tilemap Editor'],
      ['sky.NESTILEMAP.json', 'NES Tilemap Editor'],
      ['hall.atari7800tilemap', 'Atari 7800 Tilemap Editor'],
    ];
    for (const [file, name] of editors) expect(tilemapWorkshopFor(file).name, file).toBe(name);
    expect(stemOf('Cave Level.c64tilemap.json', 'c64')).toBe('Cave Level');
    expect(stemOf('hall.atari7800tilemap', 'atari7800')).toBe('hall');
  });

  it('creates a new map named after its file, in tiles/ and in the manifest', async () => {
    const core = await loadCore();
    const disk = new FakeDesktop();
    const ops = createOperations(disk.platform, core, 'dark');
    disk.write('/p/Game.marrow', MANIFEST);
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    expect(await ops.project.openProject('/p/Game.marrow')).toBe(true);
    const rules = tilemapRules(core);
    const wording = { noProject: 'Create or open a project before creating an NES tile map.', separator: 'Tile map names cannot contain folder separators.', success: 'Created new NES tile map', failure: 'Could not create NES tile map' };
    const created = await ops.workshops.createAsset({
      typedName: 'sky',
      folder: 'tiles',
      suffix: SUFFIXES.nes[0],
      list: 'tilemaps',
      text: rules.nes.write(rules.nes.blank()),
      textFor: (fileName) => rules.nes.write(rules.nes.blank(stemOf(fileName, 'nes'))),
      wording,
    });
    expect(created?.path).toBe('/p/tiles/sky.nestilemap.json');
    expect(rules.nes.read(disk.text('/p/tiles/sky.nestilemap.json') ?? '').name).toBe('sky');
    expect(ops.store.get().project.manifest.assets.tilemaps).toContain('tiles/sky.nestilemap.json');
  });

  it('repairs a NES map through core and reads the attribute byte back', async () => {
    const core = await loadCore();
    const rules = tilemapRules(core);
    const map = rules.nes.blank('Sky');
    map.layers[0].cells[0] = 'edge';
    map.layers[0].cells[1] = 'corner';
    map.layers[0].cells[32] = 'edge';
    expect(rules.nes.check(map).conflicts).toBe(1);
    const fixed = rules.nes.repair(map);
    expect(fixed.status).toBe('Fixed 1 NES palette groups · 1 palette variant(s) added');
    expect(rules.nes.check(fixed.map)).toMatchObject({ conflicts: 0 });
    expect(rules.nes.check(fixed.map).attributes[0]).toBe(1);
    map.layers[0].cells[2] = 'ghost';
    expect(() => rules.nes.check(map)).toThrow('Invalid NES tile map project file.');
  });
});
