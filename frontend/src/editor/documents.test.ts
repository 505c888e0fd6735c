import { beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore } from '../core';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import type { SourceDocument } from './document';

async function studioOn(disk: FakeDesktop) {
  const core = await loadCore();
  const ops = createOperations(disk.platform, core, 'dark');
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  return { ...ops, log };
}

const doc = (path: string, content: string, savedContent = content): SourceDocument => ({
  id: `file:${path}`,
  path,
  name: path.slice(path.lastIndexOf('/') + 1),
  content,
  savedContent,
});

const MANIFEST = JSON.stringify({
  format: 'marrow-project',
  version: 1,
  name: 'P',
  target: 'c64',
  targets: ['c64'],
  main: 'src/main.mbs',
  assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] },
});

describe('documents', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    disk = new FakeDesktop();
  });

  it('proposes the first free untitled name and creates the file', async () => {
    const s = await studioOn(disk);
    s.store.set({ documents: [doc('/x/UNTITLED.MBS', '')] });
    disk.answers.push('/x/untitled-2.mbs');
    await s.documents.newFile();
    expect((disk.shown[0].options as { defaultPath: string }).defaultPath).toMatch(/\/untitled-2\.mbs$/);
    expect(disk.text('/x/untitled-2.mbs')).toBe('');
    expect(s.store.get().activeDocumentId).toBe('file:/x/untitled-2.mbs');
    expect(s.log()).toEqual(['success: Created /x/untitled-2.mbs']);
  });

  it('New file returns the phase to idle once a document is made, with or without the back end', async () => {
    const desktop = await studioOn(disk);
    desktop.store.set({ phase: 'running' });
    await desktop.documents.newFile();
    expect(desktop.store.get().phase).toBe('running');
    disk.answers.push('/x/untitled.mbs');
    await desktop.documents.newFile();
    expect(desktop.store.get().phase).toBe('idle');

    const core = await loadCore();
    const browser = createOperations({ ...new FakeDesktop().platform, kind: 'browser', identity: null }, core, 'dark');
    browser.store.set({ phase: 'error' });
    await browser.documents.newFile();
    expect(browser.store.get()).toMatchObject({ phase: 'idle', activeDocumentId: 'untitled:untitled.mbs' });
    expect(browser.store.get().output.map((e) => e.text)).toEqual(['Created untitled.mbs. Save it to choose its location.']);
  });

  it('saves the active document, and leaves it as it was when the write fails', async () => {
    const s = await studioOn(disk);
    s.store.set({ documents: [doc('/x/a.mbs', 'new', 'old')], activeDocumentId: 'file:/x/a.mbs' });
    disk.failWrites.add('/x/a.mbs');
    await s.documents.saveActiveDocument();
    expect(s.store.get().documents[0].savedContent).toBe('old');
    disk.failWrites.clear();
    await s.documents.saveActiveDocument();
    expect(disk.text('/x/a.mbs')).toBe('new');
    expect(s.store.get().documents[0].savedContent).toBe('new');
    expect(s.log()).toEqual(['error: Could not save file: /x/a.mbs: Permission denied (os error 13)', 'success: Saved /x/a.mbs']);
  });

  it('opens text files, keeping unsaved edits over the disk text', async () => {
    disk.write('/x/a.mbs', 'disk a');
    disk.write('/x/b.txt', 'disk b');
    const s = await studioOn(disk);
    s.store.set({ documents: [doc('/x/a.mbs', 'mine', 'old')] });
    const opened = await s.documents.openTextFiles(['/x/a.mbs', '/x/b.txt', '/x/picture.png']);
    expect(opened.map((d) => d.content)).toEqual(['mine', 'disk b']);
    expect(s.store.get().activeDocumentId).toBe('file:/x/b.txt');
    expect(s.log()).toEqual(['info: a.mbs has unsaved edits, so the version on disk was not loaded.', 'success: Opened 2 text files.']);
  });

  it('Close All with two dirty documents closes nothing when the second answer is no', async () => {
    const s = await studioOn(disk);
    const docs = [doc('/x/a.mbs', '1', ''), doc('/x/b.mbs', '2', ''), doc('/x/c.mbs', '3')];
    s.store.set({ documents: docs, activeDocumentId: 'file:/x/b.mbs' });
    disk.answers.push('Yes', 'No');
    await s.documents.closeMany('all');
    expect(s.store.get().documents).toHaveLength(3);
    expect(disk.shown.map((d) => (d.options as { message: string }).message)).toEqual([
      'Close a.mbs without saving your changes?',
      'Close b.mbs without saving your changes?',
    ]);
    await s.documents.closeMany('saved');
    expect(s.store.get().documents.map((d) => d.name)).toEqual(['a.mbs', 'b.mbs']);
    expect(s.store.get().activeDocumentId).toBe('file:/x/b.mbs');
  });

  it('Close All But Current while help is shown closes every document and keeps help', async () => {
    const s = await studioOn(disk);
    s.store.set({ documents: [doc('/x/a.mbs', 'a'), doc('/x/b.mbs', 'b')], activeDocumentId: 'file:/x/a.mbs', helpPages: [{ path: 'guide.md', content: '# Guide' }], helpIndex: 0, helpShown: true });
    await s.documents.closeMany('others');
    expect(s.store.get()).toMatchObject({ documents: [], helpShown: true, helpPages: [{ path: 'guide.md', content: '# Guide' }] });
  });

  it('closing the active tab activates the one now at its place', async () => {
    const s = await studioOn(disk);
    s.store.set({ documents: [doc('/x/a', 'a'), doc('/x/b', 'b'), doc('/x/c', 'c')], activeDocumentId: 'file:/x/b' });
    await s.documents.closeDocument('file:/x/b');
    expect(s.store.get().activeDocumentId).toBe('file:/x/c');
    await s.documents.closeDocument('file:/x/c');
    expect(s.store.get().activeDocumentId).toBe('file:/x/a');
  });

  it('the switch guard saves ticked files, discards the rest, and a failed save stops the switch', async () => {
    const s = await studioOn(disk);
    const docs = [doc('/x/a.mbs', 'edited a', 'a'), doc('/x/b.mbs', 'edited b', 'b'), doc('/x/c.mbs', 'c')];
    s.store.set({ documents: docs, activeDocumentId: 'file:/x/a.mbs', workshop: { kind: 'c64Sprite', machine: null, session: 1 } });
    const going = s.documents.switchGuard('creating a new project');
    await Promise.resolve();
    const guard = s.store.get().switchGuard!;
    expect(guard.action).toBe('creating a new project');
    expect(guard.rows.map((r) => [r.name, r.detail])).toEqual([['a.mbs', '/x/a.mbs'], ['b.mbs', '/x/b.mbs']]);
    expect(s.rules.switchGuardTexts(2, 2)).toEqual({ summary: 'All 2 changed files will be saved.', button: 'Save 2 files and continue' });
    expect(s.rules.switchGuardTexts(2, 1)).toEqual({ summary: '1 file will be discarded.', button: 'Save 1 file and continue' });
    expect(s.rules.switchGuardTexts(2, 0)).toEqual({ summary: 'No files will be saved; every change is discarded.', button: 'Discard and continue' });
    s.documents.answerSwitchGuard(['file:/x/b.mbs']);
    expect(await going).toBe(true);
    expect(disk.text('/x/a.mbs')).toBeUndefined();
    expect(disk.text('/x/b.mbs')).toBe('edited b');
    expect(s.store.get().documents).toEqual([]);
    expect(s.store.get().workshop).toBeNull();

    s.store.set({ documents: [doc('/x/a.mbs', 'edited', 'a')], activeDocumentId: 'file:/x/a.mbs' });
    disk.failWrites.add('/x/a.mbs');
    const failing = s.documents.switchGuard('opening b.marrow');
    await Promise.resolve();
    s.documents.answerSwitchGuard(['file:/x/a.mbs']);
    expect(await failing).toBe(false);
    expect(s.store.get().documents).toHaveLength(1);
    expect(s.log().at(-1)).toBe('error: Could not save a.mbs: /x/a.mbs: Permission denied (os error 13)');
  });

  it('reload and keep-my-changes settle a change on disk; the same text does not come back', async () => {
    disk.write('/x/a.mbs', 'disk 1');
    const s = await studioOn(disk);
    s.store.set({ documents: [doc('/x/a.mbs', 'mine', 'orig')], activeDocumentId: 'file:/x/a.mbs' });
    await s.watchers.pollDocuments();
    expect(s.store.get().documents[0].externalContent).toBe('disk 1');
    s.documents.keepMyChanges('file:/x/a.mbs');
    await s.watchers.pollDocuments();
    expect(s.store.get().documents[0].externalContent).toBeUndefined();
    disk.write('/x/a.mbs', 'disk 2');
    await s.watchers.pollDocuments();
    s.documents.reloadDocument('file:/x/a.mbs');
    expect(s.store.get().documents[0]).toMatchObject({ content: 'disk 2', savedContent: 'disk 2', externalContent: undefined });
  });

  it('reads a file open from outside the project again only once its size or time moved', async () => {
    disk.write('/x/a.mbs', 'disk 1');
    const s = await studioOn(disk);
    s.store.set({ documents: [doc('/x/a.mbs', 'disk 1')], activeDocumentId: 'file:/x/a.mbs' });
    const reads = () => disk.calls.filter((c) => c.command === 'read_source_file').length;
    await s.watchers.pollDocuments();
    const first = reads();
    expect(first).toBe(1);
    await s.watchers.pollDocuments();
    await s.watchers.pollDocuments();
    expect(reads()).toBe(first);
    disk.write('/x/a.mbs', 'disk 2');
    await s.watchers.pollDocuments();
    expect(reads()).toBe(first + 1);
    expect(s.store.get().documents[0].externalContent).toBe('disk 2');
    // A file that went away is not read at all.
    disk.files.delete('/x/a.mbs');
    await s.watchers.pollDocuments();
    expect(reads()).toBe(first + 1);
  });

  it('code size is clamped, stored, and read back with a bad stored value as 14', async () => {
    const s = await studioOn(disk);
    s.documents.setCodeSize(40);
    expect(s.store.get().codeSize).toBe(32);
    expect(localStorage.getItem('marrowstudio.editorFontSize')).toBe('32');
    localStorage.setItem('marrowstudio.editorFontSize', 'huge');
    expect(s.documents.storedCodeSize()).toBe(14);
  });
});

