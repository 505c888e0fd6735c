import { reason } from '../editor/context';
import type { AssetListName } from '../core/rules';
import type { Studio } from '../shell/context';
import { AMIGA_OFF } from '../shell/amiga';
import { OPEN_ORDER, SPRITE_WORKSHOPS, assetReader, convert64c, detectTilemap, workshopKind } from './assetRoutes';

/** What core decides for one imported file before anything is written. */
interface ImportPlan {
  class: 'sprite' | 'charset' | 'tilemap' | 'shapes' | 'sound' | 'music' | 'source' | 'other';
  folder: string;
  list: AssetListName | '';
  moduleOrSample: boolean;
  spriteKind: string;
  genericSprite: boolean;
  tileSet: boolean;
  inside: boolean;
  relativePath: string;
  destination: string;
  copy: boolean;
  convert: boolean;
  moveQuestion: string | null;
  moveRefused: string;
  replacesOnMove: boolean;
}

/** An asset waiting to open in its workshop once the import is done. */
interface OpenLater {
  workshop: string;
  path: string;
  text: string;
}

const nameOf = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

/** Whether the Music Workshop may take a module or sample now; reports the switched-off message when not. */
function musicWorkshopOn(studio: Studio): boolean {
  const s = studio.store.get();
  if (studio.core.targetFamily(s.activeTarget) === 'amiga' && !s.settings.amigaEditors) {
    studio.report('info', AMIGA_OFF('The Music Workshop'));
    return false;
  }
  return true;
}

/** Opens a workshop on an asset, or says that this version has no such workshop yet. */
export function showInWorkshop(studio: Studio, workshop: string, asset: { path: string | null; text: string }): boolean {
  const kind = workshopKind(workshop);
  if (!kind) {
    studio.report('info', `The ${workshop} is not part of this version of Marrow Studio yet.`);
    return false;
  }
  studio.workshops.openWorkshop(kind, null, asset.path === null ? null : { path: asset.path, text: asset.text });
  return true;
}

/**
 * A module or sample handed to the Music Workshop as a drop request: its song and file are
 * cleared and it opens on the bytes (or on the read's failure).
 */
export async function readIntoMusicWorkshop(studio: Studio, path: string): Promise<void> {
  if (!musicWorkshopOn(studio)) return;
  const name = nameOf(path);
  let bytes: Uint8Array = new Uint8Array();
  let error: string | null = null;
  try {
    bytes = Uint8Array.from(await studio.platform.invoke<number[]>('read_binary_file', { path }));
  } catch (e) {
    error = reason(e);
  }
  studio.workshops.handMusicDrop({ name, bytes, error });
  if (!showInWorkshop(studio, 'Music Workshop', { path: null, text: '' })) return;
  if (error) studio.report('error', `Could not read ${name}: ${error}`);
  else studio.report('info', `Reading ${name} into the Music Workshop.`);
}

/** The workshop an asset's text opens in, checked by that workshop's reader; throws the reader's sentence. */
function workshopFor(studio: Studio, plan: ImportPlan, text: string): string {
  const { core } = studio;
  const check = (workshop: string) => {
    assetReader(workshop)?.(core, text);
    return workshop;
  };
  if (plan.class === 'sprite') return check(SPRITE_WORKSHOPS[plan.spriteKind] ?? 'C64 Sprite Workshop');
  if (plan.class === 'charset') return check('Charset/Tile Editor');
  if (plan.class === 'shapes') return check('Portable Shapes Editor');
  return detectTilemap(core, text);
}

/** The asset's text, a `.64c` converted on the way. */
async function assetText(studio: Studio, path: string, plan: ImportPlan): Promise<string> {
  if (plan.convert) {
    const bytes = Uint8Array.from(await studio.platform.invoke<number[]>('read_binary_file', { path }));
    return convert64c(studio.core, bytes, nameOf(path));
  }
  return studio.ctx.files.read(path);
}

/**
 * Whether an import may write `relative`: yes when the project has no file there, else only when
 * the user says so. A file of the user's is never replaced without asking.
 */
