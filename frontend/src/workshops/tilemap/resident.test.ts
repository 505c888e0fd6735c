import { describe, expect, it } from 'vitest';
import { loadCore } from '../../core';
import { ResidentMap } from './resident';
import { indexCells, strokeCells, tilemapRules, type C64TileMapDoc, type NesTileMapDoc } from './rules';

const paint = <T extends { layers: { cells: (string | null)[] }[] }>(d: T, cells: [number, string | null][]): T => {
  const next = d.layers[0].cells.slice();
  for (const [i, v] of cells) next[i] = v;
  return { ...d, layers: [{ ...d.layers[0], cells: next }, ...d.layers.slice(1)] };
};

// A stroke as the map canvas hands it over: the indices it painted and the cells it changed.
const canvasStroke = <T extends { metatiles: { id: string }[]; layers: { cells: (string | null)[] }[] }>(d: T, cells: [number, number][]): T => {
  const ids = d.metatiles.map((m) => m.id);
  const next = indexCells(d.layers[0].cells, ids).slice();
  for (const [i, v] of cells) next[i] = v;
  const layer = strokeCells(d.layers[0].cells, next, cells.map(([i]) => i), ids);
  return { ...d, layers: [{ ...d.layers[0], cells: layer }, ...d.layers.slice(1)] };
};

describe('a tile map held in core', () => {
  it('answers every NES call as the map sent whole, through strokes, edits, undo and the repair', async () => {
    const core = await loadCore();
    const rules = tilemapRules(core);
    const held = new ResidentMap<NesTileMapDoc>(core, 'nes');
    const blank = rules.nes.blank('Sky');
    // Each step makes the next map as the screen does: replacing only what it changes.
    const steps: [string, (d: NesTileMapDoc) => NesTileMapDoc][] = [
      ['a stroke in conflict', (d) => paint(d, [[0, 'edge'], [1, 'corner'], [32, 'edge'], [500, 'solid']])],
      ['a stroke that erases', (d) => paint(d, [[500, null]])],
      ['a metatile palette changed', (d) => ({ ...d, metatiles: d.metatiles.map((m, i) => (i === 1 ? { ...m, palette: 3 } : m)) })],
      ['a CHR pixel', (d) => ({ ...d, tiles: d.tiles.map((t, i) => (i === 2 ? t.map((r, y) => (y === 0 ? [3, ...r.slice(1)] : r)) : t)) })],
      ['a palette colour', (d) => ({ ...d, palettes: d.palettes.map((r, p) => (p === 1 ? [r[0], 0x2a, r[2], r[3]] : r)) })],
      ['a metatile added by core', (d) => held.edit('tilemapNesEdit', d, { edit: 'addMetatile' }).map],
      ['a stroke of the new metatile', (d) => paint(d, [[2, 'new-metatile'], [3, 'new-metatile']])],
      ['a metatile deleted by core', (d) => held.edit('tilemapNesEdit', d, { edit: 'deleteMetatile', index: 0 }).map],
      ['back to the blank map (undo)', () => blank],
      ['the conflict painted again', (d) => paint(d, [[0, 'edge'], [1, 'corner'], [32, 'edge']])],
      ['the repair', (d) => held.edit('tilemapNesRepair', d).map],
      ['the map resized by core', (d) => held.edit('tilemapNesEdit', d, { edit: 'resizeMap', width: 256, height: 120 }).map],
      ['a stroke across the full map', (d) => paint(d, Array.from({ length: 400 }, (_, i) => [i * 76, i % 2 ? 'edge' : 'corner'] as [number, string]))],
      ['a stroke handed over by the canvas', (d) => canvasStroke(d, [[5, 2], [300, -1], [30719, 1]])],
      ['a second one on top of it', (d) => canvasStroke(d, [[5, 3], [6, 3]])],
    ];
    let doc = blank;
    for (const [label, step] of steps) {
      doc = step(doc);
      expect(held.call('tilemapNesCheck', doc), label).toEqual(rules.nes.check(doc));
      expect(held.call('tilemapNesExport', doc), label).toEqual(rules.nes.exportInclude(doc));
      expect(held.call('tilemapNesWrite', doc), label).toBe(rules.nes.write(doc));
    }
    // The repair through the held map leaves the map the one-shot repair answers.
    const repaired = held.edit('tilemapNesRepair', doc);
    const whole = rules.nes.repair(doc);
    expect(repaired.status).toBe(whole.status);
    expect(repaired.map).toEqual(whole.map);
    held.close();
  });

  it('answers the C64 include and file as the map sent whole, and refuses an unknown metatile as the reader does', async () => {
    const core = await loadCore();
    const rules = tilemapRules(core);
    const held = new ResidentMap<C64TileMapDoc>(core, 'c64');
    let doc: C64TileMapDoc = rules.c64.blank('Level', 'charsets/a.c64charset.json');
    const steps: [string, (d: C64TileMapDoc) => C64TileMapDoc][] = [
      ['a stroke', (d) => paint(d, [[0, 'solid'], [41, 'pickup']])],
      ['a charset chosen', (d) => ({ ...d, source: { kind: 'charset', path: 'charsets/b.c64charset.json' } })],
      ['a role changed', (d) => ({ ...d, metatiles: d.metatiles.map((m, i) => (i === 2 ? { ...m, role: 'goal' } : m)) })],
      ['cleared by core', (d) => held.edit('tilemapC64Edit', d, { edit: 'clear' }).map],
      ['resized by core', (d) => held.edit('tilemapC64Edit', d, { edit: 'resizeMap', width: 160, height: 100 }).map],
      ['a stroke handed over by the canvas', (d) => canvasStroke(d, [[7, 2], [15999, 1]])],
      ['a fill of the whole map', (d) => ({ ...d, layers: [{ ...d.layers[0], cells: d.layers[0].cells.map(() => 'solid') }] })],
    ];
    for (const [label, step] of steps) {
      doc = step(doc);
      expect(held.call('tilemapC64Include', doc), label).toBe(rules.c64.include(doc));
      expect(held.call('tilemapC64Write', doc), label).toBe(rules.c64.write(doc));
    }
    const ghost = paint(doc, [[5, 'ghost']]);
    expect(() => held.call('tilemapC64Include', ghost)).toThrow('Invalid C64 tile map project file.');
    expect(() => rules.c64.include(ghost)).toThrow('Invalid C64 tile map project file.');
    // The refusal let the session go; the next call holds the map afresh.
    expect(held.call('tilemapC64Include', doc)).toBe(rules.c64.include(doc));
    held.close();
  });
});
