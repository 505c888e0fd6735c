// The squiggles the automatic check puts on the editor's models, with Monaco's marker store
// replaced by a record of what each owner set on each model.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore } from '../core';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import { COMPILER_OWNER, LIVE_OWNER, monacoMarkerSink } from './markers';

const fake = vi.hoisted(() => ({
  models: [] as { uri: { toString(): string }; isDisposed(): boolean }[],
  markers: new Map<string, { startLineNumber: number; startColumn: number; message: string; severity: number }[]>(),
}));
vi.mock('../editor/monaco', () => ({
  monaco: {
    MarkerSeverity: { Error: 8, Warning: 4 },
    Uri: { parse: (text: string) => ({ toString: () => text }) },
    editor: {
      getModels: () => fake.models,
      onDidCreateModel: () => ({ dispose() {} }),
      setModelMarkers: (model: { uri: { toString(): string } }, owner: string, list: never[]) => fake.markers.set(`${owner} ${model.uri.toString()}`, list),
    },
  },
}));

const P = '/w/Game';

describe('the check’s markers', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    fake.models.length = 0;
    fake.markers.clear();
  });
  afterEach(() => vi.useRealTimers());

  it('puts live markers on the active model only, and compiler ones per file until the next edit', async () => {
    const disk = new FakeDesktop();
    const s = createOperations(disk.platform, await loadCore(), 'dark');
    const main = `${P}/main.mbs`;
    const lib = `${P}/lib.mbi`;
    disk.handlers.set('check_source', () => ({
      success: false,
      stdout: `${lib}:2:4: warning: unused`,
      stderr: `${main}:3:1: error: Unknown word FOO`,
      temporarySourcePath: '',
    }));
    const docs = [main, lib].map((path) => ({ id: `file:${path}`, path, name: path.slice(path.lastIndexOf('/') + 1), content: 'DIM a\nx\nFOO\n', savedContent: '' }));
    s.store.set({ settings: { ...s.store.get().settings, compilerPath: '/opt/mb/marrowbasic' }, documents: docs, activeDocumentId: docs[0].id });
    const uri = Object.fromEntries(docs.map((d) => [d.path, s.rules.modelUri(d.id, d.name)]));
    fake.models.push(...docs.map((d) => ({ uri: { toString: () => uri[d.path] }, isDisposed: () => false })));
    const shown = () =>
      Object.fromEntries(
        [LIVE_OWNER, COMPILER_OWNER].flatMap((owner) =>
          [main, lib].map((path) => [
            `${owner} ${path.slice(P.length + 1)}`,
            (fake.markers.get(`${owner} ${uri[path]}`) ?? []).map((m) => `${m.startLineNumber}:${m.startColumn} ${m.severity === 8 ? 'error' : 'warning'} ${m.message.slice(0, 16)}`),
          ]),
        ),
      );

    s.build.checker.markers = monacoMarkerSink(s.rules, s.store);
    const stop = s.build.checker.start();
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    await vi.advanceTimersByTimeAsync(0);
    expect(shown()).toEqual({
      'marrowbasic main.mbs': ['1:1 error DIM declarations'],
      'marrowbasic lib.mbi': [],
      'marrowbasic-compiler main.mbs': ['3:1 error Unknown word FOO'],
      'marrowbasic-compiler lib.mbi': ['2:4 warning unused'],
    });

    s.documents.update(docs[0].id, { content: 'DIM a\nx\nFOO \n' });
    await vi.advanceTimersByTimeAsync(0);
    expect(shown()).toMatchObject({ 'marrowbasic main.mbs': ['1:1 error DIM declarations'], 'marrowbasic-compiler main.mbs': [], 'marrowbasic-compiler lib.mbi': [] });

    s.documents.activate(docs[1].id);
    await vi.advanceTimersByTimeAsync(0);
    expect(shown()).toMatchObject({ 'marrowbasic main.mbs': [], 'marrowbasic lib.mbi': ['1:1 error DIM declarations'] });
    stop();
  });
});