describe('project watcher', () => {
  it('sees files added outside, opens new sources, lists assets, and stays quiet about its own writes', async () => {
    localStorage.clear();
    const disk = new FakeDesktop();
    disk.write('/p/p.marrow', MANIFEST);
    disk.write('/p/src/main.mbs', 'main');
    const s = await studioOn(disk);
    await s.project.openProject('/p/p.marrow', false);
    await s.watchers.pollProject(); // the first poll after opening is the studio's own
    expect(s.log()).toEqual([]);

    disk.write('/p/src/extra.mbi', 'extra');
    disk.write('/p/sprites/ship.c64sprite.json', '{}');
    disk.write('/p/notes.txt', 'notes');
    await s.watchers.pollProject();
    expect(s.store.get().documents.map((d) => d.relativePath)).toEqual(['src/main.mbs', 'src/extra.mbi']);
    expect(JSON.parse(disk.text('/p/p.marrow')!).assets.sprites).toEqual(['sprites/ship.c64sprite.json']);
    expect(s.log()).toEqual(['info: Project files changed on disk — detected 3 new files']);

    // Its own save, and the manifest write of the asset list, raise nothing.
    s.store.set({ activeDocumentId: 'file:/p/src/main.mbs' });
    s.documents.update('file:/p/src/main.mbs', { content: 'changed' });
    await s.documents.saveActiveDocument();
    await s.watchers.pollNow();
    expect(s.store.get().documents[0].externalContent).toBeUndefined();
    expect(s.log().filter((l) => l.includes('changed on disk'))).toEqual(['info: Project files changed on disk — detected 3 new files']);

    // A text file changed outside is marked until a poll finds it unchanged.
    disk.write('/p/notes.txt', 'notes, longer');
    await s.watchers.pollProject();
    expect(s.store.get().diskChanged).toEqual(['notes.txt']);
    await s.watchers.pollProject();
    expect(s.store.get().diskChanged).toEqual([]);

    disk.files.delete('/p/src/extra.mbi');
    await s.watchers.pollProject();
    expect(s.store.get().documents.map((d) => d.relativePath)).toEqual(['src/main.mbs']);
    expect(s.log().at(-1)).toBe('info: Project files changed on disk — 1 file removed');
  });

  it('brings back a hundred closed sources in listing order, a run a frame, with the active one kept', async () => {
    localStorage.clear();
    const disk = new FakeDesktop();
    disk.write('/p/p.marrow', MANIFEST);
    disk.write('/p/src/main.mbs', 'main');
    const names = Array.from({ length: 100 }, (_, i) => `src/lib/m${String(i).padStart(3, '0')}.mbi`);
    for (const n of names) disk.write(`/p/${n}`, n);
    const s = await studioOn(disk);
    await s.project.openProject('/p/p.marrow', false);
    await s.watchers.pollProject();
    s.store.set({ documents: s.store.get().documents.filter((d) => d.relativePath === 'src/main.mbs'), activeDocumentId: 'file:/p/src/main.mbs' });
    const sizes: number[] = [];
    const unsubscribe = s.store.subscribe(() => sizes.push(s.store.get().documents.length));

    disk.write('/p/src/new.mbi', 'new');
    await s.watchers.pollProject();
    unsubscribe();
    const docs = s.store.get().documents;
    expect(docs.map((d) => d.relativePath)).toEqual(['src/main.mbs', ...[...names, 'src/new.mbi'].sort()]);
    expect(docs.find((d) => d.relativePath === 'src/lib/m042.mbi')?.content).toBe('src/lib/m042.mbi');
    expect(s.store.get().activeDocumentId).toBe('file:/p/src/main.mbs');
    // 101 documents in runs of at most 40.
    expect(sizes.filter((n, i) => n !== sizes[i - 1])).toEqual([1, 41, 81, 102]);
    expect(s.log().at(-1)).toBe('info: Project files changed on disk — detected 1 new file');
  });
});

