import { createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import type { OperationContext } from '../editor/context';
import type { Documents } from '../editor/documents';
import { monaco } from '../editor/monaco';
import { modelUriText } from '../editor/modelUris';
import { Chooser } from './Chooser';
import {
  type Answer,
  type Completion,
  type CompletionKind,
  type GoToResult,
  LanguageClient,
  type LanguageRequest,
  type Place,
  type Source,
  STALE,
} from './client';
import { withLoneSurrogatesOf } from './loneSurrogates';
import { languageClient } from './worker';
import { ApiSourceCache, isMarrowBasic, readProjectSources } from './sources';

type Editor = monaco.editor.IStandaloneCodeEditor;
type Model = monaco.editor.ITextModel;

export type Casing = 'upper' | 'proper';

const COMPLETION_KINDS: Record<CompletionKind, monaco.languages.CompletionItemKind> = {
  file: monaco.languages.CompletionItemKind.File,
  value: monaco.languages.CompletionItemKind.Value,
  snippet: monaco.languages.CompletionItemKind.Snippet,
  function: monaco.languages.CompletionItemKind.Function,
  constant: monaco.languages.CompletionItemKind.Constant,
  reference: monaco.languages.CompletionItemKind.Reference,
  variable: monaco.languages.CompletionItemKind.Variable,
  property: monaco.languages.CompletionItemKind.Property,
  keyword: monaco.languages.CompletionItemKind.Keyword,
};

/** Monaco's form of one completion answer. */
export function toCompletionItem(c: Completion): monaco.languages.CompletionItem {
  return {
    label: c.label,
    kind: COMPLETION_KINDS[c.kind] ?? monaco.languages.CompletionItemKind.Text,
    detail: c.detail,
    documentation: c.documentation,
    insertText: c.insertText,
    // An include path replaces from its opening quote, which the editor then filters by: the
    // quoted text has to be what the typed prefix is matched against, not the bare label.
    filterText: c.kind === 'file' ? c.insertText : undefined,
    insertTextRules: c.insertTextIsSnippet ? monaco.languages.CompletionItemInsertTextRule.InsertAsSnippet : undefined,
    sortText: c.sortText,
    range: c.range,
  };
}

/** How long a reading of the project's files serves the requests made while typing. */
const PROJECT_REUSE_MS = 2000;

/**
 * The editor's marrowBASIC features: the providers ask the worker, with the texts gathered here
 * from the open documents, the project's files on disk and the compiler's API files.
 */
export class LanguageService {
  private readonly api: ApiSourceCache;
  /** Sources that were sent with the latest requests, by model URI, to open what an answer names. */
  private readonly known = new Map<string, Source>();
  private projectReading: { key: string; at: number; sources: Promise<Source[]> } | null = null;
  private chooserRoot: Root | null = null;
  private chooserHost: HTMLElement | null = null;

  constructor(
    private readonly ctx: OperationContext,
    private readonly documents: Documents,
    readonly client: LanguageClient,
  ) {
    const { platform, files, rules } = ctx;
    this.api = new ApiSourceCache(
      (compilerPath, target) =>
        platform.kind === 'desktop'
          ? platform.invoke<string[]>('list_marrow_basic_api_files', { compilerPath, target })
          : Promise.resolve([]),
      (path) => files.read(path),
      (path) => rules.fileName(path),
    );
  }

  private modelUri(id: string, name: string): string {
    return modelUriText(this.ctx.rules, id, name);
  }

  /**
   * The store's documents as they are. Asking the document list first copies the text being
   * typed into the store, which for a large text the editor does only every few hundred
   * milliseconds; doing it on every key for each provider cost frames. The text being typed is
   * taken from its model instead.
   */
  private storedDocuments() {
    return this.ctx.store.get().documents;
  }

  /**
   * The open marrowBASIC documents. The model being edited gives its text as it is now; the
   * others give the store's copy, which is theirs already, without building every big text
   * again on each key.
   */
  openSources(live: Model | null = null): Source[] {
    const { rules } = this.ctx;
    const liveUri = live?.uri.toString();
    return this.storedDocuments()
      .filter((doc) => isMarrowBasic(rules, doc))
      .map((doc) => {
        const modelPath = this.modelUri(doc.id, doc.name);
        const content = live && modelPath === liveUri ? live.getValue() : doc.content;
        const source: Source = { id: doc.id, name: doc.name, content, modelPath };
        if (doc.path) source.path = doc.path;
        if (doc.relativePath) source.relativePath = doc.relativePath;
        return source;
      });
  }

  /**
   * The project's files that are not open, read from disk. Completion and signature help ask on
   * every key: within a short while they share one reading, since carrying forty files over
   * the command channel per key costs frames; navigation always reads afresh.
   */
  projectSources(reuse = false): Promise<Source[]> {
    const { store, rules, files } = this.ctx;
    const { project } = store.get();
    const openPaths = new Set(this.storedDocuments().map((d) => d.path).filter((p): p is string => !!p));
    const key = JSON.stringify([project.manifestPath, project.files, [...openPaths]]);
    const now = performance.now();
    const cached = this.projectReading;
    if (reuse && cached && cached.key === key && now - cached.at < PROJECT_REUSE_MS) return cached.sources;
    const sources = readProjectSources({
      rules,
      manifestPath: project.manifestPath,
      files: project.files,
      openPaths,
      read: (path) => files.read(path),
      modelUri: (id, name) => this.modelUri(id, name),
    });
    this.projectReading = { key, at: now, sources };
    return sources;
  }

  includeValues(): { target: string } {
    return { target: this.ctx.store.get().activeTarget };
  }

  apiSources(): Promise<Source[]> {
    const { settings, activeTarget } = this.ctx.store.get();
    return this.api.sources(settings.compilerPath ?? '', activeTarget);
  }

  /** The request for a position in a model; null when the model is no open marrowBASIC document. */
  async request(
    model: Model,
    position: monaco.IPosition,
    wants: { project?: boolean; api?: boolean; reuse?: boolean },
  ): Promise<LanguageRequest | null> {
    const open = this.openSources(model);
    const uri = model.uri.toString();
    const current = open.find((s) => s.modelPath === uri);
    if (!current) return null;
    const [project, api] = await Promise.all([
      wants.project ? this.projectSources(wants.reuse) : Promise.resolve([]),
      wants.api ? this.apiSources() : Promise.resolve([]),
    ]);
    for (const s of [...open, ...project, ...api]) if (s.modelPath) this.known.set(s.modelPath, s);
    return {
      current,
      open: open.filter((s) => s !== current),
      project,
      api,
      includeValues: this.includeValues(),
      lineNumber: position.lineNumber,
      column: position.column,
    };
  }

  /** Opens the document a place lies in (reading it when needed) and puts the cursor on its line. */
  async go(place: Pick<Place, 'documentId' | 'documentPath' | 'modelPath' | 'lineNumber'>): Promise<void> {
    const open = this.documents.byId(place.documentId);
    if (open) {
      this.documents.activate(open.id);
      this.documents.requestReveal(open.id, place.lineNumber);
      return;
    }
    const path = place.documentPath ?? this.known.get(place.modelPath)?.path;
    if (!path) return;
    const [doc] = await this.documents.openTextFiles([path]);
    if (doc) this.documents.requestReveal(doc.id, place.lineNumber);
  }

  /** F12 and Ctrl/⌘-press: the usages of a procedure declared on that line, else the definitions. */
  async goToDefinitionOrUsages(editor: Editor, position: monaco.IPosition, pointer: { x: number; y: number } | null): Promise<void> {
    const model = editor.getModel();
    if (!model) return;
    const request = await this.request(model, position, { project: true });
    if (!request) return;
    const answer = await this.client.goTo(request);
    if (answer === STALE || answer.results.length === 0) return;
    if (answer.results.length === 1) {
      await this.go(answer.results[0]);
      return;
    }
    const placement = await this.client.chooserPlacement({
      ...(pointer ?? {}),
      count: answer.results.length,
      windowWidth: window.innerWidth,
      windowHeight: window.innerHeight,
    });
    if (placement === STALE) return;
    this.showChooser(answer.title, answer.accessibleName, answer.results, placement, editor);
  }

  private showChooser(
    title: string,
    accessibleName: string,
    results: GoToResult[],
    placement: { left: number; top: number; width: number; height: number },
    editor: Editor,
  ): void {
    if (!this.chooserHost) {
      this.chooserHost = document.createElement('div');
      document.body.appendChild(this.chooserHost);
      this.chooserRoot = createRoot(this.chooserHost);
    }
    const close = (refocus: boolean) => {
      this.chooserRoot?.render(null);
      if (refocus) editor.focus();
    };
    this.chooserRoot!.render(
      createElement(Chooser, {
        title,
        accessibleName,
        results,
        placement,
        onChoose: (r: GoToResult) => {
          close(false);
          void this.go(r);
        },
        onClose: () => close(true),
      }),
    );
  }

  /** Rewrites the casing of the active document as one undoable edit. */
  async format(editor: Editor, casing: Casing): Promise<void> {
    const model = editor.getModel();
    const active = this.documents.active;
    if (!model || !active || !isMarrowBasic(this.ctx.rules, active)) return;
    if (model.uri.toString() !== this.modelUri(active.id, active.name)) return;
    const version = model.getVersionId();
    const edit = await this.client.format(model.getValue(), casing);
    // Typing since the request would be overwritten: the answer no longer fits the text.
    if (edit === STALE || edit === null || model.isDisposed() || model.getVersionId() !== version) return;
    const range = new monaco.Range(edit.range.startLineNumber, edit.range.startColumn, edit.range.endLineNumber, edit.range.endColumn);
    const text = withLoneSurrogatesOf(model.getValueInRange(range), edit.text);
    if (text === null) return;
    editor.pushUndoStop();
    editor.executeEdits(edit.label, [{ range, text }]);
    editor.pushUndoStop();
  }

  /** Gives a source an editor model, so the editor's own definition links can show it. */
  ensureModel(modelPath: string): void {
    const uri = monaco.Uri.parse(modelPath);
    if (monaco.editor.getModel(uri)) return;
    const source = this.known.get(modelPath);
    if (source) monaco.editor.createModel(source.content, 'marrowbasic', uri);
  }

  /** The source of a model URI that was sent with a request, for the editor opener. */
  knownSource(modelPath: string): Source | undefined {
    return this.known.get(modelPath);
  }

  dispose(): void {
    this.chooserRoot?.unmount();
    this.chooserHost?.remove();
    this.chooserRoot = null;
    this.chooserHost = null;
  }
}

function fresh<T>(answer: Answer<T>, token: monaco.CancellationToken): answer is T {
  return answer !== STALE && !token.isCancellationRequested;
}

let active: LanguageService | null = null;
let providersRegistered = false;

/** The providers are the editor's, registered once; they serve whichever service is mounted. */
function registerProviders(): void {
  if (providersRegistered) return;
  providersRegistered = true;
  const id = 'marrowbasic';
  monaco.languages.registerCompletionItemProvider(id, {
    triggerCharacters: ['@', '.', ' ', '"', "'"],
    async provideCompletionItems(model, position, _context, token) {
      const service = active;
      const request = service && (await service.request(model, position, { project: true, api: true, reuse: true }));
      if (!service || !request || token.isCancellationRequested) return undefined;
      const answer = await service.client.complete(request);
      if (!fresh(answer, token)) return undefined;
      return { suggestions: answer.map(toCompletionItem) };
    },
  });
  monaco.languages.registerSignatureHelpProvider(id, {
    signatureHelpTriggerCharacters: ['(', ','],
    signatureHelpRetriggerCharacters: [','],
    async provideSignatureHelp(model, position, token) {
      const service = active;
      const request = service && (await service.request(model, position, { project: true, api: true, reuse: true }));
      if (!service || !request || token.isCancellationRequested) return undefined;
      const answer = await service.client.signature(request);
      if (!fresh(answer, token) || !answer) return undefined;
      return {
        value: {
          signatures: answer.signatures.map((s) => ({ label: s.label, documentation: s.documentation, parameters: s.parameters })),
          activeSignature: answer.activeSignature,
          activeParameter: answer.activeParameter,
        },
        dispose() {},
      };
    },
  });
  monaco.languages.registerDefinitionProvider(id, {
    async provideDefinition(model, position, token) {
      const service = active;
      const request = service && (await service.request(model, position, { project: true, api: true }));
      if (!service || !request || token.isCancellationRequested) return undefined;
      const answer = await service.client.definition(request);
      if (!fresh(answer, token)) return undefined;
      return answer.map((d) => {
        service.ensureModel(d.modelPath);
        return {
          uri: monaco.Uri.parse(d.modelPath),
          range: new monaco.Range(d.lineNumber, d.startColumn, d.lineNumber, d.endColumn),
        };
      });
    },
  });
  monaco.languages.registerReferenceProvider(id, {
    async provideReferences(model, position, _context, token) {
      const service = active;
      const request = service && (await service.request(model, position, { project: true }));
      if (!service || !request || token.isCancellationRequested) return undefined;
      const answer = await service.client.usages(request);
      if (!fresh(answer, token)) return undefined;
      return answer.map((u) => {
        service.ensureModel(u.modelPath);
        return { uri: monaco.Uri.parse(u.modelPath), range: new monaco.Range(u.lineNumber, u.startColumn, u.lineNumber, u.endColumn) };
      });
    },
  });
  // The editor's own go-to commands land here for a file that is not the shown one.
  monaco.editor.registerEditorOpener({
    openCodeEditor(_source, resource, selectionOrPosition) {
      const service = active;
      const known = service?.knownSource(resource.toString());
      if (!service || !known) return false;
      const line = selectionOrPosition
        ? 'startLineNumber' in selectionOrPosition
          ? selectionOrPosition.startLineNumber
          : selectionOrPosition.lineNumber
        : 1;
      void service.go({ documentId: known.id, documentPath: known.path, modelPath: resource.toString(), lineNumber: line });
      return true;
    },
  });
}

/** The language service of the mounted editor, for the header row's picker and Format popover. */
export function languageService(): LanguageService | null {
  return active;
}

let activeEditor: Editor | null = null;

/** Rewrites the active document's casing ("UPPERCASE" or "Proper Case") as one undoable edit. */
export function formatActiveDocument(casing: Casing): Promise<void> {
  if (!active || !activeEditor) return Promise.resolve();
  return active.format(activeEditor, casing);
}

/**
 * Installs the language features on a mounted editor: the providers, F12 and Ctrl/⌘-press
 * (both consumed), and the casing shortcuts. Answers the function that takes them away.
 */
export function installLanguage(editor: Editor, element: HTMLElement, ctx: OperationContext, documents: Documents): () => void {
  registerProviders();
  const service = new LanguageService(ctx, documents, languageClient());
  active = service;
  activeEditor = editor;
  const onSource = () => {
    const model = editor.getModel();
    return !!model && model.getLanguageId() === 'marrowbasic' && documents.active !== null;
  };
  editor.addCommand(monaco.KeyCode.F12, () => {
    const position = editor.getPosition();
    if (onSource() && position) void service.goToDefinitionOrUsages(editor, position, null);
  });
  editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyMod.Shift | monaco.KeyCode.KeyU, () => void service.format(editor, 'upper'));
  editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyMod.Shift | monaco.KeyCode.KeyP, () => void service.format(editor, 'proper'));
  // Caught before the editor sees it, so its own link gesture does not navigate a second time.
  const onMouseDown = (e: MouseEvent) => {
    if (e.button !== 0 || !(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || !onSource()) return;
    const target = editor.getTargetAtClientPoint(e.clientX, e.clientY);
    if (!target?.position || target.type !== monaco.editor.MouseTargetType.CONTENT_TEXT) return;
    e.preventDefault();
    e.stopPropagation();
    editor.setPosition(target.position);
    void service.goToDefinitionOrUsages(editor, target.position, { x: e.clientX, y: e.clientY });
  };
  element.addEventListener('mousedown', onMouseDown, true);
  return () => {
    element.removeEventListener('mousedown', onMouseDown, true);
    service.dispose();
    if (active === service) {
      active = null;
      activeEditor = null;
    }
  };
}

export { languageClient };
