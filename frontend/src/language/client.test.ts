import { beforeAll, describe, expect, it, vi } from 'vitest';
import { type Core, loadCore } from '../core';
import { rules as makeRules } from '../core/rules';
import { LanguageClient, type Source, STALE, type WorkerPort } from './client';
import { RequestQueue, wellFormed, type WorkerAnswer } from './protocol';
import { ApiSourceCache, readProjectSources } from './sources';

let core: Core;
beforeAll(async () => {
  core = await loadCore();
});

/** A worker stand-in: the same queue the worker runs, on the same core.wasm, in this thread. */
function inThreadWorker(call?: (name: string, args: object) => unknown) {
  const port: WorkerPort = { onmessage: null, postMessage: (r) => queue.push(r) };
  const computed: string[] = [];
  const queue = new RequestQueue(
    (name, args) => {
      computed.push(name);
      return call ? call(name, args) : core.call(name, args);
    },
    (answer: WorkerAnswer) => port.onmessage?.({ data: answer } as MessageEvent<WorkerAnswer>),
  );
  return { client: new LanguageClient(port), computed };
}

const source = (id: string, content: string, relativePath?: string): Source => ({
  id,
  name: id.split('/').pop()!,
  content,
  path: `/p/${relativePath ?? id}`,
  relativePath: relativePath ?? id,
  modelPath: `marrowstudio://source/${encodeURIComponent(`/p/${relativePath ?? id}`)}`,
});

describe('language client', () => {
  it('computes only the newest waiting request of a kind and answers the older ones as stale', async () => {
    const { client, computed } = inThreadWorker();
    const a = client.format('print x', 'upper');
    const b = client.format('print y', 'proper');
    const c = client.procedurePicker(source('src/main.mbs', 'PROC B\nENDPROC\nPROC a\nENDPROC'));
    expect(await a).toBe(STALE);
    expect(await b).toMatchObject({ label: 'marrow-format', text: 'Print Y' });
    expect(await c).toMatchObject({ label: 'Go to procedure', placeholder: 'Go to procedure…', procedures: [{ name: 'a', lineNumber: 3 }, { name: 'B', lineNumber: 1 }] });
    expect(computed).toEqual(['languageFormat', 'languageProcedurePicker']);
  });

  it('drops an answer that arrives after a newer request of its kind started', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const { client } = inThreadWorker(async (name, args) => {
      await gate;
      return core.call(name, args);
    });
    const first = client.format('rem a\nx', 'upper');
    await new Promise((r) => setTimeout(r, 0));
    const second = client.format('y', 'upper');
    release();
    expect(await first).toBe(STALE);
    expect(await second).toMatchObject({ text: 'Y' });
  });

  it('rejects with core’s sentence when a call fails', async () => {
    const { client } = inThreadWorker();
    await expect(client.call('x', 'languageFormat', {})).rejects.toThrow(/languageFormat/);
  });

  it('answers completion, definitions over an include and usages through the worker protocol', async () => {
    const { client } = inThreadWorker();
    const main = source('src/main.mbs', '@INCLUDE "hw/{target}.mbi"\nPROC Main\n  CALL Move(1)\nENDPROC\nMo');
    const c64 = source('src/hw/c64.mbi', 'PROC Move(dx AS U8)\nENDPROC', 'src/hw/c64.mbi');
    const request = { current: main, project: [c64], includeValues: { target: 'c64' }, lineNumber: 5, column: 3 };
    const completions = await client.complete(request);
    if (completions === STALE) throw new Error('stale');
    expect(completions.find((c) => c.label === 'Move')).toMatchObject({ kind: 'function', detail: 'PROC Move(dx AS U8)', documentation: 'Defined in c64.mbi' });
    const directives = await client.complete({ ...request, current: { ...main, content: '@' }, lineNumber: 1, column: 2 });
    if (directives === STALE) throw new Error('stale');
    expect(directives.map((c) => c.label)).toHaveLength(7);
    const definition = await client.definition({ ...request, lineNumber: 3, column: 9 });
    if (definition === STALE) throw new Error('stale');
    expect(definition).toMatchObject([{ name: 'Move', lineNumber: 1, modelPath: c64.modelPath }]);
    const goTo = await client.goTo({ ...request, current: c64, project: [main], lineNumber: 1, column: 7 });
    if (goTo === STALE) throw new Error('stale');
    expect(goTo.mode).toBe('usages');
    expect(goTo.results).toMatchObject([{ lineNumber: 3, containerName: 'Main' }]);
  });

  it('sends a text with half a surrogate pair with every column kept', async () => {
    expect(wellFormed({ a: ['x\uD800y', '\uDC00'], b: 1, ok: '😀' })).toEqual({ a: ['x\uFFFDy', '\uFFFD'], b: 1, ok: '😀' });
    const { client } = inThreadWorker();
    const answer = await client.procedurePicker(source('a.mbs', 'x = "\uD83D"\nPROC After\nENDPROC'));
    expect(answer).toMatchObject({ procedures: [{ name: 'After', lineNumber: 2 }] });
  });
});

