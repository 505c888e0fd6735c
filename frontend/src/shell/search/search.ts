import { reason } from '../../editor/context';
import type { Studio } from '../context';
import type { SearchMatch, SearchResult } from '../state';

/** The extensions a project search reads: sources first, then the text files the editor opens. */
export const SEARCH_EXTENSIONS = [
  'mbs', 'mbi', 'bas', 'asm', 'cfg', 'csv', 'h', 'hpp', 'inc', 'ini', 'json', 'lst', 'log', 'map', 'markdown', 'md', 'rst', 's', 'sym',
  'toml', 'txt', 'xml', 'yaml', 'yml',
];

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** "3 results in 2 files" */
export function resultCounts(result: SearchResult): string {
  return `${plural(result.total, 'result')} in ${plural(result.files.length, 'file')}`;
}

/** Searches every text file of the saved project; only the newest search's answer is shown. */
export async function runProjectSearch(studio: Studio, query: string, matchCase: boolean): Promise<void> {
  const { store, platform, report } = studio;
  const projectPath = store.get().project.manifestPath;
  if (!projectPath) {
    report('info', 'Open a project before searching its files.');
    store.set({ bottomTab: 'output' });
    return;
  }
  const sequence = store.get().search.sequence + 1;
  store.set({ search: { query, result: null, pending: true, sequence, projectPath }, bottomTab: 'search', bottomExpanded: true });
  const newest = () => store.get().search.sequence === sequence;
  try {
    const result = await platform.invoke<SearchResult>('search_project_files', { projectPath, query, matchCase, extensions: SEARCH_EXTENSIONS });
    if (!newest()) return;
    store.set((s) => ({ search: { ...s.search, result, pending: false } }));
    report('info', `${resultCounts(result)} for "${query}".`);
  } catch (error) {
    if (!newest()) return;
    store.set((s) => ({ search: { ...s.search, pending: false } }));
    report('error', `Search failed: ${reason(error)}`);
  }
}

/** Opens a hit's file (or its tab) and selects the match. */
export async function openSearchHit(studio: Studio, path: string, match: SearchMatch): Promise<void> {
  const { store, rules, documents } = studio;
  const manifestPath = store.get().project.manifestPath;
  // A hit belongs to the project it was found in and never opens a file of another.
  if (!manifestPath || store.get().search.projectPath !== manifestPath) return;
  const absolute = rules.resolveProjectPath(manifestPath, path);
  if (!absolute) return;
  let doc = documents.list.find((d) => d.path === absolute);
  if (doc) {
    if (store.get().activeDocumentId !== doc.id || store.get().helpShown) documents.activate(doc.id);
  } else {
    [doc] = await documents.openTextFiles([absolute]);
    if (!doc) return;
  }
  store.set({ helpShown: false, lastArtifact: null, workshop: null });
  documents.requestReveal(doc.id, match.line, match.column, match.column + Math.max(1, match.length));
}
