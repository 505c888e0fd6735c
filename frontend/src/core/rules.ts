import type { Core } from './index';

/**
 * Typed doors to core's project and document rules. The manifest travels as text: core keeps
 * its key order (JavaScript objects would move integer-like keys first), and the object beside
 * it is a read-only view.
 */

export type AssetListName = 'sprites' | 'charsets' | 'tilemaps' | 'shapes' | 'sounds' | 'music';
export const ASSET_LISTS: readonly AssetListName[] = ['sprites', 'charsets', 'tilemaps', 'shapes', 'sounds', 'music'];

export interface Manifest {
  format: string;
  version: number;
  name: string;
  target: string;
  targets?: string[];
  main: string;
  assets: Record<AssetListName, string[]>;
  folder?: string;
  [key: string]: unknown;
}

export interface ManifestState {
  manifest: Manifest;
  text: string;
  changed: boolean;
}

export interface ManifestEditStep {
  path: string[];
  value?: unknown;
  remove?: true;
  ifAbsent?: true;
}

export interface StartupResolution {
  relativePath: string | null;
  absolutePath: string | null;
  declared: boolean;
  needsRepair: boolean;
}

export interface RecentProject {
  path: string;
  name: string;
}

export interface Report {
  kind: 'success' | 'info' | 'error' | 'command';
  text: string;
}

export interface LineSelection {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
}

export interface RangeEdit extends LineSelection {
  text: string;
}

export type ToolbarAction = 'lineComment' | 'blockComment' | 'indent' | 'outdent' | 'duplicateLines' | 'deleteLines';

/**
 * A pure core call asked again and again with the same arguments (a project's hundreds of
 * documents on every redraw or marker update) answers from memory: each core call carries its
 * arguments and answer through JSON.
 */
export function remembered<A extends unknown[], T>(answer: (...args: A) => T, limit = 20000): (...args: A) => T {
  const known = new Map<string, T>();
  return (...args: A) => {
    const key = JSON.stringify(args);
    const hit = known.get(key);
    if (hit !== undefined || known.has(key)) return hit as T;
    if (known.size >= limit) known.clear();
    const value = answer(...args);
    known.set(key, value);
    return value;
  };
}

