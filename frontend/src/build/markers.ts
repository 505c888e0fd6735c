import type { Diagnostic } from '../core/buildRules';
import type { Rules } from '../core/rules';
import { monaco } from '../editor/monaco';
import { isFilling, whenFilled } from '../editor/filling';
import { modelUriText } from '../editor/modelUris';
import type { StudioState } from '../shell/state';
import type { Store } from '../shell/store';
import type { MarkerSink } from './checker';

/** The live check's owner; the compiler's markers have their own so each layer clears only its own. */
export const LIVE_OWNER = 'marrowbasic';
export const COMPILER_OWNER = 'marrowbasic-compiler';

function toMarker(d: Diagnostic, compiler: boolean): monaco.editor.IMarkerData {
  return {
    startLineNumber: d.lineNumber,
    startColumn: d.startColumn,
    endLineNumber: d.lineNumber,
    endColumn: Math.max(d.endColumn, d.startColumn + 1),
    message: d.message,
    severity: d.severity === 'error' || !compiler ? monaco.MarkerSeverity.Error : monaco.MarkerSeverity.Warning,
    source: compiler ? 'marrowbasic' : undefined,
  };
}

/**
 * Squiggles on the editor's text models. The wanted markers are kept, so a model the editor
 * creates after the check answered (a document just opened) still gets them.
 */
export function monacoMarkerSink(rules: Rules, store: Store<StudioState>): MarkerSink & { dispose(): void } {
  let liveId: string | null = null;
  let live: Diagnostic[] = [];
  let compiler = new Map<string, Diagnostic[]>();

  // Setting markers makes the editor redraw: a model whose markers are the same is left alone.
  const applied = new Map<string, string>();
  const set = (model: monaco.editor.ITextModel, owner: string, markers: monaco.editor.IMarkerData[]) => {
    const key = `${owner} ${model.uri.toString()}`;
    const text = JSON.stringify(markers);
    if (applied.get(key) === text) return;
    applied.set(key, text);
    monaco.editor.setModelMarkers(model, owner, markers);
  };
  // Model URI → document id, worked out again only when the open documents change.
  let named: { documents: StudioState['documents']; map: Map<string, string> } | null = null;
  const ids = () => {
    const { documents } = store.get();
    if (named?.documents !== documents) {
      const map = new Map<string, string>();
      for (const doc of documents) map.set(modelUriText(rules, doc.id, doc.name), doc.id);
      named = { documents, map };
    }
    return named.map;
  };
  const waiting = new WeakSet<monaco.editor.ITextModel>();
  const applyTo = (model: monaco.editor.ITextModel, id: string | null) => {
    // A problem past the part of a big text filled in so far would be drawn at its end.
    if (isFilling(model)) {
      if (waiting.has(model)) return;
      waiting.add(model);
      void whenFilled(model).then(() => {
        waiting.delete(model);
        if (!model.isDisposed()) applyTo(model, ids().get(model.uri.toString()) ?? null);
      });
      return;
    }
    set(model, LIVE_OWNER, id !== null && id === liveId ? live.map((d) => toMarker(d, false)) : []);
    set(model, COMPILER_OWNER, (id !== null ? compiler.get(id) ?? [] : []).map((d) => toMarker(d, true)));
  };
  const applyAll = () => {
    const known = ids();
    for (const model of monaco.editor.getModels()) applyTo(model, known.get(model.uri.toString()) ?? null);
  };
  // Models made together (the sources of a project the language features look into) are
  // served together.
  const fresh = new Set<monaco.editor.ITextModel>();
  const created = monaco.editor.onDidCreateModel((model) => {
    applied.delete(`${LIVE_OWNER} ${model.uri.toString()}`);
    applied.delete(`${COMPILER_OWNER} ${model.uri.toString()}`);
    // The controller creates and fills the model first; its id is known once the store names it.
    if (fresh.size === 0) {
      setTimeout(() => {
        const known = ids();
        for (const m of fresh) if (!m.isDisposed()) applyTo(m, known.get(m.uri.toString()) ?? null);
        fresh.clear();
      }, 0);
    }
    fresh.add(model);
  });
  return {
    setLive(documentId, diagnostics) {
      liveId = documentId;
      live = diagnostics;
      applyAll();
    },
    setCompiler(byDocument) {
      compiler = byDocument;
      applyAll();
    },
    dispose: () => created.dispose(),
  };
}
