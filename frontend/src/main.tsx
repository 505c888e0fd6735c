import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { loadCore } from './core';
import { connectPlatform } from './platform';
import { App } from './shell/App';
import { StudioContext } from './shell/context';
import { createStudioStore } from './shell/state';
import { applyTheme, readStoredTheme } from './shell/theme';
import './shell/theme.css';
import './shell/app.css';

async function start() {
  const theme = readStoredTheme();
  applyTheme(theme, null);
  const [platform, core] = await Promise.all([connectPlatform(), loadCore()]);
  applyTheme(theme, platform);
  const store = createStudioStore({ theme, platformKind: platform.kind });
  if (platform.identity) store.set({ identity: platform.identity });

  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <StudioContext.Provider value={{ platform, core, store }}>
        <App />
      </StudioContext.Provider>
    </StrictMode>,
  );
}

start().catch((error: unknown) => {
  // Nothing else can show this: without core or the platform there is no window to fill.
  const root = document.getElementById('root');
  if (root) root.textContent = `MarrowStudio could not start: ${String(error)}`;
  console.error(error);
});
