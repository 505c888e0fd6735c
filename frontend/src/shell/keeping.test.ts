import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBrowserPlatform } from '../platform/browser';
import { keptStoreFor, type KeptStore } from '../platform';
import { FakeDesktop } from '../testing/fakeDesktop';
import { clearKeptKinds, createKeeping, KEEP_DELAY_MS, offerKept, registerKeptKind, type KeptEntry } from './keeping';

/** A store whose writes finish only when the test lets them, recording what reached it. */
function slowStore() {
  const disk = new Map<string, string>();
  const waiting: (() => void)[] = [];
  const later = (apply: () => void) => new Promise<void>((resolve) => waiting.push(() => (apply(), resolve())));
  const store: KeptStore = {
    put: (key, text) => later(() => disk.set(key, text)),
    drop: (key) => later(() => void disk.delete(key)),
    entries: () => Promise.resolve([...disk].map(([key, text]) => ({ key, text }))),
  };
  const settle = async () => {
    for (let i = 0; i < 20; i++) {
      while (waiting.length) waiting.shift()!();
      await Promise.resolve();
    }
  };
  return { disk, store, settle, waiting };
}

describe('keeping', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('has the last text of steady typing on disk within the delay, one write per burst', async () => {
    const disk = new FakeDesktop();
    const keep = createKeeping(keptStoreFor(disk.platform));
    // Typing a character every 50 ms for two seconds never pauses long enough for a debounce.
    for (let t = 0; t < 2000; t += 50) {
      keep.put('document:a', `text at ${t}`);
      await vi.advanceTimersByTimeAsync(50);
      const kept = disk.kept.get('document:a');
      if (t >= KEEP_DELAY_MS) expect(Number(kept?.slice(8))).toBeGreaterThanOrEqual(t - KEEP_DELAY_MS);
    }
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS);
    expect(disk.kept.get('document:a')).toBe('text at 1950');
    const puts = disk.calls.filter((c) => c.command === 'keeping_put').length;
    expect(puts).toBeLessThanOrEqual(2000 / KEEP_DELAY_MS + 1);
    expect(puts).toBeGreaterThanOrEqual(2000 / KEEP_DELAY_MS - 1);
  });

  it('keeps writes of one key in order: a slow put never lands over a later text or a drop', async () => {
    const s = slowStore();
    const keep = createKeeping(s.store);
    keep.put('k', 'one');
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS); // "one" is on its way, not yet written
    keep.put('k', 'two');
    const flushed = keep.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.disk.get('k')).toBeUndefined();
    expect(s.waiting.length).toBe(1); // "two" waits for "one" to finish
    await s.settle();
    await flushed;
    expect(s.disk.get('k')).toBe('two');

    keep.put('k', 'three');
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS);
    const dropped = keep.drop('k');
    keep.put('other', 'x');
    const dropOther = keep.drop('other'); // a pending put is forgotten, never written
    await s.settle();
    await Promise.all([dropped, dropOther]);
    await vi.advanceTimersByTimeAsync(KEEP_DELAY_MS * 2);
    await s.settle();
    expect([...s.disk]).toEqual([]);
  });

  it('waits for a store that connects later, and reports failed writes without throwing', async () => {
    let connect!: (s: KeptStore) => void;
    const errors: string[] = [];
    const keep = createKeeping(new Promise<KeptStore>((r) => (connect = r)), (m) => errors.push(m));
    keep.put('early', 'kept before the platform was there');
    const flushed = keep.flush();
    const disk = new FakeDesktop();
    disk.handlers.set('keeping_put', (args) => {
      if (args.key === 'full') throw 'No space left on device (os error 28)';
      disk.kept.set(args.key as string, args.text as string);
      return null;
    });
    connect(keptStoreFor(disk.platform));
    await flushed;
    expect(await keep.entries()).toEqual([{ key: 'early', text: 'kept before the platform was there' }]);
    keep.put('full', 'x');
    await keep.flush();
    expect(errors).toEqual(['Could not keep unsaved work (full): No space left on device (os error 28)']);
  });
});

describe('kept stores', () => {
  it.each([
    ['desktop', () => keptStoreFor(new FakeDesktop().platform)],
    ['browser', () => keptStoreFor(createBrowserPlatform())],
  ])('the %s store keeps texts by key and forgets them', async (_, make) => {
    localStorage.clear();
    localStorage.setItem('marrowstudio.theme', 'dark'); // other keys are not kept work
    const store = make();
    await store.put('workshop:c64sprite:unsaved', '{"a":1}');
    await store.put('document:file:/p/a.mbs', 'one');
    await store.put('document:file:/p/a.mbs', 'two');
    expect(await store.entries()).toEqual([
      { key: 'document:file:/p/a.mbs', text: 'two' },
      { key: 'workshop:c64sprite:unsaved', text: '{"a":1}' },
    ]);
    await store.drop('document:file:/p/a.mbs');
    await store.drop('never kept');
    expect((await store.entries()).map((e) => e.key)).toEqual(['workshop:c64sprite:unsaved']);
  });
});

describe('offering kept work', () => {
  beforeEach(() => clearKeptKinds());

  it('offers each entry to the first kind that claims it, dropping only what was refused', async () => {
    const disk = new FakeDesktop();
    const keep = createKeeping(keptStoreFor(disk.platform));
    for (const key of ['document:a', 'document:b', 'workshop:c64sprite:x', 'workshop:c64sprite:y', 'workshop:charset:z', 'future:q']) {
      disk.kept.set(key, `text of ${key}`);
    }
    const offered: string[] = [];
    const answers: Record<string, 'restored' | 'refused' | 'throw'> = {
      'document:a': 'restored',
      'document:b': 'refused',
      'workshop:c64sprite:x': 'throw',
      'workshop:c64sprite:y': 'refused',
      'workshop:charset:z': 'restored',
    };
    const offer = (e: KeptEntry) => {
      offered.push(e.key);
      const a = answers[e.key];
      return a === 'throw' ? Promise.reject('the file is gone') : Promise.resolve(a);
    };
    registerKeptKind('document:', offer);
    registerKeptKind('workshop:c64sprite:', offer);
    registerKeptKind('workshop:', offer);
    const errors: string[] = [];
    await offerKept(keep, (m) => errors.push(m));
    expect(offered).toEqual(['document:a', 'document:b', 'workshop:c64sprite:x', 'workshop:c64sprite:y', 'workshop:charset:z']);
    expect([...disk.kept.keys()].sort()).toEqual(['document:a', 'future:q', 'workshop:c64sprite:x', 'workshop:charset:z']);
    expect(errors).toEqual(['Could not bring back workshop:c64sprite:x: the file is gone']);
  });
});
