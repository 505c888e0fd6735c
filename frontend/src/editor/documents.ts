import type { GuardRow, StudioState } from '../shell/state';
import { readKey, StorageKeys, writeKey } from '../shell/storage';
import { reason, type OperationContext } from './context';
import { isDirty, type SourceDocument } from './document';

export type CloseMode = 'all' | 'others' | 'saved';

const SAVE_SOURCE_TITLE = 'Save file — .mbs, .mbi, .json, or any extension';

/** What the switch guard's dialog answers: the ids of the ticked documents, or null for Cancel. */
export type GuardAnswer = string[] | null;

/** The open documents and every operation on them. */
export class Documents {
  private guardAnswer: ((answer: GuardAnswer) => void) | null = null;
  /** Told when a document takes a new id (an untitled file saved to a path). */
  onRenamed: ((oldId: string, newId: string, doc: SourceDocument) => void) | null = null;
  /** Brings text typed into the editor but not yet copied into the documents up to date. */
  flushEdits: () => void = () => {};

  constructor(private readonly ctx: OperationContext) {}

  private get state(): StudioState {
    return this.ctx.store.get();
  }

  get list(): SourceDocument[] {
    this.flushEdits();
    return this.state.documents;
  }

  get active(): SourceDocument | null {
    this.flushEdits();
    const { documents, activeDocumentId } = this.state;
    return documents.find((d) => d.id === activeDocumentId) ?? null;
  }

  byId(id: string): SourceDocument | undefined {
    return this.list.find((d) => d.id === id);
  }

  /** Makes a document active, leaves help and forgets the last build's product. */
  activate(id: string): void {
    this.ctx.store.set({ activeDocumentId: id, helpShown: false, lastArtifact: null });
  }

  update(id: string, patch: Partial<SourceDocument>): void {
    this.ctx.store.set((s) => ({ documents: s.documents.map((d) => (d.id === id ? { ...d, ...patch } : d)) }));
  }

  /** Replaces every document; used by the project model when a project becomes current. */
  replaceAll(documents: SourceDocument[], activeId: string | null): void {
    this.ctx.store.set({ documents, activeDocumentId: activeId, helpShown: false });
  }

  /** A clean document for a file read from disk. */
  fromDisk(path: string, text: string): SourceDocument {
    const { rules, store } = this.ctx;
    const manifestPath = store.get().project.manifestPath;
    const relativePath = manifestPath ? rules.relativisePath(manifestPath, path, true) : null;
    return {
      id: rules.documentId(path),
      path,
      name: rules.fileName(path),
      ...(relativePath !== null ? { relativePath } : {}),
      content: text,
      savedContent: text,
    };
  }

  /** `name` in the project folder (or the Projects folder): where a save dialog proposes it. */
  async suggestedPath(name: string, inProject: boolean): Promise<string> {
    const { rules, store } = this.ctx;
    const manifestPath = store.get().project.manifestPath;
    const folder = inProject && manifestPath ? rules.projectFolder(manifestPath) : await this.ctx.projectsFolder();
    return folder ? `${folder.replace(/[\\/]+$/, '')}/${name}` : name;
  }

  /**
   * Writes one document, asking for a path when it has none. Answers whether it was saved;
   * `failureText` words the error report.
   */
  private async saveDocument(
    doc: SourceDocument,
    failureText: (error: string) => string,
  ): Promise<'saved' | 'cancelled' | 'failed'> {
    const { files, dialogs, report, platform } = this.ctx;
    let path = doc.path;
    if (!path) {
      path = platform.kind === 'desktop'
        ? await dialogs.saveFile('saveSource', await this.suggestedPath(doc.name, false), { title: SAVE_SOURCE_TITLE })
        : null;
      if (!path) {
        if (platform.kind !== 'desktop') {
          this.update(doc.id, { savedContent: doc.content, externalContent: undefined, ignoredExternalContent: undefined });
          report('success', 'Saved in browser preview memory.');
          return 'saved';
        }
        return 'cancelled';
      }
    }
    const content = doc.content;
    try {
      await files.save(path, content);
    } catch (error) {
      report('error', failureText(reason(error)));
      return 'failed';
    }
    const saved = this.fromDisk(path, content);
    const wasActive = this.state.activeDocumentId === doc.id;
    if (saved.id !== doc.id) this.onRenamed?.(doc.id, saved.id, saved);
    // Typing may have gone on while the write was in flight: keep it, dirty against what was written.
    this.ctx.store.set((s) => ({
      documents: s.documents.map((d) =>
        d.id === doc.id ? { ...saved, content: d.content, savedContent: content } : d,
      ),
      ...(wasActive ? { activeDocumentId: saved.id } : {}),
    }));
    report('success', `Saved ${path}`);
    return 'saved';
  }

