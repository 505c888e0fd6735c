import { WORKSHOP_KINDS } from '../workshops';
import { reason } from '../../editor/context';
import { ASSET_LISTS, type AssetListName } from '../../core/rules';
import type { Studio } from '../context';
import { assetReader, detectTilemap } from '../../project/assetRoutes';
import { AMIGA_OFF } from '../amiga';
// The workshops register their readers and kinds with the asset routes as they load.
import '../workshops';
import { readIntoMusicWorkshop, showInWorkshop } from '../../project/importer';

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
    if (path) studio.workshops.assetDeleted(path);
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

const SPRITE_OPENED: Record<string, string> = {
  'Atari 7800 Sprite Workshop': 'Opened Atari 7800 sprite',
  'Atari Sprite Workshop': 'Opened Atari sprite',
  'NES Sprite Workshop': 'Opened NES sprite',
  'Apple II Graphics Workshop': 'Opened Apple II graphics asset',
  'C64 Sprite Workshop': 'Opened sprite',
};

/** Edit on an asset row (also a double-click or Enter): opens the file in its workshop. */
export async function openAssetRow(studio: Studio, list: AssetListName, relativePath: string): Promise<void> {
  const { store, rules, report, core } = studio;
  const manifestPath = store.get().project.manifestPath;
  if (studio.platform.kind !== 'desktop') {
    report('info', 'Open project assets is available in the installed desktop application.');
    return;
  }
  const path = manifestPath ? rules.resolveProjectPath(manifestPath, relativePath) : null;
  if (!path) return;
  const name = relativePath.slice(relativePath.lastIndexOf('/') + 1);
  const read = async (workshop: string) => {
    const text = await studio.ctx.files.read(path);
    assetReader(workshop)?.(core, text);
    return text;
  };
  if (list === 'sprites' || list === 'charsets') {
    const cls = core.call<{ class: string; tileSet: boolean }>('fileClass', { path });
    try {
      if (cls.class === 'charset') {
        const text = await read('Charset/Tile Editor');
        if (showInWorkshop(studio, 'Charset/Tile Editor', { path, text }))
          report('success', `${cls.tileSet ? 'Opened tile set' : 'Opened charset'} ${relativePath}`);
        return;
      }
      const workshop = spriteWorkshop(studio, name);
      const text = await read(workshop);
      if (showInWorkshop(studio, workshop, { path, text })) report('success', `${SPRITE_OPENED[workshop]} ${relativePath}`);
    } catch (error) {
      report('error', `Could not open sprite ${relativePath}: ${reason(error)}`);
    }
    return;
  }
  if (list === 'tilemaps') {
    try {
      const text = await studio.ctx.files.read(path);
      const workshop = detectTilemap(core, text);
      if (showInWorkshop(studio, workshop, { path, text })) report('success', `Opened ${relativePath} in the Tilemap Editor.`);
    } catch (error) {
      report('error', `Could not open tile map ${relativePath}: ${reason(error)}`);
    }
    return;
  }
  if (list === 'shapes') {
    try {
      const text = await read('Portable Shapes Editor');
      if (showInWorkshop(studio, 'Portable Shapes Editor', { path, text })) report('success', `Opened ${relativePath} in the Portable Shapes Editor.`);
    } catch (error) {
      report('error', `Could not open shape set ${relativePath}: ${reason(error)}`);
    }
    return;
  }
  if (list === 'sounds') {
    // Paula's sounds, and any sound while an Amiga target is active, wait for the Amiga editors.
    const amigaActive = core.targetFamily(store.get().activeTarget) === 'amiga';
    if ((/\.amigasound\.json$/i.test(name) || amigaActive) && !store.get().settings.amigaEditors) {
      report('info', AMIGA_OFF('The Sound Editor'));
      return;
    }
    try {
      const text = await read('Sound Editor');
      if (showInWorkshop(studio, 'Sound Editor', { path, text })) report('success', `Opened ${relativePath} in the Sound Editor.`);
    } catch (error) {
      report('error', `Could not open sound ${relativePath}: ${reason(error)}`);
    }
    return;
  }
  // music
  if (core.call<{ moduleOrSample: boolean }>('fileClass', { path }).moduleOrSample) {
    await readIntoMusicWorkshop(studio, path);
    return;
  }
  if (name.toLowerCase().endsWith('.marrowmusic.json')) {
    try {
      const text = await read('Music Workshop');
      if (showInWorkshop(studio, 'Music Workshop', { path, text })) report('success', `Opened ${relativePath} in the Music Workshop.`);
    } catch (error) {
      report('error', `Could not open SID music ${relativePath}: ${reason(error)}`);
    }
    return;
  }
  if (name.toLowerCase().endsWith('.sng')) {
    // A GoatTracker song is converted on the way and opens without a file, so the next save asks where.
    try {
      const bytes = await studio.platform.invoke<number[]>('read_binary_file', { path });
      const converted = core.call<{ tune: unknown; warnings: string[] }>('sidImport', { fileName: name, bytes });
      const text = core.call<string>('sidTuneWrite', { tune: converted.tune });
      const message = [`Converted ${relativePath} in the SID Music Workshop.`, ...converted.warnings].join(' ');
      if (!WORKSHOP_KINDS['SID Music Workshop']) return void showInWorkshop(studio, 'SID Music Workshop', { path: null, text });
      studio.workshops.openRecovered(WORKSHOP_KINDS['SID Music Workshop'], null, { path: null, text, message });
      report('success', message);
    } catch (error) {
      report('error', `Could not open SID music ${relativePath}: ${reason(error)}`);
    }
    return;
  }
  try {
    const text = await read('SID Music Workshop');
    if (showInWorkshop(studio, 'SID Music Workshop', { path, text })) report('success', `Opened ${relativePath} in the SID Music Workshop.`);
  } catch (error) {
    report('error', `Could not open SID music ${relativePath}: ${reason(error)}`);
  }
}

