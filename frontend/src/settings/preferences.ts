import { reason, type OperationContext } from '../editor/context';
import type { DetectedEmulator, SetupState, StudioSettings, ToolCheckEntry } from '../shell/state';
import { readKey, StorageKeys, writeKey } from '../shell/storage';
import { SettingsRules } from './rules';

/** What the browser preview's simulated check answers. */
export const PREVIEW_TOOL_CHECK: ToolCheckEntry[] = [
  { id: 'compiler', label: 'marrowBASIC', path: null, version: 'Demo', status: 'ready', message: 'Browser preview uses a simulated compiler.' },
  { id: 'assembler', label: 'VASM', path: null, version: '2.0f', status: 'ready', message: 'Expected minimum version is available in demo mode.' },
  { id: 'nasm', label: 'NASM', path: null, version: '2.16.01', status: 'ready', message: 'Available in demo mode for the DOS and x86-64 targets.' },
  { id: 'emulator', label: 'Emulators', path: null, version: 'Demo', status: 'warning', message: 'Add emulator folders in the desktop app to enable native Run.' },
];

export const DEFERRED_MESSAGE =
  'Toolchain search skipped, because there is nothing to find yet. Install marrowBASIC, VASM and an emulator, then use Find tools in the status bar or Check installation in Tools → Settings → Toolchain.';
const SCAN_CANCELLED_MESSAGE =
  'Emulator search cancelled. Add the folders yourself in Tools → Settings → Toolchain, or search again with Find tools in the status bar.';

/** The setup state as stored: only the two answered words count. */
export function readSetupState(stored: string | null): SetupState {
  return stored === 'ready' || stored === 'deferred' ? stored : 'unset';
}

interface ScanAnswer {
  scans: { family: string; emulators: DetectedEmulator[] }[];
  cancelled: boolean;
}

/** The folder part of a path, in the path's own separators. */
function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return path;
  if (cut === 0) return path.slice(0, 1);
  // "C:\vasm6502" keeps its drive's root.
  if (cut === 2 && path[1] === ':') return path.slice(0, 3);
  return path.slice(0, cut);
}

/**
 * The settings record, the first-run setup, the toolchain check and the emulator scan. The
 * current record lives in the store's `settings`; the Settings dialog edits a working copy and
 * previews its scale and colour through `previewScale` and `previewHighlight`.
 */
export class Preferences {
  readonly rules: SettingsRules;
  private checkSeq = 0;
  private scanSeq = 0;
  /** Set once the start-up steps have run (automation waits for it). */
  started = false;
  private watchingFolders: (() => void) | null = null;

  constructor(private readonly ctx: OperationContext) {
    this.rules = new SettingsRules(ctx.core);
    this.load();
  }

  private get desktop(): boolean {
    return this.ctx.platform.kind === 'desktop';
  }

  /**
   * Reads the stored record and setup state into the store (unreadable text gives the
   * defaults); the wizard opens while the setup is unanswered.
   */
  load(): void {
    const setupState = readSetupState(readKey(StorageKeys.setup));
    // An unanswered setup opens the wizard over the window from its first paint.
    this.ctx.store.set({ settings: this.rules.read(readKey(StorageKeys.tools)), setupState, wizardOpen: setupState === 'unset' });
  }

  /** Makes `settings` the current record and stores the whole of it. */
  store(settings: StudioSettings): void {
    this.ctx.store.set({ settings });
    writeKey(StorageKeys.tools, JSON.stringify(settings));
  }

  setSetupState(state: 'ready' | 'deferred'): void {
    this.ctx.store.set({ setupState: state });
    writeKey(StorageKeys.setup, state);
  }

