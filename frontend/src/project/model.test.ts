import { beforeEach, describe, expect, it } from 'vitest';
import { loadCore } from '../core';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';

async function studioOn(disk: FakeDesktop) {
  const core = await loadCore();
  const ops = createOperations(disk.platform, core, 'dark');
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  return { ...ops, log };
}

const C64_MANIFEST = (folder: string, name: string, main = 'src/main.mbs') =>
  [
    '{',
    '  "format": "marrow-project",',
    '  "version": 1,',
    `  "name": "${name}",`,
    '  "target": "c64",',
    '  "targets": [',
    '    "c64"',
    '  ],',
    `  "main": "${main}",`,
    '  "assets": {',
    '    "sprites": [],',
    '    "charsets": [],',
    '    "tilemaps": [],',
    '    "shapes": [],',
    '    "sounds": [],',
    '    "music": []',
    '  },',
    `  "folder": "${folder}"`,
    '}',
    '',
  ].join('\n');

describe('project model', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    disk = new FakeDesktop();
  });

  it('creates a project: the manifest, the starter, the kept folders, and the project made current', async () => {
    const s = await studioOn(disk);
    await s.project.createProject('/w/', 'Space Game', 'c64', false);
    expect(disk.text('/w/Space Game/Space Game.marrow')).toBe(C64_MANIFEST('/w/Space Game', 'Space Game'));
    expect(disk.text('/w/Space Game/src/main.mbs')).toBe('@OPTION TARGET c64\n\nPROC MAIN\nENDPROC\n');
    for (const folder of ['sprites', 'charsets', 'tiles', 'shapes', 'sound', 'music', 'generated', 'build']) {
      expect(disk.text(`/w/Space Game/${folder}/.gitkeep`)).toBe('');
    }
    const state = s.store.get();
    expect(state.project.manifestPath).toBe('/w/Space Game/Space Game.marrow');
    expect(state.documents.map((d) => [d.id, d.relativePath])).toEqual([['file:/w/Space Game/src/main.mbs', 'src/main.mbs']]);
    expect(state.activeDocumentId).toBe('file:/w/Space Game/src/main.mbs');
    expect(localStorage.getItem('marrowstudio.lastProject')).toBe('/w/Space Game/Space Game.marrow');
    expect(JSON.parse(localStorage.getItem('marrowstudio.recentProjects')!)).toEqual([
      { path: '/w/Space Game/Space Game.marrow', name: 'Space Game' },
    ]);
    expect(s.project.rememberedParent).toBe('/w');
    expect(s.log()).toEqual(['success: Created a new Untitled Project.']);
  });

  it('creates an empty project with no entry point, and asks before replacing a manifest', async () => {
    const s = await studioOn(disk);
    await s.project.createProject('/w', 'Bare', 'nes', true);
    expect(disk.text('/w/Bare/src/.gitkeep')).toBe('');
    expect(disk.text('/w/Bare/src/main.mbs')).toBeUndefined();
    expect(JSON.parse(disk.text('/w/Bare/Bare.marrow')!).main).toBe('');
    expect(s.store.get().documents).toEqual([]);
    expect(s.log()).toEqual(['success: Created empty project Bare. Add a source file under src/ to build it.']);

    const before = disk.text('/w/Bare/Bare.marrow');
    disk.answers.push('No');
    await s.project.createProject('/w', 'Bare', 'c64', false);
    expect(disk.shown.at(-1)?.kind).toBe('ask');
    expect(disk.text('/w/Bare/Bare.marrow')).toBe(before);
    expect(disk.text('/w/Bare/src/main.mbs')).toBeUndefined();
  });

  it('keeps a src/main.mbs that is already there when creating over it', async () => {
    disk.write('/w/Old/src/main.mbs', "' mine\n");
    const s = await studioOn(disk);
    await s.project.createProject('/w', 'Old', 'c64', false);
    expect(disk.text('/w/Old/src/main.mbs')).toBe("' mine\n");
    expect(s.store.get().documents[0].content).toBe("' mine\n");
  });

  it.each([
    ['not JSON', '{', 'Could not open project: Invalid Marrow project manifest.'],
    [
      'a newer version',
      '{"format":"marrow-project","version":2,"name":"x","target":"c64","main":"","assets":{}}',
      'Could not open project: This project uses manifest format 2, and this build understands 1. Update Marrow Studio to open it.',
    ],
    [
      'no sprites list',
      '{"format":"marrow-project","version":1,"name":"x","target":"c64","main":"","assets":{"sounds":[],"music":[]}}',
      'Could not open project: Invalid Marrow project manifest.',
    ],
  ])('refuses a manifest that is %s and changes nothing', async (_, text, message) => {
    disk.write('/p/x.marrow', text);
    const s = await studioOn(disk);
    expect(await s.project.openProject('/p/x.marrow')).toBe(false);
    expect(s.log()).toEqual([`error: ${message}`]);
    expect(disk.text('/p/x.marrow')).toBe(text);
    expect(s.store.get().project.manifestPath).toBeNull();
  });

  it('opens a project: normalises and writes back, puts main first, and reports unreadable sources', async () => {
    disk.write(
      '/p/My Game.marrow',
      '{"format":"marrow-project","version":1,"name":"Untitled Project","target":"c64","main":"main.mbs","assets":{"sprites":[],"sounds":[],"music":[]},"extra":{"b":1,"a":2}}',
    );
    disk.write('/p/src/a.mbi', 'A');
    disk.write('/p/src/main.mbs', 'M');
    disk.write('/p/src/bad.bas', '\u00ff');
    disk.unreadable.add('/p/src/bad.bas');
    disk.write('/p/notes.txt', 'text files are not opened');
    const s = await studioOn(disk);
    expect(await s.project.openProject('/p/My Game.marrow')).toBe(true);
    const written = JSON.parse(disk.text('/p/My Game.marrow')!);
    expect(written.name).toBe('My Game');
    expect(written.targets).toEqual(['c64']);
    expect(Object.keys(written)).toEqual(['format', 'version', 'name', 'target', 'main', 'assets', 'extra', 'targets']);
    expect(Object.keys(written.assets)).toEqual(['sprites', 'sounds', 'music', 'charsets', 'tilemaps', 'shapes']);
    expect(disk.text('/p/My Game.marrow')!.endsWith('}\n')).toBe(true);
    expect(s.store.get().documents.map((d) => d.relativePath)).toEqual(['src/main.mbs', 'src/a.mbi']);
    expect(s.store.get().activeDocumentId).toBe('file:/p/src/main.mbs');
    expect(s.log()).toEqual([
      'success: Opened project My Game',
      'error: Could not read 1 source file: src/bad.bas: /p/src/bad.bas: stream did not contain valid UTF-8',
    ]);
  });

  it('names the first unreadable sources in path order, however their reads finish', async () => {
    disk.write('/p/P.marrow', C64_MANIFEST('/p', 'P'));
    disk.write('/p/src/main.mbs', 'M');
    const bad = ['src/b1.mbs', 'src/b2.mbs', 'src/b3.mbs', 'src/b4.mbs', 'src/b5.mbs'];
    for (const b of bad) disk.write(`/p/${b}`, 'x');
    // Later paths fail sooner, so the order the failures arrive in is the reverse of the listing's.
    disk.handlers.set('read_source_file', async (args) => {
      const path = args.path as string;
      const index = bad.findIndex((b) => path.endsWith(b));
      if (index < 0) return disk.text(path);
      await new Promise((r) => setTimeout(r, (bad.length - index) * 5));
      throw `${path}: Permission denied (os error 13)`;
    });
    const s = await studioOn(disk);
    expect(await s.project.openProject('/p/P.marrow')).toBe(true);
    const denied = (b: string) => `${b}: /p/${b}: Permission denied (os error 13)`;
    expect(s.log()).toContain(`error: Could not read 5 source files: ${denied('src/b1.mbs')}; ${denied('src/b2.mbs')}; ${denied('src/b3.mbs')} (and 2 more)`);
  });

  it('follows a moved project from the recent list only when its own folder has nothing to build', async () => {
    const manifest = C64_MANIFEST('/new/place', 'Mover');
    disk.write('/old/place/Mover.marrow', manifest);
    disk.write('/new/place/Mover.marrow', manifest);
    disk.write('/new/place/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    localStorage.setItem('marrowstudio.recentProjects', JSON.stringify([{ path: '/OLD/place/Mover.marrow', name: 'Mover' }]));
    const s = await studioOn(disk);
    expect(await s.project.openProject('/old/place/Mover.marrow')).toBe(true);
    expect(s.store.get().project.manifestPath).toBe('/new/place/Mover.marrow');
    expect(s.log()[0]).toBe('info: Mover has moved; opening it from /new/place.');

    // The same manifest opened from a folder with its own sources stays where it is.
    disk.write('/old/place/src/main.mbs', 'here');
    expect(await s.project.openProject('/old/place/Mover.marrow')).toBe(true);
    expect(s.store.get().project.manifestPath).toBe('/old/place/Mover.marrow');
  });

  it('restores the last project quietly, and forgets one that is gone', async () => {
    disk.write('/p/a.marrow', C64_MANIFEST('/p', 'A'));
    disk.write('/p/src/main.mbs', 'x');
    localStorage.setItem('marrowstudio.lastProject', '/p/a.marrow');
    let s = await studioOn(disk);
    await s.project.restoreLastProject();
    expect(s.log()).toEqual(['success: Restored the last open project.']);

    localStorage.setItem('marrowstudio.lastProject', '/gone/b.marrow');
    localStorage.setItem('marrowstudio.recentProjects', JSON.stringify([{ path: '/gone/b.marrow', name: 'B' }]));
    s = await studioOn(disk);
    await s.project.restoreLastProject();
    expect(s.log()).toEqual(['info: The last project could not be restored; it may have been moved or deleted.']);
    expect(localStorage.getItem('marrowstudio.lastProject')).toBeNull();
    expect(JSON.parse(localStorage.getItem('marrowstudio.recentProjects')!)).toEqual([]);
  });

  it('saves an unsaved project for the first time into the chosen folder', async () => {
    const s = await studioOn(disk);
    s.store.set({
      documents: [{ id: 'untitled:untitled.mbs', path: null, name: 'untitled.mbs', content: 'PROC MAIN\nENDPROC\n', savedContent: '' }],
      activeDocumentId: 'untitled:untitled.mbs',
    });
    disk.answers.push('/w/game/untitled-project.marrow');
    await s.project.saveProject();
    expect((disk.shown[0].options as { defaultPath: string }).defaultPath).toBe(`${disk.root}/untitled-project.marrow`);
    expect(disk.text('/w/game/src/main.mbs')).toBe('PROC MAIN\nENDPROC\n');
    const manifest = JSON.parse(disk.text('/w/game/untitled-project.marrow')!);
    expect(manifest.main).toBe('src/main.mbs');
    expect(manifest.folder).toBe('/w/game');
    expect(s.store.get().documents.map((d) => d.id)).toEqual(['file:/w/game/src/main.mbs']);
    expect(s.log()).toEqual(['success: Saved project /w/game/untitled-project.marrow']);
  });

  it('renames, changes the target and repairs the entry point, writing the manifest each time', async () => {
    disk.write('/p/a.marrow', C64_MANIFEST('/p', 'A', 'old/main.mbs'));
    disk.write('/p/src/main.mbs', 'x');
    const s = await studioOn(disk);
    await s.project.openProject('/p/a.marrow', false);
    disk.answers.push('  Better Name ');
    await s.project.renameProject();
    expect(JSON.parse(disk.text('/p/a.marrow')!).name).toBe('Better Name');
    expect(s.store.get().project.recent[0].name).toBe('Better Name');

    await s.project.setActiveTarget('nes');
    const m = JSON.parse(disk.text('/p/a.marrow')!);
    expect([m.target, m.targets]).toEqual(['nes', ['nes', 'c64']]);
    expect(s.store.get().activeTarget).toBe('nes');

    const resolved = s.project.resolveStartupFile();
    expect(resolved).toMatchObject({ relativePath: 'src/main.mbs', declared: false });
    await s.project.repairStartupFile(resolved.relativePath!);
    expect(JSON.parse(disk.text('/p/a.marrow')!).main).toBe('src/main.mbs');
    expect(s.log().slice(-3)).toEqual([
      'success: Renamed project to Better Name',
      'info: Build target set to Nintendo Entertainment System.',
      'info: The project named its entry point old/main.mbs, and src/main.mbs is the file that answers to it. The project now names src/main.mbs.',
    ]);
  });
});
