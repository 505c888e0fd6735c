import { useEffect } from 'react';
import { BottomPanel } from '../build/BottomPanel';
import { BuildControls } from '../build/BuildControls';
import { EditorArea, openFind } from '../editor/EditorArea';
import { SwitchGuardDialog } from '../editor/SwitchGuardDialog';
import { NewProjectDialog } from '../project/NewProjectDialog';
import { installShortcuts, MOD, openFileCommand } from './commands';
import { useStudio } from './context';
import { MenuBar, type MenuSpec } from './Menu';
import { ProjectPanel } from './ProjectPanel';
import { StatusBar } from './StatusBar';
import { useStore } from './store';

/** The main window: menus, the project beside the editor, and the status bar. */
export function App() {
  const studio = useStudio();
  const { store, project, documents, editor, core } = studio;
  const recent = useStore(store, (s) => s.project.recent);
  const desktop = useStore(store, (s) => s.platformKind === 'desktop');
  const targets = useStore(store, (s) => s.project.manifest.targets ?? [s.project.manifest.target]);
  const activeId = useStore(store, (s) => s.activeDocumentId);
  const building = useStore(store, (s) => s.phase === 'building');

  useEffect(() => installShortcuts(studio), [studio]);

  const menus: MenuSpec[] = [
    {
      label: 'Project',
      items: [
        { label: 'New…', action: () => store.set({ newProjectOpen: true }) },
        { label: 'Open…', action: () => void project.openProjectDialog() },
        { label: 'Save', action: () => void project.saveProject() },
        { label: 'Rename project…', action: () => void project.renameProject() },
        {
          label: 'Recent projects',
          items: desktop && recent.length
            ? recent.map((r) => ({ label: r.name, action: () => void project.openRecent(r.path) }))
            : [{ label: 'No recent projects', disabled: true }],
        },
      ],
    },
    {
      label: 'File',
      items: [
        { label: 'New file', shortcut: `${MOD}N`, action: () => void documents.newFile() },
        { label: 'Open file…', shortcut: `${MOD}O`, action: () => void openFileCommand(studio) },
        { label: 'Save', shortcut: `${MOD}S`, action: () => void documents.saveActiveDocument(), disabled: !activeId },
        { label: 'Close tab', shortcut: `${MOD}W`, action: () => activeId && void documents.closeDocument(activeId), disabled: !activeId },
      ],
    },
    {
      label: 'Edit',
      items: [
        { label: 'Undo', shortcut: `${MOD}Z`, action: () => editor.undo() },
        { label: 'Redo', shortcut: `⇧${MOD}Z`, action: () => editor.redo() },
        { label: 'Find', shortcut: `${MOD}F`, action: () => openFind(store, editor), separatorBefore: true },
      ],
    },
    {
      label: 'Run',
      items: [
        { label: 'Build', shortcut: `${MOD}B`, action: () => void studio.build.builder.build(), disabled: building },
        { label: 'Build and run', shortcut: `${MOD}R`, action: () => void studio.build.builder.buildAndRun(), disabled: building },
      ],
    },
    {
      label: 'Target',
      items: targets.map((t) => ({ label: core.targetLabel(t), action: () => void project.setActiveTarget(t) })),
    },
  ];

  return (
    <div className="studio">
      <MenuBar menus={menus} />
      <main className="workspace" aria-label="Workspace">
        <ProjectPanel />
        <div className="editor-column">
          <BuildControls />
          <EditorArea />
          <BottomPanel search={{ content: null, badge: null }} />
        </div>
      </main>
      <StatusBar />
      <NewProjectDialog />
      <SwitchGuardDialog />
    </div>
  );
}
