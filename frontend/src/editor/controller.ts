import type { ToolbarAction } from '../core/rules';
import type { StudioState } from '../shell/state';
import type { OperationContext } from './context';
import { EMPTY_EDITOR, type SourceDocument } from './document';
import type { Documents } from './documents';
import { monaco } from './monaco';
import { followSchemes, registerLanguages } from '../language/register';
import { SCHEME_NAMES } from '../language/schemes';
import { installLanguage } from '../language/service';
import { countLineBreaks, majorityLineBreak, markFilling, partEnd, whenFilled } from './filling';

type Editor = monaco.editor.IStandaloneCodeEditor;
type Model = monaco.editor.ITextModel;

interface ModelEntry {
  model: Model;
  /** Copies text typed but not yet in the store; null when there is none. */
  flush: (() => void) | null;
  /** The text last exchanged with the store, so a store change can tell edits from echoes. */
  synced: string;
  /** While a big text is being filled in: stops the filling (a reload replaced the text). */
  stopFilling: (() => void) | null;
}

export const FONT_FAMILY = "'IBM Plex Mono', 'SFMono-Regular', Consolas, monospace";
const WHEEL_STEP_MS = 70;
const LARGE_TEXT = 512 * 1024;
const LARGE_SYNC_MS = 400;
// The editor builds its view of every line when it is given a model: for a text of megabytes
// that holds the window for longer than a frame. A text above FILL_IN_TEXT starts as its first
// lines and the rest is appended a part per task, each part costing the editor a few
// milliseconds; until the text is whole the editor is read-only, so nothing typed meets a part
// still to come, and the store holds the whole text all along.
const FILL_IN_TEXT = 1024 * 1024;
const FIRST_PART = 64 * 1024;
const FILL_PART = 256 * 1024;
const FILLING_MESSAGE = 'This file is still being opened; it can be edited in a moment.';

function editorTheme(theme: 'light' | 'dark'): string {
  return SCHEME_NAMES[theme];
}

/**
 * Binds the code editor to the open documents: one text model per document, the active one
 * shown; typing flows into the store and changes from elsewhere (reloads) flow into the models.
 */
export class EditorController {
  private editor: Editor | null = null;
  private readonly models = new Map<string, ModelEntry>();
  private placeholder: Model | null = null;
  /** Big texts whose model is made in a task of its own (see FILL_IN_TEXT). */
  private readonly creating = new Set<string>();
  private applying = false;
  private unsubscribe: (() => void) | null = null;
  private lastWheelStep = -Infinity;
  private heldModifier = false;

  constructor(
    private readonly ctx: OperationContext,
    private readonly documents: Documents,
  ) {
    documents.onRenamed = (oldId, newId, doc) => this.rekey(oldId, newId, doc);
    documents.flushEdits = () => {
      for (const entry of this.models.values()) entry.flush?.();
    };
  }

  get instance(): Editor | null {
    return this.editor;
  }

  mount(element: HTMLElement): () => void {
    const { store, rules } = this.ctx;
    const size = store.get().codeSize;
    registerLanguages(this.ctx.core);
    const stopSchemes = followSchemes(store);
    this.editor = monaco.editor.create(element, {
      // sync() gives it the active document's model at once; an empty one of its own would be
      // drawn first for nothing.
      model: null,
      automaticLayout: true,
      definitionLinkOpensInPeek: false,
      fontFamily: FONT_FAMILY,
      fontSize: size,
      lineHeight: rules.codeLineHeight(size),
      minimap: { enabled: false },
      mouseWheelZoom: false,
      padding: { top: 18, bottom: 18 },
      renderLineHighlight: 'all',
      scrollbar: {
        vertical: 'visible',
        horizontal: 'visible',
        useShadows: false,
        alwaysConsumeMouseWheel: true,
      },
      scrollBeyondLastLine: false,
      smoothScrolling: true,
      tabSize: 4,
      theme: editorTheme(store.get().theme),
      ariaLabel: 'Code editor',
    });
    this.sync(store.get());
    this.unsubscribe = store.subscribe(() => this.sync(store.get()));
    const stopWheel = this.installZoom(element);
    const stopLanguage = installLanguage(this.editor, element, this.ctx, this.documents);
    return () => {
      stopWheel();
      stopLanguage();
      stopSchemes();
      this.unsubscribe?.();
      this.editor?.dispose();
      this.editor = null;
      for (const entry of this.models.values()) entry.model.dispose();
      this.models.clear();
      this.placeholder?.dispose();
      this.placeholder = null;
    };
  }

