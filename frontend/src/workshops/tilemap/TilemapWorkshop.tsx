import type { ComponentType } from 'react';
import { ATARI7800_TILEMAP_WORKSHOP, Atari7800TilemapEditor } from './Atari7800TilemapEditor';
import { C64_TILEMAP_WORKSHOP, C64TilemapEditor } from './C64TilemapEditor';
import { NES_TILEMAP_WORKSHOP, NesTilemapEditor } from './NesTilemapEditor';
import { SUFFIXES, type Machine } from './rules';

/** The three editors behind Tools → Tilemap Editor, by the names the menu offers them under. */
export const TILEMAP_KINDS: Record<string, string> = {
  'C64 Tilemap Editor': C64_TILEMAP_WORKSHOP,
  'NES Tilemap Editor': NES_TILEMAP_WORKSHOP,
  'Atari 7800 Tilemap Editor': ATARI7800_TILEMAP_WORKSHOP,
};

export const TILEMAP_SCREENS: Record<string, ComponentType> = {
  [C64_TILEMAP_WORKSHOP]: C64TilemapEditor,
  [NES_TILEMAP_WORKSHOP]: NesTilemapEditor,
  [ATARI7800_TILEMAP_WORKSHOP]: Atari7800TilemapEditor,
};

/** Which editor opens a tile-map file, by its suffix; `.tilemap.json` and `.tilemap` are the C64's. */
export function tilemapWorkshopFor(fileName: string): { name: string; machine: Machine } {
  const lower = fileName.toLowerCase();
  if (SUFFIXES.nes.some((s) => lower.endsWith(s))) return { name: 'NES Tilemap Editor', machine: 'nes' };
  if (SUFFIXES.atari7800.some((s) => lower.endsWith(s))) return { name: 'Atari 7800 Tilemap Editor', machine: 'atari7800' };
  return { name: 'C64 Tilemap Editor', machine: 'c64' };
}
