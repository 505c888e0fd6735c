import type { Core } from '../../core';

/** A grid as the workshops hold it: rows of cell values 0 to 255, all rows the same width. */
export type GridCells = number[][];

export type GridToolName = 'draw' | 'erase' | 'fill' | 'clear' | 'invert' | 'flipHorizontal' | 'flipVertical' | 'shift';

/** One call of a grid tool in core; the fields a tool does not use are ignored. */
export interface GridToolCall {
  tool: GridToolName;
  row?: number;
  col?: number;
  /** draw and erase: the far end of a dragged segment. */
  toRow?: number;
  toCol?: number;
  /** draw, fill, clear. */
  value?: number;
  /** invert: each value v becomes maxValue − v. */
  maxValue?: number;
  direction?: 'up' | 'down' | 'left' | 'right';
}

export interface GridResult {
  cells: GridCells;
  changed: boolean;
}

/** The grid tools of core, the same for every pixel workshop. */
export function gridRules(core: Core) {
  return {
    apply: (cells: GridCells, call: GridToolCall): GridResult => core.call<GridResult>('gridApply', { cells, ...call }),
  };
}

export type GridRules = ReturnType<typeof gridRules>;
