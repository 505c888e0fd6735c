import { useStudio } from './context';
import { useStore } from './store';

/** What the editor shows while no document is open. */
export function StartCard() {
  const { store, project, documents } = useStudio();
  const recent = useStore(store, (s) => s.project.recent);
  const saved = useStore(store, (s) => s.project.manifestPath !== null);
  const desktop = useStore(store, (s) => s.platformKind === 'desktop');
  return (
    <div className="start-card" role="region" aria-label="Start">
      <div className="eyebrow">MarrowStudio</div>
      <h2>{saved ? 'No file open' : 'Start a project'}</h2>
      <p className="muted">
        {saved
          ? 'Open a source from the project, or make a new file with File → New file.'
          : 'Create a project to get a source folder and a folder for each kind of asset, or open one you have.'}
      </p>
      <div className="start-actions">
        <button type="button" className="button primary" onClick={() => store.set({ newProjectOpen: true })}>
          New project…
        </button>
        <button type="button" className="button" onClick={() => void project.openProjectDialog()}>
          Open project…
        </button>
        <button type="button" className="button" onClick={() => void documents.newFile()}>
          New file
        </button>
      </div>
      {desktop && recent.length > 0 && (
        <nav className="recent" aria-label="Recent projects">
          <div className="eyebrow">Recent</div>
          <ul>
            {recent.map((r) => (
              <li key={r.path}>
                <button type="button" className="link-button" title={r.path} onClick={() => void project.openRecent(r.path)}>
                  <span className="recent-name">{r.name}</span>
                  <span className="recent-path">{r.path}</span>
                </button>
              </li>
            ))}
          </ul>
        </nav>
      )}
    </div>
  );
}
