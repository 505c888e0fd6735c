import { useEffect, useMemo, useState } from 'react';
import { picture, usePictures } from './MapCanvas';
import { coreEditor, SizeFields, Thumb, useTileMapRules, MetatileList, MetatileSizeSelect, TileMapExportDialog, TileMapFrame, tileMapActions, tileMapInclude, ToolButtons } from './parts';
import { C64_COLOURS, indexCells, withFirstLayerCells, type C64TileMapDoc } from './rules';
import { NewTileMapDialog, RowImportDialog, useTileMapAsset, type TileMapSpec } from './shell';
import { useResidentMap } from './resident';
import './tilemap.css';

export const C64_TILEMAP_WORKSHOP = 'c64TileMap';
const CELL = 32;

interface Charset {
  mode: 'standard' | 'multicolor';
  palette: { background: number; color1: number; color2: number; cell: number };
  glyphs: number[][][];
}

const CHARSET_SUFFIXES = ['.c64charset.json', '.c64charset', '.charset.json', '.charset', '.64c'];

/** A glyph as the VIC-II shows it in the charset's colours; null pixels are the background. */
function glyphColour(cs: Charset, glyph: number, x: number, y: number): string | null {
  const rows = cs.glyphs[glyph];
  if (!rows) return null;
  if (cs.mode === 'multicolor') {
    const v = rows[y]?.[x >> 1] ?? 0;
    return v === 0 ? null : C64_COLOURS[v === 1 ? cs.palette.color1 : v === 2 ? cs.palette.color2 : cs.palette.cell];
  }
  return rows[y]?.[x] ? C64_COLOURS[cs.palette.cell] : null;
}

function metatilePicture(cs: Charset | null, m: C64TileMapDoc['metatiles'][number]): HTMLCanvasElement {
  const side = Math.max(m.width, m.height);
  // A metatile fills its map cell: its glyphs are scaled to fit the larger side.
  return picture(side * 8, side * 8, (x, y) => {
    const gx = Math.floor(x / 8);
    const gy = Math.floor(y / 8);
    if (gx >= m.width || gy >= m.height) return null;
    const glyph = m.cells[gy * m.width + gx];
    if (!cs) return glyph === 0 ? null : (x + y) % 4 === 0 ? '#9a9a9a' : null;
    return glyphColour(cs, glyph, x % 8, y % 8);
  });
}

