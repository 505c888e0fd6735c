import { beforeEach, describe, expect, it } from 'vitest';
import { loadCore } from '../../core';
import { openAssetRow } from '../../shell/explorer/actions';
import type { Studio } from '../../shell/context';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { addFrame, deleteFrame, edit, importFrames, redo, startEditor, strokeFrame, undo } from './editor';
import { exportChoices, machineIncludeExport } from './ExportDialog';
import { APPLE2, ATARI7800, ATARI8, NES, hgrColour, reshape7800, type Tables } from './machines';
import { machineSpriteRules, type Atari7800Sprite } from './rules';

const MANIFEST = JSON.stringify(
  { format: 'marrow-project', version: 1, name: 'Game', target: 'nes', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } },
  null,
  2,
);

async function setup() {
  const core = await loadCore();
  const rules = machineSpriteRules(core);
  const tables: Tables = { nes: rules.nes.colours(), atari: rules.atari8.colours(), apple2: rules.apple2.colours(), modes: rules.atari7800.modes(), presets: rules.apple2.presets() };
  return { core, rules, tables };
}

describe('machine sprite editing', () => {
  it('shows NES cells in the selected sub-palette and undoes a palette change with the art', async () => {
    const { rules, tables } = await setup();
    let e = startEditor(NES.blank(rules));
    expect(NES.colour(tables, e.asset, 0)).toBeNull();
    expect(NES.colour(tables, e.asset, 1)).toBe(tables.nes[0x21].css);
    e = edit(e, { ...e.asset, palette: 1 });
    expect(NES.colour(tables, e.asset, 3)).toBe(tables.nes[0x30].css);
    expect(tables.nes[0x21].label).toBe('$21 · Light blue');
    const drawn = e.asset.frames[0].map((r, y) => (y === 0 ? r.map(() => 3) : r));
    e = strokeFrame(e, drawn);
    expect(NES.bytes(rules, e.asset, 0)).toMatch(/^\$FF, \$00, .*, \$FF, \$00/);
    e = undo(undo(e));
    expect(e.asset.palette).toBe(0);
    expect(e.asset.frames[0][0][0]).toBe(0);
    expect(redo(e).asset.palette).toBe(1);
  });

  it('keeps frame edits within the limits and the selection valid', async () => {
    const { rules } = await setup();
    let e = startEditor(ATARI8.blank(rules));
    e = addFrame(e, 3);
    expect(e.asset.frames).toHaveLength(3);
    expect(addFrame(e, 3)).toBe(e);
    e = deleteFrame(deleteFrame(deleteFrame(e, 2), 1), 0);
    expect(e.asset.frames).toHaveLength(1);
    expect(e.selected).toBe(0);
    const refused = importFrames(e, [[[0]], [[0]], [[0]]], ['a', 'b', 'c'], 2);
    expect(refused.asset).toBe(e.asset);
    expect(refused.status).toBe('Could not import 3 images: a sprite can have at most 2 frames.');
  });

  it('reshapes an Atari player into a missile and back through core', async () => {
    const { rules } = await setup();
    const player = ATARI8.blank(rules);
    player.frames[0][4] = [0, 0, 0, 1, 0, 0, 0, 0];
    const missile = rules.atari8.object(player, 6);
    expect(missile.frames[0][4]).toEqual([1]);
    expect(rules.atari8.bytes(missile, 0).bytes[4]).toBe(0x03);
    expect(rules.atari8.object(missile, 2).frames[0][4]).toEqual([1, 1, 0, 0, 0, 0, 0, 0]);
    expect(ATARI8.cell(missile).w).toBeGreaterThan(ATARI8.cell(player).w);
  });

  it('reshapes 7800 frames to their cells and depth, and refuses what core refuses', async () => {
    const { rules, tables } = await setup();
    let s: Atari7800Sprite = rules.atari7800.blank(true);
    expect([s.cellCols, s.cellRows, s.depth]).toEqual([2, 2, 2]);
    s.frames[0][0][0] = 3;
    s = reshape7800({ ...s, depth: 1, cellCols: 1 });
    expect(s.frames[0]).toHaveLength(16);
    expect(s.frames[0][0]).toHaveLength(8);
    expect(s.frames[0][0][0]).toBe(1);
    expect(rules.atari7800.info({ ...s, cellRows: 1, frames: s.frames.map((f) => f.slice(0, 8)) }).bytesPerRow).toBe(1);
    expect(() => rules.atari7800.withMode({ ...rules.atari7800.blank(true) }, '320A')).toThrow(/reads one bit per pixel/);
    // A one-bit pixel shows the middle entry of its palette.
    expect(ATARI7800.colour(tables, s, 1)).toBe(tables.atari[s.palettes[0][1]].css);
  });

  it('applies Apple II presets of the mode, resizes with clamping and colours hi-res by phase', async () => {
    const { rules, tables } = await setup();
    const g = rules.apple2.blank('lores-bitmap');
    expect([g.width, g.height, g.frames.length]).toEqual([40, 48, 1]);
    const small = rules.apple2.resize({ ...g, anchorX: 39, advanceX: 40 }, 5, 99);
    expect([small.width, small.height, small.anchorX]).toEqual([5, 48, 4]);
    expect(APPLE2.values(tables, g).map((v) => v.label).slice(0, 3)).toEqual(['Transparent', 'Magenta', 'Dark blue']);
    expect(APPLE2.createSuffix(g)).toBe('.apple2lores.json');
    expect(APPLE2.createSuffix(rules.apple2.blank('hgr-sprite'))).toBe('.apple2graphics.json');
    expect([hgrColour([1, 0, 0], 0, 0), hgrColour([1, 0, 0], 0, 1), hgrColour([1, 1, 0], 0, 0), hgrColour([0, 0], 0, 0)]).toEqual(['#D53EF9', '#43C300', '#FFFFFF', '#000000']);
    const text = rules.apple2.exportText({ ...g, frames: [g.frames[0], g.frames[0], g.frames[0]] });
    expect(text).toMatch(/DIM LORES_FRAME_A\[1919\] AS U8 = \$0/);
    expect(text).toContain('DIM LORES_FRAME_2[1919]');
  });

  it('converts a picture in core into each machine’s frame', async () => {
    const { rules } = await setup();
    // A 16 × 16 picture: a white left half on black.
    const rgba = new Uint8ClampedArray(16 * 16 * 4);
    for (let y = 0; y < 16; y++)
      for (let x = 0; x < 16; x++) {
        const p = (y * 16 + x) * 4;
        const v = x < 8 ? 255 : 0;
        rgba.set([v, v, v, 255], p);
      }
    // The bounding box is the white half, so every cell is lit.
    const nes = rules.pictureToFrame('nes', NES.blank(rules), rgba, 16, 16)!;
    expect(nes).toHaveLength(8);
    expect(nes[0]).toEqual(new Array(8).fill(3)); // $30 white is colour 3 of palette 0
    const atari = rules.pictureToFrame('atari8', ATARI8.blank(rules), rgba, 16, 16)!;
    expect(atari).toHaveLength(16);
    expect(atari[15]).toEqual(new Array(8).fill(1));
    expect(rules.pictureToFrame('apple2', rules.apple2.blank('lores-tile'), rgba, 16, 16)![3][3]).toBe(15);
    expect(rules.pictureToFrame('atari7800', rules.atari7800.blank(), rgba, 0, 0)).toBeNull();
  });
});

