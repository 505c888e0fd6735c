import type { Core } from '../core';
import type { FileDialogOptions, OpenFileDialogOptions, Platform } from '../platform';
import { readKey, writeKey } from './storage';

/** The dialog keys whose last folder is remembered between runs. */
export type DialogKey = 'openSource' | 'openProject' | 'importFile' | 'saveProject' | 'saveSource' | (string & {});

const folderKey = (key: DialogKey) => `marrowstudio.dialogFolder.${key}`;

/**
 * Native file dialogs that start where the user last was for the same purpose, and remember the
 * folder of what was chosen.
 */
export class DialogFolders {
  constructor(
    private readonly platform: Platform,
    private readonly core: Core,
  ) {}

  remembered(key: DialogKey): string | null {
    const folder = readKey(folderKey(key));
    return folder ? folder : null;
  }

  remember(key: DialogKey, path: string, isFolder: boolean): void {
    const folder = isFolder ? path : this.core.call<string | null>('dialogParent', { path });
    if (!folder) return;
    writeKey(folderKey(key), this.core.call<string>('normaliseDialogFolder', { folder }));
  }

  /** An open-file dialog starting at the remembered folder, else at `fallback`. */
  async openFile(key: DialogKey, fallback: string | null, options: OpenFileDialogOptions): Promise<string[] | null> {
    const defaultPath = this.remembered(key) ?? fallback ?? undefined;
    const paths = await this.platform.openFile({ ...options, defaultPath });
    if (paths?.length) this.remember(key, paths[paths.length - 1], false);
    return paths;
  }

  async openFolder(key: DialogKey, fallback: string | null, options: FileDialogOptions): Promise<string | null> {
    const defaultPath = this.remembered(key) ?? fallback ?? undefined;
    const path = await this.platform.openFolder({ ...options, defaultPath });
    if (path) this.remember(key, path, true);
    return path;
  }

  /** A save dialog whose suggestion inside a folder stays there unless the user went deeper. */
  async saveFile(key: DialogKey, suggestion: string | null, options: FileDialogOptions): Promise<string | null> {
    const defaultPath = this.core.call<string>('saveDialogDefault', {
      remembered: this.remembered(key),
      suggestion,
    });
    const path = await this.platform.saveFile({ ...options, defaultPath: defaultPath || undefined });
    if (path) this.remember(key, path, false);
    return path;
  }
}
