import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { readIntoMusicWorkshop } from '../../project/importer';
import { documentHeads, sameHeads } from '../../editor/document';
import { useStudio } from '../context';
import { Modal } from '../Modal';
import { SearchPopover } from '../search/SearchPopover';
import { useStore, useStoreEqual } from '../store';
import { assetListOf, deleteName, deleteRow, newFileInFolder, openAssetRow, renameRow, type RowTarget } from './actions';
import { TreeRows, type TreeRow } from './treeRows';

const TEXT_EXTENSIONS = new Set([
  'mbs', 'mbi', 'bas', 'asm', 'cfg', 'csv', 'h', 'hpp', 'inc', 'ini', 'json', 'lst', 'log', 'map', 'markdown', 'md', 'rst', 's', 'sym',
  'toml', 'txt', 'xml', 'yaml', 'yml',
]);
const MEDIA_EXTENSIONS = new Set(['mod', 'wav', '8svx', 'svx']);
const extensionOf = (name: string) => (name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '');

const ASSET_ICONS: Record<string, string> = { sprites: 'SP', shapes: 'SH', tilemaps: 'TM', music: 'M', sounds: 'SFX' };

function assetIcon(list: string, name: string): string {
  if (list === 'charsets') return /\.(atari8tiles|atari8charset)$/i.test(name) ? 'TL' : 'CH';
  return ASSET_ICONS[list] ?? '··';
}

/** The sidebar: the project and its files, the build target, the toolchain. */
export function Explorer() {
  return (
    <aside className="explorer" aria-label="Project explorer">
      <ProjectSection />
      <TargetCard />
      <ToolchainSection />
    </aside>
  );
}

function ProjectSection() {
  const { store, project } = useStudio();
  const name = useStore(store, (s) => s.project.manifest.name);
  const manifestPath = useStore(store, (s) => s.project.manifestPath);
  return (
    <section className="explorer-section explorer-project" aria-labelledby="explorer-heading">
      <div className="section-heading">
        <h2 id="explorer-heading">Explorer</h2>
        <SearchPopover />
      </div>
      <div
        className="project-title"
        role="button"
        tabIndex={0}
        title="Double-click to rename project"
        aria-label={`Project ${name}: rename`}
        onDoubleClick={() => void project.renameProject()}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            void project.renameProject();
          }
        }}
      >
        {`⌄ ${name.toUpperCase()}`}
      </div>
      <div className="project-path" title={manifestPath ?? 'Not saved yet'}>
        <bdi dir="ltr">{manifestPath ?? 'Project not saved'}</bdi>
      </div>
      <ProjectTree />
    </section>
  );
}

