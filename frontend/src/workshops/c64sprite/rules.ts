import type { Core } from '../../core';
import { gridRules } from '../common/grid';

/** The C64 sprite rules of core: the file, the frame edits, packing, images and the include. */

export type SpriteMode = 'standard' | 'multicolor';
/** 21 rows of 24 (standard) or 12 (multicolour) cells, each 0 to 3. */
export type Frame = number[][];

export interface SpriteProject {
  format: 'marrowstudio-c64-sprite';
  version: 1;
  mode: SpriteMode;
  frames: Frame[];
  spriteColor: number;
  shared0: number;
  shared1: number;
  expandX: boolean;
  expandY: boolean;
}

export const SPRITE_SUFFIXES = ['.c64sprite.json', '.c64sprite', '.sprite.json', '.sprite'];

export const C64_PALETTE: readonly { name: string; hex: string }[] = [
  { name: 'Black', hex: '#000000' },
  { name: 'White', hex: '#FFFFFF' },
  { name: 'Red', hex: '#68372B' },
  { name: 'Cyan', hex: '#70A4B2' },
  { name: 'Purple', hex: '#6F3D86' },
  { name: 'Green', hex: '#588D43' },
  { name: 'Blue', hex: '#352879' },
  { name: 'Yellow', hex: '#B8C76F' },
  { name: 'Orange', hex: '#6F4F25' },
  { name: 'Brown', hex: '#433900' },
  { name: 'Light red', hex: '#9A6759' },
  { name: 'Dark grey', hex: '#444444' },
  { name: 'Grey', hex: '#6C6C6C' },
  { name: 'Light green', hex: '#9AD284' },
  { name: 'Light blue', hex: '#6C5EB5' },
  { name: 'Light grey', hex: '#959595' },
];

export function spriteRules(core: Core) {
  const grid = gridRules(core);
  return {
    grid,
    /** The most frames a sprite may have: more cannot be saved or exported. */
    maxFrames: () => core.call<number>('spriteMaxFrames'),
    newProject: () => core.call<SpriteProject>('spriteNew'),
    /** Throws the reader's sentence ("Invalid C64 sprite data.") as a CoreError. */
    read: (text: string) => core.call<SpriteProject>('spriteRead', { text }),
    write: (project: SpriteProject) => core.call<string>('spriteWrite', { project }),
    frameBytes: (frame: Frame, mode: SpriteMode) => core.call<{ bytes: number[]; text: string }>('spriteFrameBytes', { frame, mode }),
    convertMode: (frames: Frame[], from: SpriteMode, to: SpriteMode) => core.call<Frame[]>('spriteConvertMode', { frames, from, to }),
    flipX: (frame: Frame) => grid.apply(frame, { tool: 'flipHorizontal' }).cells,
    fill: (frame: Frame, row: number, col: number, value: number) => grid.apply(frame, { tool: 'fill', row, col, value }).cells,
    include: (sprites: { fileName: string; project: SpriteProject }[]) => core.call<string>('spriteInclude', { sprites }),
    /** The export dialog's check; throws its sentence. */
    exportName: (name: string) => core.call<string>('spriteExportName', { name }),
    includeName: (name: string) => core.call<string | null>('spriteIncludeName', { name }),
    imageToFrame: (rgba: Uint8Array | Uint8ClampedArray, width: number, height: number, mode: SpriteMode) =>
      core.spriteImageToFrame(rgba, width, height, mode === 'multicolor'),
  };
}

export type SpriteRules = ReturnType<typeof spriteRules>;
