import type { BuildRules, Diagnostic } from '../core/buildRules';
import type { OperationContext } from '../editor/context';
import { isDirty, type SourceDocument } from '../editor/document';
import type { ProjectModel } from '../project/model';
import type { StudioState } from '../shell/state';
import type { BuildBackend } from './backend';

/** The wait after the last edit before the compiler is asked. */
export const CHECK_DELAY_MS = 650;

/** Where the squiggles go: the editor's models, or nothing in tests without one. */
export interface MarkerSink {
  /** The live check's markers, on the active document's model only. */
  setLive(documentId: string | null, diagnostics: Diagnostic[]): void;
  /** The compiler's markers by document; every other model loses its compiler markers. */
  setCompiler(byDocument: Map<string, Diagnostic[]>): void;
}

/**
 * Texts from this length on are checked off the window's thread: the live check of a few
 * megabytes takes longer than a frame, and it would run on every store change while typing.
 */
export const OFFLOAD_LIVE_CHECK = 256 * 1024;

/** Runs the live check (with its comment blanking) elsewhere; null when overtaken. */
export type LiveOffload = (documentId: string, text: string, filePath?: string) => Promise<Diagnostic[] | null>;

/** What a change is judged by: any difference restarts the check. */
interface Watched {
  activeId: string | null;
  activeContent: string | null;
  documentIds: string;
  allSaved: boolean;
  manifestPath: string | null;
  manifestText: string;
  files: string[];
  settings: unknown;
  target: string;
}

function watched(s: StudioState): Watched {
  const active = s.documents.find((d) => d.id === s.activeDocumentId) ?? null;
  return {
    activeId: active?.id ?? null,
    activeContent: active?.content ?? null,
    documentIds: s.documents.map((d) => d.id).join('\n'),
    allSaved: s.documents.every((d) => !isDirty(d)),
    manifestPath: s.project.manifestPath,
    manifestText: s.project.manifestText,
    files: s.project.files,
    settings: s.settings,
    target: s.activeTarget,
  };
}

const sameWatched = (a: Watched, b: Watched) =>
  (Object.keys(a) as (keyof Watched)[]).every((k) => Object.is(a[k], b[k]));

/**
 * The automatic check: the live DIM check on every change, and the compiler's check 650 ms after
 * the last one. Every change bumps the generation, so an answer to an older request is dropped
 * and the Problems list never shows problems of a text that is no longer there.
 */
export class Checker {
  generation = 0;
  markers: MarkerSink | null = null;
  private compiler: Diagnostic[] = [];
  /** The compiler diagnostics' document for the source under check, whatever path they carry. */
  private compilerDocs = new Map<string, Diagnostic[]>();
  private readonly live = new Map<string, { content: string; path: string | null; diagnostics: Diagnostic[] }>();
  /** The text each offloaded check was asked for, while its answer is awaited. */
  private readonly offloading = new Map<string, { content: string; path: string | null }>();
  /**
   * The unsaved document whose text the last compiler problems are about, and the path they
   * name it by (the Projects folder joined with its name). Its live problems carry the same
   * path, so a line both layers mark is listed once.
   */
  private checkedUnsaved: { id: string; path: string } | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** Compiler checks under way, whose answers a build's problems overtake. */
  private checking = 0;
  private liveMarkers: { id: string | null; diagnostics: Diagnostic[] } = { id: null, diagnostics: [] };
  private markersDue = false;
  private last: Watched | null = null;
  /** Resolves when the newest scheduled check has settled; for tests and the benchmark. */
  settled: Promise<void> = Promise.resolve();

  constructor(
    private readonly ctx: OperationContext,
    private readonly rules: BuildRules,
    private readonly project: ProjectModel,
    private readonly backend: BuildBackend,
    private readonly delayMs = CHECK_DELAY_MS,
    private readonly offload: LiveOffload | null = null,
  ) {}

