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
