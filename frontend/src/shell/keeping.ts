import { keptStoreFor, storedKeysSaver, type AskDialogOptions, type KeptStore, type Platform } from '../platform';
import { flushStoredKeys, mirrorStoredKeys } from './storage';

export interface KeptEntry {
  key: string;
  text: string;
}

export interface Keeping {
  /** Keeps `text` under `key`; the back end has it on disk at most about a second after the last put for that key (debounced per key, last text wins). */
  put(key: string, text: string): void;
  /** Forgets what is kept under `key`, a pending put included. */
  drop(key: string): Promise<void>;
  /** Writes every pending put now (leaving, closing). */
  flush(): Promise<void>;
  /** What is kept on disk now, e.g. what a previous run left. */
  entries(): Promise<KeptEntry[]>;
}

/**
 * How long a put waits for the next one. It is counted from the first put of a burst, not the
 * last, so steady typing still reaches the disk this often rather than only when it pauses.
 */
export const KEEP_DELAY_MS = 400;

/**
 * A keeping over `store` (a promise while the platform is still connecting). Writes of one key
 * go out one after the other, so a slow earlier write can never land over a later text or
 * bring back a dropped one.
 */
export function createKeeping(store: KeptStore | Promise<KeptStore>, onError: (message: string) => void = console.error): Keeping {
  const ready = Promise.resolve(store);
  const pending = new Map<string, { text: string; timer: ReturnType<typeof setTimeout> }>();
  const chains = new Map<string, Promise<void>>();

  const queue = (key: string, work: (s: KeptStore) => Promise<void>): Promise<void> => {
    const next = (chains.get(key) ?? Promise.resolve())
      .then(() => ready)
      .then(work)
      .catch((error: unknown) => onError(`Could not keep unsaved work (${key}): ${String(error)}`));
    chains.set(key, next);
    void next.then(() => {
      if (chains.get(key) === next) chains.delete(key);
    });
    return next;
  };

  const write = (key: string): Promise<void> => {
    const p = pending.get(key);
    if (!p) return chains.get(key) ?? Promise.resolve();
    clearTimeout(p.timer);
    pending.delete(key);
    return queue(key, (s) => s.put(key, p.text));
  };

  return {
    put(key, text) {
      const p = pending.get(key);
      if (p) p.text = text;
      else pending.set(key, { text, timer: setTimeout(() => void write(key), KEEP_DELAY_MS) });
    },
    drop(key) {
      const p = pending.get(key);
      if (p) {
        clearTimeout(p.timer);
        pending.delete(key);
      }
      return queue(key, (s) => s.drop(key));
    },
    async flush() {
      await Promise.all([...pending.keys()].map(write));
      await Promise.all([...chains.values()]);
    },
    async entries() {
      await Promise.all([...chains.values()]);
      return (await ready).entries();
    },
  };
}

let connect: (store: KeptStore) => void = () => {};
let theKeeping: Keeping | null = null;

/** The studio's one keeping (desktop: files the back end writes; browser preview: local storage). */
export function keeping(): Keeping {
  if (!theKeeping) {
    // Puts made before the platform is connected wait for it.
    theKeeping = createKeeping(new Promise<KeptStore>((resolve) => (connect = resolve)));
  }
  return theKeeping;
}

/** Connects the studio's keeping, and the stored keys' copy, to the platform, once, at start-up. */
export function startKeeping(platform: Platform): void {
  keeping();
  connect(keptStoreFor(platform));
  mirrorStoredKeys(storedKeysSaver(platform));
  window.addEventListener('pagehide', () => {
    flushStoredKeys();
    void keeping().flush();
  });
}

type Offer = (entry: KeptEntry) => Promise<'restored' | 'refused'>;
const kinds: { prefix: string; offer: Offer }[] = [];

/**
 * At start-up, after the documents' own offers, every kept entry whose key starts with `prefix`
 * is offered through `offer`, one question per entry (the same "Recover unsaved edits" question
 * the documents use). `offer` answers 'restored' (the entry stays until the restored work is
 * saved, closed without saving, or replaced by newer keeping), 'refused' (the entry is dropped)
 * or throws (the entry stays). Kinds register before start-up's offer runs.
 */
export function registerKeptKind(prefix: string, offer: Offer): void {
  kinds.push({ prefix, offer });
}

/** The question every kind of kept work is offered back with; `label` names the work. */
export function recoverQuestion(label: string): AskDialogOptions {
  return {
    title: 'Recover unsaved edits',
    message: `MarrowStudio closed before your edits to ${label} were saved. Recover them?`,
  };
}

/**
 * Offers every kept entry to the first kind whose prefix it starts with: the documents' kinds
 * first, then the others in the order they registered. An entry no kind claims stays for a later
 * studio that knows it.
 */
export async function offerKept(keep: Keeping = keeping(), onError: (message: string) => void = console.error): Promise<void> {
  let entries: KeptEntry[];
  try {
    entries = await keep.entries();
  } catch (error) {
    onError(`Could not read the kept unsaved work: ${String(error)}`);
    return;
  }
  // The documents are asked about first, whenever the other kinds registered.
  const ordered = [...kinds.filter((k) => k.prefix.startsWith('document:')), ...kinds.filter((k) => !k.prefix.startsWith('document:'))];
  for (const kind of ordered) {
    for (const entry of entries.filter((e) => ordered.find((k) => e.key.startsWith(k.prefix)) === kind)) {
      try {
        if ((await kind.offer(entry)) === 'refused') await keep.drop(entry.key);
      } catch (error) {
        onError(`Could not bring back ${entry.key}: ${String(error)}`);
      }
    }
  }
}

/** Forgets every registered kind (tests start each from none). */
export function clearKeptKinds(): void {
  kinds.length = 0;
}
