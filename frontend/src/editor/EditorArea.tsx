import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useStudio } from '../shell/context';
import { EditorDropOverlay } from '../shell/DropOverlay';
import { EmptyEditor } from '../shell/StartCard';
import { useStore } from '../shell/store';

/** The changed-on-disk banner, the find bar and the editor, or what stands in for it. */
export function EditorArea({ help }: { help?: ReactNode }) {
  const { store } = useStudio();
  const hasDocuments = useStore(store, (s) => s.documents.length > 0);
  const helpShown = useStore(store, (s) => s.helpShown);
  return (
    <section className="editor-area" aria-label="Editor">
      <ChangedBanner />
      <FindBar />
      <div className="editor-body">
        <EditorPane />
        {helpShown && help && <div className="editor-cover">{help}</div>}
        <EditorDropOverlay />
        {!hasDocuments && !helpShown && (
          <div className="editor-cover">
            <EmptyEditor />
          </div>
        )}
      </div>
    </section>
  );
}

function EditorPane() {
  const { editor } = useStudio();
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => (ref.current ? editor.mount(ref.current) : undefined), [editor]);
  return <div className="editor-pane" ref={ref} />;
}

/** Opens the find bar, starting from a one-line selection when there is one. */
export function openFind(store: ReturnType<typeof useStudio>['store'], editor: ReturnType<typeof useStudio>['editor']): void {
  const selected = editor.selectedOneLine();
  store.set((s) => ({ find: selected !== null ? { open: true, text: selected, index: 0 } : { ...s.find, open: true } }));
  requestAnimationFrame(() => {
    const input = document.querySelector<HTMLInputElement>('.find-bar input');
    input?.focus();
    input?.select();
  });
}

function ChangedBanner() {
  const { store, documents } = useStudio();
  const doc = useStore(store, (s) => s.documents.find((d) => d.id === s.activeDocumentId) ?? null);
  const helpShown = useStore(store, (s) => s.helpShown);
  if (!doc || helpShown || doc.externalContent === undefined) return null;
  return (
    <div className="banner" role="alert">
      <span>{doc.name} changed outside MarrowStudio.</span>
      <button type="button" className="button" onClick={() => documents.reloadDocument(doc.id)}>
        Reload file
      </button>
      <button type="button" className="button" onClick={() => documents.keepMyChanges(doc.id)}>
        Keep my changes
      </button>
    </div>
  );
}

function FindBar() {
  const { store, editor } = useStudio();
  const find = useStore(store, (s) => s.find);
  const content = useStore(store, (s) => s.documents.find((d) => d.id === s.activeDocumentId)?.content ?? '');
  const [count, setCount] = useState(0);

  useEffect(() => {
    if (find.open) setCount(editor.findMatches(find.text).length);
  }, [find.open, find.text, content, editor]);

  if (!find.open) return null;
  const close = () => {
    store.set((s) => ({ find: { ...s.find, open: false } }));
    editor.focus();
  };
  const step = (by: number) => {
    const matches = editor.findMatches(find.text);
    const n = matches.length;
    if (n === 0) return;
    const index = (find.index + by + n) % n;
    store.set({ find: { ...find, index } });
    editor.selectMatch(matches[index]);
  };
  const label = find.text === '' ? '' : count === 0 ? 'No results' : `${Math.min(find.index + 1, count)} of ${count}`;
  return (
    <div className="find-bar" role="search">
      <input
        placeholder="Find in file…"
        aria-label="Find in file"
        value={find.text}
        onChange={(e) => store.set({ find: { ...find, text: e.target.value, index: 0 } })}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            step(e.shiftKey ? -1 : 1);
          } else if (e.key === 'Escape') {
            e.preventDefault();
            close();
          }
        }}
      />
      <span className="find-count" aria-live="polite">
        {label}
      </span>
      <button type="button" className="icon-button" title="Find next" aria-label="Find next" onClick={() => step(1)}>
        ↓
      </button>
      <button type="button" className="icon-button" title="Close find" aria-label="Close find" onClick={close}>
        ×
      </button>
    </div>
  );
}
