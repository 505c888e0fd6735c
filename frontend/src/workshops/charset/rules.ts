import type { Core } from '../../core';
import { gridRules } from '../common/grid';

/** The character-set rules of core: the project file, glyph bytes, the .64c dump, the include. */

export type CharsetSide = 'c64' | 'atari8';
export type CharsetMode = 'standard' | 'multicolor';
/** Eight rows of 8 pixels (standard) or 4 colour cells (multicolour). */
export type Glyph = number[][];

export interface CharsetPalette {
  background: number;
  color1: number;
  color2: number;
  cell: number;
}

export interface CharsetProject {
  format: 'marrowstudio-c64-charset' | 'marrowstudio-atari8-tiles';
  version: 1;
  target: CharsetSide;
  mode: CharsetMode;
  palette: CharsetPalette;
  glyphs: Glyph[];
}

export interface GlyphRange {
  first: number;
  last: number;
}

export interface CharsetDump {
  glyphs: Glyph[];
  count: number;
  loadAddress: number;
}

export const C64_CHARSET_SUFFIXES = ['.c64charset.json', '.c64charset', '.charset.json', '.charset'];
export const ATARI_TILE_SUFFIXES = ['.atari8tiles.json', '.atari8tiles', '.atari8charset.json', '.atari8charset'];
/** Every name the editor opens or takes from a drop. */
export const CHARSET_FILE = /\.(c64charset|charset|atari8tiles|atari8charset)(\.json)?$|\.64c$|\.json$/i;

export function charsetRules(core: Core) {
  const grid = gridRules(core);
  return {
    grid,
    newProject: (side: CharsetSide) => core.call<CharsetProject>('charsetNew', { side }),
    /** Throws "Invalid charset project file." as a CoreError. */
    read: (text: string) => core.call<CharsetProject>('charsetRead', { text }),
    write: (project: CharsetProject) => core.call<string>('charsetWrite', { project }),
    /** Throws the dump's refusal. */
    readDump: (bytes: number[], mode: CharsetMode) => core.call<CharsetDump>('charsetReadDump', { bytes, mode }),
    /** A .64c as a standard C64 charset project's text. */
    fromDump: (bytes: number[]) => core.call<string>('charsetFromDump', { bytes }),
    convertMode: (glyphs: Glyph[], from: CharsetMode, to: CharsetMode) => core.call<Glyph[]>('charsetConvertMode', { glyphs, from, to }),
    glyphBytes: (glyph: Glyph, mode: CharsetMode) => core.call<{ bytes: number[]; text: string }>('charsetGlyphBytes', { glyph, mode }),
    /** The glyph of exactly eight byte values, or null. */
    parseBytes: (text: string, mode: CharsetMode) => core.call<Glyph | null>('charsetParseBytes', { text, mode }),
    invert: (glyph: Glyph, paint: number) => core.call<Glyph>('charsetInvert', { glyph, paint }),
    fill: (glyph: Glyph, row: number, col: number, value: number) => grid.apply(glyph, { tool: 'fill', row, col, value }).cells,
    exportDefaults: (side: CharsetSide, fileName: string | null) =>
      core.call<{ includeName: string; range: GlyphRange }>('charsetExportDefaults', { side, fileName }),
    includeRange: (text: string) => core.call<GlyphRange | null>('charsetIncludeRange', { text }),
    clampRange: (first: number, last: number) => core.call<GlyphRange>('charsetClampRange', { first, last }),
    sameInclude: (a: string, b: string) => core.call<boolean>('charsetSameInclude', { a, b }),
    symbol: (side: CharsetSide, includeName: string) => core.call<string>('charsetSymbol', { side, includeName }),
    include: (project: CharsetProject, includeName: string, fileName: string | null, range: GlyphRange) =>
      core.call<string>('charsetInclude', { project, includeName, fileName, first: range.first, last: range.last }),
  };
}

export type CharsetRules = ReturnType<typeof charsetRules>;

/** "41": a glyph index as the editor's messages write it. */
export const hex2 = (n: number) => n.toString(16).toUpperCase().padStart(2, '0');
