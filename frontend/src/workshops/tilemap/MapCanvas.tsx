import { useEffect, useMemo, useRef, useState } from 'react';

/** What a press on the map does: paint a stroke of `value` (−1 erases), or act once on the cell. */
export type MapPress = { stroke: number } | 'handled';

export interface MapCanvasProps {
  width: number;
  height: number;
  cells: number[];
  /** On-screen pixels per cell. */
  cellPx: number;
  /** The picture of each cell value, drawn scaled without smoothing; a missing one shows the background. */
  images: (HTMLCanvasElement | null)[];
  background: string;
  grid: boolean;
  /**
   * Drawn over the cells: markers, marked rows, conflict groups. `area` (in cells) is the part
   * being drawn again after a change; what lies outside it need not be drawn.
   */
  overlay?(g: CanvasRenderingContext2D, px: number, area: CellArea): void;
  /** Changes whenever the overlay draws something else than its cells alone imply (markers). */
  overlayKey?: unknown;
  /** A press on (x, y); `secondary` for the right button. */
  onPress(x: number, y: number, secondary: boolean): MapPress;
  /**
   * The map after a stroke that changed it: one undo step. `changed` lists the cells it
   * changed in `base`, the cells it started from (these props' cells, or a stroke's before them).
   */
  onStroke(cells: number[], changed: number[], base: number[]): void;
  label: string;
}

