import { reason } from '../../editor/context';
import { ASSET_LISTS, type AssetListName } from '../../core/rules';
import type { Studio } from '../context';
import { WORKSHOP_KINDS, checkWorkshopAsset } from '../workshops';
import { tilemapWorkshopFor } from '../../workshops/tilemap/TilemapWorkshop';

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

const SPRITE_KINDS: [RegExp, string][] = [
  [/\.atari7800sprite(\.json)?$/i, 'Atari 7800 Sprite Workshop'],
  [/\.atari8sprite(\.json)?$/i, 'Atari Sprite Workshop'],
  [/\.nessprite(\.json)?$/i, 'NES Sprite Workshop'],
  [/apple2(graphics|lores)/i, 'Apple II Graphics Workshop'],
];

/** The workshop a sprite file opens in: by its name, else by the machine the active source targets. */
function spriteWorkshop(studio: Studio, name: string): string {
  for (const [pattern, workshop] of SPRITE_KINDS) if (pattern.test(name)) return workshop;
  const active = studio.store.get().documents.find((d) => d.id === studio.store.get().activeDocumentId);
  const declared = /^\s*@option\s+(?:target|system)\s+(\S+)/im.exec(active?.content ?? '')?.[1] ?? 'c64';
  const family = studio.core.targetFamily(declared);
  if (family === 'atari7800') return 'Atari 7800 Sprite Workshop';
  if (family === 'atari800' || family === 'atari5200') return 'Atari Sprite Workshop';
  if (family === 'nes') return 'NES Sprite Workshop';
  if (family === 'apple2') return 'Apple II Graphics Workshop';
  return 'C64 Sprite Workshop';
}

/** Edit on an asset row: opens the file in its workshop. */
export async function openAssetRow(studio: Studio, list: AssetListName, relativePath: string): Promise<void> {
  const { store, rules, report } = studio;
  const manifestPath = store.get().project.manifestPath;
  const path = manifestPath ? rules.resolveProjectPath(manifestPath, relativePath) : null;
  if (!path) return;
  const name = relativePath.slice(relativePath.lastIndexOf('/') + 1);
  if (list === 'tilemaps') {
    const workshop = tilemapWorkshopFor(name).name;
    try {
      const text = await studio.ctx.files.read(path);
      studio.workshops.openWorkshop(WORKSHOP_KINDS[workshop], null, { path, text });
      report('success', `Opened tile map ${relativePath}`);
    } catch (error) {
      report('error', `Could not open tile map ${relativePath}: ${reason(error)}`);
    }
    return;
  }
  if (list !== 'sprites') {
    report('info', `${name} opens in a workshop that is not part of this version of Marrow Studio yet.`);
    return;
  }
  const workshop = spriteWorkshop(studio, name);
  if (!WORKSHOP_KINDS[workshop]) {
    report('info', `The ${workshop} is not part of this version of Marrow Studio yet.`);
    return;
  }
  try {
    const text = await studio.ctx.files.read(path);
    checkWorkshopAsset(studio, workshop, text);
    studio.workshops.openWorkshop(WORKSHOP_KINDS[workshop], null, { path, text });
    report('success', `Opened sprite ${relativePath}`);
  } catch (error) {
    report('error', `Could not open sprite ${relativePath}: ${reason(error)}`);
  }
}
