/** One open file, one tab. */
export interface SourceDocument {
  /** "file:" + absolute path (forward slashes), "untitled:{name}" or "browser:{name}:{modified}". */
  id: string;
  path: string | null;
  name: string;
  relativePath?: string;
  content: string;
  savedContent: string;
  /** Disk text that differs from savedContent and waits for the user's decision. */
  externalContent?: string;
  /** Disk text the user chose to keep their version over. */
  ignoredExternalContent?: string;
}

export const isDirty = (doc: SourceDocument) => doc.content !== doc.savedContent;

/**
 * What the tab strip and the Explorer show of a document: everything but its texts, which
 * change on every key while these lists stay as they are.
 */
export interface DocumentHead {
  id: string;
  path: string | null;
  name: string;
  relativePath?: string;
  dirty: boolean;
  external: boolean;
}

export const documentHeads = (docs: SourceDocument[]): DocumentHead[] =>
  docs.map((d) => ({ id: d.id, path: d.path, name: d.name, relativePath: d.relativePath, dirty: isDirty(d), external: d.externalContent !== undefined }));

export const sameHeads = (a: DocumentHead[], b: DocumentHead[]) =>
  a.length === b.length &&
  a.every((x, i) => {
    const y = b[i];
    return x.id === y.id && x.path === y.path && x.name === y.name && x.relativePath === y.relativePath && x.dirty === y.dirty && x.external === y.external;
  });

/** The placeholder shown while no document is open; never saved or closed. */
export const EMPTY_EDITOR: SourceDocument = {
  id: 'empty-editor',
  path: null,
  name: 'No file open',
  content: '',
  savedContent: '',
};