async function mayReplace(studio: Studio, relative: string, name: string): Promise<boolean> {
  const taken = studio.store.get().project.files.some((f) => f.toLowerCase() === relative.toLowerCase());
  if (!taken) return true;
  const replace = await studio.platform.ask({
    title: 'Import into project',
    message: `${relative} is already in this project.\n\nReplace it with the ${name} you are importing?`,
    kind: 'warning',
  });
  if (!replace) studio.report('info', `Left ${relative} as it was: ${name} was not imported.`);
  return replace;
}

function plan(studio: Studio, manifestPath: string, path: string): ImportPlan {
  return studio.core.call<ImportPlan>('planImport', { manifestPath, path, files: studio.store.get().project.files });
}

/**
 * Imports files into the open project: each is copied into its class's folder (or left where it
 * is inside the project), listed in the manifest, and opened: sources as documents, assets in
 * their workshops, modules and samples in the Music Workshop.
 */
export async function importFiles(studio: Studio, paths: string[]): Promise<void> {
  const { store, report, rules, project, documents, platform } = studio;
  const files = studio.ctx.files;
  const manifestPath = store.get().project.manifestPath;
  if (!manifestPath) {
    report('info', 'Create or open a project before dropping files into it.');
    return;
  }
  if (paths.length === 0) {
    report('info', 'No files were found to import.');
    return;
  }
  const folder = rules.projectFolder(manifestPath);
  const absolute = (relative: string) => rules.resolveProjectPath(manifestPath, relative) ?? `${folder}/${relative}`;
  const toOpen: OpenLater[] = [];
  const sources: string[] = [];
  const modules: string[] = [];
  const listed: [AssetListName, string][] = [];
  const moves: { from: string; to: string }[] = [];
  let mainEdit: string | null = null;

  for (const path of paths) {
    const name = nameOf(path);
    const step = plan(studio, manifestPath, path);
    try {
      if ((step.class === 'sound' || step.class === 'music') && step.moduleOrSample && !musicWorkshopOn(studio)) continue;
      if (step.class === 'source' && step.moveQuestion) {
        const move = await platform.ask({ title: 'Import into project', message: step.moveQuestion });
        if (!move) {
          report('info', step.moveRefused);
          continue;
        }
        const from = path;
        const to = absolute(step.destination);
        if (step.replacesOnMove) {
          await files.copy(from, to);
          await files.remove(from);
        } else {
          await files.rename(from, to);
        }
        moves.push({ from, to });
        sources.push(to);
        const main = project.manifest.main;
        if (name.toLowerCase().endsWith('.mbs') && (!main || main === step.relativePath)) mainEdit = step.destination;
        continue;
      }
      let at = path;
      if ((step.convert || step.copy) && !(await mayReplace(studio, step.destination, name))) continue;
      if (step.convert) {
        const text = await assetText(studio, path, step);
        at = absolute(step.destination);
        await files.save(at, text);
      } else if (step.copy) {
        at = absolute(step.destination);
        await files.copy(path, at);
      }
      const relative = step.inside && !step.copy && !step.convert ? step.relativePath : step.destination;
      if (step.class === 'source') {
        sources.push(at);
        continue;
      }
      if (step.list) listed.push([step.list, relative]);
      if (step.class === 'sprite' || step.class === 'charset' || step.class === 'shapes' || step.class === 'tilemap') {
        const text = step.convert ? await files.read(at) : await assetText(studio, at, step);
        toOpen.push({ workshop: workshopFor(studio, step, text), path: at, text });
      } else if (step.moduleOrSample) {
        modules.push(at);
      }
    } catch (error) {
      report('error', `Could not import ${name}: ${reason(error)}`);
      if (step.moduleOrSample) {
        studio.workshops.handMusicDrop({ name, bytes: new Uint8Array(), error: reason(error) });
        showInWorkshop(studio, 'Music Workshop', { path: null, text: '' });
      }
    }
  }

  for (const [list, relative] of listed) await project.addAssetPath(list, relative);
  if (mainEdit !== null) {
    project.edit([{ path: ['main'], value: mainEdit }]);
    try {
      await project.writeManifest();
    } catch (error) {
      report('error', `Could not update the project manifest: ${reason(error)}`);
    }
  }
  for (const { from, to } of moves) documents.moved(from, to);
  if (sources.length) await documents.openTextFiles(sources, { quiet: true });
  await project.refreshFiles();

  for (const workshop of OPEN_ORDER) {
    const last = toOpen.filter((o) => o.workshop === workshop).pop();
    if (last) showInWorkshop(studio, workshop, last);
  }
  for (const module of modules) await readIntoMusicWorkshop(studio, module);
  report('success', paths.length === 1 ? 'Imported 1 project file.' : `Imported ${paths.length} project files.`);
}

