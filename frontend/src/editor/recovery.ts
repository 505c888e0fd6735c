import { readKey, removeKey, writeKey } from '../shell/storage';
import type { StudioState } from '../shell/state';
import type { Store } from '../shell/store';
import type { Platform } from '../platform';
import { isDirty, type SourceDocument } from './document';
import type { Documents } from './documents';

/** Where typed-but-unsaved text waits, in the studio's own storage, never in the project. */
export const RECOVERY_KEY = 'marrowstudio.unsavedEdits';
const DEBOUNCE_MS = 800;
/** Larger texts are not kept: local storage is small, and writing megabytes stalls typing. */
const MAX_KEPT_CHARS = 1024 * 1024;

interface Kept {
  id: string;
  path: string | null;
  name: string;
  content: string;
}

function readKept(): Kept[] {
  try {
    const list = JSON.parse(readKey(RECOVERY_KEY) ?? '[]') as unknown;
    if (!Array.isArray(list)) return [];
    return list.filter(
      (k): k is Kept =>
        k && typeof k.id === 'string' && typeof k.name === 'string' && typeof k.content === 'string' && (k.path === null || typeof k.path === 'string'),
    );
  } catch {
    return [];
  }
}

/**
 * Keeps the text of every edited document as the user types, so a studio that is killed can
 * offer it back at the next start. Answers a function that stops keeping.
 */
export function keepUnsavedEdits(store: Store<StudioState>): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let last: SourceDocument[] | null = null;
  let lastWritten: string | null = null;
  const write = () => {
    timer = null;
    const kept: Kept[] = store
      .get()
      .documents.filter((d) => isDirty(d) && d.content.length <= MAX_KEPT_CHARS)
      .map((d) => ({ id: d.id, path: d.path, name: d.name, content: d.content }));
    const text = kept.length === 0 ? null : JSON.stringify(kept);
    if (text === lastWritten) return;
    lastWritten = text;
    if (text === null) removeKey(RECOVERY_KEY);
    else writeKey(RECOVERY_KEY, text);
  };
  const unsubscribe = store.subscribe(() => {
    const docs = store.get().documents;
    if (docs === last) return;
    last = docs;
    if (timer) clearTimeout(timer);
    timer = setTimeout(write, DEBOUNCE_MS);
  });
  return () => {
    unsubscribe();
    if (timer) clearTimeout(timer);
  };
}

/**
 * Offers back, file by file, the edits a previous run kept and never saved. Accepted text comes
 * back as unsaved edits; nothing is written to the project until the user saves.
 */
export async function offerKeptEdits(platform: Platform, documents: Documents): Promise<void> {
  const kept = readKept();
  removeKey(RECOVERY_KEY);
  for (const k of kept) {
    const recover = await platform.ask({
      title: 'Recover unsaved edits',
      message: `MarrowStudio closed before your edits to ${k.path ?? k.name} were saved. Recover them?`,
    });
    if (!recover) continue;
    let doc = documents.byId(k.id);
    if (!doc && k.path) doc = (await documents.openTextFiles([k.path])).find((d) => d.id === k.id);
    if (doc) {
      documents.update(doc.id, { content: k.content });
      documents.activate(doc.id);
    } else {
      documents.addUnsaved(k.name, k.content);
    }
  }
}