  /** Follows the store from now on; answers the function that stops it. */
  start(): () => void {
    const { store } = this.ctx;
    this.last = watched(store.get());
    this.changed();
    const unsubscribe = store.subscribe(() => {
      const now = watched(store.get());
      if (this.last && sameWatched(this.last, now)) return;
      // Another project's problems say nothing about this one.
      if (this.last && this.last.manifestPath !== now.manifestPath) this.forgetCompiler();
      this.last = now;
      this.changed();
    });
    return () => {
      unsubscribe();
      if (this.timer) clearTimeout(this.timer);
      this.timer = null;
    };
  }

  /** A change of text, document, project or settings: live check now, compiler check later. */
  changed(): void {
    this.generation++;
    this.compilerDocs = new Map();
    this.publish();
    this.schedule();
  }

  private schedule(): void {
    if (this.timer) clearTimeout(this.timer);
    const generation = this.generation;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.checking++;
      this.settled = this.check(generation).finally(() => this.checking--);
    }, this.delayMs);
  }

  /** The unsaved document the compiler's problems name by `path`, if one does. */
  unsavedAt(path: string): string | null {
    return this.checkedUnsaved?.path === path ? this.checkedUnsaved.id : null;
  }

  private forgetCompiler(): void {
    this.compiler = [];
    this.checkedUnsaved = null;
  }

  /** The path a document's problems carry: its own, or the one it was checked under. */
  private problemPath(doc: SourceDocument): string | null {
    return doc.path ?? (this.checkedUnsaved?.id === doc.id ? this.checkedUnsaved.path : null);
  }

  private liveOf(doc: SourceDocument): Diagnostic[] {
    const path = this.problemPath(doc);
    const cached = this.live.get(doc.id);
    if (cached && cached.content === doc.content && cached.path === path) return cached.diagnostics;
    const named = (list: Diagnostic[]) => list.map((d) => (d.filePath ? d : { ...d, fileName: doc.name }));
    if (this.offload && doc.content.length >= OFFLOAD_LIVE_CHECK) {
      // Until the answer comes, the last answer for this document stands; its lines move at
      // most by what was typed since.
      this.offloadLive(doc, path, named);
      return cached?.diagnostics ?? [];
    }
    const diagnostics = named(this.rules.liveCheck(doc.content, path ?? undefined));
    this.live.set(doc.id, { content: doc.content, path, diagnostics });
    return diagnostics;
  }

  private offloadLive(doc: SourceDocument, path: string | null, named: (list: Diagnostic[]) => Diagnostic[]): void {
    const asked = this.offloading.get(doc.id);
    if (asked && asked.content === doc.content && asked.path === path) return;
    const request = { content: doc.content, path };
    this.offloading.set(doc.id, request);
    void this.offload!(doc.id, doc.content, path ?? undefined)
      .then((list) => {
        if (this.offloading.get(doc.id) !== request) return;
        this.offloading.delete(doc.id);
        if (!list) return;
        this.live.set(doc.id, { ...request, diagnostics: named(list) });
        // Shown only while it is still the document's text: otherwise a newer request is out.
        const now = this.ctx.store.get().documents.find((d) => d.id === doc.id);
        if (now && now.content === request.content) this.publish();
      })
      .catch(() => {
        if (this.offloading.get(doc.id) === request) this.offloading.delete(doc.id);
      });
  }

  /** Live markers on the active model, and the Problems list from both layers. */
  private publish(): void {
    const { store, rules } = this.ctx;
    const state = store.get();
    const live: Diagnostic[] = [];
    const open = new Set<string>();
    let activeLive: Diagnostic[] = [];
    for (const doc of state.documents) {
      if (!rules.isSourceFile(doc.path ?? doc.name)) continue;
      open.add(doc.id);
      const list = this.liveOf(doc);
      live.push(...list);
      if (doc.id === state.activeDocumentId) activeLive = list;
    }
    for (const id of this.live.keys()) if (!open.has(id)) this.live.delete(id);
    for (const id of this.offloading.keys()) if (!open.has(id)) this.offloading.delete(id);
    const merged = this.rules.mergeProblems(live, this.compiler);
    store.set({ problems: merged.length ? this.rules.sortProblems(merged) : [] });
    this.liveMarkers = { id: state.activeDocumentId, diagnostics: activeLive };
    this.showMarkers();
  }

  /**
   * The squiggles follow the list a moment later: the list reaches the screen in the render
   * that the store change scheduled, and redrawing the editor must not run before it. Several
   * changes in one turn make one update, with the newest markers.
   */
  private showMarkers(): void {
    if (this.markersDue || !this.markers) return;
    this.markersDue = true;
    queueMicrotask(() => {
      this.markersDue = false;
      this.markers?.setLive(this.liveMarkers.id, this.liveMarkers.diagnostics);
      this.markers?.setCompiler(this.compilerDocs);
    });
  }

  /** The source the compiler checks: the startup file, else the active document itself. */
  private async sourceUnderCheck(): Promise<{ path: string; doc: SourceDocument | null } | null> {
    const { store, rules } = this.ctx;
    const startup = this.project.resolveStartupFile().absolutePath;
    const state = store.get();
    if (startup) {
      const id = rules.documentId(startup);
      return { path: startup, doc: state.documents.find((d) => d.id === id || d.path === startup) ?? null };
    }
    const active = state.documents.find((d) => d.id === state.activeDocumentId);
    if (!active) return null;
    if (active.path) return { path: active.path, doc: active };
    const folder = await this.ctx.projectsFolder();
    if (!folder) return null;
    return { path: `${folder.replace(/[\\/]+$/, '')}${rules.pathSeparator(folder)}${active.name}`, doc: active };
  }

  private async check(generation: number): Promise<void> {
    const { store, rules, files } = this.ctx;
    const current = () => generation === this.generation;
    if (store.get().settings.compilerPath.trim() === '') {
      this.forgetCompiler();
      this.publish();
      return;
    }
    const source = await this.sourceUnderCheck();
    if (!current() || !source || !rules.isSourceFile(source.path)) return;
    let content: string;
    if (source.doc) {
      content = store.get().documents.find((d) => d.id === source.doc!.id)?.content ?? source.doc.content;
    } else {
      try {
        content = await files.read(source.path);
      } catch {
        return;
      }
      if (!current()) return;
    }
    const state = store.get();
    const request = this.rules.checkRequest(source.path, content, state.settings, state.activeTarget);
    let result;
    try {
      result = await this.backend.check(request);
    } catch {
      // A check that cannot run keeps the problems of the last one that did.
      return;
    }
    if (!current()) return;
    this.apply(this.rules.checkProblems(result, source.path, result.temporarySourcePath), source.path, source.doc?.id ?? null);
  }

  /** A build's own diagnostics replace the last check's, and any check still running is dropped. */
  adoptBuild(diagnostics: Diagnostic[], sourcePath: string): void {
    // A check that was due or under way stands for text typed during the build: it runs
    // again afterwards rather than being lost with the generation it belonged to.
    const due = this.timer !== null || this.checking > 0;
    this.generation++;
    const id = this.ctx.rules.documentId(sourcePath);
    const doc = this.ctx.store.get().documents.find((d) => d.id === id || d.path === sourcePath);
    this.apply(diagnostics, sourcePath, doc?.id ?? null);
    if (due) this.schedule();
  }

  private apply(diagnostics: Diagnostic[], sourcePath: string, sourceDocId: string | null): void {
    const { store, rules } = this.ctx;
    this.compiler = diagnostics;
    const sourceDoc = sourceDocId ? store.get().documents.find((d) => d.id === sourceDocId) : undefined;
    this.checkedUnsaved = sourceDoc && sourceDoc.path === null ? { id: sourceDoc.id, path: sourcePath } : null;
    const byDoc = new Map<string, Diagnostic[]>();
    const docs = store.get().documents;
    for (const d of diagnostics) {
      let id: string | null = null;
      if (d.filePath === sourcePath && sourceDocId) id = sourceDocId;
      else if (d.filePath) {
        const wanted = rules.documentId(d.filePath);
        id = docs.find((doc) => doc.id === wanted || doc.path === d.filePath)?.id ?? null;
      }
      if (id) byDoc.set(id, [...(byDoc.get(id) ?? []), d]);
    }
    this.compilerDocs = byDoc;
    this.publish();
  }
}