  /**
   * The start-up steps of the settings: the wizard while the setup is unanswered, the Projects
   * folder from the back end when empty, then the check and the scan when the setup is ready.
   * The scan runs again whenever the emulator folders or the active target change while the
   * setup is ready.
   */
  async start(): Promise<void> {
    const { store } = this.ctx;
    if (this.desktop && store.get().settings.projectsRoot.trim() === '') {
      try {
        const root = await this.ctx.platform.invoke<string>('default_projects_root');
        if (typeof root === 'string' && root !== '') this.store({ ...store.get().settings, projectsRoot: root });
      } catch {
        // Without a default the dialogs start where the platform chooses; the field stays empty.
      }
    }
    if (store.get().setupState === 'ready') {
      void this.runToolCheck(store.get().settings);
      void this.runEmulatorScan(store.get().settings);
    }
    this.watchEmulatorFolders();
    this.started = true;
  }

  /** How many toolchain checks and emulator scans have started since the window opened. */
  get searches(): { checks: number; scans: number } {
    return { checks: this.checkSeq, scans: this.scanSeq };
  }

  private watchEmulatorFolders(): void {
    if (this.watchingFolders) return;
    const { store } = this.ctx;
    let folders = JSON.stringify(store.get().settings.emulatorPaths);
    let target = store.get().activeTarget;
    this.watchingFolders = store.subscribe(() => {
      const state = store.get();
      const nextFolders = JSON.stringify(state.settings.emulatorPaths);
      if (nextFolders === folders && state.activeTarget === target) return;
      folders = nextFolders;
      target = state.activeTarget;
      if (state.setupState === 'ready') void this.runEmulatorScan(state.settings);
    });
  }

  stop(): void {
    this.watchingFolders?.();
    this.watchingFolders = null;
  }

  // --- the Settings dialog ----------------------------------------------------------------

  /** Opens Settings; the dialog takes its working copy from the current record. */
  openSettings(): void {
    this.ctx.store.set({ settingsOpen: true, previewScale: null, previewHighlight: null });
  }

  /** Shows the working copy's scale and colour across the window while the dialog is open. */
  preview(draft: Pick<StudioSettings, 'uiScale' | 'highlightColor'>): void {
    const saved = this.ctx.store.get().settings;
    this.ctx.store.set({
      previewScale: draft.uiScale === saved.uiScale ? null : draft.uiScale,
      previewHighlight: draft.highlightColor === saved.highlightColor ? null : draft.highlightColor,
    });
  }

  cancelSettings(): void {
    this.ctx.store.set({ settingsOpen: false, previewScale: null, previewHighlight: null });
  }

  /** "Save settings": the working copy becomes the record, is stored and checked. */
  async saveSettings(draft: StudioSettings): Promise<void> {
    // The Target menu may have chosen an emulator while the dialog was open; that choice stands.
    const settings = { ...draft, emulatorSelections: this.ctx.store.get().settings.emulatorSelections };
    this.store(settings);
    this.ctx.store.set({ settingsOpen: false, previewScale: null, previewHighlight: null });
    await this.runToolCheck(settings);
  }

  // --- the toolchain check ----------------------------------------------------------------

  /**
   * Checks the tools `settings` name, shows the entries, adopts the paths the check found and
   * reports. An answer overtaken by a newer check is dropped. Answers the settings with the
   * adopted paths when something was adopted, else null.
   */
  async runToolCheck(settings: StudioSettings): Promise<StudioSettings | null> {
    const { store, report, platform } = this.ctx;
    const seq = ++this.checkSeq;
    if (!this.desktop) {
      store.set({ toolCheck: PREVIEW_TOOL_CHECK });
      this.reportCheck(PREVIEW_TOOL_CHECK);
      return null;
    }
    let entries: ToolCheckEntry[];
    try {
      entries = await platform.invoke<ToolCheckEntry[]>('check_tools', { settings });
    } catch (error) {
      if (seq === this.checkSeq) report('error', `Toolchain check failed: ${reason(error)}`);
      return null;
    }
    if (seq !== this.checkSeq) return null;
    store.set({ toolCheck: entries });
    const adopted = this.adoptFound(settings, entries);
    // Only the adopted paths go into the current record: the check may answer after the
    // record changed (a save, the Target menu's choices), and a stale copy must not undo that.
    if (adopted) {
      const current = store.get().settings;
      const patch: Partial<StudioSettings> = {};
      for (const key of ['compilerPath', 'assemblerPath', 'nasmPath'] as const) {
        if (adopted[key] !== settings[key]) patch[key] = adopted[key];
      }
      this.store({ ...current, ...patch });
    }
    this.reportCheck(entries);
    return adopted;
  }

