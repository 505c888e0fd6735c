import { useEffect, useMemo } from 'react';
import { CoreError, type Core } from '../../core';
import { knownIndices, strokeFrom, type C64TileMapDoc, type Edited, type IdLayer, type NesTileMapDoc } from './rules';

/**
 * A tile map held in core between calls. The screen's map stays the truth (undo, redo, the
 * auto-save and crash keeping work on it as before); core holds a copy that each call brings
 * in step by sending only what changed since the map it holds: the parts of the map that
 * changed as JSON, painted cells as (index, value) pairs, a whole layer or the CHR pixels as
 * integers. A full NES map's 30,720 cells thus cross once, when the session opens, instead of
 * as JSON in every call. Parts are compared by identity, as the screen's edits replace what
 * they change.
 */

export type HeldMapDoc = C64TileMapDoc | NesTileMapDoc;

/** What a held map answers for an edit: its status and the parts that changed (null: unchanged). */
interface HeldEdit<T extends HeldMapDoc> {
  status: string | null;
  metatiles: T['metatiles'] | null;
  layers: { name: string; width: number; height: number }[] | null;
}

// The parts sent as JSON when they change, by machine; metatiles and layers are handled apart.
const PARTS: Record<'c64' | 'nes', string[]> = {
  c64: ['name', 'source', 'profile'],
  nes: ['name', 'profile', 'palettes'],
};

// What the file's reader says of a map it cannot take, said the same of cells core refuses.
const INVALID: Record<'c64' | 'nes', string> = {
  c64: 'Invalid C64 tile map project file.',
  nes: 'Invalid NES tile map project file.',
};

// Beyond this share of changed cells a whole layer is cheaper to send than pairs.
const PAIRS_LIMIT = 0.25;

const shapeOf = (l: IdLayer) => ({ name: l.name, width: l.width, height: l.height });

export class ResidentMap<T extends HeldMapDoc> {
  private session: number | null = null;
  private held: T | null = null;
  private index: { ids: string[]; at: Map<string, number> } | null = null;

  constructor(
    private readonly core: Core,
    private readonly machine: 'c64' | 'nes',
  ) {}

  /** A call on the held map, brought in step with `doc` first. */
  call<R>(name: string, doc: T, args: object = {}): R {
    const session = this.sync(doc);
    return this.core.call<R>(name, { ...args, session });
  }

  /**
   * An edit of the held map (an edit call, or the NES repair): the map it leaves, with the
   * parts that did not change kept as they were, and core's status.
   */
  edit(name: string, doc: T, args: object = {}): Edited<T> {
    const answer = this.call<HeldEdit<T>>(name, doc, args);
    let map = doc;
    if (answer.metatiles || answer.layers) {
      map = { ...doc };
      // Metatiles the edit left as they were stay the same objects, so their pictures are kept.
      if (answer.metatiles) map.metatiles = answer.metatiles.map((m, i) => (sameMetatile(doc.metatiles[i], m) ? doc.metatiles[i] : m)) as T['metatiles'];
      if (answer.layers) {
        const ids = map.metatiles.map((m) => m.id);
        map.layers = answer.layers.map((shape, l) => {
          const indices = Array.from(this.core.tilemapLayer(this.session!, l) ?? new Int32Array(shape.width * shape.height).fill(-1));
          const cells = indices.map((c) => (c < 0 ? null : ids[c]));
          // The screen draws the indices core answered, without looking the ids up again.
          knownIndices(cells, ids, indices);
          return { ...shape, cells };
        });
      }
    }
    this.held = map;
    return { map, status: answer.status };
  }

  /** Lets the held map go; the next call opens a new session. */
  close(): void {
    if (this.session !== null) {
      try {
        this.core.call('tilemapSessionClose', { session: this.session });
      } catch {
        // A session core no longer knows is already gone.
      }
    }
    this.session = null;
    this.held = null;
  }

  /** The session, holding `doc`. A refused change closes it, so the next call starts afresh. */
  private sync(doc: T): number {
    if (this.session !== null && this.held === doc) return this.session;
    try {
      if (this.session === null || this.held === null) this.open(doc);
      else this.update(this.session, this.held, doc);
    } catch (error) {
      this.close();
      throw error;
    }
    this.held = doc;
    return this.session!;
  }

