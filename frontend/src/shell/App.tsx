import { useEffect, useState, type ReactNode } from 'react';
import { BottomPanel } from '../build/BottomPanel';
import { BuildControls } from '../build/BuildControls';
import { EditorArea } from '../editor/EditorArea';
import { SwitchGuardDialog } from '../editor/SwitchGuardDialog';
import { TabStrip } from '../editor/TabStrip';
import { ProcedurePicker } from '../language/ProcedurePicker';
import { formatActiveDocument } from '../language/service';
import { AboutDialog } from '../help/AboutDialog';
import { FirstRunWizard } from '../help/FirstRunWizard';
import { HelpViewer } from '../help/HelpViewer';
import { NewProjectDialog } from '../project/NewProjectDialog';
import { SettingsDialog } from '../settings/SettingsDialog';
import { installShortcuts } from './commands';
import { useStudio } from './context';
import { Divider } from './Divider';
import { Explorer } from './explorer/Explorer';
import { HeaderRow } from './HeaderRow';
import { MenuBar } from './Menu';
import { useMenus } from './menus';
import { SearchPanel, useSearchBadge } from './search/SearchPanel';
import { StatusBar } from './StatusBar';
import { useStore } from './store';
import { TargetMenu } from './target/TargetMenu';
import { ThemeSwitch } from './ThemeSwitch';
import { WorkshopHost } from './workshops';
import { WindowDropOverlay } from './DropOverlay';

export const SIDEBAR = { initial: 228, min: 176, max: 420 };
export const BOTTOM = { initial: 190, min: 90, max: 420, collapsed: 41 };

const SOURCE_FILE = /\.(mbs|mbi|bas)$/i;

/** Source-editor mode: no help page shown, no workshop open, and a source file active. */
function useSourceEditorMode(): boolean {
  const { store } = useStudio();
  return useStore(
    store,
    (s) => !s.helpShown && s.workshop === null && SOURCE_FILE.test(s.documents.find((d) => d.id === s.activeDocumentId)?.name ?? ''),
  );
}

/** The main window: menu bar, header row, Explorer beside the main column, status bar. */
export function App() {
  const studio = useStudio();
  const { store } = studio;
  const menus = useMenus();
  const sourceMode = useSourceEditorMode();
  const workshop = useStore(store, (s) => s.workshop);
  const bottomExpanded = useStore(store, (s) => s.bottomExpanded);
  const [sidebarWidth, setSidebarWidth] = useState(SIDEBAR.initial);
  const [bottomHeight, setBottomHeight] = useState(BOTTOM.initial);

  useEffect(() => installShortcuts(studio), [studio]);

  const searchBadge = useSearchBadge();
  const bottomPanel: ReactNode = <BottomPanel search={{ content: <SearchPanel />, badge: searchBadge }} />;

  return (
    <div className="studio">
      <MenuBar menus={menus} trailing={<ThemeSwitch />} />
      {sourceMode && (
        <HeaderRow
          buildControls={
            <>
              <TargetMenu />
              <BuildControls />
            </>
          }
          picker={<ProcedurePicker />}
          onFormat={(mode) => void formatActiveDocument(mode)}
        />
      )}
      <div className="workspace" style={{ gridTemplateColumns: `${sidebarWidth}px minmax(39px, 1fr)` }}>
        <Explorer />
        <Divider
          label="Resize project panel"
          orientation="vertical"
          style={{ left: sidebarWidth }}
          value={sidebarWidth}
          min={SIDEBAR.min}
          max={SIDEBAR.max}
          onChange={setSidebarWidth}
        />
        <main className="main-column" aria-label="Workspace">
          {workshop ? (
            <WorkshopHost workshop={workshop} />
          ) : (
            <>
              <TabStrip />
              <EditorArea help={<HelpViewer />} />
              <section
                className="bottom-panel"
                aria-label="Bottom panel"
                style={{ height: bottomExpanded ? bottomHeight : BOTTOM.collapsed }}
              >
                <Divider
                  label="Resize bottom panel"
                  orientation="horizontal"
                  value={bottomHeight}
                  min={BOTTOM.min}
                  max={BOTTOM.max}
                  onChange={(h) => {
                    setBottomHeight(h);
                    store.set({ bottomExpanded: true });
                  }}
                />
                {bottomPanel}
              </section>
            </>
          )}
        </main>
      </div>
      <StatusBar />
      <NewProjectDialog />
      <SwitchGuardDialog />
      <SettingsDialog />
      <FirstRunWizard />
      <AboutDialog />
      <WindowDropOverlay />
    </div>
  );
}
