import type { Rules } from '../core/rules';
import type { OperationContext } from './context';
import type { SourceDocument } from './document';
import type { Documents } from './documents';
import type { ProjectModel } from '../project/model';

const POLL_MS = 1500;
/** How many documents the project watcher appends in one frame. */
const APPEND_RUN = 40;

/** Files whose changes on disk are worth flagging (and listing): text files outside dot-folders. */
export function watchable(rules: Rules, path: string): boolean {
  return !path.split('/').some((segment) => segment.startsWith('.')) && rules.isTextFile(path);
}

/**
 * Notices changes made outside the studio: the open documents' text and the project's files.
 * Both poll and also run when the window gains focus or becomes visible.
 */
export class Watchers {
  private timer: ReturnType<typeof setInterval> | null = null;
  private baseline = new Map<string, string>();
  private baselineGeneration = -1;
  private documentPoll: Promise<void> | null = null;
  /** Per open file: the size and time it had when the document watcher last read it. */
  private readAt = new Map<string, string>();
  private projectPoll: Promise<void> | null = null;

  constructor(
    private readonly ctx: OperationContext,
    private readonly documents: Documents,
    private readonly project: ProjectModel,
  ) {}

  start(): () => void {
    const poll = () => void this.pollNow();
    const onVisibility = () => {
      if (document.visibilityState === 'visible') poll();
    };
    this.timer = setInterval(poll, POLL_MS);
    window.addEventListener('focus', poll);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      if (this.timer) clearInterval(this.timer);
      window.removeEventListener('focus', poll);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }

  /** Runs both watchers once; a watcher still busy from the last turn is not started twice. */
  async pollNow(): Promise<void> {
    this.documentPoll ??= this.pollDocuments().finally(() => (this.documentPoll = null));
    this.projectPoll ??= this.pollProject().finally(() => (this.projectPoll = null));
    await Promise.all([this.documentPoll, this.projectPoll]);
  }

  async pollDocuments(): Promise<void> {
    if (this.ctx.platform.kind !== 'desktop') return;
    // A project file whose size and time have not moved since it was last read is not read
    // again: reading a large source every poll would cost the typing its frames.
    const signatures = new Map<string, string | undefined>();
    for (const d of this.documents.list) {
      if (d.path !== null) signatures.set(d.path, d.relativePath !== undefined ? this.baseline.get(d.relativePath) : undefined);
    }
    // Files the project listing does not cover (open from elsewhere) are asked for their size
    // and time too, rather than read whole every poll.
    const elsewhere = [...signatures].filter(([, s]) => s === undefined).map(([p]) => p);
    if (elsewhere.length > 0) {
      const stamps = await this.ctx.files.stamps(elsewhere).catch(() => null);
      elsewhere.forEach((path, i) => {
        const stamp = stamps?.[i];
        if (stamp) signatures.set(path, `${stamp.modified}:${stamp.size}`);
        else if (stamps) signatures.set(path, 'gone');
      });
    }
    const docs = this.documents.list.filter((d) => {
      if (d.path === null) return false;
      const signature = signatures.get(d.path);
      return signature === undefined || (signature !== 'gone' && this.readAt.get(d.path) !== signature);
    });
    const reads = await Promise.all(
      docs.map(async (d) => {
        const signature = signatures.get(d.path!);
        const text = await this.ctx.files.read(d.path!).catch(() => null);
        if (text !== null && signature !== undefined) this.readAt.set(d.path!, signature);
        return { id: d.id, text };
      }),
    );
    for (const { id, text } of reads) {
      if (text === null) continue;
      const doc = this.documents.byId(id);
      if (!doc) continue;
      if (text !== doc.savedContent && text !== doc.ignoredExternalContent && text !== doc.externalContent) {
        this.documents.update(id, { externalContent: text });
      }
    }
  }

