import { useState } from 'react';
import { Modal } from '../../shell/Modal';
import type { AssetCreate, AssetToOpen, WorkshopOperations } from './operations';

export interface NewAssetWording {
  /** The workshop's name above the title. */
  eyebrow: string;
  /** "New Sprite". */
  title: string;
  /** "Create and save a blank sprite in the current project." */
  intro: string;
  /** "Sprite name". */
  field: string;
  /** "Enter a sprite name." */
  empty: string;
  /** "Sprite name cannot contain folder separators." */
  separator: string;
}

/**
 * The New dialog of every workshop: one name field, refused in the dialog when empty or when
 * it holds a folder separator, then created through the common create procedure (which reports
 * its own success or failure in the Output log).
 */
export function NewAssetDialog({
  ops,
  wording,
  defaultName,
  blank,
  onClose,
  onCreated,
}: {
  ops: WorkshopOperations;
  wording: NewAssetWording;
  defaultName: string;
  /** Everything the create needs but the typed name. */
  blank: () => Omit<AssetCreate, 'typedName'>;
  onClose(): void;
  onCreated(asset: AssetToOpen): void;
}) {
  const [name, setName] = useState(defaultName);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    const typed = name.trim();
    if (!typed) return setError(wording.empty);
    if (/[/\\]/.test(typed)) return setError(wording.separator);
    setBusy(true);
    const created = await ops.createAsset({ ...blank(), typedName: typed });
    setBusy(false);
    if (!created) return;
    onCreated(created);
    onClose();
  };
  return (
    <Modal eyebrow={wording.eyebrow} title={wording.title} closeLabel="Cancel" onCancel={onClose}>
      <p className="modal-text">{wording.intro}</p>
      <form className="workshop-form" onSubmit={(e) => void submit(e)}>
        <label>
          {wording.field}
          <input type="text" value={name} onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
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
            Create
          </button>
        </div>
      </form>
    </Modal>
  );
}