/** A rectangle of cells, both corners included. */
export interface CellArea {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

function drawCell(g: CanvasRenderingContext2D, p: MapCanvasProps, x: number, y: number, v: number) {
  const px = p.cellPx;
  g.fillStyle = p.background;
  g.fillRect(x * px, y * px, px, px);
  const image = v >= 0 ? p.images[v] : null;
  if (image) g.drawImage(image, x * px, y * px, px, px);
}

function drawGridLine(g: CanvasRenderingContext2D, p: MapCanvasProps, x: number, y: number, colour: string) {
  const px = p.cellPx;
  g.strokeStyle = colour;
  g.lineWidth = 1;
  g.strokeRect(x * px + 0.5, y * px + 0.5, px, px);
}

/**
 * The map of a tile-map editor. A stroke paints a copy of the cells held here, drawing only the
 * cells it changes, so nothing re-renders while the pointer moves; the editor hears of the
 * stroke once, on release. The arrow keys move a cursor; Space or Enter presses under it.
 */
export function MapCanvas(props: MapCanvasProps) {
  const ref = useRef<HTMLCanvasElement>(null);
  const latest = useRef(props);
  latest.current = props;
  // A stroke's own copy of the cells, with the canvas box and grid colour read once at the press
  // (reading them on every move would make the engine lay the page out again).
  const stroke = useRef<{ base: number[]; cells: number[]; value: number; changed: number[]; box: DOMRect | null; line: string } | null>(null);
  // The cells a finished stroke handed over, until the editor's new cells arrive: a quick second
  // stroke starts from them, not from the cells of a render that has not happened yet.
  const handed = useRef<{ base: number[]; cells: number[] } | null>(null);
  const composed = useRef<Composed | null>(null);
  const [cursor, setCursor] = useState<{ x: number; y: number } | null>(null);
  const { width, height, cellPx } = props;

  // What the canvas shows, so that a render that changed nothing is not drawn again and one that
  // changed a few cells (a stroke's commit) redraws only the blocks of cells round them.
  const shown = useRef<{ key: unknown[]; cursor: { x: number; y: number } | null } | null>(null);
  const redraw = () => {
    const canvas = ref.current;
    const g = canvas?.getContext('2d');
    if (!canvas || !g) return;
    const p = latest.current;
    const h = handed.current;
    const live = stroke.current?.cells;
    const cells = live ?? (h && h.base === p.cells ? h.cells : p.cells);
    const focused = document.activeElement === canvas;
    const key = [p.width, p.height, p.cellPx, p.grid, p.overlayKey];
    const same = shown.current !== null && shown.current.key.every((v, i) => v === key[i]);
    // The cursor shows while the map has the focus; it moving (or the first press focusing the
    // map) redraws the cells round where it was and is, not the whole map.
    const mark = focused ? cursor : null;
    const was = shown.current?.cursor ?? null;
    const moved = was?.x !== mark?.x || was?.y !== mark?.y;
    // The whole map is composed as pixels first and drawn in one call: a draw call per cell is
    // far too slow for a 256 × 120 map in a software-rendered view.
    const c = (composed.current = composeMap(p, cells, composed.current, !live));
    if (same && !moved && !c.full && c.dirty.size === 0) return;
    shown.current = { key, cursor: mark && { ...mark } };
    const line = getComputedStyle(canvas).getPropertyValue('--grid-line') || 'rgba(128,128,128,0.35)';
    const cursorLine = getComputedStyle(canvas).getPropertyValue('--grid-cursor') || 'orange';
    const draw = (area: CellArea) => drawArea(g, p, c, area, line, mark, cursorLine);
    // A change across much of the map (a repair, a fill) is drawn at once.
    if (!same || c.full || c.dirty.size * 4 > c.blocksAcross * Math.ceil(p.height / BLOCK)) return draw({ x0: 0, y0: 0, x1: p.width - 1, y1: p.height - 1 });
    const round = (x0: number, y0: number, x1: number, y1: number) =>
      draw({ x0: Math.max(0, x0 - 2), y0: Math.max(0, y0 - 2), x1: Math.min(p.width - 1, x1 + 2), y1: Math.min(p.height - 1, y1 + 2) });
    if (moved) for (const at of [was, mark]) if (at) round(at.x, at.y, at.x, at.y);
    // The changed blocks of each row of blocks, from the first to the last, with two cells round
    // them: the outlines an overlay draws may reach that far.
    const rows = new Map<number, [number, number]>();
    for (const b of c.dirty) {
      const bx = b % c.blocksAcross, by = Math.floor(b / c.blocksAcross);
      const r = rows.get(by);
      rows.set(by, r ? [Math.min(r[0], bx), Math.max(r[1], bx)] : [bx, bx]);
    }
    for (const [by, [bx0, bx1]] of rows) round(bx0 * BLOCK, by * BLOCK, (bx1 + 1) * BLOCK - 1, (by + 1) * BLOCK - 1);
  };
  useEffect(redraw);

  const cellAt = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const box = stroke.current?.box ?? e.currentTarget.getBoundingClientRect();
    const x = Math.floor(((e.clientX - box.left) / box.width) * width);
    const y = Math.floor(((e.clientY - box.top) / box.height) * height);
    return x >= 0 && y >= 0 && x < width && y < height ? { x, y } : null;
  };
  const paintAt = (x: number, y: number) => {
    const s = stroke.current;
    const canvas = ref.current;
    const g = canvas?.getContext('2d');
    if (!s || !g) return;
    const i = y * latest.current.width + x;
    if (s.cells[i] === s.value) return;
    s.cells[i] = s.value;
    s.changed.push(i);
    g.imageSmoothingEnabled = false;
    drawCell(g, latest.current, x, y, s.value);
    if (latest.current.grid && latest.current.cellPx >= 6) drawGridLine(g, latest.current, x, y, s.line);
  };
  const begin = (x: number, y: number, secondary: boolean) => {
    const press = latest.current.onPress(x, y, secondary);
    if (press === 'handled') return false;
    const h = handed.current;
    const base = h && h.base === latest.current.cells ? h.cells : latest.current.cells;
    const canvas = ref.current;
    stroke.current = {
      base,
      cells: base.slice(),
      value: press.stroke,
      changed: [],
      box: canvas?.getBoundingClientRect() ?? null,
      line: (canvas && getComputedStyle(canvas).getPropertyValue('--grid-line')) || 'rgba(128,128,128,0.35)',
    };
    paintAt(x, y);
    return true;
  };
  const finish = () => {
    const s = stroke.current;
    stroke.current = null;
    if (!s?.changed.length) return;
    handed.current = { base: latest.current.cells, cells: s.cells };
    strokeChanges.set(s.cells, { from: s.base, changed: s.changed });
    latest.current.onStroke(s.cells, s.changed, s.base);
  };
  const onPointerDown = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const cell = cellAt(e);
    if (!cell || (e.button !== 0 && e.button !== 2)) return;
    e.preventDefault();
    if (begin(cell.x, cell.y, e.button === 2)) e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (!stroke.current) return;
    const cell = cellAt(e);
    if (cell) paintAt(cell.x, cell.y);
  };
  const onKeyDown = (e: React.KeyboardEvent) => {
    const moves: Record<string, [number, number]> = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] };
    const c = cursor ?? { x: 0, y: 0 };
    if (moves[e.key]) {
      e.preventDefault();
      const [dx, dy] = moves[e.key];
      setCursor({ x: Math.max(0, Math.min(width - 1, c.x + dx)), y: Math.max(0, Math.min(height - 1, c.y + dy)) });
    } else if (e.key === ' ' || e.key === 'Enter' || e.key === 'Delete' || e.key === 'Backspace') {
      e.preventDefault();
      if (begin(Math.min(c.x, width - 1), Math.min(c.y, height - 1), e.key === 'Delete' || e.key === 'Backspace')) finish();
    }
  };
  return (
    <canvas
      ref={ref}
      className="tilemap-canvas"
      width={width * cellPx}
      height={height * cellPx}
      role="application"
      aria-label={props.label}
      aria-roledescription="tile map"
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={finish}
      onPointerCancel={finish}
      onContextMenu={(e) => e.preventDefault()}
      onKeyDown={onKeyDown}
      onFocus={() => setCursor((c) => c ?? { x: 0, y: 0 })}
      onBlur={() => setCursor((c) => (c ? { ...c } : c))}
    />
  );
}