  async pollProject(): Promise<void> {
    const { ctx, project } = this;
    const manifestPath = project.state.manifestPath;
    if (ctx.platform.kind !== 'desktop' || !manifestPath) return;
    const generation = project.generation;
    const renames = project.assetRenames;
    let states;
    try {
      states = await ctx.files.states(manifestPath);
    } catch {
      return;
    }
    if (generation !== project.generation) return;
    if (this.baselineGeneration !== generation) {
      this.baseline = new Map();
      this.baselineGeneration = generation;
    }
    const paths = states.map((s) => s.path);
    const old = project.state.files;
    const changed = old.length !== paths.length || old.some((p, i) => p !== paths[i]);
    if (changed) ctx.store.set((s) => ({ project: { ...s.project, files: paths } }));

    const suppressed = ctx.files.suppressNextPoll || ctx.files.busy;
    ctx.files.suppressNextPoll = false;

    const openPaths = new Set(this.documents.list.map((d) => d.relativePath).filter((p): p is string => !!p));
    const next = new Map<string, string>();
    const diskChanged: string[] = [];
    for (const entry of states) {
      if (!watchable(ctx.rules, entry.path)) continue;
      const signature = `${entry.modified}:${entry.size}`;
      const before = this.baseline.get(entry.path);
      if (before !== undefined && before !== signature && !suppressed && !openPaths.has(entry.path)) {
        diskChanged.push(entry.path);
      }
      next.set(entry.path, signature);
    }
    this.baseline = next;
    diskChanged.sort();
    // A new empty list on every poll would redraw the Explorer's whole tree every 1.5 seconds.
    const shown = ctx.store.get().diskChanged;
    if (shown.length !== diskChanged.length || shown.some((p, i) => p !== diskChanged[i])) ctx.store.set({ diskChanged });

    // The new listing is drawn in this task; the asset lists are sorted out in the next, so a
    // big project's change is two short frames rather than one long one.
    if (changed) await new Promise((resolve) => setTimeout(resolve, 0));
    if (generation !== project.generation) return;
    await project.syncAssetLists(paths, renames);
    if (!changed || generation !== project.generation) return;

    const oldSet = new Set(old);
    const newSet = new Set(paths);
    const added = paths.filter((p) => !oldSet.has(p)).length;
    const removed = old.filter((p) => !newSet.has(p)).length;

    const openIds = new Set(this.documents.list.map((d) => d.id));
    // Sources already open are passed over before their paths are resolved: in a big project
    // that is hundreds of calls into core on every change.
    const openNow = new Set(this.documents.list.map((d) => d.relativePath).filter((p): p is string => !!p));
    const toRead = paths
      .filter((p) => !openNow.has(p) && ctx.rules.isSourceFile(p))
      .map((p) => ctx.rules.resolveProjectPath(manifestPath, p) ?? p)
      .filter((abs) => !openIds.has(ctx.rules.documentId(abs)));
    const texts = await Promise.all(toRead.map((abs) => ctx.files.read(abs).catch(() => null)));
    if (generation !== project.generation) return;

    // Documents come in runs, one a frame: a project whose tabs were all closed gets hundreds back
    // at once, and making and drawing them in one task cost a long frame.
    const read = toRead.flatMap((abs, i) => (texts[i] === null ? [] : [{ abs, text: texts[i]! }]));
    for (let at = 0; at === 0 || at < read.length; at += APPEND_RUN) {
      if (at > 0) {
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
        if (generation !== project.generation) return;
      }
      const appended = read.slice(at, at + APPEND_RUN).map(({ abs, text }) => this.documents.fromDisk(abs, text));
      const first = at === 0;
      ctx.store.set((s) => {
        const present = new Set(s.documents.map((d) => d.id));
        const fresh = appended.filter((d) => !present.has(d.id));
        if (!first) return { documents: [...s.documents, ...fresh] };
        const gone = (d: SourceDocument) =>
          d.content === d.savedContent &&
          d.relativePath !== undefined &&
          ctx.rules.isSourceFile(d.relativePath) &&
          !newSet.has(d.relativePath);
        const documents = [...s.documents.filter((d) => !gone(d)), ...fresh];
        const activeGone = s.documents.some((d) => d.id === s.activeDocumentId && gone(d));
        return {
          documents,
          activeDocumentId: activeGone ? (fresh[0]?.id ?? null) : s.activeDocumentId,
        };
      });
    }
    if (!suppressed) ctx.report('info', ctx.rules.projectFilesChangedMessage(added, removed));
  }
}
