import { openFind } from '../editor/EditorArea';
import { AMIGA_OFF } from './amiga';
import { importFileCommand, openFileCommand } from './commands';
import { GUIDES } from '../help/guides';
import { useStudio } from './context';
import type { MenuEntry, MenuSpec } from './Menu';
import { useStore } from './store';
import { openWorkshop } from './workshops';

interface ToolsMenuAnswer {
  entries: {
    kind: string;
    label: string;
    tooltip: string;
    itemLabel: string;
    options: { family: string; workshop: string; machineLabel: string; variant: string; machine: string }[];
  }[];
  musicDisabled: boolean;
  amigaNote: boolean;
  greyedNote: boolean;
}


/** The menu bar's menus, rebuilt from the window's state. */
export function useMenus(): MenuSpec[] {
  const studio = useStudio();
  const { store, core, project, documents, editor, report } = studio;
  const recent = useStore(store, (s) => s.project.recent);
  const activeTarget = useStore(store, (s) => s.activeTarget);
  const targets = useStore(store, (s) => s.project.manifest.targets ?? [s.project.manifest.target]);
  const amigaEditors = useStore(store, (s) => s.settings.amigaEditors);
  const activeId = useStore(store, (s) => s.activeDocumentId);
  const building = useStore(store, (s) => s.phase === 'building');

  const tools = core.call<ToolsMenuAnswer>('toolsMenu', { activeTarget, targets, amigaEditors });
  const amigaActive = core.targetFamily(activeTarget) === 'amiga';

  const workshopItems: MenuEntry[] = tools.entries.map((e) => {
    const choose = (o: ToolsMenuAnswer['entries'][number]['options'][number]) => () => {
      if (e.kind === 'sound' && amigaActive && !amigaEditors) report('info', AMIGA_OFF('The Sound Editor'));
      else openWorkshop(studio, o.workshop, o.machine);
    };
    if (e.options.length === 0) return { label: e.label, title: e.tooltip, disabled: true };
    if (e.options.length === 1) return { label: e.itemLabel, title: e.tooltip, action: choose(e.options[0]) };
    return { kind: 'submenu', label: e.label, title: e.tooltip, options: e.options.map((o) => ({ label: o.machineLabel, action: choose(o) })) };
  });
  const [sprites, charset, tilemap, sound, sidMusic] = workshopItems;
  const musicTitle = tools.musicDisabled
    ? 'Switched off for the Amiga while its instruments are still being built. Turn on "Amiga editors" in Tools - Settings - Toolchain.'
    : undefined;
  const notes: MenuEntry[] = [];
  if (tools.amigaNote)
    notes.push({
      kind: 'note',
      text: 'The Amiga editors are switched off while they are still being built. Building and running an Amiga game is unaffected; turn them on in Tools - Settings - Toolchain.',
    });
  if (tools.greyedNote)
    notes.push({
      kind: 'note',
      text: 'A greyed-out editor has no machine in this project that uses it. Add a machine in the Target menu to use it here.',
    });

  return [
    {
      label: 'Project',
      items: [
        { label: 'New', action: () => store.set({ newProjectOpen: true }) },
        { label: 'Open', action: () => void project.openProjectDialog() },
        { label: 'Save', action: () => void project.saveProject() },
        { label: 'Rename project…', action: () => void project.renameProject() },
        { kind: 'separator' },
        { kind: 'heading', label: 'Recent projects' },
        ...(recent.length
          ? recent.map((r): MenuEntry => ({ label: r.name, detail: r.path, title: r.path, action: () => void project.openRecent(r.path) }))
          : [{ kind: 'note', text: 'No recent projects.' } as MenuEntry]),
      ],
    },
    {
      label: 'File',
      items: [
        { label: 'New file', shortcut: '⌘N', action: () => void documents.newFile() },
        { label: 'Open file…', shortcut: '⌘O', action: () => void openFileCommand(studio) },
        { label: 'Import into project…', action: () => void importFileCommand(studio) },
        { label: 'Save', shortcut: '⌘S', action: () => void documents.saveActiveDocument() },
        { label: 'Close tab', shortcut: '⌘W', action: () => activeId && void documents.closeDocument(activeId) },
      ],
    },
    {
      label: 'Edit',
      items: [
        { label: 'Undo', shortcut: '⌘Z', action: () => editor.undo() },
        { label: 'Redo', shortcut: '⇧⌘Z', action: () => editor.redo() },
        { label: 'Find', shortcut: '⌘F', action: () => openFind(store, editor) },
      ],
    },
    {
      label: 'Run',
      items: [
        { label: 'Build', shortcut: '⌘B', action: () => void studio.build.builder.build(), disabled: building },
        { label: 'Build and run', shortcut: '⌘R', action: () => void studio.build.builder.buildAndRun(), disabled: building },
      ],
    },
    {
      label: 'Tools',
      items: [
        { label: 'Settings…', shortcut: '⌘,', action: () => store.set({ settingsOpen: true }) },
        { kind: 'separator' },
        sprites,
        charset,
        tilemap,
        sound,
        {
          label: 'Music Workshop',
          title: musicTitle,
          disabled: tools.musicDisabled,
          action: () => openWorkshop(studio, 'Music Workshop', null),
        },
        sidMusic,
        ...notes,
        {
          label: 'Portable Shapes',
          title: 'Edit shapes/*.shapes.json: named 8 × 8 pictures whose generated include is plain bytes that compile on every target.',
          action: () => openWorkshop(studio, 'Portable Shapes Editor', null),
        },
      ],
    },
    {
      label: 'Help',
      items: [
        ...GUIDES.map((g) => ({ label: g.name, action: () => studio.help.openGuide(g.name) })),
        { label: 'Marrow Basic Help', action: () => void studio.help.openLanguageHelp() },
        { label: 'About Marrow Studio', action: () => store.set({ aboutOpen: true }) },
      ],
    },
  ];
}