describe('machine sprite exports', () => {
  let disk: FakeDesktop;
  let ops: ReturnType<typeof createOperations>;
  let rules: ReturnType<typeof machineSpriteRules>;
  beforeEach(async () => {
    localStorage.clear();
    const core = await loadCore();
    disk = new FakeDesktop();
    ops = createOperations(disk.platform, core, 'dark');
    rules = machineSpriteRules(core);
    disk.write('/p/Game.marrow', MANIFEST);
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    expect(await ops.project.openProject('/p/Game.marrow')).toBe(true);
  });

  it('writes each machine’s include through the guard and refuses another machine’s', async () => {
    const nesText = NES.exporter!.include(rules, [{ fileName: 'ship.nessprite.json', sprite: NES.blank(rules) }], 'nes-sprites.mbi');
    expect(await ops.workshops.writeInclude(machineIncludeExport(NES, rules), 'nes-sprites', nesText)).toBe('/p/src/nes-sprites.mbi');
    expect(disk.text('/p/src/nes-sprites.mbi')!.split('\n')[0]).toBe("' @marrow-asset kind=sprites name=ship target=nes");
    const atariText = ATARI8.exporter!.include(rules, [{ fileName: 'hero.atari8sprite.json', sprite: ATARI8.blank(rules) }], 'x');
    expect(await ops.workshops.writeInclude(machineIncludeExport(ATARI8, rules), 'nes-sprites.mbi', atariText)).toBeNull();
    expect(disk.text('/p/src/nes-sprites.mbi')).toBe(nesText);
    expect(ops.store.get().output.map((o) => o.text)).toContain(
      'src/nes-sprites.mbi is a generated sprite set include for a different machine, and this export is for atari8. Choose a different name.',
    );
    expect(await ops.workshops.writeInclude(machineIncludeExport(ATARI7800, rules), 'ship.mbi', 'x')).toBeNull();
    expect(ops.store.get().output.map((o) => o.text)).toContain('Atari 7800 sprite include names must end in -sprites.mbi and stay inside src/.');
    const named = ATARI7800.exporter!.include(rules, [{ fileName: 'a.atari7800sprite.json', sprite: rules.atari7800.blank() }], 'level/boss-sprites.mbi');
    expect(named).toContain('PROC BOSS_SPRITES_SET_PALETTES');
  });

  it('lists the machine’s own sprites for the export, the edited one from memory', async () => {
    const sprite = NES.blank(rules);
    disk.write('/p/sprites/a.nessprite.json', rules.nes.write(sprite));
    disk.write('/p/sprites/broken.nessprite.json', '{"format":"marrowstudio-nes-sprite"}');
    const assets = [
      { path: '/p/sprites/a.nessprite.json', fileName: 'a.nessprite.json', text: rules.nes.write(sprite) },
      { path: '/p/sprites/broken.nessprite.json', fileName: 'broken.nessprite.json', text: '{"format":"marrowstudio-nes-sprite"}' },
    ];
    const edited = { ...sprite, tileIndex: 9 };
    const choices = exportChoices(NES, rules, assets, { path: null, sprite: edited });
    expect(choices.map((c) => c.fileName)).toEqual(['sprite', 'a.nessprite.json']);
    expect(choices[0].sprite.tileIndex).toBe(9);
    expect(() => rules.exportName('ship.mbi')).toThrow('Sprite includes must end in -sprites.mbi.');
  });

  it('opens a sprite file from the project in the workshop of its kind, refusing one that does not read', async () => {
    const studio = ops as unknown as Studio;
    const cases: [string, string, string][] = [
      ['sprites/a.nessprite.json', rules.nes.write(NES.blank(rules)), 'nesSprite'],
      ['sprites/b.atari8sprite.json', rules.atari8.write(ATARI8.blank(rules)), 'atariSprite'],
      ['sprites/c.atari7800sprite.json', rules.atari7800.write(rules.atari7800.blank()), 'atari7800Sprite'],
      ['sprites/d.apple2lores.json', rules.apple2.write(rules.apple2.blank('lores-tile')), 'apple2Graphics'],
    ];
    for (const [relative, text, kind] of cases) {
      disk.write(`/p/${relative}`, text);
      await openAssetRow(studio, 'sprites', relative);
      expect(ops.store.get().workshop?.kind).toBe(kind);
      expect(ops.workshops.pendingAsset).toEqual({ path: `/p/${relative}`, text });
      ops.workshops.closeWorkshop();
    }
    disk.write('/p/sprites/bad.nessprite.json', '{"format":"marrowstudio-nes-sprite","version":1,"frames":[]}');
    await openAssetRow(studio, 'sprites', 'sprites/bad.nessprite.json');
    expect(ops.store.get().workshop).toBeNull();
    expect(ops.store.get().output.map((o) => `${o.kind}: ${o.text}`)).toContain(
      'error: Could not open sprite sprites/bad.nessprite.json: Invalid NES sprite project file.',
    );
  });
});
