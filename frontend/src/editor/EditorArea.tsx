import { useEffect, useRef, useState } from 'react';
import { useStudio } from '../shell/context';
import { HelpViewer } from '../help/HelpViewer';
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
        <HelpViewer />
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
    { label: 'Undo', icon: 'M6 5 3 8l3 3M3 8h7a3 3 0 0 1 0 6H8', run: () => editor.undo() },
    { label: 'Redo', icon: 'm10 5 3 3-3 3m3-3H6a3 3 0 0 0 0 6h2', run: () => editor.redo() },
    { label: 'Toggle line comment', icon: 'M7 3 6 7M3 10h10M3 13h7', run: () => editor.toolbar('lineComment') },
    { label: 'Toggle block comment', icon: 'M6 3 3 8l3 5m4-10 3 5-3 5', run: () => editor.toolbar('blockComment') },
    { label: 'Indent selection', icon: 'M3 5l3 3-3 3m5-7h5M8 8h5m-5 4h5', run: () => editor.toolbar('indent') },
    { label: 'Outdent selection', icon: 'M6 5 3 8l3 3m3-7h4M9 8h4m-4 4h4', run: () => editor.toolbar('outdent') },
    { label: 'Duplicate line', icon: 'M5 5h8v8H5zM3 11V3h8', run: () => editor.toolbar('duplicateLines') },
    { label: 'Delete line', icon: 'M3 8h10M5 4.5l6 7m0-7-6 7', run: () => editor.toolbar('deleteLines') },
    { label: 'Find', icon: 'M7 11.5a4.5 4.5 0 1 0 0-9 4.5 4.5 0 0 0 0 9ZM10.3 10.3 14 14', run: () => openFind(store, editor) },
  ];
  return (
    <div className="edit-toolbar" role="toolbar" aria-label="Edit">
      {buttons.map((b) => (
        <button key={b.label} type="button" className="tool-button" title={b.label} aria-label={b.label} disabled={!enabled} onClick={b.run}>
          <svg viewBox="0 0 16 16" aria-hidden="true">
            <path d={b.icon} />
          </svg>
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