const OPENED_WITHOUT_PROJECT: Record<string, string> = {
  sprite: 'Opened sprite. Save a project first to add it to the project assets.',
  charset: 'Opened charset. Save a project first to add it to project assets.',
  tileSet: 'Opened tile set. Save a project first to add it to project assets.',
  tilemap: 'Opened tile map. Save a project first to add it to the project assets.',
  shapes: 'Opened shape set. Save a project first to add it to project assets.',
};
const NOUN: Record<string, string> = { sprite: 'sprite', charset: 'charset', tilemap: 'tile map', shapes: 'shape set' };

/** File → Open file… for an asset: it opens in its workshop, and joins the open project's assets. */
export async function openAssetFile(studio: Studio, path: string): Promise<void> {
  const { store, report, rules, project } = studio;
  const manifestPath = store.get().project.manifestPath;
  const name = nameOf(path);
  const provisional = studio.core.call<ImportPlan>('planImport', { manifestPath: manifestPath ?? '', path, files: [] });
  const noun = provisional.class === 'charset' && provisional.tileSet ? 'tile set' : NOUN[provisional.class];
  try {
    const text = await assetText(studio, path, provisional);
    const workshop = workshopFor(studio, provisional, text);
    if (!manifestPath) {
      if (showInWorkshop(studio, workshop, { path: null, text }))
        report('info', OPENED_WITHOUT_PROJECT[provisional.class === 'charset' && provisional.tileSet ? 'tileSet' : provisional.class]);
      return;
    }
    const step = plan(studio, manifestPath, path);
    const stays = step.inside && !step.convert && step.relativePath.toLowerCase().startsWith(`${step.folder.toLowerCase()}/`);
    const relative = stays ? step.relativePath : step.folder ? `${step.folder}/${step.convert ? step.destination.slice(step.folder.length + 1) : name}` : name;
    const at = stays ? path : (rules.resolveProjectPath(manifestPath, relative) ?? path);
    if (!stays && !(await mayReplace(studio, relative, name))) return;
    if (!stays) await studio.ctx.files.save(at, text);
    if (step.list) await project.addAssetPath(step.list, relative);
    await project.refreshFiles();
    if (showInWorkshop(studio, workshop, { path: at, text })) report('success', `Added and opened ${noun} ${relative}`);
  } catch (error) {
    report('error', `Could not import ${noun} ${name}: ${reason(error)}`);
  }
}

/** Whether a path opens as an asset (sprite, charset, tile map or shape set) rather than as text. */
export function opensAsAsset(studio: Studio, path: string): boolean {
  const cls = studio.core.call<{ class: string }>('fileClass', { path }).class;
  return cls === 'sprite' || cls === 'charset' || cls === 'tilemap' || cls === 'shapes';
}

/**
 * Where dropped paths go: a project manifest opens through the switch guard (the rest is left
 * alone), a module or sample without a project goes to the Music Workshop, anything else is
 * imported.
 */
export async function routeDrop(studio: Studio, paths: string[]): Promise<void> {
  const manifest = paths.find((p) => p.toLowerCase().endsWith('.marrow'));
  if (manifest) {
    if (!(await studio.project.openWithGuard(manifest))) return;
    const others = paths.length - 1;
    if (others > 0)
      studio.report(
        'info',
        others === 1
          ? 'Dropped 1 other file with it, which was left alone: the drop opened a project rather than importing.'
          : `Dropped ${others} other files with it, which were left alone: the drop opened a project rather than importing.`,
      );
    return;
  }
  if (!studio.store.get().project.manifestPath) {
    const module = paths.find((p) => studio.core.call<{ moduleOrSample: boolean }>('fileClass', { path: p }).moduleOrSample);
    if (module) {
      await readIntoMusicWorkshop(studio, module);
      return;
    }
  }
  await importFiles(studio, paths);
}
