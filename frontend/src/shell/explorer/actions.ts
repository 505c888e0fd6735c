import { reason } from '../../editor/context';
import { ASSET_LISTS, type AssetListName } from '../../core/rules';
import type { Studio } from '../context';

/** What a tree row stands for, as the Explorer decides it. */
export type RowTarget =
  | { kind: 'document'; documentId: string; name: string; relativePath: string }
  | { kind: 'asset'; list: AssetListName; relativePath: string }
  | { kind: 'plain'; relativePath: string };

/** The manifest asset list that holds a path, if any. */
export function assetListOf(assets: Record<AssetListName, string[]>, relativePath: string): AssetListName | null {
  return ASSET_LISTS.find((l) => (assets[l] ?? []).some((p) => p.replace(/\\/g, '/').replace(/^\/+/, '') === relativePath)) ?? null;
}

/** The name the delete question and its reports use. */
export function deleteName(target: RowTarget): string {
  return target.kind === 'document' ? target.name : target.relativePath.slice(target.relativePath.lastIndexOf('/') + 1);
}

/** Deletes what a row stands for, after the user said yes. */
export async function deleteRow(studio: Studio, target: RowTarget): Promise<void> {
  const { store, report, documents, project, rules, platform } = studio;
  const files = studio.ctx.files;
  const manifestPath = store.get().project.manifestPath;
  const absolute = (rel: string) => (manifestPath ? rules.resolveProjectPath(manifestPath, rel) : null);
  const desktop = platform.kind === 'desktop';

  if (target.kind === 'document') {
    const doc = documents.byId(target.documentId);
    const name = target.name;
    try {
      if (desktop && doc?.path) await files.remove(doc.path);
    } catch (error) {
      report('error', `Could not delete ${name}: ${reason(error)}`);
      return;
    }
    await project.onFilesDeleted([target.relativePath]);
    documents.forget(target.documentId);
    report('success', `Deleted ${name}`);
    return;
  }

  if (target.kind === 'asset') {
    const path = absolute(target.relativePath);
    try {
      if (desktop && path) await files.remove(path);
    } catch (error) {
      report('error', `Could not delete ${target.relativePath}: ${reason(error)}`);
      return;
    }
    await project.removeAssetPath(target.list, target.relativePath);
    report('success', `Deleted ${target.relativePath}`);
    return;
  }

  if (!desktop) {
    report('info', 'Delete files is available in the installed desktop application.');
    return;
  }
  const path = absolute(target.relativePath);
  try {
    if (path) await files.remove(path);
  } catch (error) {
    report('error', `Could not delete ${target.relativePath}: ${reason(error)}`);
    return;
  }
  await project.onFilesDeleted([target.relativePath]);
  store.set((s) => ({ project: { ...s.project, files: s.project.files.filter((f) => f !== target.relativePath) } }));
  const open = path ? documents.list.find((d) => d.path === path) : undefined;
  if (open) documents.forget(open.id);
  report('success', `Deleted ${target.relativePath}`);
}
