import { useEffect, useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { useStudio } from '../../shell/context';
import { GridCanvas } from '../common/GridCanvas';
import { gridRules } from '../common/grid';
import { picture } from './MapCanvas';
import { hex, type A78TileMapDoc } from './rules';
import { coreEditor, SizeFields, Thumb, useTileMapRules, PIXEL_TOOLS, TileMapExportDialog, TileMapFrame, tileMapActions, tileMapInclude, ToolButtons } from './parts';
import { NewTileMapDialog, RowImportDialog, useTileMapAsset, type TileMapSpec } from './shell';
import './tilemap.css';

export const ATARI7800_TILEMAP_WORKSHOP = 'atari7800TileMap';
const CELL = 16;

/** The Atari 7800 tile-map editor: MARIA 320A screens, per-tile palettes and the display-list budget. */
export function Atari7800TilemapEditor() {
  const studio = useStudio();
  const rules = useTileMapRules();
  const grid = useMemo(() => gridRules(studio.core), [studio.core]);
  const colours = useMemo(() => rules.a78.colours(), [rules]);
  const ops = studio.workshops;
  // With an open project the palettes are the project's colour RAM, shared with the sprite workshop.
  const [table, setTable] = useState<number[][] | null>(() => ops.atari7800Table());
  const setup = useMemo<TileMapSpec<A78TileMapDoc>>(
    () => ({
      machine: 'atari7800',
      workshop: 'atari7800TileMap',
      label: 'Atari 7800 tile map asset',
      loadFailure: 'Could not load Atari 7800 tile map',
      loadedStrip: 'Loaded Atari 7800 tile map',
      blankStrip: 'Blank Atari 7800 tile map',
      downloadName: 'atari7800-tilemap.atari7800tilemap.json',
      newDefault: 'level.atari7800tilemap.json',
      createWording: { noProject: 'Create or open a project before creating an Atari 7800 tile map.', success: 'Created new Atari 7800 tile map', failure: 'Could not create Atari 7800 tile map' },
      writeCall: 'tilemapA78Write',
      read: (text) => {
        const d = rules.a78.read(text);
        const t = ops.atari7800Table();
        return t ? { ...d, palettes: t.map((row) => row.slice(1)) } : d;
      },
      write: rules.a78.write,
      blank: (name) => rules.a78.blank(name, ops.atari7800Table()),
    }),
    [rules, ops],
  );
  const a = useTileMapAsset(setup);
  const { doc, edit } = a;
  const kinds = useMemo(() => rules.kinds(), [rules]);
  const [tab, setTab] = useState<'map' | 'tiles' | 'stamps' | 'markers'>('map');
  const [screenIndex, setScreenIndex] = useState(0);
  const [tile, setTile] = useState(1);
  const [stamp, setStamp] = useState<number | null>(null);
  const [tool, setTool] = useState<'paint' | 'erase' | 'marker'>('paint');
  const [markerKind, setMarkerKind] = useState('spawn');
  const [pixelTool, setPixelTool] = useState<'draw' | 'erase' | 'fill'>('draw');
  const [armed, setArmed] = useState<string | null>(null);
  const [dialog, setDialog] = useState<'new' | 'export' | 'import' | null>(null);
  const si = Math.min(screenIndex, doc.screens.length - 1);
  const screen = doc.screens[si];
  const cells = useMemo(() => screen.cells.map((c) => (c === null ? -1 : c)), [screen.cells]);
  const budget = useMemo(() => rules.a78.budget(doc, si), [rules, doc, si]);
  const backgroundByte = table?.[0]?.[0] ?? 0;
  const background = hex(colours[backgroundByte].rgb);
  const tileColour = (t: number) => hex(colours[doc.palettes[doc.tiles[t].palette][1]].rgb);
  const images = useMemo(
    () => doc.tiles.map((t, i) => (i === 0 ? null : picture(8, 8, (x, y) => (t.pixels[y][x] ? tileColour(i) : null)))),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [doc.tiles, doc.palettes, colours],
  );
  useEffect(() => setTable(ops.atari7800Table()), [ops, a.path]);

  const setScreen = (change: Partial<A78TileMapDoc['screens'][number]>, message?: string) =>
    edit((d) => ({ ...d, screens: d.screens.map((s, i) => (i === si ? { ...s, ...change } : s)) }), message);
  const coreEdit = coreEditor((name, args) => rules.a78.edit(doc, name, { screen: si, ...args }), edit, a.setStatus);
  const onPress = (x: number, y: number, secondary: boolean) => {
    setArmed(null);
    if (secondary || tool === 'erase') return { stroke: -1 };
    if (tool === 'marker') {
      coreEdit('toggleMarker', { x, y, kind: markerKind });
      return 'handled' as const;
    }
    if (stamp !== null) {
      coreEdit('stamp', { index: stamp, x, y });
      return 'handled' as const;
    }
    a.setStatus(`Painted tile ${tile} ${doc.tiles[tile]?.name ?? ''}`);
    return { stroke: tile };
  };
  const chooseTile = (t: number) => {
    setTile(t);
    setStamp(null);
    a.setStatus('Tile 0 is blank. Choosing a tile takes the paint tool off any stamp.');
  };
  const armedPress = (key: string, message: string, run: () => void) => {
    if (armed !== key) {
      setArmed(key);
      a.setStatus(message);
      return;
    }
    setArmed(null);
    run();
  };
  // Palette edits go to the project's colour RAM when a project is open, else to the file's own table.
  const setColour = (p: number, c: number, value: number) => {
    const label = colours[value].label.split(' ')[0];
    const message = c === 0 ? `Set the shared background to ${label}` : `Set palette ${p} colour ${c} to ${label}`;
    if (table) {
      const next = table.map((row, i) => row.map((v, j) => (c === 0 ? (j === 0 ? value : v) : i === p && j === c ? value : v)));
      setTable(next);
      void ops.setAtari7800Table(next).then(() => updateCopies(next));
      edit((d) => ({ ...d, palettes: next.map((row) => row.slice(1)) }), message);
      return;
    }
    if (c === 0) return;
    edit((d) => ({ ...d, palettes: d.palettes.map((row, i) => row.map((v, j) => (i === p && j === c - 1 ? value : v))) }), message);
  };
  // Every other 7800 sprite and tile map of the project keeps a copy of the table in its file.
  const updateCopies = async (next: number[][]) => {
    const suffixes = ['.atari7800sprite.json', '.atari7800sprite', '.atari7800tilemap.json', '.atari7800tilemap'];
    const assets = [...(await ops.listAssets('sprites', suffixes)), ...(await ops.listAssets('tilemaps', suffixes))];
    for (const asset of assets) {
      if (asset.path === a.path) continue;
      try {
        const updated = studio.core.call<unknown>('mariaWithPalettes', { asset: JSON.parse(asset.text), colourRam: next });
        await studio.ctx.files.save(asset.path, `${JSON.stringify(updated, null, 2)}\n`);
      } catch (error) {
        ops.report('error', `Could not update the palette copy in ${asset.relativePath}: ${reason(error)}`);
      }
    }
  };
  const overlay = (g: CanvasRenderingContext2D, px: number) => {
    budget.rowBytes.forEach((bytes, r) => {
      if (bytes <= 26) return;
      g.fillStyle = 'rgba(255, 59, 48, 0.28)';
      g.fillRect(0, r * px, screen.width * px, px);
      g.strokeStyle = '#ff3b30';
      g.lineWidth = 2;
      g.strokeRect(1, r * px + 1, screen.width * px - 2, px - 2);
    });
    g.font = `bold ${Math.max(8, Math.round(px * 0.7))}px sans-serif`;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    for (const m of screen.markers) {
      const letter = kinds.markers.find((k) => k.id === m.kind)?.letter ?? '?';
      g.fillStyle = 'rgba(0,0,0,0.6)';
      g.fillRect(m.x * px + 1, m.y * px + 1, px - 2, px - 2);
      g.fillStyle = '#ffd60a';
      g.fillText(letter, m.x * px + px / 2, m.y * px + px / 2 + 1);
    }
  };
  const include = tileMapInclude(ops, 'Atari 7800 tile map include', 'atari7800');
  const exportName = useRef('level-map.mbi');
  const actions = tileMapActions(ops, a, setDialog, [{ label: 'Import rows from text', onClick: () => setDialog('import') }]);
  const colourSelect = (value: number, onChange: (v: number) => void, label: string) => (
    <select aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {colours.map((c, i) => (
        <option key={i} value={i}>
          {c.label}
        </option>
      ))}
    </select>
  );
  const selectedTile = doc.tiles[Math.min(tile, doc.tiles.length - 1)];

  const left = (
    <>
      <section className="workshop-section" aria-labelledby="a78-screens-h">
        <h2 id="a78-screens-h">Screens</h2>
        <select aria-label="Screen" value={si} onChange={(e) => setScreenIndex(Number(e.target.value))}>
          {doc.screens.map((s, i) => (
            <option key={i} value={i}>
              {s.name}
            </option>
          ))}
        </select>
        <label className="tilemap-field">
          Name
          <input type="text" value={screen.name} onChange={(e) => coreEdit('renameScreen', { name: e.target.value })} />
        </label>
        <div className="tilemap-row">
          <button type="button" onClick={() => coreEdit('addScreen') && setScreenIndex(doc.screens.length)}>
            Add screen
          </button>
          <button type="button" onClick={() => coreEdit('duplicateScreen') && setScreenIndex(si + 1)}>
            Duplicate screen
          </button>
          <button type="button" disabled={doc.screens.length <= 1} onClick={() => coreEdit('deleteScreen') && setScreenIndex(Math.max(0, si - 1))}>
            Delete screen
          </button>
          <button
            type="button"
            onClick={() => armedPress(`clear-${si}`, 'Press Clear screen again to empty the screen', () => setScreen({ cells: screen.cells.map(() => null) }, `Cleared ${screen.name}`))}
          >
            Clear screen
          </button>
        </div>
        <SizeFields width={screen.width} height={screen.height} maxW={40} maxH={24} onResize={(w, h) => coreEdit('resizeScreen', { width: w, height: h })} />
      </section>
      <section className="workshop-section" aria-labelledby="a78-tools-h">
        <h2 id="a78-tools-h">Tools</h2>
        <div className="tilemap-row" role="group" aria-labelledby="a78-tools-h">
          <ToolButtons tools={[['paint', 'Paint'], ['erase', 'Erase'], ['marker', 'Marker']]} value={tool} onChange={setTool} />
        </div>
        {tool === 'marker' && (
          <label className="tilemap-field">
            Marker kind
            <select value={markerKind} onChange={(e) => setMarkerKind(e.target.value)}>
              {kinds.markers.map((k) => (
                <option key={k.id} value={k.id}>
                  {k.label} ({k.letter})
                </option>
              ))}
            </select>
          </label>
        )}
        <div className="tilemap-glyphs" role="listbox" aria-label="Tiles">
          {doc.tiles.map((t, i) => (
            <button key={i} type="button" role="option" aria-selected={stamp === null && i === tile} aria-label={`Tile ${i} ${t.name}`} title={`${i}: ${t.name}`} className="tilemap-glyph" onClick={() => chooseTile(i)}>
              <Thumb image={images[i]} background={background} size={20} />
            </button>
          ))}
        </div>
        <label className="tilemap-field">
          Stamp
          <select value={stamp ?? ''} onChange={(e) => setStamp(e.target.value === '' ? null : Number(e.target.value))}>
            <option value="">No stamp</option>
            {doc.stamps.map((s, i) => (
              <option key={s.id} value={i}>
                {s.name}
              </option>
            ))}
          </select>
        </label>
      </section>
      <section className="workshop-section" aria-labelledby="a78-pal-h">
        <h2 id="a78-pal-h">{table ? 'Project colour RAM' : 'Palettes'}</h2>
        {table && <p className="workshop-note">Background + 8 × 3 colours</p>}
        {table && (
          <label className="tilemap-field">
            Background
            {colourSelect(backgroundByte, (v) => setColour(0, 0, v), 'Shared background')}
          </label>
        )}
        {doc.palettes.map((row, p) => (
          <div key={p} className="tilemap-palette">
            <span>P{p}</span>
            {row.map((v, c) => (
              <span key={c} className="tilemap-swatch-field">
                <span className="tilemap-swatch" style={{ background: hex(colours[v].rgb) }} />
                {colourSelect(v, (nv) => setColour(p, c + 1, nv), `Palette ${p} colour ${c + 1}`)}
              </span>
            ))}
          </div>
        ))}
      </section>
    </>
  );

  const right = (
    <section className="workshop-section tilemap-budget" aria-labelledby="a78-budget-h">
      <h2 id="a78-budget-h">Display-list budget</h2>
      <p className={budget.within ? 'tilemap-ok' : 'tilemap-over'} role="status" aria-label="Budget">
        {budget.within ? 'Within budget' : 'Over budget'}
      </p>
      <dl className="tilemap-figures">
        <dt>Map bytes</dt>
        <dd>{budget.mapBytes}</dd>
        <dt>Busiest row</dt>
        <dd>
          row {budget.busiestRow + 1} · {budget.busiestBytes} of 26 bytes
        </dd>
        <dt>Sprite headroom</dt>
        <dd>{budget.headroom}</dd>
        <dt>Tile-bank ROM</dt>
        <dd>{budget.romBytes} bytes</dd>
      </dl>
      <p className="workshop-note">{budget.activeCount}</p>
      {budget.overRows.map((r) => (
        <p key={r} className="workshop-alert">
          {r}
        </p>
      ))}
      <h2>Warnings</h2>
      <ul className="tilemap-warnings" aria-label="Warnings">
        {budget.warnings.map((w) => (
          <li key={w}>{w}</li>
        ))}
      </ul>
    </section>
  );

  const tileBank = (
    <div className="tilemap-metatile-editor">
      <div className="tilemap-row">
        <button type="button" disabled={doc.tiles.length >= 256} onClick={() => coreEdit('addTile', { selected: tile }) && setTile(doc.tiles.length)}>
          Add tile
        </button>
        <button
          type="button"
          disabled={tile === 0}
          onClick={() => {
            const inUse = rules.a78.tileInUse(doc, tile);
            const run = () => {
              coreEdit('deleteTile', { tile });
              setTile(Math.max(0, tile - 1));
            };
            if (inUse) armedPress(`tile-${tile}`, `Tile ${tile} is still in use`, run);
            else run();
          }}
        >
          Delete tile
        </button>
      </div>
      {tile === 0 ? (
        <p className="workshop-note">Tile 0 is the blank tile: an undefined bank slot reads as background, so the model refuses art there.</p>
      ) : (
        <>
          <div className="tilemap-fields">
            <label>
              Name
              <input type="text" value={selectedTile.name} onChange={(e) => e.target.value && edit((d) => ({ ...d, tiles: d.tiles.map((t, i) => (i === tile ? { ...t, name: e.target.value } : t)) }))} />
            </label>
            <label>
              Palette
              <select value={selectedTile.palette} onChange={(e) => edit((d) => ({ ...d, tiles: d.tiles.map((t, i) => (i === tile ? { ...t, palette: Number(e.target.value) } : t)) }))}>
                {[0, 1, 2, 3, 4, 5, 6, 7].map((p) => (
                  <option key={p} value={p}>
                    Palette {p}
                  </option>
                ))}
              </select>
            </label>
            <label>
              Collision
              <select value={selectedTile.collision} onChange={(e) => edit((d) => ({ ...d, tiles: d.tiles.map((t, i) => (i === tile ? { ...t, collision: e.target.value } : t)) }))}>
                {kinds.collision.map((k) => (
                  <option key={k.id} value={k.id}>
                    {k.label}
                  </option>
                ))}
              </select>
            </label>
          </div>
          <div className="tilemap-row" role="group" aria-label="Pixel tools">
            <ToolButtons tools={PIXEL_TOOLS} value={pixelTool} onChange={setPixelTool} />
          </div>
          <GridCanvas
            cells={selectedTile.pixels}
            cellWidth={28}
            cellHeight={28}
            colour={(v) => (v ? tileColour(tile) : background)}
            tool={pixelTool}
            value={1}
            apply={grid.apply}
            onStroke={(next) => edit((d) => ({ ...d, tiles: d.tiles.map((t, i) => (i === tile ? { ...t, pixels: next } : t)) }))}
            label={`Pixels of tile ${tile}`}
          />
        </>
      )}
    </div>
  );
  const stamps = (
    <div className="tilemap-metatile-editor">
      <div className="tilemap-row">
        <button type="button" onClick={() => coreEdit('addStamp', { tile }) && setStamp(doc.stamps.length)}>
          Add stamp
        </button>
        <button type="button" disabled={stamp === null} onClick={() => stamp !== null && (edit((d) => ({ ...d, stamps: d.stamps.filter((_, i) => i !== stamp) })), setStamp(null))}>
          Delete stamp
        </button>
      </div>
      {stamp !== null && doc.stamps[stamp] && (
        <>
          <label className="tilemap-field">
            Size
            <select
              value={`${doc.stamps[stamp].width}x${doc.stamps[stamp].height}`}
              onChange={(e) => {
                const [w, h] = e.target.value.split('x').map(Number);
                coreEdit('resizeStamp', { index: stamp, width: w, height: h });
              }}
            >
              {['1x1', '2x1', '1x2', '2x2', '3x3', '4x2', '4x4'].map((s) => (
                <option key={s} value={s}>
                  {s}
                </option>
              ))}
            </select>
          </label>
          <div className="tilemap-cells" style={{ gridTemplateColumns: `repeat(${doc.stamps[stamp].width}, 36px)` }} role="grid" aria-label="Stamp cells">
            {doc.stamps[stamp].cells.map((t, i) => (
              <button
                key={i}
                type="button"
                className="tilemap-cell"
                aria-label={`Stamp cell ${i + 1}: tile ${t}`}
                onClick={() => edit((d) => ({ ...d, stamps: d.stamps.map((s, j) => (j === stamp ? { ...s, cells: s.cells.map((c, k) => (k === i ? tile : c)) } : s)) }))}
              >
                <Thumb image={images[t]} background={background} size={32} />
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
  const markers = (
    <div className="tilemap-metatile-editor">
      <ul className="tilemap-list" aria-label="Markers">
        {screen.markers.map((m, i) => (
          <li key={`${m.x},${m.y}`} className="tilemap-row">
            <select value={m.kind} onChange={(e) => coreEdit('placeMarker', { index: i, x: m.x, y: m.y, kind: e.target.value })} aria-label={`Marker ${i + 1} kind`}>
              {kinds.markers.map((k) => (
                <option key={k.id} value={k.id}>
                  {k.label}
                </option>
              ))}
            </select>
            <span>
              column {m.x + 1}, row {m.y + 1}
            </span>
            <button type="button" onClick={() => setScreen({ markers: screen.markers.filter((_, j) => j !== i) }, 'Deleted a marker')}>
              Delete
            </button>
          </li>
        ))}
      </ul>
      <MarkerPlacer kinds={kinds.markers} onPlace={(x, y, kind) => coreEdit('placeMarker', { x: x - 1, y: y - 1, kind })} />
    </div>
  );

  return (
    <TileMapFrame
      title="Atari 7800 Tilemap Editor"
      fileLabel={a.path ? ops.fileName(a.path) : 'Unsaved Atari 7800 tile map'}
      a={a}
      ops={ops}
      actions={actions}
      left={left}
      leftWidth={{ min: 220, max: 420, initial: 290 }}
      right={right}
      tabs={{ label: 'Atari 7800 tile map views', tabs: [['map', 'Map canvas'], ['tiles', 'Tile bank'], ['stamps', 'Stamps'], ['markers', 'Markers']], value: tab, onChange: (k) => setTab(k as typeof tab) }}
      map={
        tab === 'map'
          ? { cells, images, background, overlay, overlayKey: budget, onPress, onStroke: (next) => setScreen({ cells: next.map((c) => (c < 0 ? null : c)) }), label: `Screen ${screen.name}` }
          : null
      }
      mapSize={screen}
      cell={CELL}
      zoomRange={{ initial: 2, min: 0.5, max: 3 }}
      view={tab === 'tiles' ? tileBank : tab === 'stamps' ? stamps : markers}
    >
      {dialog === 'new' && <NewTileMapDialog ops={ops} setup={setup} onClose={() => setDialog(null)} onCreated={(d, p) => a.load(d, p, '', setup.loadedStrip)} />}
      {dialog === 'export' && (
        <TileMapExportDialog
          ops={ops}
          include={include}
          eyebrow="Atari 7800 Tilemap Editor"
          defaultName="level-map.mbi"
          loadFailure={(e) => `Could not load existing Atari 7800 includes: ${e}`}
          onName={(n) => (exportName.current = n.split('/').pop() ?? n)}
          build={async () => rules.a78.include(doc, exportName.current)}
          onClose={() => setDialog(null)}
          onExported={(file) => a.setStatus(`Exported ${file}`)}
        />
      )}
      {dialog === 'import' && (
        <RowImportDialog
          rules={rules}
          width={screen.width}
          height={screen.height}
          where="screen"
          name={screen.name}
          onApply={(plan) => {
            if (!plan.applies) return a.setStatus(`Import blocked: nothing landed in ${screen.name}`);
            const next = screen.cells.slice();
            plan.rows.forEach((row, r) => row.forEach((t, x) => (next[(plan.firstRow + r) * screen.width + x] = t ? tile : null)));
            setScreen({ cells: next });
            a.setStatus(plan.status ?? '');
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
    </TileMapFrame>
  );
}

function MarkerPlacer({ kinds, onPlace }: { kinds: { id: string; label: string }[]; onPlace(x: number, y: number, kind: string): void }) {
  const [x, setX] = useState('1');
  const [y, setY] = useState('1');
  const [kind, setKind] = useState(kinds[0]?.id ?? 'spawn');
  return (
    <form
      className="tilemap-fields"
      onSubmit={(e) => {
        e.preventDefault();
        onPlace(Number(x) || 1, Number(y) || 1, kind);
      }}
    >
      <label>
        Column
        <input type="number" value={x} onChange={(e) => setX(e.target.value)} />
      </label>
      <label>
        Row
        <input type="number" value={y} onChange={(e) => setY(e.target.value)} />
      </label>
      <label>
        Kind
        <select value={kind} onChange={(e) => setKind(e.target.value)}>
          {kinds.map((k) => (
            <option key={k.id} value={k.id}>
              {k.label}
            </option>
          ))}
        </select>
      </label>
      <button type="submit">Place marker</button>
    </form>
  );
}