  /** The settings with the paths the check found, or null when there is nothing to adopt. */
  adoptFound(settings: StudioSettings, entries: ToolCheckEntry[]): StudioSettings | null {
    const found = (id: ToolCheckEntry['id']) => entries.find((e) => e.id === id)?.path ?? null;
    const next = { ...settings };
    let changed = false;
    const compiler = found('compiler');
    if (compiler && compiler !== settings.compilerPath) {
      next.compilerPath = compiler;
      changed = true;
    }
    const assembler = found('assembler');
    if (assembler && settings.assemblerPath === '') {
      next.assemblerPath = folderOf(assembler);
      changed = true;
    }
    const nasm = found('nasm');
    if (nasm && nasm !== settings.nasmPath) {
      next.nasmPath = nasm;
      changed = true;
    }
    return changed ? next : null;
  }

  private reportCheck(entries: ToolCheckEntry[]): void {
    const notReady = entries.filter((e) => e.status !== 'ready');
    if (notReady.length === 0) this.ctx.report('success', 'Toolchain check passed.');
    else this.ctx.report('info', notReady.map((e) => `${e.label}: ${e.message}`).join('\n'));
  }

  // --- the emulator scan ------------------------------------------------------------------

  /** Searches the emulator folders; only the newest scan's answer is kept. */
  async runEmulatorScan(settings: StudioSettings): Promise<void> {
    const { store, report, platform } = this.ctx;
    const seq = ++this.scanSeq;
    if (!this.desktop) {
      store.set({ emulators: {}, scanning: false });
      return;
    }
    store.set({ scanning: true });
    try {
      const answer = await platform.invoke<ScanAnswer>('scan_emulators', { settings });
      if (seq !== this.scanSeq) return;
      const emulators: Record<string, DetectedEmulator[]> = {};
      for (const scan of answer.scans) emulators[scan.family] = scan.emulators;
      store.set({ emulators, scanning: false });
      if (answer.cancelled) report('info', SCAN_CANCELLED_MESSAGE);
    } catch (error) {
      if (seq !== this.scanSeq) return;
      store.set({ emulators: {}, scanning: false });
      report('error', `Emulator discovery failed: ${reason(error)}`);
    }
  }

  /** The status bar's Cancel: the back end stops the running scan, which then answers. */
  async cancelEmulatorScan(): Promise<void> {
    if (!this.desktop) return;
    try {
      await this.ctx.platform.invoke('cancel_emulator_scan');
    } catch (error) {
      this.ctx.report('error', `Could not cancel the emulator search: ${reason(error)}`);
    }
  }

  /** The status bar's Find tools: the user says the tools are there, so look for them. */
  async findTools(): Promise<void> {
    this.setSetupState('ready');
    const settings = this.ctx.store.get().settings;
    await Promise.all([this.runToolCheck(settings), this.runEmulatorScan(settings)]);
  }

  // --- the first-run wizard ---------------------------------------------------------------

  /** "Continue": the tools are there; check and scan, and go on to the project step. */
  wizardContinue(): void {
    this.setSetupState('ready');
    const settings = this.ctx.store.get().settings;
    void this.runToolCheck(settings);
    void this.runEmulatorScan(settings);
  }

  /** "I will install these later". */
  wizardLater(): void {
    this.setSetupState('deferred');
    this.ctx.report('info', DEFERRED_MESSAGE);
  }

  /** "Create a project…": an unanswered setup counts as Continue; then New Project opens. */
  wizardCreateProject(): void {
    if (this.ctx.store.get().setupState === 'unset') this.wizardContinue();
    this.ctx.store.set({ wizardOpen: false, newProjectOpen: true });
  }

  /** "Not now", Escape or the close button, at either step. */
  wizardClose(): void {
    if (this.ctx.store.get().setupState === 'unset') this.setSetupState('deferred');
    this.ctx.store.set({ wizardOpen: false });
  }
}
