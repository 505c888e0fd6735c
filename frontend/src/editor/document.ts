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

/** The placeholder shown while no document is open; never saved or closed. */
export const EMPTY_EDITOR: SourceDocument = {
  id: 'empty-editor',
  path: null,
  name: 'No file open',
  content: '',
  savedContent: '',
};
