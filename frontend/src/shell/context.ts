import { createContext, useContext } from 'react';
import type { Core } from '../core';
import type { Platform } from '../platform';
import type { Store } from './store';
import type { StudioState } from './state';

/** What every area of the window is handed: the platform seam, core and the window's store. */
export interface Studio {
  platform: Platform;
  core: Core;
  store: Store<StudioState>;
}

export const StudioContext = createContext<Studio | null>(null);

export function useStudio(): Studio {
  const studio = useContext(StudioContext);
  if (!studio) throw new Error('useStudio outside the studio');
  return studio;
}
