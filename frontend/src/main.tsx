import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { loadCore } from './core';
import { connectPlatform } from './platform';
import { App } from './shell/App';
import { StudioContext } from './shell/context';
import { createOperations } from './shell/studio';
import { EditorController } from './editor/controller';
import { monacoMarkerSink } from './build/markers';
import { keepUnsavedEdits, moveLegacyKeptEdits, registerDocumentRecovery } from './editor/recovery';
import type { Studio } from './shell/context';
import { applyTheme, readStoredTheme } from './shell/theme';
import { offerKept, startKeeping } from './shell/keeping';
import { registerWorkshopsRecovery } from './shell/workshops';
import { applyAppearance } from './settings/appearance';
import './shell/theme.css';
import './shell/app.css';
import './shell/layout.css';

declare global {
  interface Window {
    /** The studio's state and operations, for automation and end-to-end tests. */
    studio?: Studio;
  }
}

const RESTORE_WAIT_MS = 60;

async function start() {
  const theme = readStoredTheme();
  applyTheme(theme, null);
  const [platform, core] = await Promise.all([connectPlatform(), loadCore()]);
  performance.mark('marrow.startup.connected');
  startKeeping(platform);
  applyTheme(theme, platform);
  const operations = createOperations(platform, core, theme);
  const studio: Studio = { ...operations, editor: new EditorController(operations.ctx, operations.documents) };
  window.studio = studio;
  applyAppearance(studio.store, platform, studio.prefs.rules);
  studio.build.checker.markers = monacoMarkerSink(studio.rules, studio.store);
  // A project read within RESTORE_WAIT_MS is there for the first render, so the editor starts on
  // its source instead of drawing an empty editor first; a bigger one is not waited for with an
  // empty window.
  const restoring = studio.project.restoreLastProject();
  await Promise.race([restoring, new Promise((resolve) => setTimeout(resolve, RESTORE_WAIT_MS))]);

  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <StudioContext.Provider value={studio}>
        <App />
      </StudioContext.Provider>
    </StrictMode>,
  );

  performance.mark('marrow.startup.rendered');
  studio.watchers.start();
  await studio.prefs.start();
  performance.mark('marrow.startup.settings');
  await restoring;
  performance.mark('marrow.startup.restored');
  void sourceShown(studio).then(() => performance.mark('marrow.startup.ready'));
  // The first check waits for the frame that draws the restored source to be painted.
  requestAnimationFrame(() => setTimeout(() => studio.build.checker.start(), 0));
  // Keeping starts before the offers, so a restored text is kept again under its document.
  registerDocumentRecovery(platform, studio.documents, keepUnsavedEdits(studio.store));
  registerWorkshopsRecovery(studio);
  await moveLegacyKeptEdits();
  await offerKept();
  performance.mark('marrow.startup.offered');
}

/**
 * The moment the restored source is on screen and the editor takes typing; the start-up
 * benchmark reads it as the performance entry "marrow.startup.ready".
 */
function sourceShown(studio: Studio): Promise<void> {
  const shown = () => {
    const active = studio.store.get().activeDocumentId;
    const lines = document.querySelector('.monaco-editor .view-lines');
    return active === null || (lines !== null && lines.textContent !== '' && studio.editor.instance?.getModel() != null);
  };
  return new Promise((resolve) => {
    const check = () => (shown() ? resolve() : requestAnimationFrame(check));
    requestAnimationFrame(check);
  });
}

start().catch((error: unknown) => {
  // Nothing else can show this: without core or the platform there is no window to fill.
  const root = document.getElementById('root');
  if (root) root.textContent = `MarrowStudio could not start: ${String(error)}`;
  console.error(error);
});