/** The trimmed new name when it may be applied: non-empty, different, and without separators. */
export function acceptedName(oldName: string, typed: string): string | null {
  const name = typed.trim();
  if (!name || name === oldName || name.includes('/') || name.includes('\\')) return null;
  return name;
}

/** Rename on a document or asset row, after the name was typed. */
export async function renameRow(studio: Studio, target: RowTarget, typed: string): Promise<void> {
  const { store, report, documents, project, rules, platform } = studio;
  const files = studio.ctx.files;
  const manifestPath = store.get().project.manifestPath;
  const oldName = deleteName(target);
  const name = acceptedName(oldName, typed);
  if (name === null) return;
  const folderOf = (rel: string) => (rel.includes('/') ? rel.slice(0, rel.lastIndexOf('/') + 1) : '');

  if (target.kind === 'document') {
    const doc = documents.byId(target.documentId);
    if (!doc) return;
    if (!doc.path) {
      documents.renameUnsaved(doc.id, name);
      report('success', `Named new file ${name}. Save it to choose its location.`);
      return;
    }
    const nextPath = doc.path.slice(0, doc.path.length - doc.name.length) + name;
    try {
      await files.rename(doc.path, nextPath);
    } catch (error) {
      report('error', `Could not rename ${oldName}: ${reason(error)}`);
      return;
    }
    documents.moved(doc.path, nextPath);
    const relative = folderOf(target.relativePath) + name;
    if (project.manifest.main === target.relativePath) {
      project.edit([{ path: ['main'], value: relative }]);
      try {
        await project.writeManifest();
      } catch (error) {
        report('error', `Could not update the project manifest: ${reason(error)}`);
      }
    }
    await project.refreshFiles();
    report('success', `Renamed ${oldName} to ${name}`);
    return;
  }

  if (target.kind !== 'asset') return;
  if (platform.kind !== 'desktop' || !manifestPath) {
    report('info', 'Rename is available in the installed desktop application.');
    return;
  }
  const oldRelative = target.relativePath;
  const nextRelative = folderOf(oldRelative) + name;
  const from = rules.resolveProjectPath(manifestPath, oldRelative);
  const to = rules.resolveProjectPath(manifestPath, nextRelative);
  if (!from || !to) return;
  project.assetRenames++;
  try {
    await files.rename(from, to);
  } catch (error) {
    report('error', `Could not rename ${oldRelative}: ${reason(error)}`);
    return;
  }
  const current = project.manifest.assets[target.list] ?? [];
  project.edit([{ path: ['assets', target.list], value: current.map((p) => (p === oldRelative ? nextRelative : p)) }]);
  try {
    await project.writeManifest();
  } catch (error) {
    report('error', `Could not update the project manifest: ${reason(error)}`);
  }
  studio.workshops.assetMoved(from, to);
  await project.refreshFiles();
  report('success', `Renamed ${oldRelative} to ${nextRelative}`);
}

/** New File on a folder row: proposes a free untitled name there and creates the chosen file. */
export async function newFileInFolder(studio: Studio, folderRelative: string): Promise<void> {
  const { store, report, documents, rules, dialogs, core } = studio;
  const manifestPath = store.get().project.manifestPath;
  if (!manifestPath) {
    report('info', 'Create a project before creating a file in a folder.');
    return;
  }
  const taken = [...store.get().documents.map((d) => d.name), ...store.get().project.files];
  const name = core.call<string>('newFileName', { taken });
  const suggestion = rules.resolveProjectPath(manifestPath, folderRelative ? `${folderRelative}/${name}` : name);
  const path = await dialogs.saveFile('saveSource', suggestion, { title: 'Save file — .mbs, .mbi, .json, or any extension' });
  if (!path) return;
  const open = documents.list.find((d) => d.path === path);
  if (open) {
    documents.activate(open.id);
    report('info', `${open.name} is already open.`);
    return;
  }
  try {
    await studio.ctx.files.save(path, '');
  } catch (error) {
    report('error', `Could not create file: ${reason(error)}`);
    return;
  }
  const doc = documents.fromDisk(path, '');
  store.set((s) => ({ documents: [...s.documents, doc], phase: 'idle' }));
  documents.activate(doc.id);
  const relative = rules.relativisePath(manifestPath, path, true);
  if (relative !== null)
    store.set((s) => ({ project: { ...s.project, files: [...new Set([...s.project.files, relative])].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)) } }));
  report('success', `Created ${path}`);
}
