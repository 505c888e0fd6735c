import { StatusBar } from './StatusBar';

/** The main window: the workspace above the status bar. */
export function App() {
  return (
    <div className="studio">
      <main className="workspace" aria-label="Workspace" />
      <StatusBar />
    </div>
  );
}
