import { useStudio } from './context';
import { useStore } from './store';

/** What the editor area shows while no document is open: the start card or a quiet hint. */
export function EmptyEditor() {
  const { store } = useStudio();
  const saved = useStore(store, (s) => s.project.manifestPath !== null);
  const dismissed = useStore(store, (s) => s.startCardDismissed);
  if (!saved && !dismissed) return <StartCard />;
  return (
    <p className="empty-hint" role="note">
      {saved
        ? 'No file open — choose one in the project tree, or use File ▸ New file.'
        : 'No project open — use Project ▸ New or Project ▸ Open.'}
    </p>
  );
}

function StartCard() {
  const { store, project } = useStudio();
  const recent = useStore(store, (s) => s.project.recent);
  return (
    <div className="start-card" role="region" aria-label="Start">
      <div className="start-card-top">
        <div className="eyebrow">No project open</div>
        <button
          type="button"
          className="icon-button"
          aria-label="Close start screen"
          title="Close"
          onClick={() => store.set({ startCardDismissed: true })}
        >
          ×
        </button>
      </div>
      <h2>Start a project</h2>
      <p className="muted">
        A project keeps your source, its assets and the build settings together in one folder. Marrow Studio opens nothing by itself, so
        the first project is yours to create.
      </p>
      <div className="start-actions">
        <button type="button" className="button primary" onClick={() => store.set({ newProjectOpen: true })}>
          New project…
        </button>
        <button type="button" className="button" onClick={() => void project.openProjectDialog()}>
          Open project…
        </button>
      </div>
      {recent.length > 0 && (
        <section className="recent" aria-label="Recent projects">
          <h3 className="eyebrow">Recent projects</h3>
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
        </section>
      )}
    </div>
  );
}
