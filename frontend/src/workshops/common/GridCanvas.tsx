import { useCallback, useEffect, useRef, useState } from 'react';
import type { GridCells, GridResult, GridToolCall } from './grid';

/** The tools a pointer stroke drives; the others act on the whole grid from a button. */
export type StrokeTool = 'draw' | 'erase' | 'fill';

export interface GridCanvasProps {
  cells: GridCells;
  /** A cell's size on screen: 32 × 16 for a C64 multicolour cell, 16 × 16 for a glyph's pixel… */
  cellWidth: number;
  cellHeight: number;
  /** The colour a value shows; null leaves the cell clear. */
  colour(value: number): string | null;
  tool: StrokeTool;
  /** What draw and fill write. */
  value: number;
  /** The grid tool in core (gridRules(core).apply). */
  apply(cells: GridCells, call: GridToolCall): GridResult;
  /** The grid after a stroke that changed it: one undo step for the workshop. */
  onStroke(cells: GridCells): void;
  label: string;
  className?: string;
  /** Heavier lines every so many cells (the 8 × 8 blocks of a metatile). */
  majorEvery?: { cols: number; rows: number };
}

/** Draws the cells, the grid lines and the keyboard cursor. */
function paint(canvas: HTMLCanvasElement, p: GridCanvasProps, cells: GridCells, cursor: { row: number; col: number } | null) {
  const g = canvas.getContext('2d');
  if (!g) return;
  const rows = cells.length;
  const cols = cells[0]?.length ?? 0;
  const { cellWidth: w, cellHeight: h } = p;
  g.clearRect(0, 0, canvas.width, canvas.height);
  for (let r = 0; r < rows; r++)
    for (let c = 0; c < cols; c++) {
      const colour = p.colour(cells[r][c]);
      if (!colour) continue;
      g.fillStyle = colour;
      g.fillRect(c * w, r * h, w, h);
    }
  const styles = getComputedStyle(canvas);
  const line = styles.getPropertyValue('--grid-line') || styles.borderColor;
  const major = styles.getPropertyValue('--grid-major') || line;
  const stroke = (x0: number, y0: number, x1: number, y1: number, isMajor: boolean) => {
    g.strokeStyle = isMajor ? major : line;
    g.lineWidth = isMajor ? 2 : 1;
    g.beginPath();
    g.moveTo(x0, y0);
    g.lineTo(x1, y1);
    g.stroke();
  };
  for (let c = 0; c <= cols; c++) stroke(c * w + 0.5, 0, c * w + 0.5, rows * h, !!p.majorEvery && c % p.majorEvery.cols === 0);
  for (let r = 0; r <= rows; r++) stroke(0, r * h + 0.5, cols * w, r * h + 0.5, !!p.majorEvery && r % p.majorEvery.rows === 0);
  if (cursor) {
    g.strokeStyle = styles.getPropertyValue('--grid-cursor') || 'orange';
    g.lineWidth = 2;
    g.strokeRect(cursor.col * w + 1, cursor.row * h + 1, w - 2, h - 2);
  }
}

/**
 * One canvas for every grid a workshop paints. A stroke (press, drag, release) runs core's
 * tools on a copy of the grid held here and repaints the canvas itself, so React renders
 * nothing while the pointer moves; the workshop hears of the stroke once, on release, as one
 * undo step. A drag paints the whole segment between two reported positions, so a fast
 * pointer leaves no gaps. The arrow keys move a cursor and Space or Enter paints under it.
 */
export function GridCanvas(props: GridCanvasProps) {
  const { cells, cellWidth, cellHeight, label, className } = props;
  const ref = useRef<HTMLCanvasElement>(null);
  const latest = useRef(props);
  latest.current = props;
  // The stroke under way: the grid as painted so far, the last cell, and whether it changed.
  const stroke = useRef<{ cells: GridCells; row: number; col: number; changed: boolean } | null>(null);
  const [cursor, setCursor] = useState({ row: 0, col: 0 });
  const [focused, setFocused] = useState(false);
  const rows = cells.length;
  const cols = cells[0]?.length ?? 0;

  const repaint = useCallback(() => {
    const canvas = ref.current;
    if (!canvas) return;
    paint(canvas, latest.current, stroke.current?.cells ?? latest.current.cells, focused ? cursor : null);
  }, [cursor, focused]);
  useEffect(repaint, [repaint, cells, cellWidth, cellHeight, props.colour]);

  const cellAt = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    const col = Math.floor(((e.clientX - box.left) / box.width) * cols);
    const row = Math.floor(((e.clientY - box.top) / box.height) * rows);
    return row >= 0 && row < rows && col >= 0 && col < cols ? { row, col } : null;
  };
  const call = (at: { row: number; col: number }, from?: { row: number; col: number }): GridToolCall => {
    const { tool, value } = latest.current;
    return from && tool !== 'fill' ? { tool, row: from.row, col: from.col, toRow: at.row, toCol: at.col, value } : { tool, row: at.row, col: at.col, value };
  };
  const finish = () => {
    const done = stroke.current;
    stroke.current = null;
    if (done?.changed) latest.current.onStroke(done.cells);
    else repaint();
  };

  const onPointerDown = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const at = cellAt(e);
    if (!at || e.button !== 0) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const result = latest.current.apply(latest.current.cells, call(at));
    stroke.current = { cells: result.cells, ...at, changed: result.changed };
    // A fill is over as soon as it is made.
    if (latest.current.tool === 'fill') finish();
    else repaint();
  };
  const onPointerMove = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const s = stroke.current;
    if (!s || !(e.buttons & 1)) return;
    const at = cellAt(e);
    if (!at || (at.row === s.row && at.col === s.col)) return;
    const result = latest.current.apply(s.cells, call(at, s));
    stroke.current = { cells: result.cells, ...at, changed: s.changed || result.changed };
    if (result.changed) repaint();
  };
  const onKeyDown = (e: React.KeyboardEvent) => {
    const moves: Record<string, [number, number]> = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
    if (moves[e.key]) {
      e.preventDefault();
      const [dr, dc] = moves[e.key];
      setCursor((c) => ({ row: Math.max(0, Math.min(rows - 1, c.row + dr)), col: Math.max(0, Math.min(cols - 1, c.col + dc)) }));
    } else if (e.key === ' ' || e.key === 'Enter') {
      e.preventDefault();
      const at = { row: Math.min(cursor.row, rows - 1), col: Math.min(cursor.col, cols - 1) };
      const result = latest.current.apply(latest.current.cells, call(at));
      if (result.changed) latest.current.onStroke(result.cells);
    }
  };

  return (
    <canvas
      ref={ref}
      className={className}
      width={cols * cellWidth}
      height={rows * cellHeight}
      role="application"
      aria-label={label}
      aria-roledescription="pixel grid"
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={finish}
      onPointerCancel={finish}
      onKeyDown={onKeyDown}
      onFocus={() => setFocused(true)}
      onBlur={() => setFocused(false)}
    />
  );
}
