import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { reason } from '../../editor/context';
import { Modal } from '../../shell/Modal';
import { useStudio } from '../../shell/context';
import { useKeptAutoSave } from '../common/keptSave';
import { offThread } from '../common/worker';
import { NewAssetDialog } from '../common/NewAssetDialog';
import { useUndo } from '../common/undo';
import type { WorkshopOperations } from '../common/operations';
import { fitZoom, SUFFIXES, type Machine, type RowImportPlan, type TilemapRules } from './rules';
import { FormEnd } from '../common/FormEnd';

/** What one tile-map editor says and how it reads and writes its file. */
export interface TileMapSpec<T> {
  machine: Machine;
  /** core's workshop id for the first save: "c64TileMap", "nesTileMap", "atari7800TileMap". */
  workshop: string;
  label: string;
  /** "Could not load tile map" / "Could not load Atari 7800 tile map". */
  loadFailure: string;
  loadedStrip: string;
  blankStrip: string;
  downloadName: string;
  newDefault: string;
  createWording: { noProject: string; success: string; failure: string };
  /** The core call that writes the file's text, for the worker. */
  writeCall: string;
  read(text: string): T;
  write(doc: T): string;
  /** Writes the edited map for Save, where the editor holds it in core; `write` otherwise. */
  save?(doc: T): string;
  blank(name?: string): T;
}

const keptText = (doc: unknown) => JSON.stringify(doc);

/** The file-stem name a new map takes: "level" for "level.c64tilemap.json". */
export function stemOf(fileName: string, machine: Machine): string {
  const lower = fileName.toLowerCase();
  for (const s of SUFFIXES[machine]) if (lower.endsWith(s)) return fileName.slice(0, fileName.length - s.length);
  return fileName.replace(/\.json$/i, '');
}

/**
 * The asset side every tile-map editor shares: the map being edited with its undo history,
 * the file it came from, opening, saving, auto-saving and the New dialog.
 */
