import { useEffect, useState } from 'react';
import { reason } from '../../editor/context';
import { Modal } from '../../shell/Modal';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { offThread } from '../common/worker';
import { SPRITE_SUFFIXES, type SpriteProject, type SpriteRules } from './rules';

interface Choice {
  key: string;
  fileName: string;
  project: SpriteProject;
  ticked: boolean;
}

/** How a C64 sprite include is written through the common include writer. */
export function spriteIncludeExport(rules: SpriteRules): IncludeExport {
  return {
    kind: 'sprites',
    target: 'c64',
    normalise: (name) => rules.includeName(name),
    refusal: 'Sprite include names must end in -sprites.mbi and stay inside src/.',
    what: 'C64 sprite include',
    failureWhat: 'C64 sprite include',
  };
}

/**
 * The sprites of the export, in the project's order: the one being edited comes from memory
 * (first, when the project does not list it yet); files that cannot be read are skipped.
 */
export function exportChoices(
  rules: SpriteRules,
  assets: { path: string; fileName: string; text: string }[],
  current: { path: string | null; project: SpriteProject },
): Choice[] {
  const choices: Choice[] = [];
  for (const a of assets) {
    if (a.path === current.path) {
      choices.push({ key: a.path, fileName: a.fileName, project: current.project, ticked: true });
      continue;
    }
    try {
      choices.push({ key: a.path, fileName: a.fileName, project: rules.read(a.text), ticked: true });
    } catch {
      // An asset that cannot be read is left out of the list.
    }
  }
  if (!current.path || !assets.some((a) => a.path === current.path)) {
    const fileName = current.path ? current.path.split(/[\\/]/).pop() ?? 'sprite' : 'sprite';
    choices.unshift({ key: current.path ?? '(current)', fileName, project: current.project, ticked: true });
  }
  return choices;
}

export function SpriteExportDialog({
  ops,
  rules,
  current,
  onClose,
  onExported,
}: {
  ops: WorkshopOperations;
  rules: SpriteRules;
  current: { path: string | null; project: SpriteProject };
  onClose(): void;
  onExported(fileName: string): void;
}) {
  const [name, setName] = useState('c64-sprites.mbi');
  const [existing, setExisting] = useState<string[] | null>(null);
  const [choices, setChoices] = useState<Choice[] | null>(null);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    Promise.all([ops.listAssets('sprites', SPRITE_SUFFIXES), ops.listIncludes('sprites')])
      .then(([assets, includes]) => {
        if (!live) return;
        setChoices(exportChoices(rules, assets, current));
        setExisting(includes);
      })
      .catch((e) => {
        if (!live) return;
        setError(`Could not load C64 sprite export options: ${reason(e)}`);
        setChoices(exportChoices(rules, [], current));
        setExisting([]);
      });
    return () => {
      live = false;
    };
    // The lists are filled once each time the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    let include: string;
    try {
      include = rules.exportName(name);
    } catch (err) {
      return setError(reason(err));
    }
    const selected = (choices ?? []).filter((c) => c.ticked);
    if (selected.length === 0) return setError('Select at least one C64 sprite to include.');
    setError('');
    const sprites = selected.map((c) => ({ fileName: c.fileName, project: c.project }));
    setBusy(true);
    let text: string;
    try {
      text = await offThread({ kind: 'call', name: 'spriteInclude', args: { sprites } }, () => rules.include(sprites));
    } catch (err) {
      setBusy(false);
      return setError(reason(err));
    }
    // Only the browser preview downloads: the desktop shell saves no downloads, and without an
    // open project the include writer writes nothing, as it does for any exporter.
    if (!ops.desktop) {
      setBusy(false);
      ops.download(include.split('/').pop() ?? include, text, 'text/plain');
      onExported(include.split('/').pop() ?? include);
      onClose();
      return;
    }
    // Refusals and write failures are reported in the Output log; the dialog only keeps its
    // own validation errors.
    const written = await ops.writeInclude(spriteIncludeExport(rules), include, text);
    setBusy(false);
    if (written) onExported(ops.fileName(written));
    onClose();
  };

  const pickExisting = existing === null ? 'Loading existing includes…' : existing.length ? 'Select an existing *-sprites.mbi file…' : 'No existing sprite includes';
  const safeLine =
    existing === null
      ? 'Loading existing sprite includes…'
      : existing.length
        ? `${existing.length} existing sprite include(s) available.`
        : 'No existing *-sprites.mbi files found in src/.';

  return (
    <Modal eyebrow="C64 Sprite Workshop" title="Export sprite include" closeLabel="Cancel" onCancel={onClose} className="sprite-export">
      <p className="modal-text">Write the current C64 sprite frames to a reusable .mbi include.</p>
      <form className="workshop-form" onSubmit={(e) => void submit(e)}>
        <label>
          Include file name
          <input type="text" value={name} onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
        <p className="workshop-note">Type a new name below, or choose one of the existing safe sprite includes. The .mbi extension is added automatically.</p>
        <label>
          Choose existing sprite include
          <select value="" onChange={(e) => e.target.value && setName(e.target.value)} disabled={!existing?.length}>
            <option value="">{pickExisting}</option>
            {(existing ?? []).map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
        <p className="workshop-note">
          <strong>Safe export targets</strong> · {safeLine}
        </p>
        <fieldset className="sprite-export-list">
          <legend>C64 sprites to include</legend>
          {choices === null ? (
            <p className="workshop-note">Loading project sprites…</p>
          ) : choices.length === 0 ? (
            <p className="workshop-note">No C64 sprite projects are available.</p>
          ) : (
            choices.map((c, i) => (
              <label key={c.key} className="sprite-check">
                <input
                  type="checkbox"
                  checked={c.ticked}
                  onChange={(e) => {
                    const ticked = e.target.checked;
                    setChoices((list) => list && list.map((x, j) => (j === i ? { ...x, ticked } : x)));
                  }}
                />
                {c.fileName}
                <span className="workshop-note-inline">
                  {c.project.frames.length} {c.project.frames.length === 1 ? 'frame' : 'frames'} · {c.project.mode}
                </span>
              </label>
            ))
          )}
        </fieldset>
        {error && (
          <p className="workshop-alert" role="alert">
            {error}
          </p>
        )}
        <div className="modal-buttons">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy}>
            Export .mbi
          </button>
        </div>
      </form>
    </Modal>
  );
}
