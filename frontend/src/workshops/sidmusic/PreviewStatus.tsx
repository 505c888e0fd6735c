import { useMemo, useSyncExternalStore } from 'react';
import { Modal } from '../../shell/Modal';
import type { RenderProgressStore } from './preview';
import type { PreviewPlan, SidRules } from './rules';

/**
 * The transport's status line. While a render runs it says how far it has got, heard from the
 * progress store: only this line redraws per slice, never the workshop around it.
 */
export function TransportStatus({ progress, rules, idle }: { progress: RenderProgressStore; rules: SidRules; idle: string }) {
  const now = useSyncExternalStore(progress.subscribe, progress.get);
  // The screen redraws this line with every position change; core words a change of progress only.
  const rendering = useMemo(() => (now ? rules.renderStatus(now.seconds, now.percent) : null), [now, rules]);
  return (
    <span className="sid-position" aria-label="Transport status" aria-live="polite">
      {rendering ?? idle}
    </span>
  );
}

/** Asks before holding a song too long for its buffers; the first two minutes are offered. */
export function LongPreviewDialog({ plan, onCancel, onConfirm }: { plan: PreviewPlan; onCancel(): void; onConfirm(): void }) {
  return (
    <Modal eyebrow="SID Music Workshop" title="This preview is long" closeLabel="Cancel" onCancel={onCancel}>
      <p className="modal-text">{plan.dialogText}</p>
      <p className="modal-text">{plan.explanation}</p>
      <div className="modal-buttons">
        <button type="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="primary" data-autofocus onClick={onConfirm}>
          Play the first 2 minutes
        </button>
      </div>
    </Modal>
  );
}
