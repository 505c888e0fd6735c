/** A workshop dialog's end: what refused the form, if anything, then Cancel and the submit button. */
export function FormEnd({ error, onClose, submit, busy }: { error?: string | null; onClose(): void; submit: string; busy?: boolean }) {
  return (
    <>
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
          {submit}
        </button>
      </div>
    </>
  );
}
