import type { Core } from '../../core';

/**
 * The NES, Atari 8-bit, Atari 7800 and Apple II sprite rules of core. An asset travels as its
 * file's JSON object; core reads it back by the file's own rules on every call.
 */

/** Rows of cell values. */
export type Frame = number[][];

export interface NesSprite {
  format: 'marrowstudio-nes-sprite';
  version: 1;
  frames: Frame[];
  palette: number;
  tileIndex: number;
  palettes: number[][];
}

export type PmSize = 'normal' | 'double' | 'quad';
export interface AtariSprite {
  format: 'marrowstudio-atari8-sprite';
  version: 1;
  spriteId: number;
  colour: number;
  size: PmSize;
  fifthPlayer: boolean;
  frames: Frame[];
}

export type MariaModeName = '160A' | '160B' | '320A' | '320B' | '320C' | '320D';
export interface Atari7800Sprite {
  format: 'marrowstudio-atari7800-sprite';
  version: 2;
  output: 'api' | 'kernel';
  cellCols: number;
  cellRows: number;
  depth: number;
  /** Absent in a file written before modes existed. */
  mode?: MariaModeName;
  frames: Frame[];
  palette: number;
  palettes: number[][];
  animations?: unknown[];
}

export type Apple2Mode = 'HGR' | 'BITMAP_LORES' | 'LGR_MIXED';
export interface Apple2Graphics {
  format: 'marrowstudio-apple2-graphics';
  version: 1;
  mode: Apple2Mode;
  width: number;
  height: number;
  frames: Frame[];
  assetType: string;
  anchorX: number;
  anchorY: number;
  advanceX: number;
  hgrPhase: number;
}

export interface Colour {
  index: number;
  css: string;
  label: string;
}

export interface MariaMode {
  name: MariaModeName;
  bitsPerPixel: number;
  screenPixelsPerByte: number;
  screenPixelsPerArtPixel: number;
  entries: number;
  oneBit: boolean;
  note: string;
}

export interface Bytes {
  bytes: number[];
  text: string;
}

export function machineSpriteRules(core: Core) {
  const call = <T>(name: string, args: Record<string, unknown> = {}) => core.call<T>(name, args);
  return {
    nes: {
      blank: () => call<NesSprite>('nesSpriteNew'),
      read: (text: string) => call<NesSprite>('nesSpriteRead', { text }),
      write: (sprite: NesSprite) => call<string>('nesSpriteWrite', { sprite }),
      bytes: (sprite: NesSprite, frame: number) => call<Bytes>('nesSpriteTileBytes', { sprite, frame }),
      include: (sprites: { fileName: string; sprite: NesSprite }[]) => call<string>('nesSpriteInclude', { sprites }),
      colours: () => call<Colour[]>('nesSpriteColours'),
    },
    atari8: {
      blank: () => call<AtariSprite>('atariSpriteNew'),
      read: (text: string) => call<AtariSprite>('atariSpriteRead', { text }),
      write: (sprite: AtariSprite) => call<string>('atariSpriteWrite', { sprite }),
      object: (sprite: AtariSprite, spriteId: number) => call<AtariSprite>('atariSpriteObject', { sprite, spriteId }),
      bytes: (sprite: AtariSprite, frame: number) => call<Bytes>('atariSpriteFrameBytes', { sprite, frame }),
      include: (sprites: { fileName: string; sprite: AtariSprite }[]) => call<string>('atariSpriteInclude', { sprites }),
      colours: () => call<Colour[]>('atariColours'),
    },
    atari7800: {
      blank: (kernel = false) => call<Atari7800Sprite>('atari7800SpriteNew', { kernel }),
      read: (text: string) => call<Atari7800Sprite>('atari7800SpriteRead', { text }),
      write: (sprite: Atari7800Sprite) => call<string>('atari7800SpriteWrite', { sprite }),
      withMode: (sprite: Atari7800Sprite, mode: MariaModeName) => call<Atari7800Sprite>('atari7800SpriteMode', { sprite, mode }),
      info: (sprite: Atari7800Sprite) =>
        call<{ width: number; height: number; bytesPerRow: number; screenWidth: number; frameBytes: number; mode: MariaMode }>('atari7800SpriteInfo', { sprite }),
      bytes: (sprite: Atari7800Sprite, frame: number) => call<Bytes>('atari7800SpriteFrameBytes', { sprite, frame }),
      include: (sprites: { fileName: string; sprite: Atari7800Sprite }[], includeName: string) => call<string>('atari7800SpriteInclude', { sprites, includeName }),
      modes: () => call<MariaMode[]>('atari7800Modes'),
      colours: () => call<Colour[]>('atariColours'),
    },
    apple2: {
      blank: (preset = 'hgr-sprite') => call<Apple2Graphics>('apple2GraphicsNew', { preset }),
      presets: () => call<{ id: string; label: string; mode: Apple2Mode }[]>('apple2GraphicsPresets'),
      read: (text: string) => call<Apple2Graphics>('apple2GraphicsRead', { text }),
      write: (graphics: Apple2Graphics) => call<string>('apple2GraphicsWrite', { graphics }),
      resize: (graphics: Apple2Graphics, width: number, height: number) => call<Apple2Graphics>('apple2GraphicsResize', { graphics, width, height }),
      exportText: (graphics: Apple2Graphics) => call<string>('apple2GraphicsExport', { graphics }),
      colours: () => call<Colour[]>('apple2Colours'),
    },
    /** The sprite include name check of every export dialog; throws its sentence. */
    exportName: (name: string) => call<string>('spriteExportName', { name }),
    includeName: (name: string) => call<string | null>('spriteIncludeName', { name }),
    /** A decoded picture as one frame of the machine's shape, or null when it cannot become one. */
    pictureToFrame: (machine: string, sprite: unknown, rgba: Uint8Array | Uint8ClampedArray, width: number, height: number) =>
      core.machinePictureToFrame(machine, sprite, rgba, width, height),
  };
}

export type MachineSpriteRules = ReturnType<typeof machineSpriteRules>;
