import { useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { useStudio } from '../../shell/context';
import { GridCanvas } from '../common/GridCanvas';
import { gridRules } from '../common/grid';
import { picture, usePictures, type CellArea } from './MapCanvas';
import { hex, indexCells, withFirstLayerCells, type NesTileMapDoc } from './rules';
import { coreEditor, SizeFields, Thumb, useTileMapRules, MetatileList, MetatileSizeSelect, PIXEL_TOOLS, TileMapExportDialog, TileMapFrame, tileMapActions, tileMapInclude, ToolButtons } from './parts';
import { NewTileMapDialog, useTileMapAsset, type TileMapSpec } from './shell';
import { useResidentMap } from './resident';
import './tilemap.css';

export const NES_TILEMAP_WORKSHOP = 'nesTileMap';
const CELL = 32;

/** The NES tile-map editor: its own CHR patterns and four palettes, with the attribute check. */
export function NesTilemapEditor() {
  const studio = useStudio();
  const rules = useTileMapRules();
  const grid = useMemo(() => gridRules(studio.core), [studio.core]);
  const colours = useMemo(() => rules.nes.colours(), [rules]);
  // The map is held in core, so the check, repair, export and Save send only what changed.
  const resident = useResidentMap<NesTileMapDoc>(studio.core, 'nes');
  const setup = useMemo<TileMapSpec<NesTileMapDoc>>(
    () => ({
      machine: 'nes',
      workshop: 'nesTileMap',
      label: 'NES tile map asset',
      loadFailure: 'Could not load tile map',
      loadedStrip: 'Loaded NES background tile map',
      blankStrip: 'Blank NES background tile map',
      downloadName: 'nes-tilemap.nestilemap.json',
      newDefault: 'scrolling-background.nestilemap.json',
      createWording: { noProject: 'Create or open a project before creating an NES tile map.', success: 'Created new NES tile map', failure: 'Could not create NES tile map' },
      writeCall: 'tilemapNesWrite',
      read: rules.nes.read,
      write: rules.nes.write,
      save: (d) => resident.call<string>('tilemapNesWrite', d),
      blank: (name) => rules.nes.blank(name),
    }),
    [rules, resident],
  );
  const a = useTileMapAsset(setup);
  const { ops, doc, edit } = a;
  const kinds = useMemo(() => rules.kinds(), [rules]);
  const [tab, setTab] = useState<'map' | 'metatile' | 'chr'>('map');
  const [selected, setSelected] = useState(1);
  const [chrTile, setChrTile] = useState(1);
  const [pixel, setPixel] = useState(1);
  const [pixelTool, setPixelTool] = useState<'draw' | 'erase' | 'fill'>('draw');
  const [tool, setTool] = useState<'paint' | 'erase'>('paint');
  const [dialog, setDialog] = useState<'new' | 'export' | null>(null);
  const layer = doc.layers[0];
  const ids = useMemo(() => doc.metatiles.map((m) => m.id), [doc.metatiles]);
  const cells = useMemo(() => indexCells(layer.cells, ids), [layer.cells, ids]);
  const sel = Math.min(selected, doc.metatiles.length - 1);
  const metatile = doc.metatiles[sel];
  // The held map answers the check at once: only the cells a stroke changed cross into core.
  const check = useMemo<{ conflicts: number; attributes: number[] }>(() => {
    try {
      return resident.call('tilemapNesCheck', doc);
    } catch {
      return { conflicts: 0, attributes: [] };
    }
  }, [resident, doc]);
  const rgb = (palette: number, v: number) => hex(colours[doc.palettes[palette][v] & 63].rgb);
  const tilePicture = (t: number, palette: number) => picture(8, 8, (x, y) => rgb(palette, doc.tiles[t][y][x]));
  const images = usePictures(
    doc.metatiles,
    (m) => {
      const side = Math.max(m.width, m.height);
      return picture(side * 8, side * 8, (x, y) => {
        const tx = Math.floor(x / 8);
        const ty = Math.floor(y / 8);
        if (tx >= m.width || ty >= m.height) return null;
        return rgb(m.palette, doc.tiles[m.cells[ty * m.width + tx]][y % 8][x % 8]);
      });
    },
    [doc.tiles, doc.palettes, colours],
  );
  const chrImages = useMemo(() => doc.tiles.map((_, t) => tilePicture(t, metatile.palette)), [doc.tiles, doc.palettes, metatile.palette, colours]); // eslint-disable-line react-hooks/exhaustive-deps
  const background = rgb(0, 0);

  const setCells = (next: number[], changed?: number[], base?: number[]) =>
    edit((d) => withFirstLayerCells(d, layer.cells, cells, next, changed, base));
  const coreEdit = coreEditor((name, args) => resident.edit('tilemapNesEdit', doc, { ...args, edit: name }), edit, a.setStatus);
  const repair = () => {
    try {
      const r = resident.edit('tilemapNesRepair', doc);
      edit(r.map, r.status);
    } catch (error) {
      a.setStatus(`Could not fix NES palette groups: ${reason(error)}`);
    }
  };
  const setPaletteEntry = (p: number, c: number, value: number) =>
    edit(
      (d) => ({ ...d, palettes: d.palettes.map((row, i) => row.map((v, j) => (c === 0 ? (j === 0 ? value : v) : i === p && j === c ? value : v))) }),
      c === 0 ? `Set shared background colour ${colours[value].label.split(' ')[0]}` : `Set palette ${p} colour ${c} to ${colours[value].label.split(' ')[0]}`,
    );
  const editMetatile = (change: Partial<NesTileMapDoc['metatiles'][number]>, message?: string) =>
    edit((d) => ({ ...d, metatiles: d.metatiles.map((m, i) => (i === sel ? { ...m, ...change } : m)) }), message);

  // Conflicting 2 × 2 groups are outlined on the map, those in the area drawn again.
  const overlay = (g: CanvasRenderingContext2D, px: number, area: CellArea) => {
    const { width, height } = layer;
    // One path for every outline: a stroke call per group is slow in a software-drawn view.
    g.beginPath();
    for (let gy = area.y0 >> 1; gy <= area.y1 >> 1; gy++)
      for (let gx = area.x0 >> 1; gx <= area.x1 >> 1; gx++) {
        let seen = 0;
        for (let dy = 0; dy < 2; dy++)
          for (let dx = 0; dx < 2; dx++) {
            const x = gx * 2 + dx;
            const y = gy * 2 + dy;
            if (x >= width || y >= height) continue;
            const c = cells[y * width + x];
            if (c >= 0) seen |= 1 << doc.metatiles[c].palette;
          }
        // More than one palette bit set.
        if (seen & (seen - 1)) g.rect(gx * 2 * px + 1, gy * 2 * px + 1, 2 * px - 2, 2 * px - 2);
      }
    g.strokeStyle = '#ff3b30';
    g.lineWidth = 2;
    g.stroke();
  };

  const include = tileMapInclude(ops, 'NES tile map include');
  const exported = useRef(0);
  const actions = tileMapActions(ops, a, setDialog);
  const colourSelect = (value: number, onChange: (v: number) => void, label: string) => (
    <select aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {colours.map((c, i) => (
        <option key={i} value={i}>
          {c.label}
        </option>
      ))}
    </select>
  );

  const left = (
    <>
      <section className="workshop-section" aria-labelledby="nestm-check-h">
        <h2 id="nestm-check-h">Attributes</h2>
        {check.conflicts > 0 ? (
          <div className="tilemap-banner tilemap-banner-warn" role="status" aria-label="Attribute check">
            <strong>{check.conflicts} groups need fixing</strong>
            <p>NES hardware shares one palette across each 2 × 2 tile group.</p>
            <button type="button" onClick={repair}>
              Apply NES-safe layout
            </button>
          </div>
        ) : (
          <div className="tilemap-banner tilemap-banner-ok" role="status" aria-label="Attribute check">
            <strong>NES-compatible</strong>
            <p>Every 2 × 2 tile group uses one background palette. Export is ready.</p>
          </div>
        )}
      </section>
      <section className="workshop-section" aria-labelledby="nestm-pal-h">
        <h2 id="nestm-pal-h">Palettes</h2>
        <label className="tilemap-field">
          Universal background
          {colourSelect(doc.palettes[0][0], (v) => setPaletteEntry(0, 0, v), 'Universal background')}
        </label>
        {doc.palettes.map((row, p) => (
          <div key={p} className="tilemap-palette">
            <span>P{p}</span>
            {[1, 2, 3].map((c) => (
              <span key={c} className="tilemap-swatch-field">
                <span className="tilemap-swatch" style={{ background: hex(colours[row[c] & 63].rgb) }} />
                {colourSelect(row[c], (v) => setPaletteEntry(p, c, v), `Palette ${p} colour ${c}`)}
              </span>
            ))}
          </div>
        ))}
      </section>
      <section className="workshop-section" aria-labelledby="nestm-meta-h">
        <h2 id="nestm-meta-h">Metatiles</h2>
        <MetatileList
          labelledBy="nestm-meta-h"
          metatiles={doc.metatiles}
          selected={sel}
          onSelect={setSelected}
          images={images}
          background={background}
          note={(m) => `palette ${m.palette}`}
          onAdd={() => coreEdit('addMetatile') && setSelected(doc.metatiles.length)}
          onDelete={() => coreEdit('deleteMetatile', { index: sel })}
        />
        <div className="tilemap-row" role="group" aria-label="Map tools">
          <ToolButtons tools={[['paint', 'Paint'], ['erase', 'Erase']]} value={tool} onChange={setTool} />
        </div>
      </section>
      <section className="workshop-section" aria-labelledby="nestm-size-h">
        <h2 id="nestm-size-h">Map size</h2>
        <SizeFields width={layer.width} height={layer.height} maxW={256} maxH={120} onResize={(w, h) => coreEdit('resizeMap', { width: w, height: h })} />
      </section>
    </>
  );

  const metatileEditor = (
    <div className="tilemap-metatile-editor">
      <p className="workshop-note">Editing {metatile.name}</p>
      <div className="tilemap-fields">
        <label>
          Name
          <input type="text" value={metatile.name} onChange={(e) => editMetatile({ name: e.target.value })} />
        </label>
        <MetatileSizeSelect
          width={metatile.width}
          height={metatile.height}
          sizes={kinds.metatileSizes}
          fits={(w, h) => w <= 4 && h <= 4}
          onResize={(w, h) => coreEdit('resizeMetatile', { index: sel, width: w, height: h })}
        />
        <label>
          Palette
          <select value={metatile.palette} onChange={(e) => editMetatile({ palette: Number(e.target.value) })}>
            {[0, 1, 2, 3].map((p) => (
              <option key={p} value={p}>
                Palette {p}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div className="tilemap-cells" style={{ gridTemplateColumns: `repeat(${metatile.width}, 48px)` }} role="grid" aria-label={`Cells of ${metatile.name}`}>
        {metatile.cells.map((t, i) => (
          <button
            key={i}
            type="button"
            className="tilemap-cell"
            aria-label={`Cell ${i + 1}: CHR tile ${t}`}
            onClick={() => {
              const next = metatile.cells.slice();
              next[i] = chrTile;
              editMetatile({ cells: next }, `Editing ${metatile.name}`);
            }}
          >
            <Thumb image={chrImages[t]} background={background} size={44} />
          </button>
        ))}
      </div>
      <ChrPicker images={chrImages} count={256} selected={chrTile} onSelect={setChrTile} background={background} />
    </div>
  );

  const chrEditor = (
    <div className="tilemap-chr-editor">
      <p className="workshop-note">Editing tile {chrTile.toString(16).toUpperCase().padStart(2, '0')}</p>
      <div className="tilemap-row" role="group" aria-label="Pixel value">
        {[0, 1, 2, 3].map((v) => (
          <button key={v} type="button" aria-pressed={pixel === v} onClick={() => setPixel(v)} aria-label={`Pixel value ${v}`}>
            <span className="tilemap-swatch" style={{ background: rgb(metatile.palette, v) }} /> {v}
          </button>
        ))}
        <ToolButtons tools={PIXEL_TOOLS} value={pixelTool} onChange={setPixelTool} />
      </div>
      <GridCanvas
        cells={doc.tiles[chrTile]}
        cellWidth={28}
        cellHeight={28}
        colour={(v) => rgb(metatile.palette, v)}
        tool={pixelTool}
        value={pixel}
        apply={grid.apply}
        onStroke={(next) => edit((d) => ({ ...d, tiles: d.tiles.map((t, i) => (i === chrTile ? next : t)) }), `Editing tile ${chrTile.toString(16).toUpperCase().padStart(2, '0')}`)}
        label={`CHR tile ${chrTile}`}
      />
      <ChrPicker images={chrImages} count={256} selected={chrTile} onSelect={setChrTile} background={background} />
    </div>
  );

  return (
    <TileMapFrame
      title="NES Tilemap Editor"
      fileLabel={a.path ? ops.fileName(a.path) : 'Unsaved NES tile map'}
      a={a}
      ops={ops}
      actions={actions}
      left={left}
      leftWidth={{ min: 220, max: 420, initial: 290 }}
      tabs={{ label: 'NES tile map views', tabs: [['map', 'Map canvas'], ['metatile', 'Metatile editor'], ['chr', 'CHR tile editor']], value: tab, onChange: (k) => setTab(k as typeof tab) }}
      map={
        tab === 'map'
          ? { cells, images, background, overlay, onPress: (_x, _y, secondary) => ({ stroke: secondary || tool === 'erase' ? -1 : sel }), onStroke: setCells, label: `Map ${layer.name}` }
          : null
      }
      mapSize={layer}
      cell={CELL}
      zoomRange={{ initial: 1, min: 0.25, max: 2 }}
      view={tab === 'metatile' ? metatileEditor : chrEditor}
    >
      {dialog === 'new' && <NewTileMapDialog ops={ops} setup={setup} onClose={() => setDialog(null)} onCreated={(d, p) => a.load(d, p, '', setup.loadedStrip)} />}
      {dialog === 'export' && (
        <TileMapExportDialog
          ops={ops}
          include={include}
          eyebrow="NES Tilemap Editor"
          defaultName="scrolling-background.mbi"
          listExisting={() => ops.listAllIncludes()}
          existing={{
            existingLabel: 'Choose existing include',
            existingNone: 'No includes in src/',
            existingChoose: 'Select an existing .mbi file…',
            safeLoading: 'Loading existing includes…',
            safeSome: (n) => `${n} include(s) in src/ can be chosen; only a NES tile map include is replaced.`,
            safeNone: 'No .mbi files found in src/.',
          }}
          loadFailure={(e) => `Could not load existing NES background includes: ${e}`}
          build={async () => {
            try {
              const r = resident.call<{ text: string; repairedGroups: number }>('tilemapNesExport', doc);
              exported.current = r.repairedGroups;
              return r.text;
            } catch (error) {
              throw new Error(reason(error));
            }
          }}
          onClose={() => setDialog(null)}
          onExported={(file) =>
            a.setStatus(exported.current ? `Exported ${doc.name} · repaired ${exported.current} NES palette groups` : `Exported ${file}`)
          }
        />
      )}
    </TileMapFrame>
  );
}

function ChrPicker({ images, count, selected, onSelect, background }: { images: HTMLCanvasElement[]; count: number; selected: number; onSelect(t: number): void; background: string }) {
  return (
    <div className="tilemap-glyphs" role="listbox" aria-label="CHR tiles">
      {Array.from({ length: count }, (_, t) => (
        <button key={t} type="button" role="option" aria-selected={t === selected} aria-label={`CHR tile ${t}`} className="tilemap-glyph" onClick={() => onSelect(t)}>
          <Thumb image={images[t]} background={background} size={20} />
        </button>
      ))}
    </div>
  );
}
