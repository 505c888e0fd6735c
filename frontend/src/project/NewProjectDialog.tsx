import { useEffect, useState } from 'react';
import { reason } from '../editor/context';
import { useStudio } from '../shell/context';
import { Modal } from '../shell/Modal';
import { useStore } from '../shell/store';

/** The New Project dialog: opened from Project → New, the start card and the wizard. */
export function NewProjectDialog() {
  const { store } = useStudio();
  const open = useStore(store, (s) => s.newProjectOpen);
  return open ? <NewProjectForm /> : null;
}

function NewProjectForm() {
  const { store, core, rules, platform, project, projectsFolder } = useStudio();
  const verified = useStore(store, (s) => s.verifiedTargets);
  const [name, setName] = useState('Untitled Project');
  const [parent, setParent] = useState(project.rememberedParent ?? '');
  const [target, setTarget] = useState('c64');
  const [empty, setEmpty] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const desktop = platform.kind === 'desktop';

  useEffect(() => {
    if (project.rememberedParent !== null) return;
    let live = true;
    void projectsFolder().then((folder) => {
      if (live && folder) setParent((p) => p || folder);
    });
    return () => {
      live = false;
    };
  }, [project, projectsFolder]);

  const close = () => store.set({ newProjectOpen: false });
  const browse = async () => {
    try {
      const folder = await platform.openFolder({ title: 'Parent folder', defaultPath: parent || undefined });
      if (folder) setParent(folder);
    } catch (e) {
      setError(`Could not choose folder: ${reason(e)}`);
    }
  };
  const create = () => {
    const problem = rules.newProjectCheck(name, parent, desktop);
    if (problem) {
      setError(problem);
      return;
    }
    void project.createProject(parent.trim(), name.trim(), target, empty);
  };

  return (
    <Modal eyebrow="Workspace" title="New Project" closeLabel="Close new project dialog" onCancel={close} className="new-project">
      <p className="modal-text">Create a project folder with source, sprite, charset, sound, music, generated, and build folders.</p>
      <form
        className="form"
        onSubmit={(e) => {
          e.preventDefault();
          create();
        }}
      >
        {error && (
          <div className="form-error" role="alert">
            {error}
          </div>
        )}
        <label className="field">
          <span>Project name</span>
          <input value={name} onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
        <div className="field">
          <label htmlFor="new-project-parent">Parent folder</label>
          <div className="field-row">
            <input id="new-project-parent" value={parent} onChange={(e) => setParent(e.target.value)} />
            <button type="button" className="button" disabled={!desktop} onClick={() => void browse()}>
              Browse…
            </button>
          </div>
        </div>
        <label className="field">
          <span>Computer</span>
          <select value={target} onChange={(e) => setTarget(e.target.value)}>
            {core.machines(verified).map((m) => (
              <option key={m.id} value={m.id}>
                {m.levelLabel}
              </option>
            ))}
          </select>
        </label>
        <fieldset className="field">
          <legend>Project files</legend>
          <label className="check">
            <input type="checkbox" checked={empty} onChange={(e) => setEmpty(e.target.checked)} />
            <span>Create an empty project</span>
          </label>
          <p className="note">
            No <code>src/main.mbs</code> is written, so the project starts with no source file. The folders are still created.
          </p>
        </fieldset>
        <footer className="modal-buttons">
          <button type="button" className="button" onClick={close}>
            Cancel
          </button>
          <button type="submit" className="button primary">
            Create Project
          </button>
        </footer>
      </form>
    </Modal>
  );
}