// Each picture's pixels at the map's resolution, read once per picture.
const pixelCache = new WeakMap<HTMLCanvasElement, Map<number, Uint32Array>>();
function pixelsOf(image: HTMLCanvasElement, res: number, background: number): Uint32Array {
  let byRes = pixelCache.get(image);
  if (!byRes) pixelCache.set(image, (byRes = new Map()));
  const key = res * 0x1000000 + (background >>> 8);
  const cached = byRes.get(key);
  if (cached) return cached;
  const src = image.getContext('2d')?.getImageData(0, 0, image.width, image.height);
  const out = new Uint32Array(res * res).fill(background);
  if (src) {
    const px = new Uint32Array(src.data.buffer);
    for (let y = 0; y < res; y++)
      for (let x = 0; x < res; x++) {
        const v = px[Math.floor((y * image.height) / res) * image.width + Math.floor((x * image.width) / res)];
        if (v >>> 24) out[y * res + x] = v;
      }
  }
  byRes.set(key, out);
  return out;
}

// The background as the little-endian RGBA word ImageData holds.
function backgroundWord(colour: string): number {
  const m = /^#([0-9a-f]{6})$/i.exec(colour);
  const rgb = m ? parseInt(m[1], 16) : 0;
  return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0;
}

// Cells are redrawn after a change in square blocks of this many cells a side, so a long
// stroke across the map redraws the blocks it crossed rather than the rectangle round it.
const BLOCK = 16;

/** Draws `area` of the map (in cells) from the composed picture, with the grid, overlay and cursor. */
function drawArea(
  g: CanvasRenderingContext2D,
  p: MapCanvasProps,
  c: Composed,
  area: CellArea,
  line: string,
  cursor: { x: number; y: number } | null,
  cursorLine: string,
) {
  const px = p.cellPx, res = c.res;
  const w = area.x1 - area.x0 + 1, h = area.y1 - area.y0 + 1;
  g.save();
  g.beginPath();
  g.rect(area.x0 * px, area.y0 * px, w * px, h * px);
  g.clip();
  g.imageSmoothingEnabled = false;
  g.drawImage(c.canvas, area.x0 * res, area.y0 * res, w * res, h * res, area.x0 * px, area.y0 * px, w * px, h * px);
  if (p.grid && px >= 6) {
    g.strokeStyle = line;
    g.lineWidth = 1;
    g.beginPath();
    for (let x = area.x0; x <= area.x1 + 1; x++) {
      g.moveTo(x * px + 0.5, area.y0 * px);
      g.lineTo(x * px + 0.5, (area.y1 + 1) * px);
    }
    for (let y = area.y0; y <= area.y1 + 1; y++) {
      g.moveTo(area.x0 * px, y * px + 0.5);
      g.lineTo((area.x1 + 1) * px, y * px + 0.5);
    }
    g.stroke();
  }
  p.overlay?.(g, px, area);
  if (cursor && cursor.x >= area.x0 && cursor.x <= area.x1 && cursor.y >= area.y0 && cursor.y <= area.y1) {
    g.strokeStyle = cursorLine;
    g.lineWidth = 2;
    g.strokeRect(cursor.x * px + 1, cursor.y * px + 1, px - 2, px - 2);
  }
  g.restore();
}

// The cells each finished stroke changed, by the cells it made: composing them looks at those
// cells alone rather than comparing the whole map, slow in code the engine has not optimised.
const strokeChanges = new WeakMap<number[], { from: number[]; changed: number[] }>();

interface Composed {
  images: (HTMLCanvasElement | null)[];
  background: string;
  width: number;
  height: number;
  res: number;
  canvas: HTMLCanvasElement;
  data: ImageData;
  out: Uint32Array;
  cells: Int32Array;
  /** The cells array last composed. */
  source: number[] | null;
  blocksAcross: number;
  /** Composed from nothing by the last compose: everything is to be drawn. */
  full: boolean;
  /** The blocks holding cells the last compose wrote. */
  dirty: Set<number>;
}