  private language(doc: SourceDocument): string {
    return doc.path || doc.name ? this.ctx.rules.documentLanguage(doc.path ?? doc.name) : 'plaintext';
  }

  private createModel(doc: SourceDocument): ModelEntry {
    const uri = monaco.Uri.parse(this.ctx.rules.modelUri(doc.id, doc.name));
    monaco.editor.getModel(uri)?.dispose();
    const whole = doc.content;
    const first = whole.length > FILL_IN_TEXT ? partEnd(whole, 0, FIRST_PART) : whole.length;
    const model = monaco.editor.createModel(first < whole.length ? whole.slice(0, first) : whole, this.language(doc), uri);
    const entry: ModelEntry = { model, synced: whole, flush: null, stopFilling: null };
    if (first < whole.length) this.fillIn(entry, whole, first);
    // A large text is copied into the store at most every LARGE_SYNC_MS while typing goes on:
    // copying megabytes on every keystroke would cost frames.
    let timer: ReturnType<typeof setTimeout> | null = null;
    let lastSync = 0;
    const push = () => {
      if (timer) clearTimeout(timer);
      timer = null;
      entry.flush = null;
      lastSync = performance.now();
      const text = model.getValue();
      entry.synced = text;
      const id = this.idOf(model);
      if (id) this.documents.update(id, { content: text });
    };
    model.onDidChangeContent(() => {
      if (this.applying) return;
      if (model.getValueLength() < LARGE_TEXT) {
        push();
        return;
      }
      if (timer) return;
      const wait = Math.max(0, LARGE_SYNC_MS - (performance.now() - lastSync));
      timer = setTimeout(push, wait);
      entry.flush = push;
    });
    model.onWillDispose(() => {
      if (timer) clearTimeout(timer);
    });
    return entry;
  }

  /** Appends the rest of a big text to its model, a part per task (see FILL_IN_TEXT). */
  private fillIn(entry: ModelEntry, whole: string, from: number): void {
    const { model } = entry;
    let at = from;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let finish: () => void = () => {};
    const done = new Promise<void>((resolve) => (finish = resolve));
    const breaks = { cr: 0, lf: 0, crlf: 0 };
    countLineBreaks(whole, 0, from, breaks);
    const stop = () => {
      if (timer) clearTimeout(timer);
      timer = null;
      entry.stopFilling = null;
      finish();
    };
    const step = () => {
      timer = null;
      if (model.isDisposed()) return stop();
      const to = partEnd(whole, at, FILL_PART);
      const range = model.getFullModelRange();
      // Not an edit of the user's: no undo step.
      this.quietly(() => model.applyEdits([{ range: new monaco.Range(range.endLineNumber, range.endColumn, range.endLineNumber, range.endColumn), text: whole.slice(at, to) }]));
      countLineBreaks(whole, at, to, breaks);
      at = to;
      if (at < whole.length) {
        timer = setTimeout(step, 0);
        return;
      }
      const eol = majorityLineBreak(breaks);
      if (eol !== null && model.getEOL() !== eol) {
        this.quietly(() => model.setEOL(eol === '\r\n' ? monaco.editor.EndOfLineSequence.CRLF : monaco.editor.EndOfLineSequence.LF));
      }
      stop();
      // The editor takes typing again.
      this.sync(this.ctx.store.get());
    };
    entry.stopFilling = stop;
    markFilling(model, done);
    timer = setTimeout(step, 0);
  }

