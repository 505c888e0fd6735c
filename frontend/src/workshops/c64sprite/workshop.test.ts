import { beforeEach, describe, expect, it } from 'vitest';
import { loadCore } from '../../core';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { addFrame, beginStroke, clearFrame, copyFrame, paintValue, continueStroke, deleteFrame, importFrames, startEditor, switchMode, undo, type SpriteEditor } from './editor';
import type { CreateWording } from '../common/operations';
import { exportChoices, spriteIncludeExport } from './ExportDialog';
import { spriteRules } from './rules';

const MANIFEST = JSON.stringify(
  { format: 'marrow-project', version: 1, name: 'Game', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } },
  null,
  2,
);

async function setup() {
  const core = await loadCore();
  const disk = new FakeDesktop();
  const ops = createOperations(disk.platform, core, 'dark');
  const rules = spriteRules(core);
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  return { core, disk, ops, rules, log };
}

describe('C64 sprite editing', () => {
  it('makes one stroke one undo step and keeps frame indices valid', async () => {
    const { rules } = await setup();
    let e: SpriteEditor = startEditor(rules.newProject());
    e = beginStroke(e, rules, 0, 0);
    e = continueStroke(e, 0, 1);
    e = continueStroke(e, 0, 2);
    expect(e.project.frames[0][0].slice(0, 4)).toEqual([1, 1, 1, 0]);
    expect(e.undo).toHaveLength(1);
    expect(undo(e).project.frames[0][0].slice(0, 4)).toEqual([0, 0, 0, 0]);

    // Fill takes the 4-connected region of the clicked value, and does not continue on move.
    e = { ...e, tool: 'fill' };
    e = beginStroke(e, rules, 5, 5);
    expect(e.project.frames[0][5][5]).toBe(1);
    expect(e.project.frames[0][0].every((v) => v === 1)).toBe(true);
    expect(continueStroke(e, 1, 1)).toBe(e);

    e = addFrame(addFrame(e, 256), 256);
    expect(e.project.frames).toHaveLength(4);
    expect(e.selected).toBe(3);
    e = { ...e, previewFrame: 3 };
    e = deleteFrame(deleteFrame(deleteFrame(e, 3), 2), 1);
    expect(e.project.frames).toHaveLength(1);
    expect(e.selected).toBe(0);
    expect(e.previewFrame).toBe(0);
    expect(deleteFrame(e, 0)).toBe(e);
  });

  it('copies and clears frames as undo steps, and stops at the frame limit core saves', async () => {
    const { rules } = await setup();
    let e = beginStroke(startEditor(rules.newProject()), rules, 3, 4);
    const onItself = { ...e, copyTarget: 0 };
    expect(copyFrame(onItself)).toBe(onItself);
    e = copyFrame(e);
    expect(e.project.frames[1][3][4]).toBe(1);
    e = clearFrame(e);
    expect(e.project.frames[0].flat().every((v) => v === 0)).toBe(true);
    expect(e.project.frames[1][3][4]).toBe(1);
    expect(e.undo).toHaveLength(3);

    const max = rules.maxFrames();
    expect(max).toBe(256);
    const blank = e.project.frames[0];
    const full: SpriteEditor = { ...e, project: { ...e.project, frames: Array.from({ length: max }, () => blank) } };
    expect(addFrame(full, max)).toBe(full);
    expect(() => rules.write(full.project)).not.toThrow();
    const many = importFrames(e, Array.from({ length: max + 1 }, () => blank), [], max);
    expect(many.project).toBe(e.project);
    expect(many.undo).toBe(e.undo);
    expect(many.status).toBe('Could not import 257 images: a sprite can have at most 256 frames.');
    expect(importFrames(e, Array.from({ length: max }, () => blank), [], max).project.frames).toHaveLength(max);
  });

  it('switches modes through core, losing pair detail, and undoes the switch whole', async () => {
    const { rules } = await setup();
    let e = startEditor(rules.newProject());
    e = beginStroke(e, rules, 0, 1);
    e = switchMode(e, rules, 'multicolor');
    expect(e.project.mode).toBe('multicolor');
    expect(e.project.frames[0][0]).toHaveLength(12);
    expect(e.project.frames[0][0][0]).toBe(2);
    expect(e.status).toBe('Converted to multicolor: each pair of standard pixels is now one double-width color cell.');
    const back = switchMode(e, rules, 'standard');
    expect(back.project.frames[0][0].slice(0, 3)).toEqual([1, 1, 0]);
    expect(paintValue(startEditor(e.project))).toBe(1);
    expect(paintValue({ ...e, tool: 'erase' })).toBe(0);
    const undone = undo(e);
    expect(undone.project.mode).toBe('standard');
    expect(undone.project.frames[0][0][1]).toBe(1);
    // A shared slot chosen in multicolour does not survive undoing back to standard mode; an
    // undo within one mode keeps the slot.
    expect(undo({ ...e, slot: 'shared1' }).slot).toBe('sprite');
    const painted = beginStroke({ ...e, slot: 'shared0' }, rules, 1, 1);
    expect(undo(painted).slot).toBe('shared0');
  });

  it('converts RGBA pixels in core and names imports in the status line', async () => {
    const { core, rules } = await setup();
    const rgba = new Uint8ClampedArray(48 * 42 * 4);
    for (let y = 0; y < 42; y++) for (let x = 0; x < 24; x++) rgba.set([255, 255, 255, 255], (y * 48 + x) * 4);
    rgba.set([255, 255, 255, 255], (41 * 48 + 47) * 4); // stretches the box to the whole picture
    const frame = rules.imageToFrame(rgba, 48, 42, 'standard')!;
    expect(frame[0].slice(0, 13)).toEqual([1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0]);
    expect(core.spriteImageToFrame(rgba, 0, 0, false)).toBeNull();
    expect(core.spriteImageToFrame(rgba, 20000, 20000, false)).toBeNull();
    let e = startEditor(rules.newProject());
    expect(importFrames(e, [frame], ['ship.png'], 256).status).toBe('Imported ship.png into frame 1');
    e = importFrames(e, [frame, frame, frame], ['a', 'b', 'c'], 256);
    expect(e.project.frames).toHaveLength(3);
    expect(e.status).toBe('Imported 3 images as a 3-frame sprite');
    expect(e.undo).toHaveLength(1);
  });
});

