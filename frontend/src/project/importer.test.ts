import { beforeEach, describe, expect, it } from 'vitest';
import { loadCore } from '../core';
import { acceptedName, newFileInFolder, renameRow } from '../shell/explorer/actions';
import { installBrowserDrops } from '../shell/drops';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import type { Studio } from '../shell/context';
import { importFiles } from './importer';

const MANIFEST = JSON.stringify({
  format: 'marrow-project',
  version: 1,
  name: 'P',
  target: 'c64',
  targets: ['c64'],
  main: 'src/main.mbs',
  assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] },
});

async function studioOn(platform: FakeDesktop['platform']) {
  const core = await loadCore();
  const ops = createOperations(platform, core, 'dark');
  const studio = ops as unknown as Studio;
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  return { studio, ops, log };
}

describe('Explorer rename and New File', () => {
  let disk: FakeDesktop;
  beforeEach(async () => {
    localStorage.clear();
    disk = new FakeDesktop();
    disk.write('/p/P.marrow', MANIFEST);
    disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
  });

  it('applies only a trimmed, different name without separators', () => {
    expect(acceptedName('a.mbs', '  b.mbs ')).toBe('b.mbs');
    for (const typed of ['', '   ', 'a.mbs', 'x/b.mbs', 'x\\b.mbs']) expect(acceptedName('a.mbs', typed)).toBeNull();
  });

  it('renaming the startup file keeps the manifest pointing at it', async () => {
    const { studio, ops, log } = await studioOn(disk.platform);
    await ops.project.openProject('/p/P.marrow');
    const doc = ops.documents.list.find((d) => d.path === '/p/src/main.mbs')!;
    await renameRow(studio, { kind: 'document', documentId: doc.id, name: doc.name, relativePath: 'src/main.mbs' }, 'game.mbs');
    expect(disk.text('/p/src/game.mbs')).toBe('PROC MAIN\nENDPROC\n');
    expect(disk.text('/p/src/main.mbs')).toBeUndefined();
    expect(JSON.parse(disk.text('/p/P.marrow')!).main).toBe('src/game.mbs');
    expect(ops.documents.active?.path).toBe('/p/src/game.mbs');
    expect(log()).toContain('success: Renamed main.mbs to game.mbs');
  });

  it('New File in src proposes untitled-2.mbi while untitled.mbi is open, and creates the chosen file', async () => {
    const { studio, ops, log } = await studioOn(disk.platform);
    await ops.project.openProject('/p/P.marrow');
    ops.documents.addUnsaved('untitled.mbi', '');
    disk.answers.push('/p/src/untitled-2.mbi');
    await newFileInFolder(studio, 'src');
    expect((disk.shown.at(-1)?.options as { defaultPath?: string }).defaultPath).toBe('/p/src/untitled-2.mbi');
    expect(disk.text('/p/src/untitled-2.mbi')).toBe('');
    expect(ops.store.get().project.files).toContain('src/untitled-2.mbi');
    expect(log()).toContain('success: Created /p/src/untitled-2.mbi');
  });

  it('asks before an import replaces a file of the project, and a refusal leaves it alone', async () => {
    const { studio, ops, log } = await studioOn(disk.platform);
    disk.write('/p/src/level.mbs', 'PROC OLD\nENDPROC\n');
    disk.write('/elsewhere/level.mbs', 'PROC NEW\nENDPROC\n');
    await ops.project.openProject('/p/P.marrow');
    disk.answers.push('No');
    await importFiles(studio, ['/elsewhere/level.mbs']);
    expect(disk.text('/p/src/level.mbs')).toBe('PROC OLD\nENDPROC\n');
    expect(log()).toContain('info: Left src/level.mbs as it was: level.mbs was not imported.');
    disk.answers.push('Yes');
    await importFiles(studio, ['/elsewhere/level.mbs']);
    expect(disk.text('/p/src/level.mbs')).toBe('PROC NEW\nENDPROC\n');
    const asked = disk.shown.filter((d) => d.kind === 'ask').map((d) => (d.options as { message: string }).message);
    expect(asked).toEqual(Array(2).fill('src/level.mbs is already in this project.\n\nReplace it with the level.mbs you are importing?'));
  });

  it('an import without a project asks for one', async () => {
    const { studio, log } = await studioOn(disk.platform);
    await importFiles(studio, ['/elsewhere/a.mbs']);
    expect(log()).toEqual(['info: Create or open a project before dropping files into it.']);
  });
});

describe('drops on the browser preview', () => {
  const dropFiles = (files: File[]) => {
    const event = new Event('drop', { cancelable: true }) as DragEvent;
    Object.defineProperty(event, 'dataTransfer', { value: { files } });
    window.dispatchEvent(event);
  };
  const settle = () => new Promise((r) => setTimeout(r, 20));

  it('opens text files as unsaved documents and says what else it takes', async () => {
    const { studio, ops, log } = await studioOn({ ...new FakeDesktop().platform, kind: 'browser', identity: null });
    const stop = installBrowserDrops(studio);
    try {
      dropFiles([new File(['PROC A\nENDPROC\n'], 'a.mbs', { lastModified: 7 })]);
      await settle();
      expect(ops.documents.active?.id).toBe('browser:a.mbs:7');
      expect(ops.documents.active?.content).toBe('PROC A\nENDPROC\n');
      dropFiles([new File(['{}'], 'game.marrow')]);
      await settle();
      dropFiles([new File(['x'], 'picture.png')]);
      await settle();
      expect(log()).toEqual([
        'success: Opened a.mbs',
        'info: Open a project by dropping it on the installed desktop application.',
        'info: Drop a text source file, a music module or a sound sample here.',
      ]);
    } finally {
      stop();
    }
  });
});
