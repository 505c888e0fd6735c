/** One toolbar button of a workshop. */
export interface ToolbarAction {
  label: string;
  onClick(): void;
  disabled?: boolean;
  title?: string;
}

/** The row every workshop opens with: its name, its file actions, and Back to code at the end. */
export function WorkshopToolbar({ title, subtitle, actions, onBack }: { title: string; subtitle: string; actions: ToolbarAction[]; onBack(): void }) {
  return (
    <header className="workshop-toolbar">
      <div className="workshop-heading">
        <h1>{title}</h1>
        <span className="workshop-subtitle">{subtitle}</span>
      </div>
      <div role="toolbar" aria-label={`${title} toolbar`} className="workshop-actions">
        {actions.map((a) => (
          <button key={a.label} type="button" onClick={a.onClick} disabled={a.disabled} title={a.title}>
            {a.label}
          </button>
        ))}
        <button type="button" className="workshop-back" onClick={onBack}>
          Back to code
        </button>
      </div>
    </header>
  );
}