function ProjectTree() {
  const studio = useStudio();
  const { store, core, rules, documents, project } = studio;
  const files = useStore(store, (s) => s.project.files);
  const docs = useStoreEqual(store, (s) => documentHeads(s.documents), sameHeads);
  const assets = useStore(store, (s) => s.project.manifest.assets);
  const main = useStore(store, (s) => s.project.manifest.main);
  const manifestPath = useStore(store, (s) => s.project.manifestPath);
  const activeId = useStore(store, (s) => s.activeDocumentId);
  const diskChanged = useStore(store, (s) => s.diskChanged);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [focused, setFocused] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<RowTarget | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; row: TreeRow } | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const treeRef = useRef<HTMLUListElement>(null);

  // Another project collapses every folder again.
  useEffect(() => setExpanded(new Set()), [manifestPath]);

  const docRelative = (d: (typeof docs)[number]) => (d.relativePath ?? `src/${d.name}`).replace(/\\/g, '/').replace(/^\/+/, '');
  const manifestFile = manifestPath ? rules.fileName(manifestPath) : '';
  // Only the rows on show, and only the changed folder's built again: a big project's whole
  // tree is thousands of rows, and building, sending and drawing them all cost every file that
  // appears a long frame.
  const tree = useMemo(() => new TreeRows((paths, file, open) => core.call<TreeRow[]>('explorerTree', { paths, manifestFile: file, expanded: open })), [core]);
  const visible = useMemo(
    () => tree.rows([...files, ...docs.map(docRelative), ...Object.values(assets ?? {}).flat()], manifestFile, expanded),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [tree, files, docs, assets, manifestFile, expanded],
  );

  const docByPath = new Map<string, (typeof docs)[number]>();
  for (const d of docs) {
    const rel = docRelative(d);
    if (rel) docByPath.set(rel, d);
  }

  const toggle = (path: string, open?: boolean) =>
    setExpanded((prev) => {
      const next = new Set(prev);
      if (open ?? !next.has(path)) next.add(path);
      else next.delete(path);
      return next;
    });

  const absolute = (rel: string) => (manifestPath ? rules.resolveProjectPath(manifestPath, rel) : null);
  const targetOf = (row: TreeRow): RowTarget => {
    const doc = docByPath.get(row.path);
    if (doc) return { kind: 'document', documentId: doc.id, name: doc.name, relativePath: row.path };
    const list = assetListOf(assets, row.path);
    if (list) return { kind: 'asset', list, relativePath: row.path };
    return { kind: 'plain', relativePath: row.path };
  };
  const openable = (name: string) => TEXT_EXTENSIONS.has(extensionOf(name)) || MEDIA_EXTENSIONS.has(extensionOf(name));
  const activate = (row: TreeRow) => {
    if (row.folder) return toggle(row.path);
    const target = targetOf(row);
    if (target.kind === 'document') {
      documents.activate(target.documentId);
      store.set({ workshop: null });
      return;
    }
    if (target.kind === 'asset') {
      void openAssetRow(studio, target.list, target.relativePath);
      return;
    }
    const path = absolute(row.path);
    if (path && MEDIA_EXTENSIONS.has(extensionOf(row.name))) void readIntoMusicWorkshop(studio, path);
    else if (path && TEXT_EXTENSIONS.has(extensionOf(row.name))) void documents.openTextFiles([path]);
  };
  const openMenu = (e: MouseEvent, row: TreeRow) => {
    e.preventDefault();
    setFocused(row.path);
    setMenu({ x: e.clientX, y: e.clientY, row });
  };
  const menuItems = (row: TreeRow): { label: string; run(): void }[] => {
    if (row.folder) return [{ label: 'New File', run: () => void newFileInFolder(studio, row.path) }];
    const target = targetOf(row);
    const remove = { label: 'Delete', run: () => setConfirm(target) };
    if (target.kind === 'plain') return [remove];
    return [
      { label: 'Edit', run: () => activate(row) },
      { label: 'Rename', run: () => setRenaming(row.path) },
      remove,
    ];
  };

  const focusRow = (path: string) => {
    setFocused(path);
    requestAnimationFrame(() => treeRef.current?.querySelector<HTMLElement>(`[data-path="${CSS.escape(path)}"]`)?.focus());
  };
  const onKey = (e: KeyboardEvent, row: TreeRow, index: number) => {
    const move = (to: number) => {
      const next = visible[Math.max(0, Math.min(visible.length - 1, to))];
      if (next) focusRow(next.path);
    };
    if (e.target !== e.currentTarget) return;
    if (e.key === 'ArrowDown') move(index + 1);
    else if (e.key === 'ArrowUp') move(index - 1);
    else if (e.key === 'Home') move(0);
    else if (e.key === 'End') move(visible.length - 1);
    else if (e.key === 'ArrowRight' && row.folder) toggle(row.path, true);
    else if (e.key === 'ArrowLeft') {
      if (row.folder && expanded.has(row.path)) toggle(row.path, false);
      else if (row.path.includes('/')) focusRow(row.path.slice(0, row.path.lastIndexOf('/')));
    } else if (e.key === 'Enter' || e.key === ' ') activate(row);
    else if (e.key === 'Delete' && !row.folder) setConfirm(targetOf(row));
    else return;
    e.preventDefault();
  };

  const tabStop = focused !== null && visible.some((r) => r.path === focused) ? focused : visible[0]?.path;

  return (
    <>
      <ul className="tree" role="tree" aria-label="Project files" ref={treeRef}>
        {visible.map((row, index) => {
          const isStop = row.path === tabStop;
          const inner = isStop ? 0 : -1;
          if (row.folder) {
            const open = expanded.has(row.path);
            return (
              <li
                key={row.path}
                role="treeitem"
                aria-level={row.depth + 1}
                aria-expanded={open}
                aria-selected={false}
                data-path={row.path}
                tabIndex={isStop ? 0 : -1}
                className="tree-row folder-row"
                style={{ paddingLeft: 2 + 14 * row.depth }}
                onClick={() => {
                  setFocused(row.path);
                  toggle(row.path);
                }}
                onContextMenu={(e) => openMenu(e, row)}
                onKeyDown={(e) => onKey(e, row, index)}
              >
                <span className="tree-chevron" aria-hidden="true">
                  {open ? '⌄' : '›'}
                </span>
                <span className="folder-name">{row.name.toUpperCase()}</span>
              </li>
            );
          }
          const target = targetOf(row);
          const doc = target.kind === 'document' ? docByPath.get(row.path) : undefined;
          const changed = diskChanged.includes(row.path) || doc?.external === true;
          const ext = extensionOf(row.name);
          let icon = '··';
          let title: string | undefined;
          if (target.kind === 'document') icon = ext === 'mbi' ? 'MI' : 'MB';
          else if (target.kind === 'asset') {
            icon = assetIcon(target.list, row.name);
            title = row.path;
          } else if (openable(row.name)) {
            icon = ext === 'asm' ? 'ASM' : 'TXT';
            title = `Open ${row.path}`;
          }
          const isMain = main.replace(/\\/g, '/').replace(/^\/+/, '') === row.path;
          return (
            <li
              key={row.path}
              role="treeitem"
              aria-level={row.depth + 1}
              aria-selected={doc !== undefined && doc.id === activeId}
              aria-label={row.name}
              data-path={row.path}
              tabIndex={isStop ? 0 : -1}
              title={title}
              className={`tree-row file-row kind-${target.kind}${doc && doc.id === activeId ? ' active' : ''}`}
              style={{ paddingLeft: 8 + 14 * row.depth }}
              onClick={() => {
                setFocused(row.path);
                if (target.kind === 'document') activate(row);
              }}
              onDoubleClick={() => activate(row)}
              onContextMenu={(e) => openMenu(e, row)}
              onKeyDown={(e) => onKey(e, row, index)}
            >
              <span className={`file-icon icon-${icon.replace(/\W/g, '') || 'none'}`} aria-hidden="true">
                {icon}
              </span>
              {renaming === row.path ? (
                <RenameBox
                  name={row.name}
                  onDone={(typed) => {
                    setRenaming(null);
                    if (typed !== null) void renameRow(studio, target, typed).then(() => focusRow(row.path));
                  }}
                />
              ) : (
                <span className="file-name">{row.name}</span>
              )}
              {changed && (
                <span className="file-mark" title="Changed on disk" aria-label="Changed on disk">
                  ↻
                </span>
              )}
              {doc?.dirty && <span className="dirty-dot" title="Unsaved changes" aria-label="Unsaved changes" />}
              {target.kind === 'plain' && ext === 'mbs' &&
                (isMain ? (
                  <span className="run-badge" title="This file is built when you run" aria-label="Run target" role="img">
                    ▶
                  </span>
                ) : (
                  <button
                    type="button"
                    className="run-set"
                    tabIndex={inner}
                    title={`Build ${row.name} when you run`}
                    aria-label={`Set ${row.name} as the run target`}
                    onClick={(e) => {
                      e.stopPropagation();
                      const path = absolute(row.path);
                      if (path) void project.setStartupFile(path);
                    }}
                  >
                    ▶
                  </button>
                ))}
              <button
                type="button"
                className="row-delete"
                tabIndex={inner}
                aria-label={`Delete ${target.kind === 'asset' ? row.path : target.kind === 'document' ? target.name : row.name}`}
                title="Delete"
                onClick={(e) => {
                  e.stopPropagation();
                  setConfirm(target);
                }}
              >
                ×
              </button>
            </li>
          );
        })}
      </ul>
      {menu && <RowMenu x={menu.x} y={menu.y} label={menu.row.name} items={menuItems(menu.row)} onClose={() => setMenu(null)} />}
      {confirm && (
        <Modal eyebrow="Project Explorer" title="Delete file?" closeLabel="Cancel" onCancel={() => setConfirm(null)}>
          <p className="modal-text">{`This will permanently remove ${deleteName(confirm)} from the project.`}</p>
          <div className="modal-buttons">
            <button type="button" className="button" data-autofocus onClick={() => setConfirm(null)}>
              Cancel
            </button>
            <button
              type="button"
              className="button danger"
              onClick={() => {
                const target = confirm;
                setConfirm(null);
                void deleteRow(studio, target);
              }}
            >
              Delete
            </button>
          </div>
        </Modal>
      )}
    </>
  );
}

