import type { AppIdentity, PlatformKind } from '../platform';
import { createStore, type Store } from './store';
import type { Theme } from './theme';

export type Phase = 'idle' | 'building' | 'running' | 'error';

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
}

export function createStudioStore(initial: Pick<StudioState, 'theme' | 'platformKind'>): Store<StudioState> {
  return createStore<StudioState>({
    phase: 'idle',
    identity: null,
    activeTarget: 'c64',
    verifiedTargets: [],
    ...initial,
  });
}
