import { useStudio } from './context';
import { type Phase } from './state';
import { useStore } from './store';

const PHASE_TEXT: Record<Phase, string> = {
  idle: 'Ready',
  building: 'Building',
  running: 'Emulator running',
  error: 'Needs attention',
};

export function StatusBar() {
  const { core, store, documents } = useStudio();
  const codeSize = useStore(store, (s) => s.codeSize);
  const phase = useStore(store, (s) => s.phase);
  const activeTarget = useStore(store, (s) => s.activeTarget);
  const platformKind = useStore(store, (s) => s.platformKind);
  const version = useStore(store, (s) => s.identity?.version ?? null);

  return (
    <footer className="status-bar" aria-label="Status bar">
      <span className="status-item status-phase" data-phase={phase}>
        <span className="phase-light" aria-hidden="true" />
        <span>{PHASE_TEXT[phase]}</span>
      </span>
      <span className="status-spacer" />
      <button
        type="button"
        className="status-item status-button"
        title="Reset code size"
        aria-label={`Code size ${codeSize} pixels: reset`}
        onClick={() => documents.setCodeSize(14)}
      >
        {`${codeSize} px`}
      </button>
      <span className="status-item" data-testid="status-target">
        {core.targetLabel(activeTarget)}
      </span>
      <span className="status-item">UTF-8</span>
      <span className="status-item" data-testid="status-mode">
        {platformKind === 'desktop' ? 'Desktop' : 'Browser preview'}
      </span>
      {version !== null && (
        <span
          className="status-item"
          data-testid="status-version"
          title={`Marrow Studio ${version}, built ${__BUILD_DATE__} from ${__BUILD_COMMIT__}`}
        >
          {`v${version} · ${__BUILD_COMMIT__}`}
        </span>
      )}
    </footer>
  );
}