describe('unsaved edits after a crash', () => {
  /** One run of the studio over the same disk (and so the same kept files), keeping as it runs. */
  async function run(disk: FakeDesktop) {
    const { keepUnsavedEdits, registerDocumentRecovery } = await import('./recovery');
    const { clearKeptKinds, createKeeping, offerKept } = await import('../shell/keeping');
    const { keptStoreFor } = await import('../platform');
    clearKeptKinds();
    const s = await studioOn(disk);
    const keep = createKeeping(keptStoreFor(disk.platform));
    const keeper = keepUnsavedEdits(s.store, keep);
    registerDocumentRecovery(disk.platform, s.documents, keeper, keep);
    /** Waits until the kept files hold exactly these keys. */
    const keptKeys = (keys: string[]) => vi.waitFor(() => expect([...disk.kept.keys()].sort()).toEqual(keys), { timeout: 3000 });
    return { ...s, keep, stop: () => keeper.stop(), offer: () => offerKept(keep), keptKeys };
  }

  it('are kept per file as the user types and offered back, touching nothing on disk', async () => {
    localStorage.clear();
    const disk = new FakeDesktop();
    disk.write('/x/a.mbs', 'on disk a');
    disk.write('/x/b.mbs', 'on disk b');
    const first = await run(disk);
    first.store.set({ documents: [doc('/x/a.mbs', 'typed a', 'on disk a'), doc('/x/b.mbs', 'typed b', 'on disk b'), doc('/x/c.mbs', 'clean')] });
    await first.keptKeys(['document:file:/x/a.mbs', 'document:file:/x/b.mbs']);
    first.stop(); // killed

    // The next start: yes for a, no for b. Only the refused text is forgotten at once.
    const next = await run(disk);
    disk.answers.push('Yes', 'No');
    await next.offer();
    expect(disk.shown.map((d) => (d.options as { message: string }).message)).toEqual([
      'MarrowStudio closed before your edits to /x/a.mbs were saved. Recover them?',
      'MarrowStudio closed before your edits to /x/b.mbs were saved. Recover them?',
    ]);
    expect(next.store.get().documents.map((d) => [d.id, d.content, d.savedContent])).toEqual([['file:/x/a.mbs', 'typed a', 'on disk a']]);
    expect(disk.text('/x/a.mbs')).toBe('on disk a');
    await next.keptKeys(['document:file:/x/a.mbs']);
    next.stop(); // killed again right after the recovery

    const third = await run(disk);
    disk.answers.push('Yes');
    await third.offer();
    expect(third.store.get().documents.map((d) => d.content)).toEqual(['typed a']);
    third.documents.update('file:/x/a.mbs', { content: 'typed a, then more' });
    await vi.waitFor(() => expect(JSON.parse(disk.kept.get('document:file:/x/a.mbs')!).content).toBe('typed a, then more'), { timeout: 3000 });
    await third.documents.saveActiveDocument();
    expect(disk.text('/x/a.mbs')).toBe('typed a, then more');
    await third.keptKeys([]);
    third.stop();
  });

  it('forgets a text closed without saving, and moves an untitled or earlier kept text under its new document', async () => {
    localStorage.clear();
    const disk = new FakeDesktop();
    disk.write('/x/a.mbs', 'on disk a');
    // What an earlier studio left in local storage: a file that is gone since, and an untitled text.
    localStorage.setItem(
      'marrowstudio.unsavedEdits',
      JSON.stringify([
        { id: 'file:/x/gone.mbs', path: '/x/gone.mbs', name: 'gone.mbs', content: 'typed into a lost file' },
        { id: 'untitled:sketch.mbs', path: null, name: 'sketch.mbs', content: 'a sketch' },
      ]),
    );
    const first = await run(disk);
    const { moveLegacyKeptEdits } = await import('./recovery');
    await moveLegacyKeptEdits(first.keep);
    expect(localStorage.getItem('marrowstudio.unsavedEdits')).toBeNull();
    disk.answers.push('Yes', 'Yes');
    await first.offer();
    expect(first.store.get().documents.map((d) => [d.id, d.content])).toEqual([
      ['untitled:gone.mbs', 'typed into a lost file'],
      ['untitled:sketch.mbs', 'a sketch'],
    ]);
    await first.keptKeys(['document:untitled:gone.mbs', 'document:untitled:sketch.mbs']);

    // Closing without saving is the user's choice: the text goes.
    disk.answers.push('Yes');
    await first.documents.closeDocument('untitled:sketch.mbs');
    await first.keptKeys(['document:untitled:gone.mbs']);
    // Typing back to what was saved leaves nothing unsaved to keep.
    await first.documents.openTextFiles(['/x/a.mbs']);
    first.documents.update('file:/x/a.mbs', { content: 'changed' });
    await first.keptKeys(['document:file:/x/a.mbs', 'document:untitled:gone.mbs']);
    first.documents.update('file:/x/a.mbs', { content: 'on disk a' });
    await first.keptKeys(['document:untitled:gone.mbs']);
    first.stop();
  });
});