  async saveActiveDocument(): Promise<void> {
    const doc = this.active;
    if (!doc) return;
    await this.saveDocument(doc, (error) => `Could not save file: ${error}`);
  }

  async newFile(): Promise<void> {
    const { rules, files, dialogs, report, platform, store } = this.ctx;
    const name = rules.untitledName(this.list.map((d) => d.name));
    if (platform.kind !== 'desktop') {
      const doc: SourceDocument = { id: `untitled:${name}`, path: null, name, content: '', savedContent: '' };
      store.set((s) => ({ documents: [...s.documents, doc], phase: 'idle' }));
      this.activate(doc.id);
      report('info', `Created ${name}. Save it to choose its location.`);
      return;
    }
    const path = await dialogs.saveFile('saveSource', await this.suggestedPath(name, true), { title: SAVE_SOURCE_TITLE });
    if (!path) return;
    const id = rules.documentId(path);
    const open = this.byId(id);
    if (open) {
      this.activate(id);
      report('info', `${open.name} is already open.`);
      return;
    }
    try {
      await files.save(path, '');
    } catch (error) {
      report('error', `Could not create file: ${reason(error)}`);
      return;
    }
    const doc = this.fromDisk(path, '');
    store.set((s) => ({ documents: [...s.documents, doc], phase: 'idle' }));
    this.activate(doc.id);
    report('success', `Created ${path}`);
  }

  /** Names a document that has no file yet; its id follows the name. */
  renameUnsaved(id: string, name: string): void {
    let next = `untitled:${name}`;
    for (let n = 2; this.byId(next) && next !== id; n++) next = `untitled:${name} (${n})`;
    this.ctx.store.set((s) => ({
      documents: s.documents.map((d) => (d.id === id ? { ...d, id: next, name } : d)),
      activeDocumentId: s.activeDocumentId === id ? next : s.activeDocumentId,
    }));
  }

  /** A document with no file yet, holding `content` as unsaved text. */
  addUnsaved(name: string, content: string): void {
    let id = `untitled:${name}`;
    for (let n = 2; this.byId(id); n++) id = `untitled:${name} (${n})`;
    const doc: SourceDocument = { id, path: null, name, content, savedContent: '' };
    this.ctx.store.set((s) => ({ documents: [...s.documents, doc] }));
    this.activate(id);
  }

  /** Opens text files as documents; answers the documents now holding them. */
  async openTextFiles(paths: string[], options: { quiet?: boolean } = {}): Promise<SourceDocument[]> {
    const { rules, files, report } = this.ctx;
    const textPaths = paths.filter((p) => rules.isTextFile(p));
    if (textPaths.length === 0) {
      report('info', 'Drop a text source, C64 sprite, charset, tile map, or shape set file here.');
      return [];
    }
    const reads = await Promise.all(
      textPaths.map(async (path) => {
        try {
          return { path, text: await files.read(path) };
        } catch (error) {
          report('error', `Could not open ${rules.fileName(path)}: ${reason(error)}`);
          return null;
        }
      }),
    );
    const opened: SourceDocument[] = [];
    const keptEdits: string[] = [];
    let documents = [...this.list];
    for (const read of reads) {
      if (!read) continue;
      const fresh = this.fromDisk(read.path, read.text);
      const at = documents.findIndex((d) => d.id === fresh.id);
      if (at < 0) {
        documents.push(fresh);
        opened.push(fresh);
        continue;
      }
      const doc = documents[at];
      if (isDirty(doc)) {
        keptEdits.push(doc.name);
        opened.push(doc);
      } else {
        const updated = doc.savedContent === read.text ? doc : { ...fresh };
        documents = documents.map((d, i) => (i === at ? updated : d));
        opened.push(updated);
      }
    }
    if (opened.length === 0) return [];
    this.ctx.store.set({ documents });
    this.activate(opened[opened.length - 1].id);
    const kept = rules.unsavedNotLoadedMessage(keptEdits);
    if (kept) report('info', kept);
    if (!options.quiet) report('success', opened.length === 1 ? `Opened ${opened[0].path}` : `Opened ${opened.length} text files.`);
    return opened;
  }

