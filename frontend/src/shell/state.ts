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
  /** Help pages open beside the documents, and whether one is shown instead of a document. */
  helpPages: string[];
  helpShown: boolean;
  /** Project-relative text files not open here whose size or time changed between two polls. */
  diskChanged: string[];
  codeSize: number;
  find: { open: boolean; text: string; index: number };
  reveal: RevealRequest | null;
  newProjectOpen: boolean;
  switchGuard: SwitchGuardState | null;
  /** The product of the last build, forgotten when the user moves to another document. */
  lastArtifact: string | null;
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
    helpShown: false,
    diskChanged: [],
    codeSize: 14,
    find: { open: false, text: '', index: 0 },
    reveal: null,
    newProjectOpen: false,
    switchGuard: null,
    lastArtifact: null,
    ...initial,
  });
}