  private open(doc: T) {
    const parts: Record<string, unknown> = { metatiles: doc.metatiles, layers: doc.layers.map(shapeOf) };
    for (const key of PARTS[this.machine]) parts[key] = (doc as unknown as Record<string, unknown>)[key];
    this.session = this.core.call<number>('tilemapSessionOpen', { machine: this.machine, parts });
    doc.layers.forEach((_, i) => this.putLayer(doc, i));
    if (this.machine === 'nes') this.putTiles(doc as NesTileMapDoc);
  }

  private update(session: number, held: T, doc: T) {
    const parts: Record<string, unknown> = {};
    const was = held as unknown as Record<string, unknown>;
    const now = doc as unknown as Record<string, unknown>;
    for (const key of PARTS[this.machine]) if (now[key] !== was[key]) parts[key] = now[key];
    if (doc.metatiles !== held.metatiles) parts.metatiles = doc.metatiles;
    const reshaped =
      doc.layers.length !== held.layers.length ||
      doc.layers.some((l, i) => l.name !== held.layers[i].name || l.width !== held.layers[i].width || l.height !== held.layers[i].height);
    // Cells are indices in core: when the ids move, the layers start empty and every cell is
    // sent again.
    const renumbered = doc.metatiles !== held.metatiles && !sameIds(doc.metatiles, held.metatiles);
    if (reshaped || renumbered) parts.layers = doc.layers.map(shapeOf);
    if (Object.keys(parts).length) this.core.call('tilemapSessionUpdate', { session, parts });
    doc.layers.forEach((l, i) => {
      if (reshaped || renumbered) this.putLayer(doc, i);
      else if (l.cells !== held.layers[i].cells) this.putChanged(session, doc, i, held.layers[i].cells);
    });
    if (this.machine === 'nes' && (doc as NesTileMapDoc).tiles !== (held as NesTileMapDoc).tiles) this.putTiles(doc as NesTileMapDoc);
  }

  private indexOf(doc: T): Map<string, number> {
    const ids = doc.metatiles.map((m) => m.id);
    if (!this.index || !sameList(this.index.ids, ids)) this.index = { ids, at: new Map(ids.map((id, i) => [id, i])) };
    return this.index.at;
  }

  private putLayer(doc: T, layer: number) {
    const at = this.indexOf(doc);
    const cells = Int32Array.from(doc.layers[layer].cells, (c) => (c === null ? -1 : (at.get(c) ?? -2)));
    if (!this.core.tilemapPutLayer(this.session!, layer, cells)) throw new CoreError(INVALID[this.machine]);
  }

  private putChanged(session: number, doc: T, layer: number, before: (string | null)[]) {
    const cells = doc.layers[layer].cells;
    // Only the first layer has the pairs door; the others are sent whole.
    if (layer !== 0) return this.putLayer(doc, layer);
    const at = this.indexOf(doc);
    const pairs: number[] = [];
    const painted = strokeFrom(cells, before);
    if (painted) {
      for (const i of painted) pairs.push(i, cells[i] === null ? -1 : (at.get(cells[i]!) ?? -2));
      if (pairs.length && !this.core.tilemapPutCells(session, Int32Array.from(pairs))) throw new CoreError(INVALID[this.machine]);
      return;
    }
    const limit = cells.length * PAIRS_LIMIT;
    for (let i = 0; i < cells.length; i++) {
      const c = cells[i];
      if (c === before[i]) continue;
      if (pairs.length / 2 >= limit) return this.putLayer(doc, layer);
      pairs.push(i, c === null ? -1 : (at.get(c) ?? -2));
    }
    if (pairs.length && !this.core.tilemapPutCells(session, Int32Array.from(pairs))) throw new CoreError(INVALID[this.machine]);
  }

  private putTiles(doc: NesTileMapDoc) {
    const pixels = new Uint8Array(256 * 64);
    doc.tiles.forEach((t, i) => t.forEach((row, y) => pixels.set(row, i * 64 + y * 8)));
    if (!this.core.tilemapPutNesTiles(this.session!, pixels)) throw new CoreError(INVALID[this.machine]);
  }
}

function sameMetatile(a: object | undefined, b: object) {
  return a !== undefined && JSON.stringify(a) === JSON.stringify(b);
}

function sameList(a: string[], b: string[]) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

function sameIds(a: { id: string }[], b: { id: string }[]) {
  return a.length === b.length && a.every((m, i) => m.id === b[i].id);
}

/** The editor's held map, let go when the editor closes. */
export function useResidentMap<T extends HeldMapDoc>(core: Core, machine: 'c64' | 'nes'): ResidentMap<T> {
  const resident = useMemo(() => new ResidentMap<T>(core, machine), [core, machine]);
  useEffect(() => () => resident.close(), [resident]);
  return resident;
}
