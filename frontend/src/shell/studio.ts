import { createBuildArea } from '../build/area';
import type { Core } from '../core';
import { rules as makeRules } from '../core/rules';
import type { OperationContext } from '../editor/context';
import { Documents } from '../editor/documents';
import { Watchers } from '../editor/watchers';
import { HelpPages } from '../help/help';
import type { Platform } from '../platform';
import { ProjectFiles } from '../project/backend';
import { ProjectModel } from '../project/model';
import { WorkshopOperations } from '../workshops/common/operations';
import { Preferences } from '../settings/preferences';
import { DialogFolders } from './dialogFolders';
import { createReporter } from './log';
import { createStudioStore } from './state';
import { readKey, StorageKeys } from './storage';
import type { Theme } from './theme';

/** The Projects folder: the one the settings name, else the back end's default. */
function projectsFolderOf(files: ProjectFiles): () => Promise<string | null> {
  return async () => {
    try {
      const tools = JSON.parse(readKey(StorageKeys.tools) ?? 'null') as { projectsRoot?: unknown } | null;
      if (tools && typeof tools.projectsRoot === 'string' && tools.projectsRoot.trim() !== '') return tools.projectsRoot;
    } catch {
      // An unreadable settings record falls back to the default folder.
    }
    return files.defaultProjectsRoot();
  };
}

/** Preview families that have built here, as the build interface stores them. */
function storedVerifiedTargets(): string[] {
  try {
    const list = JSON.parse(readKey(StorageKeys.verifiedTargets) ?? '[]') as unknown;
    return Array.isArray(list) ? list.filter((t): t is string => typeof t === 'string') : [];
  } catch {
    return [];
  }
}

/** Assembles the window's state and operations, everything but the code editor itself. */
export function createOperations(platform: Platform, core: Core, theme: Theme) {
  const rules = makeRules(core);
  const files = new ProjectFiles(platform);
  const store = createStudioStore({
    theme,
    platformKind: platform.kind,
    project: ProjectModel.initialState({ rules }),
    verifiedTargets: storedVerifiedTargets(),
  });
  const report = createReporter(store);
  const ctx: OperationContext = {
    store,
    platform,
    core,
    rules,
    files,
    dialogs: new DialogFolders(platform, core),
    report,
    projectsFolder: projectsFolderOf(files),
  };
  const prefs = new Preferences(ctx);
  const help = new HelpPages(ctx);
  const documents = new Documents(ctx);
  store.set({ codeSize: documents.storedCodeSize() });
  const project = new ProjectModel(ctx, documents);
  const watchers = new Watchers(ctx, documents, project);
  const workshops = new WorkshopOperations(ctx, documents, project);
  const build = createBuildArea(ctx, documents, project);
  if (platform.identity) store.set({ identity: platform.identity });
  // A workshop's machine chosen in the Tools menu holds only until the active target changes.
  let target = store.get().activeTarget;
  store.subscribe(() => {
    const s = store.get();
    if (s.activeTarget === target) return;
    target = s.activeTarget;
    if (s.workshop?.machine) store.set({ workshop: { ...s.workshop, machine: null } });
  });
  return { ctx, platform, core, rules, store, report, documents, project, watchers, workshops, build, projectsFolder: ctx.projectsFolder, dialogs: ctx.dialogs, prefs, help };
}