function TargetCard() {
  const { store, core } = useStudio();
  const target = useStore(store, (s) => s.activeTarget);
  const verified = useStore(store, (s) => s.verifiedTargets);
  const level = core.targetLevel(target, verified);
  return (
    <section className="explorer-section target-card-section" aria-labelledby="target-heading">
      <div className="section-heading">
        <h2 id="target-heading">Build target</h2>
      </div>
      <div className="target-card">
        <div className="machine-picture" aria-hidden="true">
          <div className="machine-screen">READY.</div>
          <div className="machine-base" />
        </div>
        <div className="target-text">
          <div className="target-name">
            {core.targetLabel(target).toUpperCase()}
            {level.level !== 'supported' && (
              <span className={`level-badge level-${level.level}`} title={level.tooltip}>
                {level.badge}
              </span>
            )}
          </div>
          <div className="target-adapter">{core.call<string>('adapterText', { target })}</div>
        </div>
      </div>
    </section>
  );
}

function ToolchainSection() {
  const { store } = useStudio();
  const entries = useStore(store, (s) => s.toolCheck);
  const open = () => store.set({ settingsOpen: true });
  return (
    <section className="explorer-section toolchain-section" aria-labelledby="toolchain-heading">
      <div className="section-heading">
        <h2 id="toolchain-heading">Toolchain</h2>
        <button type="button" className="icon-button" title="Open settings" aria-label="Open settings" onClick={open}>
          ⚙
        </button>
      </div>
      <ul className="tool-list" aria-label="Toolchain status">
        {entries.map((e) => (
          <li key={e.id} className="tool-line" title={e.message}>
            <span className={`status-light status-${e.status}`} aria-label={e.status} role="img" />
            <span className="tool-label">{e.label}</span>
            <span className="tool-version" title={e.version ?? undefined}>
              {e.version ?? 'Not set'}
            </span>
          </li>
        ))}
      </ul>
      <button type="button" className="link-button settings-link" onClick={open}>
        ⚙ Open settings
      </button>
    </section>
  );
}