export function useTileMapAsset<T>(setup: TileMapSpec<T>) {
  const studio = useStudio();
  const ops = studio.workshops;
  const [doc, setDocState] = useState<T>(() => setup.blank());
  const [path, setPath] = useState<string | null>(null);
  const [status, setStatus] = useState('');
  const [strip, setStrip] = useState(setup.blankStrip);
  const [session, setSession] = useState(0);
  const mounted = useRef(true);
  const docRef = useRef(doc);
  docRef.current = doc;
  const history = useUndo<T>(doc, (state) => setDocState(state), `${path ?? ''}#${session}`);
  // Unsaved edits are kept against a crash. The kept text is the map's JSON as the screen holds
  // it (core reads it back), not the writer's: a full NES map is too big to write every look.
  // Auto-save compares the screen's own JSON of the map; the file's text is written in the
  // workshops' worker, so a large map's save does not stall the window.
  const { keeper, saver } = useKeptAutoSave({
    kind: setup.workshop,
    machine: setup.machine,
    value: doc,
    serialise: keptText,
    keep: ops.keeping,
    ops,
    write: async (p, text) => {
      let fileText: string;
      try {
        // The kept text is the map's JSON already: it goes to the worker as it is.
        fileText = await offThread({ kind: 'callText', name: setup.writeCall, argsText: `{"map":${text}}` }, () => setup.write(JSON.parse(text) as T));
      } catch (error) {
        if (mounted.current) setStatus(`Could not save ${setup.label}: ${reason(error)}`);
        return null;
      }
      return ops.saveAsset({ currentPath: p, defaultRelative: '', dialogKey: '', extensions: [], list: 'tilemaps', label: setup.label, text: fileText, silent: true });
    },
    keptAfterSave: () => keptText(docRef.current),
    status: setStatus,
    failure: `Could not save ${setup.label}`,
    mounted,
  });

  /** An edit: one undo step, remembered from the map as it was. */
  const edit = useCallback(
    (next: T | ((d: T) => T), message?: string | null) => {
      const before = docRef.current;
      const after = typeof next === 'function' ? (next as (d: T) => T)(before) : next;
      if (after === before) return;
      history.record(before);
      docRef.current = after;
      setDocState(after);
      if (message) setStatus(message);
    },
    [history],
  );

  const load = useCallback(
    (next: T, file: string | null, message: string, stripText: string) => {
      setDocState(next);
      docRef.current = next;
      setPath(file);
      setSession((s) => s + 1);
      setStatus(message);
      setStrip(stripText);
      // Compared in the writer's own form, so opening a file written elsewhere is not a change.
      saver.opened(file, file ? keptText(next) : null);
      keeper.opened(file, keptText(next));
    },
    [saver, keeper, setup],
  );

  // Opening: work recovered after a crash, an asset handed over by openWorkshop, else a blank map.
  useEffect(() => {
    const back = ops.pendingRecovered;
    ops.pendingRecovered = null;
    if (back) {
      // Recovered work is unsaved: no auto-save writes it before the user saves.
      let next = docRef.current;
      try {
        if (back.text !== null) next = setup.read(back.text);
      } catch {
        // The recovery has checked that it reads; a blank map is the safe fallback all the same.
      }
      setDocState(next);
      docRef.current = next;
      setPath(back.path);
      setStatus(back.message);
      saver.opened(back.path, null);
      keeper.opened(back.path, back.text === null ? keptText(next) : null, back.text !== null);
      return;
    }
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    if (!asset) {
      // A blank map nobody has painted on is nothing to keep.
      keeper.opened(null, keptText(docRef.current));
      return;
    }
    try {
      load(setup.read(asset.text), asset.path, 'Loaded from project', setup.loadedStrip);
    } catch (error) {
      setStatus(`${setup.loadFailure}: ${reason(error)}`);
    }
    // Once, when the screen opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const open = async () => {
    const paths = await studio.dialogs.openFile('openTileMap', ops.projectFolder, {
      title: 'Open tile map',
      filters: [{ name: 'Tile map', extensions: ['json', SUFFIXES[setup.machine][0].slice(1)] }],
    });
    const file = paths?.[0];
    if (!file) return;
    try {
      const text = await ops.readText(file);
      load(setup.read(text), file, `Loaded ${ops.fileName(file)}`, setup.loadedStrip);
    } catch (error) {
      setStatus(`${setup.loadFailure}: ${reason(error)}`);
    }
  };

  const save = async () => {
    let text: string;
    try {
      text = (setup.save ?? setup.write)(docRef.current);
    } catch (error) {
      ops.report('error', `Could not save ${setup.label}: ${reason(error)}`);
      return;
    }
    if (!ops.desktop) {
      ops.download(setup.downloadName, text);
      setStatus('Tile map project downloaded');
      return;
    }
    const first = ops.rules.firstSave(setup.workshop);
    const written = await saver.save(keptText(docRef.current), () =>
      ops.saveAsset({
        currentPath: path,
        defaultRelative: first.path,
        dialogKey: first.dialogKey,
        extensions: ['c64sprite.json', 'json', 'bin'],
        list: 'tilemaps',
        label: setup.label,
        text,
      }),
    );
    if (!written) return;
    setPath(written);
    keeper.saved(written, keptText(docRef.current));
    setStatus(`Saved ${ops.fileName(written)}`);
  };

  return { studio, ops, doc, edit, replace: setDocState, path, status, setStatus, strip, load, open, save, history };
}

export function NewTileMapDialog<T>({ ops, setup, onClose, onCreated }: { ops: WorkshopOperations; setup: TileMapSpec<T>; onClose(): void; onCreated(doc: T, path: string): void }) {
  return (
    <NewAssetDialog
      ops={ops}
      wording={{
        eyebrow: setup.label === 'tile map asset' ? 'C64 Tilemap Editor' : setup.label === 'NES tile map asset' ? 'NES Tilemap Editor' : 'Atari 7800 Tilemap Editor',
        title: 'New Tile Map',
        intro: 'The map is saved in tiles/ and listed in the project.',
        field: 'Tile map name',
        empty: 'Enter a tile map name.',
        separator: 'Enter a tile map name without folder separators.',
      }}
      defaultName={setup.newDefault}
      blank={() => ({
        folder: 'tiles',
        suffix: SUFFIXES[setup.machine][0],
        list: 'tilemaps',
        text: setup.write(setup.blank()),
        textFor: (fileName: string) => setup.write(setup.blank(stemOf(fileName, setup.machine))),
        wording: { ...setup.createWording, separator: 'Tile map names cannot contain folder separators.' },
      })}
      onClose={onClose}
      onCreated={(created) => onCreated(setup.read(created.text), created.path)}
    />
  );
}

/** Zoom buttons, Fit, the Grid toggle and the percentage. */
export function ViewControls({
  zoom,
  setZoom,
  grid,
  setGrid,
  min,
  max,
  fit,
}: {
  zoom: number;
  setZoom(z: number): void;
  grid: boolean;
  setGrid(g: boolean): void;
  min: number;
  max: number;
  fit(): void;
}) {
  return (
    <div className="tilemap-view" role="group" aria-label="Map view">
      <button type="button" aria-label="Zoom out" disabled={zoom <= min} onClick={() => setZoom(Math.max(min, zoom - 0.25))}>
        −
      </button>
      <span className="tilemap-zoom" aria-label="Zoom">
        {Math.round(zoom * 100)}%
      </span>
      <button type="button" aria-label="Zoom in" disabled={zoom >= max} onClick={() => setZoom(Math.min(max, zoom + 0.25))}>
        +
      </button>
      <button type="button" onClick={fit}>
        Fit
      </button>
      <button type="button" aria-pressed={grid} onClick={() => setGrid(!grid)}>
        Grid
      </button>
    </div>
  );
}

/** The zoom that fits a map of `cols` × `rows` cells of `cell` pixels into the element. */
export function fitTo(el: HTMLElement | null, cols: number, rows: number, cell: number, min: number, max: number): number {
  const w = el?.clientWidth || 800;
  const h = el?.clientHeight || 600;
  return fitZoom(cols * cell, rows * cell, w - 16, h - 16, min, max);
}

/** Import rows from text, for the C64 layer and the 7800 screen. */
export function RowImportDialog({
  rules,
  width,
  height,
  where,
  name,
  fillField,
  onApply,
  onClose,
}: {
  rules: TilemapRules;
  width: number;
  height: number;
  /** "layer" or "screen". */
  where: string;
  name: string;
  fillField?: ReactNode;
  onApply(plan: RowImportPlan): void;
  onClose(): void;
}) {
  const [text, setText] = useState('');
  const [start, setStart] = useState('1');
  const [blank, setBlank] = useState('.');
  const [tile, setTile] = useState('X');
  const plan = rules.rowImport({ text, width, height, startRow: Number(start) || 1, blank: blank || '.', tile: tile || 'X', name });
  return (
    <Modal eyebrow="Tile map" title="Import rows from text" closeLabel="Cancel" onCancel={onClose}>
      <p className="modal-text">
        Paste {width}-character rows of {blank || '.'} and {tile || 'X'} straight out of a map block, and place them into {where} "{name}".
      </p>
      <form
        className="workshop-form"
        onSubmit={(e) => {
          e.preventDefault();
          onApply(plan);
        }}
      >
        <label>
          Rows
          <textarea value={text} onChange={(e) => setText(e.target.value)} rows={8} spellCheck={false} className="tilemap-rows" data-autofocus />
        </label>
        <p className="workshop-note">One row per line, exactly {width} characters, top row first. Blank lines are ignored.</p>
        <div className="tilemap-fields">
          <label>
            Starting row
            <input type="number" min={1} max={height} value={start} onChange={(e) => setStart(e.target.value)} />
          </label>
          <label>
            Blank character
            <input type="text" maxLength={2} value={blank} onChange={(e) => setBlank(e.target.value)} />
          </label>
          <label>
            Tile character
            <input type="text" maxLength={2} value={tile} onChange={(e) => setTile(e.target.value)} />
          </label>
        </div>
        {fillField}
        <p className="workshop-note" aria-label="Import preview">
          {plan.preview}
        </p>
        {text !== '' &&
          plan.problems.map((p) => (
            <p key={p} className="workshop-alert" role="alert">
              {p}
            </p>
          ))}
        <FormEnd onClose={onClose} submit="Import rows" />
      </form>
    </Modal>
  );
}

/** A row of tab buttons. */
export function Tabs<K extends string>({ tabs, value, onChange, label }: { tabs: [K, string][]; value: K; onChange(k: K): void; label: string }) {
  return (
    <div role="tablist" aria-label={label} className="tilemap-tabs">
      {tabs.map(([k, text]) => (
        <button key={k} type="button" role="tab" aria-selected={value === k} onClick={() => onChange(k)}>
          {text}
        </button>
      ))}
    </div>
  );
}
