import { useEffect, useRef, useState } from 'react';
import { useStudio } from '../shell/context';
import { StartCard } from '../shell/StartCard';
import { useStore } from '../shell/store';
import { TabStrip } from './TabStrip';

/** The tab strip, the Edit toolbar, the changed-on-disk banner, the find bar and the editor. */
export function EditorArea() {
  const { store } = useStudio();
  const hasDocuments = useStore(store, (s) => s.documents.length > 0);
  return (
    <section className="editor-area" aria-label="Editor">
      <div className="editor-header">
        <TabStrip />
        <EditToolbar />
      </div>
      <ChangedBanner />
      <FindBar />
      <div className="editor-body">
        <EditorPane />
        {!hasDocuments && <StartCard />}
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

function EditToolbar() {
  const { store, editor } = useStudio();
  const enabled = useStore(store, (s) => s.activeDocumentId !== null && !s.helpShown);
  const buttons: { label: string; icon: string; run(): void }[] = [
    { label: 'Undo', icon: '↶', run: () => editor.undo() },
    { label: 'Redo', icon: '↷', run: () => editor.redo() },
    { label: 'Toggle line comment', icon: "'", run: () => editor.toolbar('lineComment') },
    { label: 'Toggle block comment', icon: '/*', run: () => editor.toolbar('blockComment') },
    { label: 'Indent selection', icon: '⇥', run: () => editor.toolbar('indent') },
    { label: 'Outdent selection', icon: '⇤', run: () => editor.toolbar('outdent') },
    { label: 'Duplicate line', icon: '⧉', run: () => editor.toolbar('duplicateLines') },
    { label: 'Delete line', icon: '⌫', run: () => editor.toolbar('deleteLines') },
    { label: 'Find', icon: '⌕', run: () => openFind(store, editor) },
  ];
  return (
    <div className="edit-toolbar" role="toolbar" aria-label="Edit">
      {buttons.map((b) => (
        <button key={b.label} type="button" className="tool-button" title={b.label} aria-label={b.label} disabled={!enabled} onClick={b.run}>
          {b.icon}
        </button>
      ))}
    </div>
  );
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
