import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mirrorStoredKeys, MIRROR_DELAY_MS, removeKey, STORED_STAMP_KEY, StorageKeys, takeShellKeys, writeKey, type StoredSnapshot } from './storage';

describe("the stored keys' copy in the shell", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
  });
  afterEach(() => {
    mirrorStoredKeys(null);
    vi.useRealTimers();
  });

  it('sends every change, a burst as one copy under a growing stamp', async () => {
    const saved: StoredSnapshot[] = [];
    localStorage.setItem('marrowstudio.kept:document:x', 'kept work has its own store');
    mirrorStoredKeys((s) => (saved.push(s), Promise.resolve()));
    expect(saved.map((s) => s.keys)).toEqual([{}]); // what the keys hold at the start
    writeKey(StorageKeys.theme, 'light');
    writeKey(StorageKeys.setup, 'done');
    writeKey(StorageKeys.lastProject, '/p/a.marrow');
    await vi.advanceTimersByTimeAsync(MIRROR_DELAY_MS);
    removeKey(StorageKeys.lastProject);
    await vi.advanceTimersByTimeAsync(MIRROR_DELAY_MS);
    expect(saved.map((s) => s.keys)).toEqual([
      {},
      { [StorageKeys.theme]: 'light', [StorageKeys.setup]: 'done', [StorageKeys.lastProject]: '/p/a.marrow' },
      { [StorageKeys.theme]: 'light', [StorageKeys.setup]: 'done' },
    ]);
    expect(saved[1].stamp).toBeGreaterThan(saved[0].stamp);
    expect(saved[2].stamp).toBeGreaterThan(saved[1].stamp);
    expect(localStorage.getItem(STORED_STAMP_KEY)).toBe(String(saved[2].stamp));
  });

  it('takes the copy back only when it is newer than what local storage kept', async () => {
    const saved: StoredSnapshot[] = [];
    mirrorStoredKeys((s) => (saved.push(s), Promise.resolve()));
    writeKey(StorageKeys.theme, 'dark');
    await vi.advanceTimersByTimeAsync(MIRROR_DELAY_MS);
    const flushedByTheWebView = { ...localStorage };
    writeKey(StorageKeys.theme, 'light');
    writeKey(StorageKeys.recentProjects, '[{"path":"/p/a.marrow","name":"A"}]');
    await vi.advanceTimersByTimeAsync(MIRROR_DELAY_MS);
    mirrorStoredKeys(null);
    const copy = saved.at(-1)!;

    // Killed: the web view's storage on disk is the older one.
    localStorage.clear();
    for (const [k, v] of Object.entries(flushedByTheWebView)) localStorage.setItem(k, v as string);
    localStorage.setItem('marrowstudio.tools', 'written before the copy, gone from it');
    localStorage.setItem('marrowstudio.kept:document:y', 'left alone');
    expect(takeShellKeys(copy)).toBe(true);
    expect({ ...localStorage }).toEqual({
      [StorageKeys.theme]: 'light',
      [StorageKeys.recentProjects]: '[{"path":"/p/a.marrow","name":"A"}]',
      'marrowstudio.kept:document:y': 'left alone',
      [STORED_STAMP_KEY]: String(copy.stamp),
    });

    // A copy that is not newer, or not a copy, changes nothing.
    writeKey(StorageKeys.theme, 'dark');
    for (const stale of [copy, { ...copy, stamp: copy.stamp - 1 }, null, undefined, { stamp: copy.stamp + 9, keys: { a: 1 } }, { stamp: 'x', keys: {} }]) {
      expect(takeShellKeys(stale)).toBe(false);
    }
    expect(localStorage.getItem(StorageKeys.theme)).toBe('dark');
  });
});
