import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { reason } from '../../editor/context';
import { ExportDialogFrame, type ExportWording } from '../common/ExportDialogFrame';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import { useStudio } from '../../shell/context';
import { tilemapRules } from './rules';
import { MapCanvas, type MapCanvasProps } from './MapCanvas';
import { fitTo, Tabs, ViewControls } from './shell';

/** What every tile-map editor's screen is made of, with the machine's own parts passed in. */

/**
 * A core edit of the map as one undo step: core's status goes to the status line, and a refusal
 * is said there instead of changing the map. Answers core's result, or null when it refused.
 */
export function coreEditor<T, R extends { map: T; status?: string | null }>(
  run: (name: string, args: object) => R,
  edit: (next: T, message?: string | null) => void,
  setStatus: (text: string) => void,
) {
  return (name: string, args: object = {}): R | null => {
    try {
      const r = run(name, args);
      edit(r.map, r.status);
      // An edit that changed nothing still says so.
      if (r.status) setStatus(r.status);
      return r;
    } catch (error) {
      setStatus(reason(error));
      return null;
    }
  };
}

/** The actions every tile-map editor has, then the editor's own. */
export function tileMapActions(
  ops: WorkshopOperations,
  a: { open(): Promise<unknown>; save(): Promise<unknown> },
  setDialog: (d: 'new' | 'export') => void,
  more: WorkshopAction[] = [],
): WorkshopAction[] {
  return [
    ...(ops.desktop ? [{ label: 'New Tile Map', onClick: () => setDialog('new'), disabled: !ops.manifestPath }] : []),
    { label: 'Open tile map', onClick: () => void a.open(), disabled: !ops.desktop },
    { label: 'Save tile map', onClick: () => void a.save(), shortcut: { key: 's', mod: true } },
    { label: 'Export include', onClick: () => setDialog('export') },
    ...more,
  ];
}

/** A tile map's include: names are refused with a folder separator; `what` names it in messages. */
export function tileMapInclude(ops: WorkshopOperations, what: string, target: IncludeExport['target'] = null): IncludeExport {
  return {
    kind: 'tilemap',
    target,
    normalise: (name) => ops.rules.includeName(name, 'separator'),
    refusal: `${what[0].toUpperCase()}${what.slice(1)} names cannot contain folder separators.`,
    what,
    failureWhat: what,
  };
}

/** The tile-map include selector's wording, where the editor offers only tile-map includes. */
const TILE_MAP_EXISTING = {
  existingLabel: 'Choose existing tile map include',
  existingNone: 'No existing tile map includes',
  existingChoose: 'Select an existing tile map include…',
  safeLoading: 'Loading existing tile map includes…',
  safeSome: (n: number) => `${n} existing tile map include(s) available.`,
  safeNone: 'No existing tile map includes found in src/.',
};

/** The "Export background include" dialog of a tile-map editor. */
export function TileMapExportDialog({
  ops,
  include,
  eyebrow,
  defaultName,
  loadFailure,
  existing = TILE_MAP_EXISTING,
  listExisting,
  onName,
  build,
  onClose,
  onExported,
}: {
  ops: WorkshopOperations;
  include: IncludeExport;
  eyebrow: string;
  defaultName: string;
  loadFailure(error: string): string;
  /** How the selector of existing includes speaks; the tile-map includes' wording unless given. */
  existing?: Pick<ExportWording, 'existingLabel' | 'existingNone' | 'existingChoose' | 'safeLoading' | 'safeSome' | 'safeNone'>;
  listExisting?: () => Promise<string[]>;
  /** The checked include name, before the include is built. */
  onName?(name: string): void;
  build(): Promise<string>;
  onClose(): void;
  onExported(file: string): void;
}) {
  return (
    <ExportDialogFrame
      ops={ops}
      kind="tilemap"
      include={include}
      defaultName={defaultName}
      listExisting={listExisting}
      wording={{
        eyebrow,
        title: 'Export background include',
        intro: 'Type a new .mbi name, or choose an existing project include to replace.',
        nameNote: 'The .mbi extension is added automatically.',
        existingLoading: 'Loading existing includes…',
        ...existing,
        loadFailure,
        submit: 'Export .mbi',
      }}
      checkName={(name) => {
        const n = ops.rules.includeName(name, 'traversal');
        if (!n) throw new Error('Enter a valid include name without folder traversal.');
        onName?.(n);
        return n;
      }}
      build={build}
      onClose={onClose}
      onExported={onExported}
    />
  );
}