  /** Changes a model without the change flowing back into the store as typing. */
  private quietly(change: () => void): void {
    this.applying = true;
    try {
      change();
    } finally {
      this.applying = false;
    }
  }

  private idOf(model: Model): string | null {
    for (const [id, entry] of this.models) if (entry.model === model) return id;
    return null;
  }

  /** A saved untitled document keeps its model (and its undo history) under its new id. */
  private rekey(oldId: string, newId: string, doc: SourceDocument): void {
    const entry = this.models.get(oldId);
    if (!entry || oldId === newId) return;
    this.models.delete(oldId);
    this.models.set(newId, entry);
    monaco.editor.setModelLanguage(entry.model, this.language(doc));
  }

  private sync(state: StudioState): void {
    const editor = this.editor;
    if (!editor) return;
    const live = new Set<string>();
    for (const doc of state.documents) {
      live.add(doc.id);
      let entry = this.models.get(doc.id);
      if (!entry && doc.content.length > FILL_IN_TEXT) {
        // The task that brought a big text in has already read and stored it: its model is
        // made in the next.
        if (!this.creating.has(doc.id)) {
          this.creating.add(doc.id);
          setTimeout(() => {
            this.creating.delete(doc.id);
            const now = this.ctx.store.get().documents.find((d) => d.id === doc.id);
            if (!this.editor || !now || this.models.has(doc.id)) return;
            this.models.set(doc.id, this.createModel(now));
            this.sync(this.ctx.store.get());
          }, 0);
        }
        continue;
      }
      if (!entry) {
        entry = this.createModel(doc);
        this.models.set(doc.id, entry);
      } else if (entry.synced !== doc.content) {
        // A reload or another operation changed the text: one undoable edit.
        entry.stopFilling?.();
        const model = entry.model;
        this.quietly(() => model.pushEditOperations([], [{ range: model.getFullModelRange(), text: doc.content }], () => null));
        entry.synced = doc.content;
      }
    }
    for (const [id, entry] of this.models) {
      if (!live.has(id)) {
        entry.model.dispose();
        this.models.delete(id);
      }
    }
    const found = state.documents.find((d) => d.id === state.activeDocumentId);
    const active = found && this.models.has(found.id) ? found : undefined;
    let model: Model;
    if (active) {
      model = this.models.get(active.id)!.model;
    } else {
      this.placeholder ??= monaco.editor.createModel(EMPTY_EDITOR.content, 'plaintext');
      model = this.placeholder;
    }
    if (editor.getModel() !== model) editor.setModel(model);
    const filling = active !== undefined && this.models.get(active.id)!.stopFilling !== null;
    editor.updateOptions({ readOnly: !active || filling, readOnlyMessage: filling ? { value: FILLING_MESSAGE } : undefined });
    const size = state.codeSize;
    if (editor.getOption(monaco.editor.EditorOption.fontSize) !== size) {
      editor.updateOptions({ fontSize: size, lineHeight: this.ctx.rules.codeLineHeight(size) });
    }
    monaco.editor.setTheme(editorTheme(state.theme));
    if (state.reveal && active && state.reveal.documentId === active.id && !state.helpShown) {
      const request = state.reveal;
      this.ctx.store.set({ reveal: null });
      void whenFilled(model).then(() => setTimeout(() => this.reveal(request.line, request.column, request.endColumn), 0));
    }
  }

  private reveal(line: number, column?: number, endColumn?: number): void {
    const editor = this.editor;
    if (!editor) return;
    editor.revealLineInCenter(line);
    if (column === undefined) {
      editor.setPosition({ lineNumber: line, column: 1 });
    } else {
      editor.setSelection(new monaco.Selection(line, column, line, Math.max(endColumn ?? column, column + 1)));
    }
    editor.focus();
  }

