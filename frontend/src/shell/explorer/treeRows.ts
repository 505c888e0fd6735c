/** One row of the Explorer's tree, as core's `explorerTree` answers it. */
export interface TreeRow {
  folder: boolean;
  path: string;
  name: string;
  depth: number;
}

/** core's `explorerTree`: the rows on show of `paths` with `expanded` open. */
export type TreeCall = (paths: string[], manifestFile: string, expanded: string[]) => TreeRow[];

interface Group {
  paths: Set<string>;
  expanded: string;
  /** The group's folder row and everything on show under it; empty when it shows nothing. */
  block: TreeRow[];
}

function sameSet(a: Set<string>, b: Set<string>): boolean {
  if (a.size !== b.size) return false;
  for (const x of a) if (!b.has(x)) return false;
  return true;
}

/** The first segment of a path the way core reads it ("\" as "/", empty segments dropped), and whether more follow. */
function head(path: string): { first: string; nested: boolean } {
  const parts = path.replace(/\\/g, '/').split('/').filter((s) => s !== '');
  return { first: parts[0] ?? '', nested: parts.length > 1 };
}

/**
 * The Explorer's rows, kept per top-level folder. A folder's rows depend on its own paths
 * alone, so when a file appears in one folder core builds that folder's rows again and the
 * order of the top level (a handful of rows), while the rest are reused: in a big project a
 * whole tree is thousands of paths to send to core and back on every change.
 */
export class TreeRows {
  private groups = new Map<string, Group>();
  private top: { key: string; rows: TreeRow[] } | null = null;
  private manifestFile = '';

  constructor(private readonly call: TreeCall) {}

  rows(paths: Iterable<string>, manifestFile: string, expanded: ReadonlySet<string>): TreeRow[] {
    if (manifestFile !== this.manifestFile) {
      this.groups.clear();
      this.top = null;
      this.manifestFile = manifestFile;
    }
    const byFolder = new Map<string, Set<string>>();
    const rootFiles = new Set<string>();
    for (const path of paths) {
      const { first, nested } = head(path);
      if (first === '') continue;
      if (!nested) rootFiles.add(path);
      else {
        let set = byFolder.get(first);
        if (!set) byFolder.set(first, (set = new Set()));
        set.add(path);
      }
    }
    for (const name of [...this.groups.keys()]) if (!byFolder.has(name)) this.groups.delete(name);
    for (const [name, set] of byFolder) {
      const open = [...expanded].filter((e) => e === name || e.startsWith(`${name}/`)).sort();
      const key = open.join('\n');
      const had = this.groups.get(name);
      if (had && had.expanded === key && sameSet(had.paths, set)) continue;
      const rows = this.call([...set], manifestFile, open);
      const start = rows.findIndex((r) => r.depth === 0 && r.folder && r.path === name);
      let end = start + 1;
      while (start >= 0 && end < rows.length && rows[end].depth > 0) end++;
      this.groups.set(name, { paths: set, expanded: key, block: start < 0 ? [] : rows.slice(start, end) });
    }
    // The top level's order: one stand-in path per folder that shows, and the files at the top.
    const shown = [...this.groups.entries()].filter(([, g]) => g.block.length > 0).map(([name]) => `${name}/-`);
    const topPaths = [...shown, ...rootFiles].sort();
    const topKey = topPaths.join('\n');
    if (this.top?.key !== topKey) this.top = { key: topKey, rows: this.call(topPaths, manifestFile, []) };
    const out: TreeRow[] = [];
    for (const row of this.top.rows) {
      const block = row.folder ? this.groups.get(row.path)?.block : undefined;
      if (block && block.length > 0) out.push(...block);
      else out.push(row);
    }
    return out;
  }
}
