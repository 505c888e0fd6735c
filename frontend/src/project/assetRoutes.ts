import type { Core } from '../core';

/**
 * Which workshop opens an asset file and how its text is checked before it opens. Each workshop
 * registers its reader here (the core call that parses its file and throws the reader's
 * sentence), so import, drop, Open file and the Explorer's Edit all reach a workshop the same way.
 */
export type AssetReader = (core: Core, text: string) => void;

const readers = new Map<string, AssetReader>();

/** Converts a `.64c` file's bytes into the text of a charset project; registered by the charset editor. */
let sixtyFourC: ((core: Core, bytes: Uint8Array, name: string) => string) | null = null;

export function registerAssetReader(workshop: string, read: AssetReader): void {
  readers.set(workshop, read);
}

/** The kind of each workshop the studio has, by its Tools menu name (filled by shell/workshops). */
const kinds = new Map<string, string>();
export function registerWorkshopKind(workshop: string, kind: string): void {
  kinds.set(workshop, kind);
}
export function workshopKind(workshop: string): string | null {
  return kinds.get(workshop) ?? null;
}

export function registerCharsetConverter(convert: (core: Core, bytes: Uint8Array, name: string) => string): void {
  sixtyFourC = convert;
}

export function assetReader(workshop: string): AssetReader | null {
  return readers.get(workshop) ?? null;
}

/** The `.64c` conversion, or an error the import reports. */
export function convert64c(core: Core, bytes: Uint8Array, name: string): string {
  if (!sixtyFourC) throw new Error('the Charset/Tile Editor is not part of this version of Marrow Studio yet');
  return sixtyFourC(core, bytes, name);
}

/** The workshop of a sprite kind (the file classes' `spriteKind`). */
export const SPRITE_WORKSHOPS: Record<string, string> = {
  c64: 'C64 Sprite Workshop',
  nes: 'NES Sprite Workshop',
  apple2: 'Apple II Graphics Workshop',
  atari8: 'Atari Sprite Workshop',
  atari7800: 'Atari 7800 Sprite Workshop',
};

/** Tile maps are tried in this order; the first whose reader accepts the file opens it. */
export const TILEMAP_WORKSHOPS = ['Atari 7800 Tilemap Editor', 'NES Tilemap Editor', 'C64 Tilemap Editor'] as const;

/** The order remembered assets open in after an import, so the last kind is left on screen. */
export const OPEN_ORDER = [
  'C64 Sprite Workshop',
  'NES Sprite Workshop',
  'Apple II Graphics Workshop',
  'Atari Sprite Workshop',
  'Atari 7800 Sprite Workshop',
  'Charset/Tile Editor',
  'Portable Shapes Editor',
  'C64 Tilemap Editor',
  'Atari 7800 Tilemap Editor',
  'NES Tilemap Editor',
] as const;

/** The detected tile-map workshop, or the first reader's sentence when none accepts the file. */
export function detectTilemap(core: Core, text: string): string {
  let first: unknown = null;
  let known = false;
  for (const workshop of TILEMAP_WORKSHOPS) {
    const read = readers.get(workshop);
    if (!read) continue;
    known = true;
    try {
      read(core, text);
      return workshop;
    } catch (error) {
      first ??= error;
    }
  }
  if (!known) throw new Error('the Tilemap Editor is not part of this version of Marrow Studio yet');
  throw first;
}
