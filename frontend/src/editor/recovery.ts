import { readKey, removeKey } from '../shell/storage';
import { keeping, recoverQuestion, registerKeptKind, type Keeping, type KeptEntry } from '../shell/keeping';
import type { StudioState } from '../shell/state';
import type { Store } from '../shell/store';
import type { Platform } from '../platform';
import { isDirty } from './document';
import type { Documents } from './documents';

/** Each edited document is kept under its own key. */
export const DOCUMENT_KEY_PREFIX = 'document:';
/** Where earlier studios kept every edited text in one list, in the page's local storage. */
export const LEGACY_RECOVERY_KEY = 'marrowstudio.unsavedEdits';
/** How often at most the open documents are looked over while the user types. */
const LOOK_MS = 150;
/** Larger texts are not kept: sending megabytes to the back end several times a second stalls typing. */
const MAX_KEPT_CHARS = 1024 * 1024;

interface Kept {
  id: string;
  path: string | null;
  name: string;
  content: string;
}

export const documentKey = (id: string) => DOCUMENT_KEY_PREFIX + id;

function isKept(k: unknown): k is Kept {
  const r = k as Kept;
  return (
    typeof k === 'object' && k !== null && typeof r.id === 'string' && typeof r.name === 'string' && typeof r.content === 'string' && (r.path === null || typeof r.path === 'string')
  );
}

function readKept(text: string): Kept | null {
  try {
    const k = JSON.parse(text) as unknown;
    return isKept(k) ? k : null;
  } catch {
    return null;
  }
}

/**
 * Keeps the text of every edited document as the user types, so a studio that is killed can
 * offer it back at the next start. A document's kept text goes once it holds nothing unsaved
 * (saved, or back to what was saved) or is closed; texts this run never kept (a previous run's,
 * not yet answered) are left alone.
 */
export function keepUnsavedEdits(store: Store<StudioState>, keep: Keeping = keeping()): DocumentKeeper {
  const kept = new Map<string, string>(); // key → the content last put
  let timer: ReturnType<typeof setTimeout> | null = null;
  let last: StudioState['documents'] | null = null;
  const look = () => {
    timer = null;
    const docs = store.get().documents;
    if (docs === last) return;
    last = docs;
    const live = new Set<string>();
    for (const d of docs) {
      if (!isDirty(d) || d.content.length > MAX_KEPT_CHARS) continue;
      const key = documentKey(d.id);
      live.add(key);
      if (kept.get(key) === d.content) continue;
      kept.set(key, d.content);
      keep.put(key, JSON.stringify({ id: d.id, path: d.path, name: d.name, content: d.content } satisfies Kept));
    }
    for (const key of [...kept.keys()]) {
      if (live.has(key)) continue;
      kept.delete(key);
      void keep.drop(key);
    }
  };
  look();
  const unsubscribe = store.subscribe(() => {
    if (!timer && store.get().documents !== last) timer = setTimeout(look, LOOK_MS);
  });
  return {
    stop() {
      unsubscribe();
      if (timer) clearTimeout(timer);
    },
    lookNow() {
      if (timer) clearTimeout(timer);
      look();
    },
  };
}

export interface DocumentKeeper {
  stop(): void;
  /** Keeps what the documents hold now, without waiting for the next look. */
  lookNow(): void;
}

/**
 * Offers a kept document back: accepted text comes back as unsaved edits and nothing is written
 * to the project until the user saves. The kept text stays until the keeping of the restored
 * document replaces it, so a crash straight after the answer still finds it.
 */
async function offerDocument(platform: Platform, documents: Documents, keeper: DocumentKeeper, keep: Keeping, entry: KeptEntry): Promise<'restored' | 'refused'> {
  const k = readKept(entry.text);
  if (!k) return 'refused'; // nothing that could be brought back
  if (!(await platform.ask(recoverQuestion(k.path ?? k.name)))) return 'refused';
  let doc = documents.byId(k.id);
  if (!doc && k.path) doc = (await documents.openTextFiles([k.path])).find((d) => d.id === k.id);
  let id: string;
  if (doc) {
    documents.update(doc.id, { content: k.content });
    documents.activate(doc.id);
    id = doc.id;
  } else {
    documents.addUnsaved(k.name, k.content);
    id = documents.active?.id ?? '';
  }
  // From here the keeper owns the restored text: it goes when the document is saved or closed.
  keeper.lookNow();
  const restored = documents.byId(id);
  if (!restored || restored.id !== k.id || !isDirty(restored)) {
    // The text now lives under another key (an untitled copy) or holds nothing unsaved: once
    // the new keeping is on disk the old entry has nothing left to give.
    await keep.flush();
    await keep.drop(entry.key);
  }
  return 'restored';
}

/** Registers the documents' kind of kept work; the documents' offers come before every other kind's. */
export function registerDocumentRecovery(platform: Platform, documents: Documents, keeper: DocumentKeeper, keep: Keeping = keeping()): void {
  registerKeptKind(DOCUMENT_KEY_PREFIX, (entry) => offerDocument(platform, documents, keeper, keep, entry));
}

/** Moves what an earlier studio kept in local storage into the keeping, so it is offered too. */
export async function moveLegacyKeptEdits(keep: Keeping = keeping()): Promise<void> {
  const text = readKey(LEGACY_RECOVERY_KEY);
  if (text === null) return;
  let list: unknown;
  try {
    list = JSON.parse(text);
  } catch {
    list = [];
  }
  const kept = Array.isArray(list) ? list.filter(isKept) : [];
  for (const k of kept) keep.put(documentKey(k.id), JSON.stringify(k));
  await keep.flush();
  // The old list goes only once every text in it is safe in its new place.
  const now = new Set((await keep.entries()).map((e) => e.key));
  if (kept.every((k) => now.has(documentKey(k.id)))) removeKey(LEGACY_RECOVERY_KEY);
}
