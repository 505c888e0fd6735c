import { createContext, useContext } from 'react';
import type { BuildArea } from '../build/area';
import type { Core } from '../core';
import type { Rules } from '../core/rules';
import type { EditorController } from '../editor/controller';
import type { OperationContext } from '../editor/context';
import type { Documents } from '../editor/documents';
import type { Watchers } from '../editor/watchers';
import type { HelpPages } from '../help/help';
import type { Platform } from '../platform';
import type { ProjectModel } from '../project/model';
import type { Preferences } from '../settings/preferences';
import type { DialogFolders } from './dialogFolders';
import type { Reporter } from './log';
import type { Store } from './store';
import type { WorkshopOperations } from '../workshops/common/operations';
import type { StudioState } from './state';

/** What every area of the window is handed: the platform seam, core, the store and the operations. */
export interface Studio {
  ctx: OperationContext;
  platform: Platform;
  core: Core;
  rules: Rules;
  store: Store<StudioState>;
  report: Reporter;
  documents: Documents;
  project: ProjectModel;
  editor: EditorController;
  watchers: Watchers;
  /** Build, check and run. */
  build: BuildArea;
  dialogs: DialogFolders;
  /** What every workshop is handed: includes, asset saves and opening or closing a workshop. */
  workshops: WorkshopOperations;
  /** Settings, first-run setup, toolchain check and emulator scan. */
  prefs: Preferences;
  /** The help viewer's pages: guides, the language help, links and Back. */
  help: HelpPages;
  /** The Projects folder of the settings, else the back end's default. */
  projectsFolder(): Promise<string | null>;
}

export const StudioContext = createContext<Studio | null>(null);

export function useStudio(): Studio {
  const studio = useContext(StudioContext);
  if (!studio) throw new Error('useStudio outside the studio');
  return studio;
}
