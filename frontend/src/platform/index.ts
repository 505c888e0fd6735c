import { createBrowserPlatform } from './browser';
import { connectDesktopShell, createDesktopPlatform } from './desktop';
import type { Platform } from './types';

export type * from './types';

declare global {
  interface Window {
    /** In the desktop app: the command client, for automation and tests. */
    marrow?: { invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> };
  }
}

/** Finds out where the front end runs and answers the matching platform. */
export async function connectPlatform(): Promise<Platform> {
  const shell = await connectDesktopShell();
  if (!shell) return createBrowserPlatform();
  const platform = createDesktopPlatform(shell);
  window.marrow = { invoke: (command, args) => platform.invoke(command, args) };
  return platform;
}
