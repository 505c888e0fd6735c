import { useState, type ReactNode } from 'react';
import { Modal } from '../../shell/Modal';
import type { AssetCreate, AssetToOpen, WorkshopOperations } from './operations';
import { FormEnd } from './FormEnd';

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
  typedName,
  onClose,
  onCreated,
  children,
}: {
  ops: WorkshopOperations;
  wording: NewAssetWording;
  defaultName: string;
  /** Everything the create needs but the typed name, which it may use (a sound is named after its file). */
  blank: (typedName: string) => Omit<AssetCreate, 'typedName'>;
  /** The file name a typed name becomes, where the workshop rewrites its suffix; else as typed. */
  typedName?(typed: string): string;
  onClose(): void;
  onCreated(asset: AssetToOpen): void;
  /** The workshop's own choices below the name (the Apple II's preset). */
  children?: ReactNode;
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
    const created = await ops.createAsset({ ...blank(typed), typedName: typedName ? typedName(typed) : typed });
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
        {children}
        <FormEnd error={error} onClose={onClose} submit="Create" busy={busy} />
      </form>
    </Modal>
  );
}