  private confirmDiscard(doc: SourceDocument): Promise<boolean> {
    return this.ctx.platform.ask({ title: 'Unsaved changes', message: `Close ${doc.name} without saving your changes?`, kind: 'warning' });
  }

  /** Removes documents; the one at the old active position (or the last) becomes active. */
  /**
   * A file the studio moved: its open document takes the new path, id, name and relative path,
   * and stays active when it was.
   */
  moved(from: string, to: string): void {
    const doc = this.list.find((d) => d.path === from);
    if (!doc) return;
    const at = this.fromDisk(to, doc.savedContent);
    const next: SourceDocument = { ...at, content: doc.content };
    this.ctx.store.set((s) => ({
      documents: s.documents.map((d) => (d.id === doc.id ? next : d)),
      activeDocumentId: s.activeDocumentId === doc.id ? next.id : s.activeDocumentId,
    }));
    if (next.id !== doc.id) this.onRenamed?.(doc.id, next.id, next);
  }

  /** Drops a document whose file is gone, without asking; the first remaining one takes over. */
  forget(id: string): void {
    this.ctx.store.set((s) => {
      const documents = s.documents.filter((d) => d.id !== id);
      const activeDocumentId = s.activeDocumentId === id ? (documents[0]?.id ?? null) : s.activeDocumentId;
      return { documents, activeDocumentId };
    });
  }

  private remove(ids: Set<string>): void {
    this.ctx.store.set((s) => {
      const oldIndex = s.documents.findIndex((d) => d.id === s.activeDocumentId);
      const documents = s.documents.filter((d) => !ids.has(d.id));
      let activeDocumentId = s.activeDocumentId;
      if (activeDocumentId === null || ids.has(activeDocumentId)) {
        const next = documents[Math.min(Math.max(oldIndex, 0), documents.length - 1)];
        activeDocumentId = next ? next.id : null;
      }
      return { documents, activeDocumentId };
    });
  }

  async closeDocument(id: string): Promise<void> {
    const doc = this.byId(id);
    if (!doc) return;
    if (isDirty(doc) && !(await this.confirmDiscard(doc))) return;
    this.remove(new Set([id]));
  }

  async closeMany(mode: CloseMode): Promise<void> {
    const { helpPages, helpShown, activeDocumentId } = this.state;
    const helpOpen = helpPages.length > 0;
    const targets = this.list.filter((d) => {
      if (mode === 'all') return true;
      if (mode === 'others') return helpShown || d.id !== activeDocumentId;
      return !isDirty(d);
    });
    for (const doc of targets) {
      if (isDirty(doc) && !(await this.confirmDiscard(doc))) return;
    }
    const closeHelp = mode === 'all' || (mode === 'saved' && helpOpen) || (mode === 'others' && helpOpen && !helpShown);
    const helpStays = helpShown && !closeHelp;
    const ids = new Set(targets.map((d) => d.id));
    this.ctx.store.set((s) => {
      const documents = s.documents.filter((d) => !ids.has(d.id));
      const patch: Partial<StudioState> = { documents };
      if (closeHelp) {
        patch.helpPages = [];
        patch.helpIndex = -1;
        patch.helpShown = false;
      }
      if (helpStays) return patch;
      const oldIndex = s.documents.findIndex((d) => d.id === s.activeDocumentId);
      if (s.activeDocumentId !== null && !ids.has(s.activeDocumentId)) {
        patch.activeDocumentId = s.activeDocumentId;
      } else {
        const next = documents[Math.min(Math.max(oldIndex, 0), documents.length - 1)];
        patch.activeDocumentId = next ? next.id : null;
      }
      patch.helpShown = false;
      return patch;
    });
  }

