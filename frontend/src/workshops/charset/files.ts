import { reason } from '../../editor/context';
import type { Studio } from '../../shell/context';
import { ATARI_TILE_SUFFIXES, C64_CHARSET_SUFFIXES, type CharsetDump, type CharsetMode, type CharsetProject, type CharsetRules, type CharsetSide } from './rules';

/** The names a drop onto the editor takes: a charset, tiles or .64c suffix. */
export function isCharsetFileName(name: string): boolean {
  return /\.(c64charset|charset|atari8tiles|atari8charset)(\.json)?$|\.64c$/i.test(name);
}

/** The side a file's name says, or null when it says none (a plain .json). */
export function sideOfFileName(name: string): CharsetSide | null {
  if (/\.(atari8tiles|atari8charset)(\.json)?$/i.test(name)) return 'atari8';
  if (/\.(c64charset|charset)(\.json)?$|\.64c$/i.test(name)) return 'c64';
  return null;
}

/** A typed or file name without its charset or tiles suffix (nor a trailing .json). */
export function stemOfCharset(name: string): string {
  const lower = name.toLowerCase();
  for (const suffix of [...ATARI_TILE_SUFFIXES, ...C64_CHARSET_SUFFIXES, '.64c', '.json'].sort((a, b) => b.length - a.length))
    if (lower.endsWith(suffix)) return name.slice(0, name.length - suffix.length);
  return name;
}

export type CharsetFile = { kind: 'dump'; dump: CharsetDump } | { kind: 'project'; project: CharsetProject };

/** A .64c is decoded in the editor's mode; anything else is read as a charset project. Throws the reader's sentence. */
export function readCharsetFile(rules: CharsetRules, name: string, data: { bytes?: number[]; text?: string }, mode: CharsetMode): CharsetFile {
  if (/\.64c$/i.test(name)) return { kind: 'dump', dump: rules.readDump(data.bytes ?? [], mode) };
  return { kind: 'project', project: rules.read(data.text ?? '') };
}

/**
 * The studio's import of one charset file: a .64c becomes a C64 charset project of the same stem;
 * a file outside its class folder (charsets/, or tiles/ for Atari tiles) is written there and
 * listed in the manifest's charsets. Answers what to open, or null after reporting why not.
 */
export async function importCharsetFile(studio: Studio, rules: CharsetRules, path: string): Promise<{ project: CharsetProject; path: string | null } | null> {
  const ops = studio.workshops;
  const name = ops.fileName(path);
  const dump = /\.64c$/i.test(name);
  let text: string;
  let project: CharsetProject;
  try {
    text = dump ? rules.fromDump(await studio.platform.invoke<number[]>('read_binary_file', { path })) : await ops.readText(path);
    project = rules.read(text);
  } catch (error) {
    ops.report('error', `Could not import charset ${name}: ${reason(error)}`);
    return null;
  }
  const what = project.target === 'atari8' ? 'tile set' : 'charset';
  if (!ops.manifestPath) {
    ops.report('info', `Opened ${what}. Save a project first to add it to project assets.`);
    return { project, path: null };
  }
  const folder = /\.atari8tiles(\.json)?$/i.test(name) ? 'tiles' : 'charsets';
  const relative = ops.relative(path);
  const keep = !dump && relative !== null && relative.startsWith(`${folder}/`);
  const target = keep ? relative : `${folder}/${dump ? `${stemOfCharset(name)}.c64charset.json` : name}`;
  const absolute = ops.resolve(target);
  if (!absolute) return null;
  const written = await ops.saveAsset({ currentPath: absolute, defaultRelative: target, dialogKey: 'saveCharset', extensions: [], list: 'charsets', label: 'charset asset', failureLabel: `charset ${name}`, text, silent: true });
  if (!written) return null;
  ops.report('success', `Added and opened ${what} ${target}`);
  return { project, path: written };
}
