import { act, Profiler } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../../core';
import { gridRules, type GridCells, type GridRules } from './grid';
import { GridCanvas, type StrokeTool } from './GridCanvas';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let grid: GridRules;
let root: Root | null = null;
let host: HTMLDivElement;
beforeAll(async () => {
  grid = gridRules(await loadCore());
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host?.remove();
});

const blank = (cols: number, rows: number): GridCells => Array.from({ length: rows }, () => new Array<number>(cols).fill(0));

/** A canvas of `cols` × `rows` cells on a 10-pixel-per-cell box, recording strokes and renders. */
function mount(cells: GridCells, tool: StrokeTool, value = 1) {
  const strokes: GridCells[] = [];
  let renders = 0;
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() =>
    root!.render(
      <Profiler id="grid" onRender={() => renders++}>
        <GridCanvas cells={cells} cellWidth={20} cellHeight={10} colour={(v) => (v ? '#fff' : null)} tool={tool} value={value} apply={grid.apply} onStroke={(c) => strokes.push(c)} label="Grid" />
      </Profiler>,
    ),
  );
  const canvas = host.querySelector('canvas')!;
  canvas.getBoundingClientRect = () => ({ left: 0, top: 0, width: cells[0].length * 10, height: cells.length * 10, right: 0, bottom: 0, x: 0, y: 0, toJSON() {} });
  const pointer = (type: string, row: number, col: number, buttons = 1) =>
    act(() => {
      canvas.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: col * 10 + 5, clientY: row * 10 + 5, button: 0, buttons }));
    });
  return { canvas, strokes, renders: () => renders, pointer };
}

describe('the grid canvas', () => {
  it('turns one press, drag and release into one stroke with no gaps, rendering nothing meanwhile', () => {
    const g = mount(blank(8, 4), 'draw');
    expect(g.canvas.width).toBe(160);
    expect(g.canvas.height).toBe(40);
    const before = g.renders();
    g.pointer('pointerdown', 0, 0);
    g.pointer('pointermove', 0, 3); // jumped three cells at once
    g.pointer('pointermove', 3, 3);
    expect(g.strokes).toEqual([]);
    expect(g.renders()).toBe(before);
    g.pointer('pointerup', 3, 3, 0);
    expect(g.strokes).toHaveLength(1);
    expect(g.strokes[0]).toEqual([
      [1, 1, 1, 1, 0, 0, 0, 0],
      [0, 0, 0, 1, 0, 0, 0, 0],
      [0, 0, 0, 1, 0, 0, 0, 0],
      [0, 0, 0, 1, 0, 0, 0, 0],
    ]);
  });

  it('ends a fill at the press, and reports no stroke that changed nothing', () => {
    const walled = blank(4, 2).map((r) => [r[0], 1, r[2], r[3]]);
    const fill = mount(walled, 'fill', 2);
    fill.pointer('pointerdown', 1, 3);
    expect(fill.strokes).toEqual([
      [
        [0, 1, 2, 2],
        [0, 1, 2, 2],
      ],
    ]);
    fill.pointer('pointermove', 0, 0);
    fill.pointer('pointerup', 0, 0, 0);
    expect(fill.strokes).toHaveLength(1);
    act(() => root!.unmount());
    root = null;
    host.remove();

    const erase = mount(blank(4, 2), 'erase');
    erase.pointer('pointerdown', 0, 0);
    erase.pointer('pointermove', 1, 3);
    erase.pointer('pointerup', 1, 3, 0);
    expect(erase.strokes).toEqual([]);
    // A press outside the cells, or with another button, starts nothing.
    erase.pointer('pointerdown', 5, 9);
    erase.pointer('pointerup', 5, 9, 0);
    expect(erase.strokes).toEqual([]);
  });
});
