import type { Core } from '../../core';

/** The tile-map rules of core: the three files, their edits, checks and includes. */

export type Machine = 'c64' | 'nes' | 'atari7800';

export interface C64Metatile {
  id: string;
  name: string;
  width: number;
  height: number;
  cells: number[];
  collision: string;
  role: string;
}
export interface IdLayer {
  name: string;
  width: number;
  height: number;
  cells: (string | null)[];
}
export interface C64TileMapDoc {
  format: 'marrowstudio-c64-tilemap';
  version: 1;
  target: 'c64';
  name: string;
  source: { kind: 'charset'; path: string } | null;
  profile: { mode: 'character'; tileWidth: 8; tileHeight: 8 };
  metatiles: C64Metatile[];
  layers: IdLayer[];
}

export interface NesMetatile {
  id: string;
  name: string;
  width: number;
  height: number;
  cells: number[];
  palette: number;
}
export interface NesTileMapDoc {
  format: 'marrowstudio-nes-tilemap';
  version: 1;
  target: 'nes';
  name: string;
  profile: { mode: 'chr-2bpp'; tileWidth: 8; tileHeight: 8; chrStart: number; chrCount: number };
  palettes: number[][];
  /** 256 patterns of 8 rows of 8 values 0–3. */
  tiles: number[][][];
  metatiles: NesMetatile[];
  layers: IdLayer[];
}

export interface A78Tile {
  name: string;
  pixels: number[][];
  palette: number;
  collision: string;
}
export interface A78Stamp {
  id: string;
  name: string;
  width: number;
  height: number;
  cells: number[];
}
export interface A78Marker {
  x: number;
  y: number;
  kind: string;
}
export interface A78Screen {
  name: string;
  width: number;
  height: number;
  cells: (number | null)[];
  markers: A78Marker[];
}
export interface A78TileMapDoc {
  format: 'marrowstudio-atari7800-tilemap';
  version: 1;
  target: 'atari7800';
  name: string;
  profile: { mode: 'maria-320a'; columns: number; rows: number; tileWidth: 8; tileHeight: 8 };
  palettes: number[][];
  tiles: A78Tile[];
  stamps: A78Stamp[];
  screens: A78Screen[];
}

export interface Kind {
  id: string;
  code: number;
  label: string;
  letter?: string;
}
export interface TileKinds {
  collision: Kind[];
  roles: Kind[];
  markers: Kind[];
  metatileSizes: [number, number][];
}

export interface RowImportPlan {
  problems: string[];
  applies: boolean;
  firstRow: number;
  rowCount: number;
  rows: boolean[][];
  preview: string;
  status: string | null;
}

export interface Edited<T> {
  map: T;
  status: string | null;
}

export interface A78Budget {
  within: boolean;
  mapBytes: number;
  busiestRow: number;
  busiestBytes: number;
  headroom: number;
  tileBytes: number;
  romBytes: number;
  overRows: string[];
  activeCount: string;
  rowBytes: number[];
  warnings: string[];
}

export interface Colour {
  rgb: number;
  label: string;
}

export const hex = (rgb: number) => `#${rgb.toString(16).padStart(6, '0')}`;

/** The file suffixes each editor opens, the first the one it saves. */
export const SUFFIXES: Record<Machine, string[]> = {
  c64: ['.c64tilemap.json', '.c64tilemap', '.tilemap.json', '.tilemap'],
  nes: ['.nestilemap.json', '.nestilemap'],
  atari7800: ['.atari7800tilemap.json', '.atari7800tilemap'],
};

/** The C64's sixteen colours, as the charset previews them. */
export const C64_COLOURS = [
  '#000000', '#FFFFFF', '#68372B', '#70A4B2', '#6F3D86', '#588D43', '#352879', '#B8C76F',
  '#6F4F25', '#433900', '#9A6759', '#444444', '#6C6C6C', '#9AD284', '#6C5EB5', '#959595',
];

