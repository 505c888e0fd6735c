/** The application's identity as the desktop shell reports it. */
export interface AppIdentity {
  name: string;
  version: string;
  description: string;
  authors?: string;
  packageName?: string;
  identifier?: string;
}

export type PlatformKind = 'desktop' | 'browser';

/**
 * The one seam to the outside world. Everything else in the front end asks this object, never
 * the environment, whether it runs in the desktop app or the browser preview.
 */
export interface Platform {
  readonly kind: PlatformKind;
  /** The shell's identity; null in the browser preview, where there is no shell. */
  readonly identity: AppIdentity | null;
  /**
   * Calls a back-end command. Resolves with its JSON result or rejects with its one error
   * string. In the browser preview every call rejects: callers skip or simulate instead.
   */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** The colour of the window around the page, following the theme. */
  setThemeColour(colour: string): void;
}

export const PREVIEW_UNAVAILABLE = 'This needs the installed desktop application.';
