import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AutoSaver } from './autoSave';

/** An auto-saver over a fake disk whose writes can be held back and made to fail. */
function setup() {
  const writes: { path: string; text: string }[] = [];
  const events: string[] = [];
  let fail = false;
  let hold: Promise<void> | null = null;
  const saver = new AutoSaver({
    write: async (path, text) => {
      if (hold) await hold;
      if (fail) return null;
      writes.push({ path, text });
      return path;
    },
    onAutoSaved: (path) => events.push(`Auto-saved ${path}`),
    onError: (e) => events.push(`error ${(e as Error).message}`),
  });
  return {
    saver,
    writes,
    events,
    failWrites: (f: boolean) => (fail = f),
    holdWrites: () => {
      let release!: () => void;
      hold = new Promise((r) => (release = r));
      return () => {
        hold = null;
        release();
      };
    },
  };
}
const text = (s: string) => () => s;
const drain = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the auto-saver', () => {
  it('writes 350 ms after the last edit, restarting on each edit, and not for an unchanged text', async () => {
    const { saver, writes, events } = setup();
    saver.opened('/p/a.json', 'A');
    saver.edited(text('A1'));
    await vi.advanceTimersByTimeAsync(300);
    saver.edited(text('A2'));
    await vi.advanceTimersByTimeAsync(300);
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(50);
    expect(writes).toEqual([{ path: '/p/a.json', text: 'A2' }]);
    expect(events).toEqual(['Auto-saved /p/a.json']);
    // Back to the text on disk (a load, or an edit undone): nothing to write.
    saver.edited(text('A2'));
    await vi.advanceTimersByTimeAsync(400);
    expect(writes).toHaveLength(1);
  });

  it('writes nothing for an asset that is not a file yet', async () => {
    const { saver, writes } = setup();
    saver.opened(null, null);
    saver.edited(text('new'));
    await vi.advanceTimersByTimeAsync(1000);
    expect(writes).toEqual([]);
  });

  it('lets an explicit Save within the delay write once and keep its status', async () => {
    const { saver, writes, events } = setup();
    saver.opened('/p/a.json', 'A');
    saver.edited(text('B'));
    await vi.advanceTimersByTimeAsync(100);
    events.push('Saved a.json');
    expect(await saver.save('B', async () => (writes.push({ path: '/p/a.json', text: 'B' }), '/p/a.json'))).toBe('/p/a.json');
    await vi.advanceTimersByTimeAsync(1000);
    expect(writes).toEqual([{ path: '/p/a.json', text: 'B' }]);
    expect(events).toEqual(['Saved a.json']);
  });

  it('keeps quiet about an auto-save that was already writing when Save was pressed', async () => {
    const { saver, writes, events, holdWrites } = setup();
    saver.opened('/p/a.json', 'A');
    saver.edited(text('B'));
    const release = holdWrites();
    await vi.advanceTimersByTimeAsync(350);
    const saved = saver.save('B', async () => '/p/a.json');
    release();
    await saved;
    await drain();
    expect(writes).toEqual([{ path: '/p/a.json', text: 'B' }]);
    expect(events).toEqual([]);
  });

  it('writes a waiting edit at once on leaving, and to its own file when another opens', async () => {
    const { saver, writes } = setup();
    saver.opened('/p/a.json', 'A');
    saver.edited(text('A1'));
    await saver.flush();
    expect(writes).toEqual([{ path: '/p/a.json', text: 'A1' }]);
    saver.edited(text('A2'));
    saver.opened('/p/b.json', 'B');
    await drain();
    expect(writes.at(-1)).toEqual({ path: '/p/a.json', text: 'A2' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(writes).toHaveLength(2);
    await saver.flush();
    expect(writes).toHaveLength(2);
  });

  it('retries after a failed write and reports an asset that cannot be written as text', async () => {
    const { saver, writes, events, failWrites } = setup();
    saver.opened('/p/a.json', 'A');
    failWrites(true);
    saver.edited(text('B'));
    await vi.advanceTimersByTimeAsync(350);
    expect(events).toEqual([]);
    failWrites(false);
    // The text on disk is still A, so the same B is written on the next edit's delay.
    saver.edited(text('B'));
    await vi.advanceTimersByTimeAsync(350);
    expect(writes).toEqual([{ path: '/p/a.json', text: 'B' }]);
    saver.edited(() => {
      throw new Error('too many frames');
    });
    await vi.advanceTimersByTimeAsync(350);
    expect(events).toEqual(['Auto-saved /p/a.json', 'error too many frames']);
  });
});
