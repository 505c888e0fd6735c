import type { Core } from '../../core';
import { gridRules } from '../common/grid';

/** The portable shapes rules of core: the set file, the byte field, the symbols and the include. */

export type ShapeRole = 'sprites' | 'tiles';
/** Eight rows of eight cells, each 0 or 1. */
export type ShapeGlyph = number[][];

export interface Shape {
  name: string;
  glyph: ShapeGlyph;
}

export interface ShapeSet {
  format: 'marrowstudio-portable-shapes';
  version: 1;
  role: ShapeRole;
  shapes: Shape[];
}

export function shapeRules(core: Core) {
  const grid = gridRules(core);
  return {
    grid,
    newSet: (role: ShapeRole) => core.call<ShapeSet>('shapesNew', { role }),
    newShape: (position: number) => core.call<Shape>('shapesNewShape', { position }),
    /** Throws "Invalid portable shapes project file." as a CoreError. */
    read: (text: string) => core.call<ShapeSet>('shapesRead', { text }),
    write: (set: ShapeSet) => core.call<string>('shapesWrite', { set }),
    byteText: (glyph: ShapeGlyph) => core.call<string>('shapesByteText', { glyph }),
    parseBytes: (text: string) => core.call<ShapeGlyph | null>('shapesParseBytes', { text }),
    invert: (glyph: ShapeGlyph) => core.call<ShapeGlyph>('shapesInvert', { glyph }),
    symbols: (set: ShapeSet, fileName: string) => core.call<string[]>('shapesSymbols', { set, fileName }),
    defaultIncludeName: (fileName: string) => core.call<string>('shapesDefaultIncludeName', { fileName }),
    include: (set: ShapeSet, fileName: string) => core.call<string>('shapesInclude', { set, fileName }),
  };
}

export type ShapeRules = ReturnType<typeof shapeRules>;
