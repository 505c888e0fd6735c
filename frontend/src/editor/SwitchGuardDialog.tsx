import { useEffect, useState } from 'react';
import { useStudio } from '../shell/context';
import { Modal } from '../shell/Modal';
import { useStore } from '../shell/store';

/** "Save changes before …?": tick the edited files to keep; the rest is discarded. */
export function SwitchGuardDialog() {
  const { store, rules, documents } = useStudio();
  const guard = useStore(store, (s) => s.switchGuard);
  const [ticked, setTicked] = useState<Set<string>>(new Set());

  useEffect(() => setTicked(new Set(guard?.rows.map((r) => r.id) ?? [])), [guard]);
  if (!guard) return null;

  const total = guard.rows.length;
  const texts = rules.switchGuardTexts(total, ticked.size);
  const toggle = (id: string) =>
    setTicked((old) => {
      const next = new Set(old);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const cancel = () => documents.answerSwitchGuard(null);
  const go = () => documents.answerSwitchGuard(guard.rows.filter((r) => ticked.has(r.id)).map((r) => r.id));

  return (
    <Modal eyebrow="Unsaved changes" title={`Save changes before ${guard.action}?`} closeLabel="Cancel and keep the current project" onCancel={cancel}>
      <p className="modal-text">
        These open files have edits that are not on disk. Tick the ones to keep; anything left unticked is discarded when the switch goes ahead.
      </p>
      <ul className="guard-list">
        {guard.rows.map((row) => (
          <li key={row.id}>
            <label className="guard-row">
              <input type="checkbox" checked={ticked.has(row.id)} onChange={() => toggle(row.id)} />
              <span className="guard-name">{row.name}</span>
              <span className="guard-detail">{row.detail}</span>
            </label>
          </li>
        ))}
      </ul>
      <p className="modal-summary" aria-live="polite">
        {texts.summary}
      </p>
      <footer className="modal-buttons">
        <button type="button" className="button" onClick={cancel}>
          Cancel
        </button>
        <button type="button" className="button primary" onClick={go} data-autofocus>
          {texts.button}
        </button>
      </footer>
    </Modal>
  );
}