export function rules(core: Core) {
  const call = <T>(name: string, args: object = {}) => core.call<T>(name, args);
  return {
    manifestRead: (text: string, manifestPath: string) => call<ManifestState>('manifestRead', { text, manifestPath }),
    manifestEdit: (text: string, edits: ManifestEditStep[]) => call<ManifestState>('manifestEdit', { text, edits }),
    manifestNew: (name: string, target: string, folder: string, empty: boolean) =>
      call<string>('manifestNew', { name, target, folder, empty }),
    manifestDefault: () => call<string>('manifestDefault'),
    manifestActivateTarget: (text: string, target: string) => call<ManifestState>('manifestActivateTarget', { text, target }),
    projectTargets: (target: string, targets?: string[]) => call<string[]>('projectTargets', { target, targets }),
    starterSource: (target: string) => call<string>('starterSource', { target }),
    newProjectCheck: (name: string, parent: string, desktop: boolean) =>
      call<string | null>('newProjectCheck', { name, parent, desktop }),
    newProjectPaths: (parent: string, name: string) =>
      call<{ folder: string; manifestPath: string }>('newProjectPaths', { parent, name }),
    projectFileName: (name: string) => call<string>('projectFileName', { name }),
    isAbsolutePath: (path: string) => call<boolean>('isAbsolutePath', { path }),
    pathSeparator: (path: string) => call<string>('pathSeparator', { path }),
    projectFolder: (manifestPath: string) => call<string>('projectFolder', { manifestPath }),
    resolveProjectPath: (manifestPath: string | null, path: string | null) =>
      call<string | null>('resolveProjectPath', { manifestPath: manifestPath ?? undefined, path: path ?? undefined }),
    relativisePath: (manifestPath: string, path: string, insideOnly = false) =>
      call<string | null>('relativisePath', { manifestPath, path, insideOnly }),
    recentIdentity: (path: string) => call<string>('recentIdentity', { path }),
    isSourceFile: remembered((path: string) => call<boolean>('isSourceFile', { path })),
    isStartupFile: (path: string) => call<boolean>('isStartupFile', { path }),
    fileName: (path: string) => call<string>('fileName', { path }),
    resolveStartupFile: (main: string, files: string[], manifestPath: string | null) =>
      call<StartupResolution>('resolveStartupFile', { main, files, manifestPath: manifestPath ?? undefined }),
    startupRepairMessage: (oldMain: string, newMain: string) => call<string>('startupRepairMessage', { old: oldMain, new: newMain }),
    startupAfterDelete: (main: string, deleted: string[], files: string[]) =>
      call<{ affected: boolean; main: string; message: string | null }>('startupAfterDelete', { main, deleted, files }),
    rebuildAssetLists: (paths: string[]) => call<Record<AssetListName, string[]>>('rebuildAssetLists', { paths }),
    recentRead: (text: string | null) => call<RecentProject[]>('recentRead', { text }),
    recentAdd: (list: RecentProject[], path: string, name: string) => call<RecentProject[]>('recentAdd', { list, path, name }),
    recentRename: (list: RecentProject[], path: string, name: string) =>
      call<RecentProject[]>('recentRename', { list, path, name }),
    recentRemove: (list: RecentProject[], path: string) => call<RecentProject[]>('recentRemove', { list, path }),
    atari7800DefaultTable: () => call<number[][]>('atari7800DefaultTable'),
    atari7800ReadTable: (text: string) => call<number[][] | null>('atari7800ReadTable', { text }),
    atari7800WriteTable: (text: string, table: number[][]) => call<ManifestState>('atari7800WriteTable', { text, table }),
    openProjectReport: (name: string, sourceCount: number, failures: string[], listingError?: string) =>
      call<Report[]>('openProjectReport', { name, sourceCount, failures, listingError }),

    untitledName: (names: string[]) => call<string>('untitledName', { names }),
    documentLanguage: remembered((path: string) => call<'vasm' | 'marrowbasic' | 'plaintext'>('documentLanguage', { path })),
    isTextFile: remembered((path: string) => call<boolean>('isTextFile', { path })),
    tabIcon: remembered((name: string) => call<string>('tabIcon', { name })),
    modelUri: remembered((id: string, name: string) => call<string>('modelUri', { id, name })),
    documentId: remembered((path: string) => call<string>('documentId', { path })),
    tabTooltip: remembered((label: string, external: boolean, dirty: boolean) => call<string>('tabTooltip', { label, external, dirty })),
    switchGuardTexts: (total: number, ticked: number) => call<{ summary: string; button: string }>('switchGuardTexts', { total, ticked }),
    projectFilesChangedMessage: (added: number, removed: number) =>
      call<string>('projectFilesChangedMessage', { added, removed }),
    reloadMenuLabel: (n: number) => call<string>('reloadMenuLabel', { n }),
    reloadQuestion: (n: number, m: number) => call<string>('reloadQuestion', { n, m }),
    unsavedNotLoadedMessage: (names: string[]) => call<string | null>('unsavedNotLoadedMessage', { names }),
    codeSize: (value: unknown) => call<number>('codeSize', { value }),
    codeLineHeight: (size: number) => call<number>('codeLineHeight', { size }),
    tabScrollbar: (track: number, visible: number, content: number, scroll: number) =>
      call<{ overflow: boolean; thumb: number; offset: number }>('tabScrollbar', { track, visible, content, scroll }),
    tabWindow: (widths: number[], scroll: number, visible: number, overscan: number) =>
      call<{ first: number; end: number; before: number; after: number }>('tabWindow', { widths, scroll, visible, overscan }),
    tabScrollTo: (widths: number[], index: number, scroll: number, visible: number) =>
      call<number>('tabScrollTo', { widths, index, scroll, visible }),
    toolbarEdit: (
      action: ToolbarAction,
      asm: boolean,
      selections: LineSelection[],
      lineCount: number,
      lines: Record<string, string>,
    ) => call<RangeEdit[]>('toolbarEdit', { action, asm, selections, lineCount, lines }),
  };
}

export type Rules = ReturnType<typeof rules>;
