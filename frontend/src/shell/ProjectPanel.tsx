import { watchable } from '../editor/watchers';
import { useStudio } from './context';
import { useStore } from './store';

/** The project beside the editor: its name and its source and text files. */
export function ProjectPanel() {
  const { store, rules, project, documents } = useStudio();
  const name = useStore(store, (s) => s.project.manifest.name);
  const manifestPath = useStore(store, (s) => s.project.manifestPath);
  const files = useStore(store, (s) => s.project.files);
  const diskChanged = useStore(store, (s) => s.diskChanged);
  const main = useStore(store, (s) => s.project.manifest.main);
  const textFiles = files.filter((f) => watchable(rules, f));

  const open = (relative: string) => {
    if (!manifestPath) return;
    const path = rules.resolveProjectPath(manifestPath, relative);
    if (path) void documents.openTextFiles([path]);
  };

  return (
    <aside className="project-panel" aria-label="Project">
      <div className="eyebrow">Project</div>
      <h1 className="project-title" title={manifestPath ?? 'Not saved yet'} onDoubleClick={() => void project.renameProject()}>
        {name}
      </h1>
      {manifestPath ? (
        <ul className="file-list" aria-label="Project files">
          {textFiles.map((f) => (
            <li key={f}>
              <button type="button" className="file-row" title={f} onClick={() => open(f)}>
                <span className="file-name">{f}</span>
                {f === main && <span className="badge">main</span>}
                {diskChanged.includes(f) && (
                  <span className="file-mark" title="Changed on disk" aria-label="Changed on disk">
                    ↻
                  </span>
                )}
              </button>
            </li>
          ))}
        </ul>
      ) : (
        <p className="muted small">Not saved yet: Project → Save chooses where it lives.</p>
      )}
    </aside>
  );
}