  /** Ctrl/Command with the wheel over the editor changes the code size, a step per 70 ms. */
  private installZoom(element: HTMLElement): () => void {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Control' || e.key === 'Meta') this.heldModifier = e.type === 'keydown';
    };
    const release = () => (this.heldModifier = false);
    const onVisibility = () => {
      if (document.visibilityState !== 'visible') release();
    };
    const onWheel = (e: WheelEvent) => {
      const noFlags = !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey;
      const zoom = (e.ctrlKey || e.metaKey || (noFlags && this.heldModifier)) && !e.altKey && !e.shiftKey;
      if (!zoom || e.deltaY === 0) return;
      e.preventDefault();
      e.stopPropagation();
      // The wheel's own clock: a slow relayout after one step must not let the next event through.
      const now = e.timeStamp;
      if (now - this.lastWheelStep < WHEEL_STEP_MS) return;
      this.lastWheelStep = now;
      this.documents.setCodeSize(this.ctx.store.get().codeSize + (e.deltaY < 0 ? 1 : -1));
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    window.addEventListener('blur', release);
    document.addEventListener('visibilitychange', onVisibility);
    element.addEventListener('wheel', onWheel, { capture: true, passive: false });
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
      window.removeEventListener('blur', release);
      document.removeEventListener('visibilitychange', onVisibility);
      element.removeEventListener('wheel', onWheel, { capture: true });
    };
  }

  focus(): void {
    this.editor?.focus();
  }

  undo(): void {
    this.editor?.getModel()?.undo();
    this.focus();
  }

  redo(): void {
    this.editor?.getModel()?.redo();
    this.focus();
  }

  /** One toolbar action as one undoable edit. */
  toolbar(action: ToolbarAction): void {
    const editor = this.editor;
    const model = editor?.getModel();
    const doc = this.documents.active;
    if (!editor || !model || !doc) return;
    const selections = editor.getSelections() ?? [];
    const lineCount = model.getLineCount();
    const lines: Record<string, string> = {};
    const want = (n: number) => {
      if (n >= 1 && n <= lineCount && !(n in lines)) lines[n] = model.getLineContent(n);
    };
    for (const s of selections) {
      want(s.startLineNumber - 1);
      for (let n = s.startLineNumber; n <= s.endLineNumber; n++) want(n);
      want(s.endLineNumber + 1);
    }
    const asm = (doc.path ?? doc.name).toLowerCase().endsWith('.asm');
    const plain = selections.map((s) => ({
      startLineNumber: s.startLineNumber,
      startColumn: s.startColumn,
      endLineNumber: s.endLineNumber,
      endColumn: s.endColumn,
    }));
    const edits = this.ctx.rules.toolbarEdit(action, asm, plain, lineCount, lines);
    if (edits.length) {
      editor.pushUndoStop();
      editor.executeEdits(
        'marrow-toolbar',
        edits.map((e) => ({
          range: new monaco.Range(e.startLineNumber, e.startColumn, e.endLineNumber, e.endColumn),
          text: e.text,
        })),
      );
      editor.pushUndoStop();
    }
    this.focus();
  }

  /** The selection when it is a piece of one line: the find bar starts with it. */
  selectedOneLine(): string | null {
    const editor = this.editor;
    const selection = editor?.getSelection();
    const model = editor?.getModel();
    if (!selection || !model || selection.isEmpty() || selection.startLineNumber !== selection.endLineNumber) return null;
    return model.getValueInRange(selection);
  }

  /** Plain-text, case-insensitive occurrences in the shown text. */
  findMatches(text: string): monaco.Range[] {
    const model = this.editor?.getModel();
    if (!model || text === '') return [];
    return model.findMatches(text, false, false, false, null, false).map((m) => m.range);
  }

  selectMatch(range: monaco.Range): void {
    const editor = this.editor;
    if (!editor) return;
    editor.setSelection(range);
    editor.revealLineInCenter(range.startLineNumber);
  }
}
