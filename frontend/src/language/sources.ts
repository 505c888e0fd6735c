import type { Rules } from '../core/rules';
import type { SourceDocument } from '../editor/document';
import type { Source } from './client';

/**
 * The compiler's API files, per (compiler path, target), fetched once for the editor's life. A
 * listing that failed is not kept: the compiler may be installed while the editor stays open,
 * and the next request should find it. A file of a good listing that cannot be read is left
 * out, and not read again on every key.
 */
export class ApiSourceCache {
  private readonly lists = new Map<string, Promise<Source[]>>();

  constructor(
    private readonly list: (compilerPath: string, target: string) => Promise<string[]>,
    private readonly read: (path: string) => Promise<string>,
    private readonly fileName: (path: string) => string,
  ) {}

  sources(compilerPath: string, target: string): Promise<Source[]> {
    const key = `${compilerPath}\n${target}`;
    const kept = this.lists.get(key);
    if (kept) return kept;
    // Requests made while the listing runs share it.
    const entry = this.fetch(compilerPath, target).then((sources) => {
      if (sources) return sources;
      if (this.lists.get(key) === entry) this.lists.delete(key);
      return [];
    });
    this.lists.set(key, entry);
    return entry;
  }

  /** The readable files of the listing; null when the listing itself failed. */
  private async fetch(compilerPath: string, target: string): Promise<Source[] | null> {
    let paths: string[];
    try {
      paths = await this.list(compilerPath, target);
    } catch {
      return null;
    }
    const read = await Promise.all(
      paths.map(async (path): Promise<Source | null> => {
        try {
          const content = await this.read(path);
          const name = this.fileName(path);
          return {
            id: `compiler-api:${path}`,
            name,
            content,
            path,
            modelPath: `marrowstudio://compiler-api/${encodeURIComponent(path)}/${encodeURIComponent(name)}`,
          };
        } catch {
          return null;
        }
      }),
    );
    return read.filter((s): s is Source => s !== null);
  }
}

/** The marrowBASIC documents among the open ones. */
export function isMarrowBasic(rules: Rules, doc: Pick<SourceDocument, 'path' | 'name'>): boolean {
  return rules.documentLanguage(doc.path ?? doc.name) === 'marrowbasic';
}

/**
 * Reads the project's marrowBASIC files that are not open, each as a source whose model URI is
 * the one the file would have as a document.
 */
export async function readProjectSources(options: {
  rules: Rules;
  manifestPath: string | null;
  files: string[];
  openPaths: Set<string>;
  read: (path: string) => Promise<string>;
  modelUri: (id: string, name: string) => string;
}): Promise<Source[]> {
  const { rules, manifestPath, files, openPaths, read, modelUri } = options;
  if (!manifestPath) return [];
  const wanted = files
    .map((relativePath) => ({ relativePath, path: rules.resolveProjectPath(manifestPath, relativePath) }))
    .filter((f): f is { relativePath: string; path: string } => !!f.path && !openPaths.has(f.path))
    .filter((f) => rules.documentLanguage(f.path) === 'marrowbasic');
  const read_ = await Promise.all(
    wanted.map(async ({ relativePath, path }): Promise<Source | null> => {
      try {
        const content = await read(path);
        const id = `file:${path}`;
        const name = rules.fileName(path);
        return { id, name, content, path, relativePath, modelPath: modelUri(id, name) };
      } catch {
        return null;
      }
    }),
  );
  return read_.filter((s): s is Source => s !== null);
}