  reloadDocument(id: string): void {
    const doc = this.byId(id);
    if (doc?.externalContent === undefined) return;
    const text = doc.externalContent;
    this.update(id, { content: text, savedContent: text, externalContent: undefined, ignoredExternalContent: undefined });
  }

  keepMyChanges(id: string): void {
    const doc = this.byId(id);
    if (doc?.externalContent === undefined) return;
    this.update(id, { ignoredExternalContent: doc.externalContent, externalContent: undefined });
  }

  async reloadAllChanged(): Promise<void> {
    const changed = this.list.filter((d) => d.externalContent !== undefined);
    if (changed.length === 0) return;
    const dirty = changed.filter(isDirty).length;
    if (dirty > 0) {
      const question = this.ctx.rules.reloadQuestion(changed.length, dirty);
      if (!(await this.ctx.platform.ask({ title: 'Reload changed files', message: question, kind: 'warning' }))) return;
    }
    for (const doc of changed) this.reloadDocument(doc.id);
  }

  /**
   * Before another project becomes current: offers to save edited documents, then closes
   * everything. Answers whether the switch may go ahead.
   */
  async switchGuard(actionText: string): Promise<boolean> {
    const dirty = this.list.filter(isDirty);
    if (dirty.length > 0) {
      const { rules, store } = this.ctx;
      const manifestPath = store.get().project.manifestPath;
      const rows: GuardRow[] = dirty.map((d) => {
        const relative = d.path && manifestPath ? rules.relativisePath(manifestPath, d.path, true) : null;
        return {
          id: d.id,
          name: d.path ? rules.fileName(d.path) : d.name,
          detail: d.path ? (relative ?? d.path) : 'Not saved yet — you will be asked where to put it',
          ticked: true,
        };
      });
      const answer = await new Promise<GuardAnswer>((resolve) => {
        this.guardAnswer?.(null);
        this.guardAnswer = resolve;
        store.set({ switchGuard: { action: actionText, rows } });
      });
      if (answer === null) return false;
      const ticked = new Set(answer);
      for (const doc of this.list.filter((d) => ticked.has(d.id))) {
        const result = await this.saveDocument(doc, (error) => `Could not save ${doc.name}: ${error}`);
        if (result !== 'saved') return false;
      }
    }
    this.ctx.store.set((s) => ({
      documents: [],
      activeDocumentId: null,
      project: { ...s.project, files: [] },
      lastArtifact: null,
      diskChanged: [],
      // A workshop's asset belongs to the project being left.
      workshop: null,
    }));
    return true;
  }

  /** Called by the switch guard's dialog. */
  answerSwitchGuard(answer: GuardAnswer): void {
    const resolve = this.guardAnswer;
    this.guardAnswer = null;
    this.ctx.store.set({ switchGuard: null });
    resolve?.(answer);
  }

  requestReveal(documentId: string, line: number, column?: number, endColumn?: number): void {
    this.ctx.store.set({ reveal: { documentId, line, column, endColumn } });
  }

  setCodeSize(n: unknown): void {
    const size = this.ctx.rules.codeSize(n);
    this.ctx.store.set({ codeSize: size });
    writeKey(StorageKeys.editorFontSize, String(size));
  }

  /** The stored code size, or 14. */
  storedCodeSize(): number {
    const stored = readKey(StorageKeys.editorFontSize);
    return this.ctx.rules.codeSize(stored === null ? null : Number(stored));
  }
}