/**
 * The editor's frame: the panels, the view tabs over the scrolled view, and the dialogs. The map
 * view (`map`, null on another tab) has its zoom and grid here: a map that is opened, or resized,
 * is shown whole.
 */
export function TileMapFrame({
  title,
  fileLabel,
  a,
  ops,
  actions,
  left,
  leftWidth,
  right,
  tabs,
  map,
  mapSize,
  cell,
  zoomRange,
  view,
  children,
}: {
  title: string;
  fileLabel: string;
  a: { path: string | null; strip: string; status: string; history: Parameters<typeof WorkshopFrame>[0]['undo'] };
  ops: WorkshopOperations;
  actions: WorkshopAction[];
  left: ReactNode;
  leftWidth: { min: number; max: number; initial: number };
  right?: ReactNode;
  tabs: Parameters<typeof Tabs<string>>[0];
  map: Omit<MapCanvasProps, 'width' | 'height' | 'cellPx' | 'grid'> | null;
  mapSize: { width: number; height: number };
  /** A map cell's side at zoom 1. */
  cell: number;
  zoomRange: { initial: number; min: number; max: number };
  /** The other tabs' view. */
  view: ReactNode;
  children: ReactNode;
}) {
  const [zoom, setZoom] = useState(zoomRange.initial);
  const [grid, setGrid] = useState(true);
  const centre = useRef<HTMLDivElement>(null);
  const { width, height } = mapSize;
  const fit = () => setZoom(fitTo(centre.current, width, height, cell, zoomRange.min, zoomRange.max));
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useEffect(fit, [a.path, width, height]);
  return (
    <WorkshopFrame
      title={title}
      className="tilemap-workshop"
      fileLabel={fileLabel}
      machineLine={a.strip}
      actions={actions}
      undo={a.history}
      onBack={() => ops.closeWorkshop()}
      status={{ text: a.status, label: 'Tile map status' }}
      left={left}
      leftWidth={{ ...leftWidth, label: 'Resize the tile map panel' }}
      right={right}
      centre={
        <div className="tilemap-centre">
          <div className="tilemap-bar">
            <Tabs {...tabs} />
            {map && <ViewControls zoom={zoom} setZoom={setZoom} grid={grid} setGrid={setGrid} min={zoomRange.min} max={zoomRange.max} fit={fit} />}
          </div>
          <div className="tilemap-scroll" ref={centre}>
            {map ? <MapCanvas {...map} width={width} height={height} cellPx={cell * zoom} grid={grid} /> : view}
          </div>
        </div>
      }
    >
      {children}
    </WorkshopFrame>
  );
}

/** The metatiles to choose from, with New and Delete; `note` says what each is beside its name. */
export function MetatileList<M extends { id: string | number; name: string }>({
  labelledBy,
  metatiles,
  selected,
  onSelect,
  images,
  background,
  note,
  onAdd,
  onDelete,
}: {
  labelledBy: string;
  metatiles: M[];
  selected: number;
  onSelect(i: number): void;
  images: (HTMLCanvasElement | null)[];
  background: string;
  note(m: M): ReactNode;
  onAdd(): void;
  onDelete(): void;
}) {
  return (
    <>
      <ul className="tilemap-list" aria-labelledby={labelledBy}>
        {metatiles.map((m, i) => (
          <li key={m.id}>
            <button type="button" aria-pressed={i === selected} aria-label={m.name} onClick={() => onSelect(i)} className="tilemap-item">
              <Thumb image={images[i]} background={background} />
              <span>{m.name}</span>
              <span className="workshop-note-inline">{note(m)}</span>
            </button>
          </li>
        ))}
      </ul>
      <div className="tilemap-row">
        <button type="button" onClick={onAdd}>
          + New metatile
        </button>
        <button type="button" disabled={metatiles.length <= 1} onClick={onDelete}>
          Delete
        </button>
      </div>
    </>
  );
}

