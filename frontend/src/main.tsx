import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { loadCore } from './core';
import { connectPlatform } from './platform';
import { App } from './shell/App';
import { StudioContext } from './shell/context';
import { createOperations } from './shell/studio';
import { EditorController } from './editor/controller';
import { monacoMarkerSink } from './build/markers';
import { keepUnsavedEdits, offerKeptEdits } from './editor/recovery';
import type { Studio } from './shell/context';
import { applyTheme, readStoredTheme } from './shell/theme';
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

async function start() {
  const theme = readStoredTheme();
  applyTheme(theme, null);
  const [platform, core] = await Promise.all([connectPlatform(), loadCore()]);
  performance.mark('marrow.startup.connected');
  applyTheme(theme, platform);
  const operations = createOperations(platform, core, theme);
  const studio: Studio = { ...operations, editor: new EditorController(operations.ctx, operations.documents) };
  window.studio = studio;
  applyAppearance(studio.store, platform, studio.prefs.rules);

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
  studio.build.checker.markers = monacoMarkerSink(studio.rules, studio.store);
  studio.build.checker.start();
  await studio.project.restoreLastProject();
  performance.mark('marrow.startup.restored');
  markStartupReady(studio);
  await offerKeptEdits(platform, studio.documents);
  keepUnsavedEdits(studio.store);
}

/**
 * Marks the moment the restored source is on screen and the editor takes typing, for the
 * start-up benchmark (performance entry "marrow.startup.ready").
 */
function markStartupReady(studio: Studio): void {
  const shown = () => {
    const active = studio.store.get().activeDocumentId;
    const lines = document.querySelector('.monaco-editor .view-lines');
    return active === null || (lines !== null && lines.textContent !== '' && studio.editor.instance?.getModel() != null);
  };
  const check = () => {
    if (shown()) performance.mark('marrow.startup.ready');
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}

start().catch((error: unknown) => {
  // Nothing else can show this: without core or the platform there is no window to fill.
  const root = document.getElementById('root');
  if (root) root.textContent = `MarrowStudio could not start: ${String(error)}`;
  console.error(error);
});
