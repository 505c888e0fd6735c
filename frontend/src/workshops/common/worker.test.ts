import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../core', () => ({ coreWasmModule: () => Promise.resolve({} as WebAssembly.Module) }));

/** A worker that records what it is sent and answers only when the test says so. */
class FakeWorker {
  static made: FakeWorker[] = [];
  sent: { id: number; job?: { kind: string; name?: string }; cancel?: number; more?: number }[] = [];
  terminated = false;
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: (() => void) | null = null;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(m: FakeWorker['sent'][number]) {
    this.sent.push(m);
  }
  terminate() {
    this.terminated = true;
  }
  jobs() {
    return this.sent.filter((m) => m.job);
  }
  answer(id: number, value: unknown) {
    this.onmessage?.({ data: { id, value } } as MessageEvent);
  }
}

const flush = () => new Promise((r) => setTimeout(r, 0));
let worker: typeof import('./worker');
beforeEach(async () => {
  FakeWorker.made = [];
  vi.stubGlobal('Worker', FakeWorker);
  vi.resetModules();
  worker = await import('./worker');
});
afterEach(() => vi.unstubAllGlobals());

const importJob = (name: string) => ({ kind: 'call' as const, name: 'sidImport', args: { fileName: name } });
const here = () => {
  throw new Error('a worker runs here');
};

describe('jobs a cancel must stop', () => {
  it('run in a worker of their own, which a cancel ends; the next one starts a new worker and is answered', async () => {
    const shared = worker.offThread({ kind: 'call', name: 'sidTuneBlank', args: {} }, here);
    const long = worker.offThreadStoppable(importJob('slow.sid'), here);
    const [mine, own] = FakeWorker.made;
    expect([mine.jobs().map((m) => m.job!.name), own.jobs().map((m) => m.job!.name)]).toEqual([['sidTuneBlank'], ['sidImport']]);
    long.cancel();
    expect(await long.result).toBeNull();
    expect([own.terminated, mine.terminated]).toEqual([true, false]);

    const next = worker.offThreadStoppable(importJob('Airwolf.sid'), here);
    const fresh = FakeWorker.made[2];
    expect(fresh).toBeDefined();
    fresh.answer(fresh.jobs()[0].id, 'tune');
    expect(await next.result).toBe('tune');
    // The shared worker's job was never disturbed.
    mine.answer(mine.jobs()[0].id, 'blank');
    expect(await shared).toBe('blank');
  });

  it('reuse their worker while none is cancelled, and a cancel after the answer changes nothing', async () => {
    const first = worker.offThreadStoppable(importJob('a.sid'), here);
    const own = FakeWorker.made[1];
    own.answer(own.jobs()[0].id, 'a');
    expect(await first.result).toBe('a');
    first.cancel();
    const second = worker.offThreadStoppable(importJob('b.sid'), here);
    expect([FakeWorker.made.length, own.terminated, own.jobs().length]).toEqual([2, false, 2]);
    own.answer(own.jobs()[1].id, 'b');
    expect(await second.result).toBe('b');
  });
});

describe('a long job that hands on parts', () => {
  it('asks the worker for more and to stop by the job id, and hears its parts and progress', async () => {
    const parts: unknown[] = [];
    const notes: string[] = [];
    const job = worker.offThreadCancellable({ kind: 'musicMix', song: {} }, here, (n) => notes.push(n), (p) => parts.push(p));
    await flush();
    const w = FakeWorker.made[0];
    const id = w.jobs()[0].id;
    job.more();
    job.cancel();
    expect(w.sent.filter((m) => !m.job && !('wasm' in m))).toEqual([
      { id: 0, more: id },
      { id: 0, cancel: id },
    ]);
    w.onmessage?.({ data: { id, progress: 'Mixing 32 rows…' } } as MessageEvent);
    w.onmessage?.({ data: { id, part: 'first seconds' } } as MessageEvent);
    w.answer(id, null);
    expect([await job.result, parts, notes]).toEqual([null, ['first seconds'], ['Mixing 32 rows…']]);
  });
});
