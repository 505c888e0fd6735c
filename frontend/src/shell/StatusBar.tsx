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
  const { core, store, documents, prefs } = useStudio();
  const codeSize = useStore(store, (s) => s.codeSize);
  const phase = useStore(store, (s) => s.phase);
  const activeTarget = useStore(store, (s) => s.activeTarget);
  const platformKind = useStore(store, (s) => s.platformKind);
  const version = useStore(store, (s) => s.identity?.version ?? null);
  const scanning = useStore(store, (s) => s.scanning);
  const desktop = platformKind === 'desktop';

  return (
    <footer className="status-bar" aria-label="Status bar">
      <span className="status-item status-phase" data-phase={phase}>
        <span className="phase-light" aria-hidden="true" />
        <span>{PHASE_TEXT[phase]}</span>
      </span>
      {scanning ? (
        <span className="status-item status-scan">
          <span>Searching for emulators…</span>
          <button type="button" className="status-button" title="Stop searching. Nothing configured is lost." onClick={() => void prefs.cancelEmulatorScan()}>
            Cancel
          </button>
        </span>
      ) : (
        desktop && (
          <button type="button" className="status-item status-button" title="Search the usual folders for emulators and compilers again" onClick={() => void prefs.findTools()}>
            Find tools
          </button>
        )
      )}
      <span className="status-spacer" />
      <button
        type="button"
        className="status-item status-button"
        title={`Editor text is ${codeSize}px. Hold Ctrl or ⌘ and scroll over the editor to zoom. Click to reset.`}
        aria-label={`Editor text size ${codeSize} pixels. Click to reset.`}
        onClick={() => documents.setCodeSize(14)}
      >
        {`Code ${codeSize}px`}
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