/**
 * The map as one picture, `res` pixels a cell (the largest picture's side, at most 16). The last
 * picture is kept and only the cells that changed, or whose value's picture changed, are
 * written again, so a stroke's commit (or a repair adding a few metatiles) does not recompose
 * the whole map.
 */
function composeMap(p: MapCanvasProps, cells: number[], last: Composed | null, settled: boolean): Composed {
  const res = Math.min(16, Math.max(8, ...p.images.map((i) => i?.width ?? 8)));
  const bg = backgroundWord(p.background);
  const same = last && last.background === p.background && last.width === p.width && last.height === p.height && last.res === res;
  let c: Composed;
  if (same) {
    c = last;
    c.full = false;
  } else {
    const canvas = document.createElement('canvas');
    canvas.width = p.width * res;
    canvas.height = p.height * res;
    const data = new ImageData(canvas.width, canvas.height);
    c = { images: p.images, background: p.background, width: p.width, height: p.height, res, canvas, data, out: new Uint32Array(data.data.buffer), cells: new Int32Array(p.width * p.height).fill(-2), source: null, blocksAcross: Math.ceil(p.width / BLOCK), full: true, dirty: new Set() };
  }
  // The values whose picture is another than the one composed.
  const redo = p.images.map((image, v) => c.full || image !== c.images[v]);
  const pictures = c.full || redo.some((r) => r);
  c.images = p.images;
  c.dirty = new Set();
  const from = c.source;
  // A stroke's own cells still change: they are compared in full next time.
  c.source = settled ? cells : null;
  // The same cells and pictures: nothing to compose. A stroke from the cells composed: only its cells.
  if (!pictures && cells === from) return c;
  const stroke = pictures ? undefined : strokeChanges.get(cells);
  const only = stroke && stroke.from === from ? stroke.changed : null;
  const blank = new Uint32Array(res * res).fill(bg);
  const tiles = p.images.map((i) => (i ? pixelsOf(i, res, bg) : blank));
  let x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
  const stride = c.canvas.width;
  const out = c.out;
  const count = only ? only.length : p.width * p.height;
  for (let k = 0; k < count; k++) {
    const at = only ? only[k] : k;
    const x = at % p.width, y = (at - x) / p.width;
    const v = cells[at];
    // An empty cell shows the background, which only a full compose changes.
    if (c.cells[at] === v && !(v >= 0 ? (redo[v] ?? false) : c.full)) continue;
    c.cells[at] = v;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
    c.dirty.add(Math.floor(y / BLOCK) * c.blocksAcross + Math.floor(x / BLOCK));
    const t = v >= 0 && tiles[v] ? tiles[v] : blank;
    const base = y * res * stride + x * res;
    for (let r = 0; r < res; r++) {
      const src = r * res, dst = base + r * stride;
      for (let i = 0; i < res; i++) out[dst + i] = t[src + i];
    }
  }
  // Only the rectangle of changed cells is copied into the picture.
  if (x1 >= 0) c.canvas.getContext('2d')?.putImageData(c.data, 0, 0, x0 * res, y0 * res, (x1 - x0 + 1) * res, (y1 - y0 + 1) * res);
  return c;
}

/**
 * The picture of each item, made once per item object while `deps` (what every picture is
 * drawn from: patterns, palettes, the charset) stay the same: an edit that replaces a few
 * metatiles draws only theirs again, and the map composes only the cells that show them.
 */
export function usePictures<M extends object>(items: M[], make: (item: M) => HTMLCanvasElement, deps: unknown[]): HTMLCanvasElement[] {
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const cache = useMemo(() => new WeakMap<M, HTMLCanvasElement>(), deps);
  return useMemo(
    () =>
      items.map((m) => {
        let c = cache.get(m);
        if (!c) cache.set(m, (c = make(m)));
        return c;
      }),
    // `make` draws from `deps` alone.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [items, cache],
  );
}

/** An offscreen picture of `w` × `h` pixels drawn by `paint(x, y)` returning a colour or null. */
export function picture(w: number, h: number, paint: (x: number, y: number) => string | null): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const g = c.getContext('2d');
  if (!g) return c;
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const colour = paint(x, y);
      if (!colour) continue;
      g.fillStyle = colour;
      g.fillRect(x, y, 1, 1);
    }
  return c;
}
