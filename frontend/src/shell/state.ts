import type { CompilerBuildOptions, Diagnostic } from '../core/buildRules';
import type { Manifest, RecentProject } from '../core/rules';
import type { SourceDocument } from '../editor/document';
import type { AppIdentity, PlatformKind } from '../platform';
import { createStore, type Store } from './store';
import type { Theme } from './theme';

export type Phase = 'idle' | 'building' | 'running' | 'error';

export type OutputKind = 'success' | 'info' | 'error' | 'command';

/** One line of the Output log. */
export interface OutputEntry {
  id: number;
  kind: OutputKind;
  text: string;
  /** Milliseconds since the epoch. */
  time: number;
}

/** The open project, or the default one while none is open. */
export interface ProjectState {
  /** The manifest as canonical text; every change goes through core. */
  manifestText: string;
  /** A read-only view of manifestText. */
  manifest: Manifest;
  /** The absolute path of the .marrow file; null while the project has never been saved. */
  manifestPath: string | null;
  /** Project-relative paths (forward slashes) as the back end lists them. */
  files: string[];
  recent: RecentProject[];
}

/** One row of the switch guard's dialog. */
export interface GuardRow {
  id: string;
  name: string;
  detail: string;
  ticked: boolean;
}

export interface SwitchGuardState {
  action: string;
  rows: GuardRow[];
}

/** One entry of the back end's toolchain check, in its order: compiler, assembler, nasm, emulator. */
export interface ToolCheckEntry {
  id: 'compiler' | 'assembler' | 'nasm' | 'emulator';
  label: string;
  path: string | null;
  version: string | null;
  status: 'ready' | 'warning' | 'missing';
  message: string;
}

/** An emulator the scan found for a family. */
export interface DetectedEmulator {
  id: string;
  label: string;
  path: string;
}

/** The stored tool and appearance settings (`marrowstudio.tools`), as core reads them. */
export interface StudioSettings {
  projectsRoot: string;
  compilerPath: string;
  assemblerPath: string;
  nasmPath: string;
  mameRomsPath: string;
  emulatorPaths: string[];
  emulatorSelections: Record<string, string>;
  keepAssembly: boolean;
  amigaEditors: boolean;
  uiScale: number;
  highlightColor: string;
  [key: string]: unknown;
}

export type SetupState = 'unset' | 'ready' | 'deferred';

/** A page of the help viewer: where it was read from and its markdown. */
export interface HelpPage {
  path: string;
  content: string;
}

export type BottomTab = 'problems' | 'search' | 'output';

/** The open workshop; at most one is open at a time. */
export interface OpenWorkshop {
  /** Which workshop, e.g. 'c64Sprite'. */
  kind: string;
  /** The machine the workshop works for when the Tools menu chose one; else the active target. */
  machine: string | null;
  /** Counts openings, so opening a file in the workshop already on screen starts it afresh. */
  session?: number;
}

export interface SearchMatch {
  line: number;
  column: number;
  length: number;
  text: string;
  count: number;
}

export interface SearchResult {
  files: { path: string; matches: SearchMatch[] }[];
  total: number;
  truncated: boolean;
}

export interface SearchState {
  query: string;
  result: SearchResult | null;
  pending: boolean;
  sequence: number;
  /** The manifest of the project the result was searched in; its hits resolve against it alone. */
  projectPath: string | null;
}

export interface RevealRequest {
  documentId: string;
  line: number;
  column?: number;
  endColumn?: number;
}

/** Interface state owned by the main window. */
export interface StudioState {
  theme: Theme;
  phase: Phase;
  platformKind: PlatformKind;
  /** Known once the desktop shell has told it; never in the browser preview. */
  identity: AppIdentity | null;
  /** The project model's active target; the default project's while none is open. */
  activeTarget: string;
  /** Preview families that have built successfully here. */
  verifiedTargets: string[];
  output: OutputEntry[];
  project: ProjectState;
  documents: SourceDocument[];
  activeDocumentId: string | null;
  /** Help pages open beside the documents, the current one, and whether it is shown instead of a document. */
  helpPages: HelpPage[];
  helpIndex: number;
  helpShown: boolean;
  settings: StudioSettings;
  /** The settings and appearance previews while the Settings dialog is open. */
  settingsOpen: boolean;
  previewScale: number | null;
  previewHighlight: string | null;
  setupState: SetupState;
  wizardOpen: boolean;
  aboutOpen: boolean;
  toolCheck: ToolCheckEntry[];
  /** Family → emulators of the newest scan; empty until one answers. */
  emulators: Record<string, DetectedEmulator[]>;
  scanning: boolean;
  bottomTab: BottomTab;
  bottomExpanded: boolean;
  workshop: OpenWorkshop | null;
  startCardDismissed: boolean;
  /** The Search tab's state; the popover keeps its own text. */
  search: SearchState;
  /** Project-relative text files not open here whose size or time changed between two polls. */
  diskChanged: string[];
  codeSize: number;
  find: { open: boolean; text: string; index: number };
  reveal: RevealRequest | null;
  newProjectOpen: boolean;
  switchGuard: SwitchGuardState | null;
  /** The product of the last build, forgotten when the user moves to another document. */
  lastArtifact: string | null;
  /** The Problems list: live-check and compiler diagnostics merged, sorted. */
  problems: Diagnostic[];
  /** The compiler options the Options popover edits (stored under their key on every change). */
  compilerOptions: CompilerBuildOptions;
}

export function createStudioStore(
  initial: Pick<StudioState, 'theme' | 'platformKind' | 'project'> & Partial<StudioState>,
): Store<StudioState> {
  return createStore<StudioState>({
    phase: 'idle',
    identity: null,
    activeTarget: 'c64',
    verifiedTargets: [],
    output: [],
    documents: [],
    activeDocumentId: null,
    helpPages: [],
    helpIndex: -1,
    helpShown: false,
    settings: {
      projectsRoot: '',
      compilerPath: '',
      assemblerPath: '',
      nasmPath: '',
      mameRomsPath: '',
      emulatorPaths: [],
      emulatorSelections: {},
      keepAssembly: false,
      amigaEditors: false,
      uiScale: 1,
      highlightColor: '#f0b44d',
    },
    settingsOpen: false,
    previewScale: null,
    previewHighlight: null,
    setupState: 'unset',
    wizardOpen: false,
    aboutOpen: false,
    toolCheck: [],
    emulators: {},
    scanning: false,
    bottomTab: 'output',
    bottomExpanded: true,
    workshop: null,
    startCardDismissed: false,
    search: { query: '', result: null, pending: false, sequence: 0, projectPath: null },
    diskChanged: [],
    codeSize: 14,
    find: { open: false, text: '', index: 0 },
    reveal: null,
    newProjectOpen: false,
    switchGuard: null,
    lastArtifact: null,
    problems: [],
    compilerOptions: {
      optimize: 'default',
      arrayBase: '0',
      region: '',
      debug: false,
      showWarnings: false,
      timings: false,
      sizeReport: false,
    },
    ...initial,
  });
}