/** A row's small menu at the pointer; any click elsewhere in the window or Escape closes it. */
function RowMenu({ x, y, label, items, onClose }: { x: number; y: number; label: string; items: { label: string; run(): void }[]; onClose(): void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const away = (e: globalThis.MouseEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    const key = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('mousedown', away, true);
    window.addEventListener('keydown', key, true);
    return () => {
      window.removeEventListener('mousedown', away, true);
      window.removeEventListener('keydown', key, true);
    };
  }, [onClose]);
  const onKey = (e: KeyboardEvent) => {
    const buttons = [...(ref.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = buttons.indexOf(document.activeElement as HTMLElement);
    if (e.key === 'ArrowDown') buttons[(at + 1) % buttons.length]?.focus();
    else if (e.key === 'ArrowUp') buttons[(at - 1 + buttons.length) % buttons.length]?.focus();
    else return;
    e.preventDefault();
  };
  return (
    <div ref={ref} className="menu-popup row-menu" role="menu" aria-label={label} style={{ position: 'fixed', left: x, top: y }} onKeyDown={onKey}>
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className="menu-item"
          onClick={() => {
            onClose();
            item.run();
          }}
        >
          <span className="menu-label">{item.label}</span>
        </button>
      ))}
    </div>
  );
}

/** The row's name as a text box: Enter or leaving it commits, Escape cancels. */
function RenameBox({ name, onDone }: { name: string; onDone(typed: string | null): void }) {
  const done = useRef(false);
  const finish = (typed: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(typed);
  };
  return (
    <input
      className="rename-box"
      aria-label={`Rename ${name}`}
      defaultValue={name}
      autoFocus
      onFocus={(e) => {
        const dot = name.indexOf('.');
        e.currentTarget.setSelectionRange(0, dot > 0 ? dot : name.length);
      }}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finish(e.currentTarget.value);
        else if (e.key === 'Escape') finish(null);
      }}
      onBlur={(e) => finish(e.currentTarget.value)}
    />
  );
}