describe('sources', () => {
  it('lists the compiler API files once per compiler and target, skipping what cannot be read', async () => {
    const list = vi.fn(async (compiler: string, target: string) => {
      if (compiler === '') throw new Error('no compiler');
      return [`/opt/mb/api/${target}/core.mbi`, `/opt/mb/api/${target}/gone.mbi`];
    });
    const read = vi.fn(async (path: string) => {
      if (path.endsWith('gone.mbi')) throw new Error('missing');
      return '@EXPORT PROC Cls';
    });
    const cache = new ApiSourceCache(list, read, (p) => p.slice(p.lastIndexOf('/') + 1));
    const first = await cache.sources('/opt/mb/marrowbasic', 'c64');
    expect(first).toEqual([
      {
        id: 'compiler-api:/opt/mb/api/c64/core.mbi',
        name: 'core.mbi',
        content: '@EXPORT PROC Cls',
        path: '/opt/mb/api/c64/core.mbi',
        modelPath: 'marrowstudio://compiler-api/%2Fopt%2Fmb%2Fapi%2Fc64%2Fcore.mbi/core.mbi',
      },
    ]);
    expect(await cache.sources('/opt/mb/marrowbasic', 'c64')).toBe(first);
    await cache.sources('/opt/mb/marrowbasic', 'nes');
    expect(await cache.sources('', 'c64')).toEqual([]);
    expect(list.mock.calls).toEqual([
      ['/opt/mb/marrowbasic', 'c64'],
      ['/opt/mb/marrowbasic', 'nes'],
      ['', 'c64'],
    ]);
  });

  it('lists again after a failed listing, so a compiler installed later brings its API', async () => {
    let installed = false;
    const list = vi.fn(async () => {
      if (!installed) throw new Error('Marrow Basic was not found. Configure it in Toolchain settings first.');
      return ['/opt/mb/api/core.mbi'];
    });
    const cache = new ApiSourceCache(list, async () => '@EXPORT PROC Cls', (p) => p.slice(p.lastIndexOf('/') + 1));
    // Requests made during the failing listing share it.
    expect(await Promise.all([cache.sources('/opt/mb/marrowbasic', 'c64'), cache.sources('/opt/mb/marrowbasic', 'c64')])).toEqual([[], []]);
    installed = true;
    const later = await cache.sources('/opt/mb/marrowbasic', 'c64');
    expect(later.map((s) => s.name)).toEqual(['core.mbi']);
    expect(await cache.sources('/opt/mb/marrowbasic', 'c64')).toBe(later);
    expect(list).toHaveBeenCalledTimes(2);
  });

  it('reads the project’s marrowBASIC files that are not open, and nothing without a saved project', async () => {
    const rules = makeRules(core);
    const read = vi.fn(async (path: string) => `' ${path}`);
    const options = {
      rules,
      manifestPath: '/home/u/Game/Game.marrow',
      files: ['src/main.mbs', 'src/hw/c64.mbi', 'src/old.bas', 'assembly/main.asm', 'README.md'],
      openPaths: new Set(['/home/u/Game/src/main.mbs']),
      read,
      modelUri: (id: string, name: string) => `${id}|${name}`,
    };
    const sources = await readProjectSources(options);
    expect(sources.map((s) => [s.relativePath, s.path, s.id, s.modelPath])).toEqual([
      ['src/hw/c64.mbi', '/home/u/Game/src/hw/c64.mbi', 'file:/home/u/Game/src/hw/c64.mbi', 'file:/home/u/Game/src/hw/c64.mbi|c64.mbi'],
      ['src/old.bas', '/home/u/Game/src/old.bas', 'file:/home/u/Game/src/old.bas', 'file:/home/u/Game/src/old.bas|old.bas'],
    ]);
    expect(await readProjectSources({ ...options, manifestPath: null })).toEqual([]);
  });
});