/** A metatile's size, from core's sizes (those `fits`), and its own size when core offers it not. */
export function MetatileSizeSelect({
  width,
  height,
  sizes,
  fits = () => true,
  onResize,
}: {
  width: number;
  height: number;
  sizes: [number, number][];
  fits?(w: number, h: number): boolean;
  onResize(w: number, h: number): void;
}) {
  return (
    <label>
      Size
      <select
        value={`${width}x${height}`}
        onChange={(e) => {
          const [w, h] = e.target.value.split('x').map(Number);
          onResize(w, h);
        }}
      >
        {sizes
          .filter(([w, h]) => fits(w, h))
          .map(([w, h]) => (
            <option key={`${w}x${h}`} value={`${w}x${h}`}>
              {w}×{h}
            </option>
          ))}
        {!sizes.some(([w, h]) => w === width && h === height) && (
          <option value={`${width}x${height}`}>
            {width}×{height}
          </option>
        )}
      </select>
    </label>
  );
}

/** The pixel tools of a tile's own pixels. */
export const PIXEL_TOOLS: [('draw' | 'erase' | 'fill'), string][] = [
  ['draw', 'Draw'],
  ['erase', 'Erase'],
  ['fill', 'Fill'],
];

/** A row of tool buttons, the chosen one pressed. */
export function ToolButtons<K extends string>({ tools, value, onChange }: { tools: readonly (readonly [NoInfer<K>, string])[]; value: K; onChange(k: NoInfer<K>): void }) {
  return (
    <>
      {tools.map(([t, label]) => (
        <button key={t} type="button" aria-pressed={value === t} onClick={() => onChange(t)}>
          {label}
        </button>
      ))}
    </>
  );
}

export function useTileMapRules() {
  const studio = useStudio();
  return useMemo(() => tilemapRules(studio.core), [studio.core]);
}

/** A small picture of a cell, tile or glyph. */
export function Thumb({ image, background, size = 24 }: { image: HTMLCanvasElement | null | undefined; background: string; size?: number }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const g = ref.current?.getContext('2d');
    if (!g) return;
    g.imageSmoothingEnabled = false;
    g.fillStyle = background;
    g.fillRect(0, 0, size, size);
    if (image) g.drawImage(image, 0, 0, size, size);
  }, [image, background, size]);
  return <canvas ref={ref} width={size} height={size} className="tilemap-thumb" aria-hidden="true" />;
}

/** Width and height fields applied together; typed values are clamped by core. */
export function SizeFields({ width, height, maxW, maxH, onResize }: { width: number; height: number; maxW: number; maxH: number; onResize(w: number, h: number): void }) {
  const [w, setW] = useState(String(width));
  const [h, setH] = useState(String(height));
  useEffect(() => {
    setW(String(width));
    setH(String(height));
  }, [width, height]);
  return (
    <form
      className="tilemap-fields"
      onSubmit={(e) => {
        e.preventDefault();
        onResize(Number(w) || 1, Number(h) || 1);
      }}
    >
      <label>
        Width
        <input type="number" value={w} onChange={(e) => setW(e.target.value)} />
      </label>
      <label>
        Height
        <input type="number" value={h} onChange={(e) => setH(e.target.value)} />
      </label>
      <button type="submit">Resize</button>
      <span className="workshop-note-inline">
        up to {maxW} × {maxH}
      </span>
    </form>
  );
}
