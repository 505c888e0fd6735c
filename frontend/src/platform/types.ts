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

/** A file-type filter of a native file dialog: a label and extensions without dots. */
export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface FileDialogOptions {
  title?: string;
  /** The folder to start in, or a path whose file name is proposed (save dialogs). */
  defaultPath?: string;
  filters?: FileFilter[];
}

export interface OpenFileDialogOptions extends FileDialogOptions {
  multiple?: boolean;
}

export interface MessageDialogOptions {
  title?: string;
  message: string;
  kind?: 'info' | 'warning' | 'error';
  /** Button labels; the first is the default. One "OK" button when absent. */
  buttons?: string[];
}

export interface AskDialogOptions {
  title?: string;
  message: string;
  kind?: 'info' | 'warning' | 'error';
}

export interface PromptDialogOptions {
  title?: string;
  message?: string;
  defaultValue?: string;
}

/**
 * The one seam to the outside world. Everything else in the front end asks this object, never
 * the environment, whether it runs in the desktop app or the browser preview.
 */
/** One file of a drag; `utf8` is false for a path whose bytes are not UTF-8 (no command can name it). */
export interface DraggedPath {
  path: string;
  utf8: boolean;
}

export interface ShellDrag {
  phase: 'enter' | 'over' | 'drop' | 'leave';
  paths: DraggedPath[];
  x: number;
  y: number;
}

export interface Platform {
  readonly kind: PlatformKind;
  /** The shell's identity; null in the browser preview, where there is no shell. */
  readonly identity: AppIdentity | null;
  /** The project manifest the studio was started with (its one command-line argument), or null. */
  readonly launchProject: string | null;
  /**
   * Calls a back-end command. Resolves with its JSON result or rejects with its one error
   * string. In the browser preview every call rejects: callers skip or simulate instead.
   */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** The colour of the window around the page, following the theme. */
  setThemeColour(colour: string): void;
  /**
   * Opens an http, https or mailto address in the system browser (or mail program); any other
   * address is refused. The browser preview opens a new window without opener or referrer.
   */
  openExternal(url: string): void;
  /** Scales the whole page by one factor, as the interface scale asks. */
  setZoom(factor: number): void;
  /**
   * Files dragged over the window, with their paths (desktop only: the page alone never learns
   * a dropped file's path). The pointer is in physical pixels of the page.
   */
  onDrag(handler: (drag: ShellDrag) => void): void;

  // Native dialogs. Each answers null for Cancel (or when the platform has no such dialog).
  /** The chosen files; an array even for one. */
  openFile(options: OpenFileDialogOptions): Promise<string[] | null>;
  openFolder(options: FileDialogOptions): Promise<string | null>;
  saveFile(options: FileDialogOptions): Promise<string | null>;
  /** The label of the pressed button. */
  message(options: MessageDialogOptions): Promise<string | null>;
  /** A question with the buttons "Yes" and "No": true for Yes. */
  ask(options: AskDialogOptions): Promise<boolean>;
  /** A prompt for one line of text: the text, or null for Cancel. */
  prompt(options: PromptDialogOptions): Promise<string | null>;
}

export const PREVIEW_UNAVAILABLE = 'This needs the installed desktop application.';

/** The addresses the studio hands to the system browser: http, https and mailto only. */
export function isExternalUrl(url: string): boolean {
  return /^(https?|mailto):/i.test(url.trim());
}
