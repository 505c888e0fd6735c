/**
 * The front end's persistent keys, all under "marrowstudio.", in the web view's local storage.
 * Reads never throw: a store that cannot be read behaves as empty.
 *
 * The desktop web view writes its local storage to disk only about once a minute, so every
 * change is also sent to the back end, which keeps a copy of all keys in a file of its data
 * folder; the shell hands that copy to the page before this module runs, and it is taken back
 * when it is newer than what the web view kept (see takeShellKeys).
 */
export const StorageKeys = {
  theme: 'marrowstudio.theme',
  lastProject: 'marrowstudio.lastProject',
  recentProjects: 'marrowstudio.recentProjects',
  editorFontSize: 'marrowstudio.editorFontSize',
  compilerBuildOptions: 'marrowstudio.compilerBuildOptions',
  verifiedTargets: 'marrowstudio.verifiedTargets',
  tools: 'marrowstudio.tools',
  setup: 'marrowstudio.setup',
} as const;

export function readKey(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or blocked store loses this preference only; the studio keeps working.
  }
  changed();
}

export function removeKey(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // as above
  }
  changed();
}

/** When the keys last changed, in local storage beside them and in the shell's copy. */
export const STORED_STAMP_KEY = 'marrowstudio.storedStamp';
/** Kept work has a store of its own; the stamp describes the copy rather than being part of it. */
const isMirrored = (key: string) => key !== STORED_STAMP_KEY && key !== 'marrowstudio.unsavedEdits' && !key.startsWith('marrowstudio.kept:');
/** Changes close together go to the back end as one copy. */
export const MIRROR_DELAY_MS = 100;

export interface StoredSnapshot {
  stamp: number;
  keys: Record<string, string>;
}

declare global {
  interface Window {
    /** The shell's copy of the stored keys, set before the front end's first script runs. */
    marrowStoredKeys?: StoredSnapshot | null;
  }
}

function isSnapshot(s: unknown): s is StoredSnapshot {
  const r = s as StoredSnapshot;
  return (
    typeof s === 'object' && s !== null && Number.isSafeInteger(r.stamp) && typeof r.keys === 'object' && r.keys !== null &&
    Object.values(r.keys).every((v) => typeof v === 'string')
  );
}

function storedStamp(): number {
  const n = Number(readKey(STORED_STAMP_KEY));
  return Number.isSafeInteger(n) ? n : 0;
}

/**
 * Puts the shell's copy of the keys into local storage when it is newer than what local storage
 * holds (the web view lost the last changes in a crash), replacing every mirrored key. Answers
 * whether it did.
 */
export function takeShellKeys(snapshot: unknown = typeof window === 'undefined' ? undefined : window.marrowStoredKeys): boolean {
  if (!isSnapshot(snapshot) || snapshot.stamp <= storedStamp()) return false;
  try {
    const storage = window.localStorage;
    const names: string[] = [];
    for (let i = 0; i < storage.length; i++) names.push(storage.key(i)!);
    for (const name of names) if (isMirrored(name) && !Object.prototype.hasOwnProperty.call(snapshot.keys, name)) storage.removeItem(name);
    for (const [name, value] of Object.entries(snapshot.keys)) if (isMirrored(name)) storage.setItem(name, value);
    storage.setItem(STORED_STAMP_KEY, String(snapshot.stamp));
    return true;
  } catch {
    return false;
  }
}

// Before any other module can read a key.
takeShellKeys();

let mirrorSink: ((snapshot: StoredSnapshot) => Promise<unknown>) | null = null;
let mirrorTimer: ReturnType<typeof setTimeout> | null = null;

/** Everything mirrored, under a new stamp that local storage records too. */
export function storedSnapshot(): StoredSnapshot {
  const stamp = Math.max(Date.now(), storedStamp() + 1);
  const keys: Record<string, string> = {};
  try {
    const storage = window.localStorage;
    for (let i = 0; i < storage.length; i++) {
      const name = storage.key(i)!;
      const value = isMirrored(name) ? storage.getItem(name) : null;
      if (value !== null) keys[name] = value;
    }
  } catch {
    // An unreadable store has nothing to copy.
  }
  writeStamp(stamp);
  return { stamp, keys };
}

function writeStamp(stamp: number): void {
  try {
    window.localStorage.setItem(STORED_STAMP_KEY, String(stamp));
  } catch {
    // as above
  }
}

function sendMirror(): void {
  if (mirrorTimer) clearTimeout(mirrorTimer);
  mirrorTimer = null;
  if (mirrorSink) void mirrorSink(storedSnapshot()).catch(() => {
    // The web view's own storage still has the change; only its crash safety waits for the next one.
  });
}

function changed(): void {
  if (mirrorSink && !mirrorTimer) mirrorTimer = setTimeout(sendMirror, MIRROR_DELAY_MS);
}

/**
 * Sends every change of the keys to `save` (the back end's copy), starting with what they hold
 * now; null stops. Pending changes go at once when the page is left.
 */
export function mirrorStoredKeys(save: ((snapshot: StoredSnapshot) => Promise<unknown>) | null): void {
  mirrorSink = save;
  if (save) sendMirror();
  else if (mirrorTimer) {
    clearTimeout(mirrorTimer);
    mirrorTimer = null;
  }
}

/** Sends a pending change now. */
export function flushStoredKeys(): void {
  if (mirrorTimer) sendMirror();
}