export function tilemapRules(core: Core) {
  const edit = <T,>(call: string, map: T, edit: string, args: object = {}) => core.call<Edited<T>>(call, { map, edit, ...args });
  return {
    core,
    kinds: () => core.call<TileKinds>('tilemapKinds'),
    rowImport: (args: { text: string; width: number; height: number; startRow: number; blank: string; tile: string; name: string }) =>
      core.call<RowImportPlan>('tilemapRowImport', args),
    c64: {
      blank: (name?: string, charset?: string | null) => core.call<C64TileMapDoc>('tilemapC64New', { name, charset: charset ?? undefined }),
      read: (text: string) => core.call<C64TileMapDoc>('tilemapC64Read', { text }),
      write: (map: C64TileMapDoc) => core.call<string>('tilemapC64Write', { map }),
      include: (map: C64TileMapDoc) => core.call<string>('tilemapC64Include', { map }),
      edit: (map: C64TileMapDoc, name: string, args: object = {}) => edit('tilemapC64Edit', map, name, args),
    },
    nes: {
      blank: (name?: string) => core.call<NesTileMapDoc>('tilemapNesNew', { name }),
      read: (text: string) => core.call<NesTileMapDoc>('tilemapNesRead', { text }),
      write: (map: NesTileMapDoc) => core.call<string>('tilemapNesWrite', { map }),
      check: (map: NesTileMapDoc) => core.call<{ conflicts: number; attributes: number[] }>('tilemapNesCheck', { map }),
      repair: (map: NesTileMapDoc) => core.call<Edited<NesTileMapDoc>>('tilemapNesRepair', { map }),
      exportInclude: (map: NesTileMapDoc) => core.call<{ text: string; repairedGroups: number }>('tilemapNesExport', { map }),
      edit: (map: NesTileMapDoc, name: string, args: object = {}) => edit('tilemapNesEdit', map, name, args),
      colours: () => core.call<Colour[]>('tilemapNesColours'),
    },
    a78: {
      blank: (name?: string, colourRam?: number[][] | null) => core.call<A78TileMapDoc>('tilemapA78New', { name, colourRam: colourRam ?? undefined }),
      read: (text: string) => core.call<A78TileMapDoc>('tilemapA78Read', { text }),
      write: (map: A78TileMapDoc) => core.call<string>('tilemapA78Write', { map }),
      include: (map: A78TileMapDoc, includeName: string) => core.call<string>('tilemapA78Include', { map, includeName }),
      budget: (map: A78TileMapDoc, screen: number) => core.call<A78Budget>('tilemapA78Budget', { map, screen }),
      edit: (map: A78TileMapDoc, name: string, args: object = {}) => edit('tilemapA78Edit', map, name, args),
      tileInUse: (map: A78TileMapDoc, tile: number) => core.call<boolean>('tilemapA78TileInUse', { map, tile }),
      colours: () => core.call<Colour[]>('mariaColours'),
    },
  };
}

export type TilemapRules = ReturnType<typeof tilemapRules>;

// What a painted stroke made, remembered for the cells it made: drawing them and sending them to
// the held map then need no pass over the whole map (30,720 cells on a full NES map), which is
// slow in code the engine has not optimised yet, as on the first stroke after the studio starts.
interface Stroke {
  from: (string | null)[];
  changed: number[];
  ids: string[];
  indices: number[];
}
const strokes = new WeakMap<(string | null)[], Stroke>();

/**
 * The id cells after a stroke: `before` with the `changed` cells of `next` (indices) written.
 * `next` is kept as the new cells' indices and must not be changed afterwards.
 */
export function strokeCells(before: (string | null)[], next: number[], changed: number[], ids: string[]): (string | null)[] {
  const cells = before.slice();
  for (const i of changed) cells[i] = next[i] < 0 ? null : ids[next[i]];
  strokes.set(cells, { from: before, changed, ids, indices: next });
  return cells;
}

/** Remembers `indices` as the index cells of `cells` (as read back from core after an edit). */
export function knownIndices(cells: (string | null)[], ids: string[], indices: number[]): void {
  strokes.set(cells, { from: [], changed: [], ids, indices });
}

/** The indices a stroke left for `cells`, when a stroke made them. */
export function strokeIndices(cells: (string | null)[]): number[] | null {
  return strokes.get(cells)?.indices ?? null;
}

/** The stroke that made `cells` from `from`, when one did. */
export function strokeFrom(cells: (string | null)[], from: (string | null)[]): number[] | null {
  const s = strokes.get(cells);
  return s && s.from === from ? s.changed : null;
}

const sameIds = (a: string[], b: string[]) => a.length === b.length && a.every((v, i) => v === b[i]);

/** Map cells as indices (−1 empty) from ids, and back. The answer is not to be changed. */
export function indexCells(cells: (string | null)[], ids: string[]): number[] {
  const s = strokes.get(cells);
  if (s && sameIds(s.ids, ids)) return s.indices;
  const at = new Map(ids.map((id, i) => [id, i]));
  return cells.map((c) => (c === null ? -1 : (at.get(c) ?? -1)));
}
export function idCells(cells: number[], ids: string[]): (string | null)[] {
  return cells.map((c) => (c < 0 ? null : ids[c]));
}

/**
 * The map with its first layer's cells set to `next` (indices). A stroke names the cells it
 * changed from the cells it started from (`base`); when those are the map's cells now (the
 * drawn `shown` indices of the `shownIds` cells), only they are written. A fill or an import
 * gives the whole map.
 */
export function withFirstLayerCells<T extends { metatiles: { id: string }[]; layers: IdLayer[] }>(
  d: T,
  shownIds: (string | null)[],
  shown: number[],
  next: number[],
  changed?: number[],
  base?: number[],
): T {
  const ids = d.metatiles.map((m) => m.id);
  const from = d.layers[0].cells;
  const known = strokeIndices(from) ?? (from === shownIds ? shown : null);
  const cells = changed && base && base === known ? strokeCells(from, next, changed, ids) : idCells(next, ids);
  return { ...d, layers: [{ ...d.layers[0], cells }, ...d.layers.slice(1)] };
}

/** The largest quarter step between `min` and `max` at which `w` × `h` pixels fit the box. */
export function fitZoom(w: number, h: number, boxW: number, boxH: number, min: number, max: number): number {
  const z = Math.floor(Math.min(boxW / w, boxH / h) * 4) / 4;
  return Math.max(min, Math.min(max, z));
}