/** The C64 tile-map editor: metatiles of a charset's glyphs painted on a map of up to 160 × 100. */
export function C64TilemapEditor() {
  const rulesBase = useTileMapRules();
  // The map is held in core, so the include, the edits and Save send only what changed.
  const resident = useResidentMap<C64TileMapDoc>(rulesBase.core, 'c64');
  const setup = useMemo<TileMapSpec<C64TileMapDoc>>(
    () => ({
      machine: 'c64',
      workshop: 'c64TileMap',
      label: 'tile map asset',
      loadFailure: 'Could not load tile map',
      loadedStrip: 'Loaded C64 tile map',
      blankStrip: 'Blank C64 tile map',
      downloadName: 'c64-tilemap.c64tilemap.json',
      newDefault: 'platform.c64tilemap.json',
      createWording: { noProject: 'Create or open a project before creating a tile map.', success: 'Created new tile map', failure: 'Could not create tile map' },
      writeCall: 'tilemapC64Write',
      read: rulesBase.c64.read,
      write: rulesBase.c64.write,
      save: (d) => resident.call<string>('tilemapC64Write', d),
      blank: (name) => rulesBase.c64.blank(name, null),
    }),
    [rulesBase, resident],
  );
  const a = useTileMapAsset(setup);
  const { ops, doc, edit } = a;
  const rules = rulesBase;
  const kinds = useMemo(() => rules.kinds(), [rules]);
  const [tab, setTab] = useState<'map' | 'metatile'>('map');
  const [selected, setSelected] = useState(1);
  const [glyph, setGlyph] = useState(0);
  const [tool, setTool] = useState<'paint' | 'erase' | 'fill'>('paint');
  const [charsets, setCharsets] = useState<{ relativePath: string; text: string; path: string }[]>([]);
  const [charset, setCharset] = useState<Charset | null>(null);
  const [clearArmed, setClearArmed] = useState(false);
  const [dialog, setDialog] = useState<'new' | 'export' | 'import' | null>(null);
  const [importFill, setImportFill] = useState(1);
  const layer = doc.layers[0];
  const ids = useMemo(() => doc.metatiles.map((m) => m.id), [doc.metatiles]);
  const cells = useMemo(() => indexCells(layer.cells, ids), [layer.cells, ids]);
  const sel = Math.min(selected, doc.metatiles.length - 1);
  const metatile = doc.metatiles[sel];

  // The project's charsets: the glyph source of the map, previewed in its own palette.
  useEffect(() => {
    if (!ops.manifestPath) return;
    let live = true;
    ops
      .listAssets('charsets', CHARSET_SUFFIXES)
      .then((list) => live && setCharsets(list))
      .catch(() => live && setCharsets([]));
    return () => {
      live = false;
    };
  }, [ops]);
  // A map without a source takes the project's first charset.
  useEffect(() => {
    if (!doc.source && charsets.length > 0) a.replace((d) => ({ ...d, source: { kind: 'charset', path: charsets[0].relativePath } }));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [charsets, doc.source]);
  useEffect(() => {
    const source = charsets.find((c) => c.relativePath === doc.source?.path);
    if (!source) return setCharset(null);
    let live = true;
    (async () => {
      if (source.relativePath.toLowerCase().endsWith('.64c')) {
        const bytes = await a.studio.platform.invoke<number[]>('read_binary_file', { path: source.path });
        const dump = a.studio.core.call<{ glyphs: number[][][] }>('charsetReadDump', { bytes, mode: 'standard' });
        return { mode: 'standard', palette: { background: 6, color1: 11, color2: 12, cell: 14 }, glyphs: dump.glyphs } as Charset;
      }
      return a.studio.core.call<Charset>('charsetRead', { text: source.text });
    })()
      .then((cs) => live && setCharset(cs))
      .catch(() => live && setCharset(null));
    return () => {
      live = false;
    };
  }, [charsets, doc.source?.path, a.studio]);

  const images = usePictures(doc.metatiles, (m) => metatilePicture(charset, m), [charset]);
  const glyphImages = useMemo(
    () => (charset ? charset.glyphs.map((_, g) => picture(8, 8, (x, y) => glyphColour(charset, g, x, y))) : []),
    [charset],
  );
  const background = C64_COLOURS[charset?.palette.background ?? 6];

  const setCells = (next: number[], changed?: number[], base?: number[]) =>
    edit((d) => withFirstLayerCells(d, layer.cells, cells, next, changed, base));
  const coreEdit = coreEditor((name, args) => resident.edit('tilemapC64Edit', doc, { ...args, edit: name }), edit, a.setStatus);
  const onPress = (x: number, y: number, secondary: boolean) => {
    setClearArmed(false);
    if (secondary || tool === 'erase') return { stroke: -1 };
    if (tool === 'fill') {
      const next = cells.slice();
      const from = next[y * layer.width + x];
      if (from !== sel) {
        const stack = [[x, y]];
        while (stack.length) {
          const [cx, cy] = stack.pop()!;
          if (cx < 0 || cy < 0 || cx >= layer.width || cy >= layer.height || next[cy * layer.width + cx] !== from) continue;
          next[cy * layer.width + cx] = sel;
          stack.push([cx + 1, cy], [cx - 1, cy], [cx, cy + 1], [cx, cy - 1]);
        }
        setCells(next);
      }
      return 'handled' as const;
    }
    return { stroke: sel };
  };

  const include = tileMapInclude(ops, 'tile map include');
  const actions = tileMapActions(ops, a, setDialog, [{ label: 'Import rows from text', onClick: () => setDialog('import') }]);

  const left = (
    <>
      <section className="workshop-section" aria-labelledby="c64tm-source-h">
        <h2 id="c64tm-source-h">Glyph source</h2>
        <label className="tilemap-field">
          Charset
          <select value={doc.source?.path ?? ''} onChange={(e) => edit((d) => ({ ...d, source: e.target.value ? { kind: 'charset', path: e.target.value } : null }))}>
            <option value="">Not selected</option>
            {charsets.map((c) => (
              <option key={c.relativePath} value={c.relativePath}>
                {c.relativePath}
              </option>
            ))}
            {doc.source && !charsets.some((c) => c.relativePath === doc.source?.path) && <option value={doc.source.path}>{doc.source.path}</option>}
          </select>
        </label>
      </section>
      <section className="workshop-section" aria-labelledby="c64tm-metatiles-h">
        <h2 id="c64tm-metatiles-h">Metatiles</h2>
        <MetatileList
          labelledBy="c64tm-metatiles-h"
          metatiles={doc.metatiles}
          selected={sel}
          onSelect={setSelected}
          images={images}
          background={background}
          note={(m) => `${m.width}×${m.height} · ${m.role}`}
          onAdd={() => coreEdit('addMetatile') && setSelected(doc.metatiles.length)}
          onDelete={() => coreEdit('deleteMetatile', { index: sel })}
        />
      </section>
      <section className="workshop-section" aria-labelledby="c64tm-tools-h">
        <h2 id="c64tm-tools-h">Tools</h2>
        <div className="tilemap-row" role="group" aria-labelledby="c64tm-tools-h">
          <ToolButtons tools={[['paint', 'Paint'], ['erase', 'Erase'], ['fill', 'Fill']]} value={tool} onChange={setTool} />
          <button
            type="button"
            onClick={() => {
              if (!clearArmed) {
                setClearArmed(true);
                a.setStatus('Press Clear map again to empty the map');
              } else {
                setClearArmed(false);
                coreEdit('clear');
              }
            }}
          >
            Clear map
          </button>
        </div>
      </section>
      <section className="workshop-section" aria-labelledby="c64tm-size-h">
        <h2 id="c64tm-size-h">Map size</h2>
        <SizeFields width={layer.width} height={layer.height} maxW={160} maxH={100} onResize={(w, h) => coreEdit('resizeMap', { width: w, height: h })} />
      </section>
    </>
  );

  const metatileEditor = (
    <div className="tilemap-metatile-editor">
      <p className="workshop-note">Editing {metatile.name}</p>
      <div className="tilemap-fields">
        <label>
          Name
          <input type="text" value={metatile.name} onChange={(e) => editMetatile({ name: e.target.value || metatile.name })} />
        </label>
        <MetatileSizeSelect width={metatile.width} height={metatile.height} sizes={kinds.metatileSizes} onResize={(w, h) => coreEdit('resizeMetatile', { index: sel, width: w, height: h })} />
        <label>
          Collision
          <select value={metatile.collision} onChange={(e) => editMetatile({ collision: e.target.value })}>
            {kinds.collision.map((k) => (
              <option key={k.id} value={k.id}>
                {k.label}
              </option>
            ))}
          </select>
        </label>
        <label>
          Role
          <select value={metatile.role} onChange={(e) => editMetatile({ role: e.target.value })}>
            {kinds.roles.map((k) => (
              <option key={k.id} value={k.id}>
                {k.label}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div className="tilemap-cells" style={{ gridTemplateColumns: `repeat(${metatile.width}, 48px)` }} role="grid" aria-label={`Cells of ${metatile.name}`}>
        {metatile.cells.map((g, i) => (
          <button
            key={i}
            type="button"
            className="tilemap-cell"
            aria-label={`Cell ${i + 1}: glyph ${g}`}
            onClick={() => {
              const cellsNext = metatile.cells.slice();
              cellsNext[i] = glyph;
              editMetatile({ cells: cellsNext }, `Editing ${metatile.name}`);
            }}
          >
            {glyphImages[g] ? <Thumb image={glyphImages[g]} background={background} size={44} /> : g}
          </button>
        ))}
      </div>
      <h2 className="tilemap-h">Glyphs</h2>
      <div className="tilemap-glyphs" role="listbox" aria-label="Glyph picker">
        {Array.from({ length: 256 }, (_, g) => (
          <button key={g} type="button" role="option" aria-selected={g === glyph} aria-label={`Glyph ${g}`} title={`Glyph ${g}`} className="tilemap-glyph" onClick={() => setGlyph(g)}>
            {glyphImages[g] ? <Thumb image={glyphImages[g]} background={background} size={20} /> : <span>{g}</span>}
          </button>
        ))}
      </div>
    </div>
  );
  function editMetatile(change: Partial<C64TileMapDoc['metatiles'][number]>, message?: string) {
    edit((d) => ({ ...d, metatiles: d.metatiles.map((m, i) => (i === sel ? { ...m, ...change } : m)) }), message);
  }

  return (
    <TileMapFrame
      title="C64 Tilemap Editor"
      fileLabel={a.path ? ops.fileName(a.path) : 'Unsaved tile map'}
      a={a}
      ops={ops}
      actions={actions}
      left={left}
      leftWidth={{ min: 200, max: 380, initial: 250 }}
      tabs={{ label: 'C64 tile map views', tabs: [['map', 'Map canvas'], ['metatile', 'Metatile editor']], value: tab, onChange: (k) => setTab(k as typeof tab) }}
      map={tab === 'map' ? { cells, images, background, onPress, onStroke: setCells, label: `Map ${layer.name}` } : null}
      mapSize={layer}
      cell={CELL}
      zoomRange={{ initial: 1, min: 0.25, max: 2 }}
      view={metatileEditor}
    >
      {dialog === 'new' && <NewTileMapDialog ops={ops} setup={setup} onClose={() => setDialog(null)} onCreated={(d, p) => a.load(d, p, '', setup.loadedStrip)} />}
      {dialog === 'export' && (
        <TileMapExportDialog
          ops={ops}
          include={include}
          eyebrow="C64 Tilemap Editor"
          defaultName="platform-map.mbi"
          loadFailure={(e) => `Could not load existing C64 background includes: ${e}`}
          build={async () => resident.call<string>('tilemapC64Include', doc)}
          onClose={() => setDialog(null)}
          onExported={(file) => a.setStatus(`Exported ${file}`)}
        />
      )}
      {dialog === 'import' && (
        <RowImportDialog
          rules={rules}
          width={layer.width}
          height={layer.height}
          where="layer"
          name={layer.name}
          fillField={
            <>
              <label>
                Metatile for the tile character
                <select value={importFill} onChange={(e) => setImportFill(Number(e.target.value))}>
                  {doc.metatiles.map((m, i) => (
                    <option key={m.id} value={i}>
                      {m.name}
                    </option>
                  ))}
                </select>
              </label>
              <p className="workshop-note">The blank character writes an empty cell, not the "empty" metatile.</p>
            </>
          }
          onApply={(plan) => {
            if (!plan.applies) return a.setStatus('Import blocked: nothing landed in the map');
            const next = cells.slice();
            plan.rows.forEach((row, r) => row.forEach((t, x) => (next[(plan.firstRow + r) * layer.width + x] = t ? Math.min(importFill, doc.metatiles.length - 1) : -1)));
            setCells(next);
            a.setStatus(plan.status ?? '');
            setDialog(null);
          }}
          onClose={() => setDialog(null)}
        />
      )}
    </TileMapFrame>
  );
}
