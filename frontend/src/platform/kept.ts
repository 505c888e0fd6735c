import type { Platform } from './types';

export interface KeptEntry {
  key: string;
  text: string;
}

/**
 * Where kept unsaved work lives between runs, written at once (the keeping above it decides
 * when). Desktop: one file per key that the back end replaces atomically in the studio's data
 * folder. Browser preview: local storage, the only store it has.
 */
export interface KeptStore {
  put(key: string, text: string): Promise<void>;
  drop(key: string): Promise<void>;
  entries(): Promise<KeptEntry[]>;
}

/** The browser preview's keys: the kept key after this prefix. */
export const BROWSER_KEPT_PREFIX = 'marrowstudio.kept:';

function isEntry(e: unknown): e is KeptEntry {
  return typeof e === 'object' && e !== null && typeof (e as KeptEntry).key === 'string' && typeof (e as KeptEntry).text === 'string';
}

function browserKeptStore(): KeptStore {
  return {
    put(key, text) {
      try {
        window.localStorage.setItem(BROWSER_KEPT_PREFIX + key, text);
        return Promise.resolve();
      } catch (error) {
        return Promise.reject(`Could not keep unsaved work: ${String(error)}`);
      }
    },
    drop(key) {
      try {
        window.localStorage.removeItem(BROWSER_KEPT_PREFIX + key);
      } catch {
        // A blocked store holds nothing to forget.
      }
      return Promise.resolve();
    },
    entries() {
      const out: KeptEntry[] = [];
      try {
        for (let i = 0; i < window.localStorage.length; i++) {
          const name = window.localStorage.key(i);
          if (!name?.startsWith(BROWSER_KEPT_PREFIX)) continue;
          const text = window.localStorage.getItem(name);
          if (text !== null) out.push({ key: name.slice(BROWSER_KEPT_PREFIX.length), text });
        }
      } catch {
        return Promise.resolve([]);
      }
      return Promise.resolve(out.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)));
    },
  };
}

function desktopKeptStore(platform: Platform): KeptStore {
  return {
    put: (key, text) => platform.invoke<null>('keeping_put', { key, text }).then(() => undefined),
    drop: (key) => platform.invoke<null>('keeping_drop', { key }).then(() => undefined),
    entries: async () => {
      const list = await platform.invoke<unknown>('keeping_entries');
      return Array.isArray(list) ? list.filter(isEntry) : [];
    },
  };
}

/** The kept store of the platform the studio runs on. */
export function keptStoreFor(platform: Platform): KeptStore {
  return platform.kind === 'desktop' ? desktopKeptStore(platform) : browserKeptStore();
}

/**
 * Where the stored keys' crash-safe copy goes: the back end's file on the desktop; nothing in
 * the browser preview, whose local storage is already the browser's own durable store.
 */
export function storedKeysSaver(platform: Platform): ((snapshot: { stamp: number; keys: Record<string, string> }) => Promise<unknown>) | null {
  if (platform.kind !== 'desktop') return null;
  return (snapshot) => platform.invoke('stored_keys_save', { stamp: snapshot.stamp, keys: snapshot.keys });
}
