import { createBrowserPlatform } from './browser';
import { connectDesktopShell, createDesktopPlatform, type DialogKind } from './desktop';
import type { Platform } from './types';

export type * from './types';
export { keptStoreFor, storedKeysSaver, type KeptEntry, type KeptStore } from './kept';

declare global {
  interface Window {
    /** In the desktop app: the command client and the native dialogs, for automation and tests. */
    marrow?: {
      invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
      /** Shows a native dialog through the platform and answers what the platform answers. */
      dialog(kind: DialogKind, options: object): Promise<unknown>;
    };
  }
}

/** The platform's dialog function for each kind the shell knows. */
function platformDialog(platform: Platform, kind: DialogKind, options: object): Promise<unknown> {
  switch (kind) {
    case 'openFile':
      return platform.openFile(options);
    case 'openFolder':
      return platform.openFolder(options);
    case 'saveFile':
      return platform.saveFile(options);
    case 'message':
      return platform.message(options as Parameters<Platform['message']>[0]);
    case 'ask':
      return platform.ask(options as Parameters<Platform['ask']>[0]);
    case 'prompt':
      return platform.prompt(options);
  }
  return Promise.reject(`There is no dialog of kind ${String(kind)}.`);
}

/** Finds out where the front end runs and answers the matching platform. */
export async function connectPlatform(): Promise<Platform> {
  const shell = await connectDesktopShell();
  if (!shell) return createBrowserPlatform();
  const platform = createDesktopPlatform(shell);
  window.marrow = {
    invoke: (command, args) => platform.invoke(command, args),
    dialog: (kind, options) => platformDialog(platform, kind, options),
  };
  return platform;
}
