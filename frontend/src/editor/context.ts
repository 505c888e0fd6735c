import type { Core } from '../core';
import type { Rules } from '../core/rules';
import type { Platform } from '../platform';
import type { ProjectFiles } from '../project/backend';
import type { DialogFolders } from '../shell/dialogFolders';
import type { Reporter } from '../shell/log';
import type { StudioState } from '../shell/state';
import type { Store } from '../shell/store';

/** What the project model and the documents share: the window's store and its doors out. */
export interface OperationContext {
  store: Store<StudioState>;
  platform: Platform;
  core: Core;
  rules: Rules;
  files: ProjectFiles;
  dialogs: DialogFolders;
  report: Reporter;
  /** The Projects folder of the settings, else the back end's default; null without one. */
  projectsFolder(): Promise<string | null>;
}

/** The error text of a rejected back-end call or a thrown core error. */
export function reason(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