describe('workshop operations', () => {
  let t: Awaited<ReturnType<typeof setup>>;
  beforeEach(async () => {
    localStorage.clear();
    t = await setup();
    t.disk.write('/p/Game.marrow', MANIFEST);
    t.disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    expect(await t.ops.project.openProject('/p/Game.marrow')).toBe(true);
  });

  it('writes a sprite include through the guard, asking only before replacing different text', async () => {
    const { ops, rules, disk, log } = t;
    const text = rules.include([{ fileName: 'ship.c64sprite.json', project: rules.newProject() }]);
    const exporter = spriteIncludeExport(rules);
    expect(await ops.workshops.writeInclude(exporter, 'sub/ship-sprites', text)).toBe('/p/src/sub/ship-sprites.mbi');
    expect(disk.text('/p/src/sub/ship-sprites.mbi')).toBe(text);
    expect(log()).toContain('success: Created C64 sprite include src/sub/ship-sprites.mbi');
    const doc = ops.store.get().documents.find((d) => d.path === '/p/src/sub/ship-sprites.mbi')!;
    expect(doc.content).toBe(doc.savedContent);
    expect(ops.store.get().activeDocumentId).toBe(doc.id);

    // Identical text: no question. Different text: the verdict is asked, and No stops.
    await ops.workshops.writeInclude(exporter, 'sub/ship-sprites.mbi', text);
    expect(disk.shown).toHaveLength(0);
    disk.answers.push('No');
    const other = rules.include([{ fileName: 'hero.c64sprite.json', project: rules.newProject() }]);
    expect(await ops.workshops.writeInclude(exporter, 'sub/ship-sprites.mbi', other)).toBeNull();
    expect(disk.shown[0].options).toMatchObject({ message: 'Replace the generated sprite set include src/sub/ship-sprites.mbi?' });
    expect(disk.text('/p/src/sub/ship-sprites.mbi')).toBe(text);
  });

  it('refuses hand-written source, other kinds and other machines, leaving the files alone', async () => {
    const { ops, rules, disk, log } = t;
    const text = rules.include([{ fileName: 'ship.c64sprite.json', project: rules.newProject() }]);
    const exporter = spriteIncludeExport(rules);
    const cases: [string, string, string][] = [
      ['src/hand-sprites.mbi', 'PROC X\nENDPROC\n', 'src/hand-sprites.mbi is not generated output - it looks like hand-written source. Refusing to overwrite it. Choose a different name.'],
      ['src/tune-sprites.mbi', "' @marrow-asset kind=music name=t target=c64\n", "src/tune-sprites.mbi is a generated sprite set include's file, but it holds other generated output. Choose a different name."],
      ['src/nes-sprites.mbi', "' @marrow-asset kind=sprites name=t target=nes\n", 'src/nes-sprites.mbi is a generated sprite set include for a different machine, and this export is for c64. Choose a different name.'],
    ];
    for (const [relative, existing, message] of cases) {
      disk.write(`/p/${relative}`, existing);
      expect(await ops.workshops.writeInclude(exporter, relative.slice(4), text)).toBeNull();
      expect(disk.text(`/p/${relative}`)).toBe(existing);
      expect(log()).toContain(`error: ${message}`);
    }
    expect(await ops.workshops.writeInclude(exporter, 'ship.mbi', text)).toBeNull();
    expect(log()).toContain('error: Sprite include names must end in -sprites.mbi and stay inside src/.');
    expect(await ops.workshops.listIncludes('sprites')).toEqual(['nes-sprites.mbi']);
  });

  it('saves and creates sprite assets, keeping the manifest list in step', async () => {
    const { ops, rules, disk, log } = t;
    const text = rules.write(rules.newProject());
    disk.answers.push('/p/sprites/hero.c64sprite.json');
    expect(
      await ops.workshops.saveAsset({ currentPath: null, defaultRelative: 'sprites/sprite.c64sprite.json', dialogKey: 'saveSprite', extensions: ['c64sprite.json', 'json', 'bin'], list: 'sprites', label: 'sprite asset', text }),
    ).toBe('/p/sprites/hero.c64sprite.json');
    expect(disk.shown[0].options).toMatchObject({ defaultPath: '/p/sprites/sprite.c64sprite.json', filters: [{ name: 'Marrow asset', extensions: ['c64sprite.json', 'json', 'bin'] }] });
    expect(log()).toContain('success: Saved sprite asset sprites/hero.c64sprite.json');
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(JSON.parse(disk.text('/p/Game.marrow')!).assets.sprites).toEqual(['sprites/hero.c64sprite.json']);

    // Outside the project: asked, and declining writes nothing.
    disk.answers.push('/elsewhere/x.c64sprite.json', 'No');
    expect(await ops.workshops.saveAsset({ currentPath: null, defaultRelative: 'sprites/sprite.c64sprite.json', dialogKey: 'saveSprite', extensions: ['json'], list: 'sprites', label: 'sprite asset', text })).toBeNull();
    expect(log()).toContain('info: x.c64sprite.json was not saved. Choose a folder inside /p to keep it in the project.');
    expect(disk.text('/elsewhere/x.c64sprite.json')).toBeUndefined();

    const sprite: CreateWording = {
      noProject: 'Create or open a project before creating a sprite.',
      separator: 'Sprite names cannot contain folder separators.',
      success: 'Created new sprite',
      failure: 'Could not create sprite',
    };
    const created = await ops.workshops.createAsset({ typedName: 'enemy', folder: 'sprites', suffix: '.c64sprite.json', list: 'sprites', text, wording: sprite });
    expect(created?.path).toBe('/p/sprites/enemy.c64sprite.json');
    expect(log()).toContain('success: Created new sprite sprites/enemy.c64sprite.json');
    expect(JSON.parse(disk.text('/p/Game.marrow')!).assets.sprites).toEqual(['sprites/hero.c64sprite.json', 'sprites/enemy.c64sprite.json']);
    expect(await ops.workshops.createAsset({ typedName: 'a/b', folder: 'sprites', suffix: '.c64sprite.json', list: 'sprites', text, wording: sprite })).toBeNull();
    expect(log()).toContain('error: Sprite names cannot contain folder separators.');

    // The export's source list: the sprite being edited from memory, unreadable files skipped.
    disk.write('/p/sprites/broken.c64sprite.json', '{"frames": 3}');
    const assets = await ops.workshops.listAssets('sprites', ['.c64sprite.json']);
    expect(assets.map((a) => a.relativePath)).toEqual(['sprites/hero.c64sprite.json', 'sprites/enemy.c64sprite.json']);
    const edited = { ...rules.newProject(), spriteColor: 1 };
    const choices = exportChoices(rules, [...assets, { path: '/p/sprites/broken.c64sprite.json', fileName: 'broken.c64sprite.json', text: '{"frames": 3}' }], { path: '/p/sprites/enemy.c64sprite.json', project: edited });
    expect(choices.map((c) => c.fileName)).toEqual(['hero.c64sprite.json', 'enemy.c64sprite.json']);
    expect(choices[1].project.spriteColor).toBe(1);
    expect(exportChoices(rules, assets, { path: null, project: edited })[0].fileName).toBe('sprite');
  });

  it('opens and closes the workshop through the store', async () => {
    const { ops } = t;
    ops.workshops.openWorkshop('c64Sprite', 'c64', { path: '/p/sprites/a.c64sprite.json', text: '{}' });
    expect(ops.store.get().workshop).toMatchObject({ kind: 'c64Sprite', machine: 'c64' });
    expect(ops.workshops.pendingAsset?.path).toBe('/p/sprites/a.c64sprite.json');
    ops.workshops.closeWorkshop();
    expect(ops.store.get().workshop).toBeNull();
  });
});
