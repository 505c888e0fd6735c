import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, type Core } from '../../core';
import {
  addPattern,
  addWaveStep,
  clearTune,
  controlValue,
  duplicatePattern,
  importStatus,
  liveRegisters,
  moveCursor,
  moveOrder,
  parseArpeggio,
  parseNote,
  redo,
  removePattern,
  removeWaveStep,
  selectCell,
  setWaveStep,
  startEditor,
  toggleIncluded,
  typeInGrid,
  undo,
  waveformLabel,
  waveformLine,
  type SidEditor,
} from './editor';
import { defaultIncludeName } from './ExportDialog';
import { renderPreview, windowDoor, type PreviewRequest } from './preview';
import { sidRules, type SidRules, type Tune } from './rules';

const TUNES = resolve(process.env.MARROW_TESTDATA_DIR ?? resolve(__dirname, '../../../../../shared/testdata'), 'tunes');
const tuneFile = (path: string) => new Uint8Array(readFileSync(resolve(TUNES, path)));

let core: Core;
let rules: SidRules;
beforeAll(async () => {
  core = await loadCore();
  rules = sidRules(core);
});
const fresh = (): SidEditor => startEditor(rules.blank(), 'Blank tune ready');

describe('entering notes and values', () => {
  it.each([
    ['c4', 'C-4'],
    ['C#4', 'C#4'],
    ['d-2', 'D-2'],
    ['off', 'OFF'],
    ['', null],
    ['H-4', 'A-3'],
    ['E#4', 'A-3'],
    ['C-4x', 'A-3'],
    ['C-444', 'A-3'],
  ])('the note text %j reads as %j (the previous note was A-3)', (typed, note) => {
    expect(parseNote(typed, 'A-3')).toBe(note);
  });

  it.each([
    ['0, 4, 7', [0], [0, 4, 7]],
    ['0 3.6,-30  30', [0], [0, 4, -24, 24]],
    ['1,2,3,4,5,6,7,8,9,10', [0], [1, 2, 3, 4, 5, 6, 7, 8]],
    ['x, y', [0, 7], [0, 7]],
    [' , ', [0, 5], [0, 5]],
  ])('arpeggio %j over %j gives %j', (text, old, list) => {
    expect(parseArpeggio(text, old)).toEqual(list);
  });

  it('types tracker keys into the grid: a note with the patch, OFF, clearing, each stepping down', () => {
    let e = fresh();
    e = typeInGrid(e, 'z', 4)!;
    e = typeInGrid(e, 'e', 4)!;
    e = typeInGrid(e, '1', 4)!;
    const rows = e.tune.patterns[0].rows;
    expect(rows.slice(0, 3).map((r) => r[0].note)).toEqual(['C-4', 'E-5', 'OFF']);
    expect(e.cursor.row).toBe(3);
    expect(typeInGrid(e, 'p', 4)).toBeNull();
    e = selectCell(e, { row: 0, voice: 0, field: 0 });
    e = typeInGrid(e, 'Delete', 4)!;
    expect(e.tune.patterns[0].rows[0][0].note).toBeNull();
    // Every entry is a step of its own.
    e = undo(e);
    expect(e.tune.patterns[0].rows[0][0].note).toBe('C-4');
    e = redo(e);
    expect(e.tune.patterns[0].rows[0][0].note).toBeNull();
  });

  it('moves the cursor as a tracker does, wrapping rows and voices', () => {
    const e = fresh();
    const at = (x: SidEditor | null) => x && [x.cursor.row, x.cursor.voice, x.cursor.field];
    expect(at(moveCursor(e, 'ArrowUp'))).toEqual([31, 0, 0]);
    expect(at(moveCursor(e, 'ArrowLeft'))).toEqual([0, 2, 2]);
    expect(at(moveCursor(e, 'Tab', true))).toEqual([0, 2, 0]);
    expect(at(moveCursor(moveCursor(e, 'PageDown')!, 'PageDown'))).toEqual([16, 0, 0]);
    expect(at(moveCursor(e, 'End'))).toEqual([31, 0, 0]);
    expect(moveCursor(e, 'q')).toBeNull();
  });
});

describe('the tune file through the workshop', () => {
  it('reads a hand-made file by its rules and shows it in the live register view', () => {
    const file = {
      format: 'marrowstudio-sid-music',
      version: 1,
      name: 'Rules',
      bpm: 10,
      masterVolume: 15,
      filter: { mode: 'lowpass', cutoff: 1180, resonance: 6 },
      instruments: [{ id: 40, waveform: 'pulse+triangle', filter: true, attack: 1, decay: 2, sustain: 12, release: 4, pulseWidth: 2048 }],
      patterns: [{ id: 0, rows: [[{ note: 'C-4', instrument: 0 }, { note: 'A-4' }, {}]] }],
    };
    const t = rules.read(JSON.stringify(file));
    expect([t.bpm, t.instruments[0].id, t.patterns[0].rows[0][0].instrument, t.instruments[0].waveform]).toEqual([30, 32, 1, 'triangle+pulse']);
    const p = t.instruments[0];
    expect(controlValue(p, true)).toBe(0x51);
    const regs = Object.fromEntries(liveRegisters(t, 1, p, 'A-4').map((r) => [`${r.address} ${r.name}`, r.value]));
    // A-4 is 440 Hz: $1D45 on a PAL clock; middle C, for an empty cell, is $1167.
    expect(regs).toEqual({
      '$D407 FREQ LO': '45',
      '$D408 FREQ HI': '1D',
      '$D409 PULSE LO': '00',
      '$D40A PULSE HI': '08',
      '$D40B CONTROL': '51',
      '$D40C ATTACK / DECAY': '12',
      '$D40D SUSTAIN / RELEASE': 'C4',
      '$D415 FILTER LO': '04',
      '$D416 FILTER HI': '93',
      '$D417 RESONANCE / ROUTE': '61',
      '$D418 MODE / VOLUME': '1F',
    });
    const empty = liveRegisters(t, 0, p, null);
    expect([empty[0].value, empty[1].value]).toEqual(['67', '11']);
  });

  it('labels and describes waveforms', () => {
    expect(waveformLabel('triangle+pulse')).toBe('△ + ▯');
    expect(waveformLabel('silent')).toBe('∅ Silent');
    expect(waveformLine('noise')).toBe("Noise: a hiss with no pitch, which is the chip's percussion. One generator.");
    expect(waveformLine('sawtooth+pulse')).toMatch(/^2 generators at once - bright and buzzy - every harmonic at once, and hollow, and its width/);
  });
});

describe('patterns and the order', () => {
  it('adds, duplicates, moves, excludes and removes with their messages', () => {
    let e = addPattern(fresh());
    expect([e.tune.patterns[1].name, e.tune.order, e.tune.patternEnabled, e.pattern]).toEqual(['Pattern 01', [0, 1], [0, 1], 1]);
    e = typeInGrid(e, 'z', 3)!;
    e = duplicatePattern(e);
    expect(e.tune.patterns[2]).toMatchObject({ id: 2, name: 'Pattern 01 copy' });
    expect(e.tune.patterns[2].rows[0][0].note).toBe('C-3');
    e = moveOrder(e, 2, -1);
    expect([e.tune.order, e.status]).toEqual([[0, 2, 1], 'Moved Pattern 01 copy up']);
    e = toggleIncluded(e, 0);
    e = toggleIncluded(e, 1);
    expect([e.tune.patternEnabled, e.status]).toEqual([[2], 'Excluded Pattern 01 in playback']);
    e = toggleIncluded(e, 2);
    expect([e.tune.patternEnabled, e.status]).toEqual([[2], 'Keep at least one pattern enabled for playback.']);
    e = removePattern({ ...e, pattern: 2 });
    expect([e.tune.order, e.tune.patternEnabled, e.status]).toEqual([[0, 1], [0], 'Removed Pattern 01 copy']);
  });

  it('keeps one pattern, and the order falls back to the first remaining one', () => {
    let e = fresh();
    expect(removePattern(e).status).toBe('Keep at least one pattern in the tune.');
    e = addPattern(e);
    e = { ...e, tune: { ...e.tune, order: [1] } };
    e = removePattern(e);
    expect([e.tune.patterns.map((p) => p.id), e.tune.order]).toEqual([[0], [0]]);
  });

  it('clears to the blank tune under the old name and author, and says so', () => {
    const demo: Tune = rules.demo();
    const e = clearTune(startEditor(demo, ''), rules.blank(), true);
    expect([e.tune.name, e.tune.author, e.tune.patterns.length, e.tune.instruments.length]).toEqual([demo.name, 'Marrow Studio', 1, 1]);
    expect(e.status).toBe(`Cleared ${demo.name} - one empty pattern and one instrument. Save writes the empty tune over the same file.`);
    expect(undo(e).tune.patterns.length).toBe(20);
  });
});

describe('the wave program', () => {
  /** The blank tune's first patch (pulse) with steps at ticks 1, 2 and 3 added as the button adds them. */
  const threeSteps = () => addWaveStep(addWaveStep(addWaveStep(fresh())));
  const steps = (e: SidEditor) => e.tune.instruments[0].waveTable.map((s) => `${s.tick}:${s.waveform}`);

  it('adds steps a tick apart with the patch waveform, up to tick 255', () => {
    expect(steps(threeSteps())).toEqual(['1:pulse', '2:pulse', '3:pulse']);
    const late = setWaveStep(addWaveStep(fresh()), 0, { tick: 255 });
    expect(steps(addWaveStep(late))).toEqual(['255:pulse']);
  });

  it.each([
    ['a new waveform', 1, { waveform: 'noise' }, ['1:pulse', '2:noise', '3:pulse']],
    ['a later tick, moved into tick order', 0, { tick: 9 }, ['2:pulse', '3:pulse', '9:pulse']],
    ['a tick past the end, kept to 255', 1, { tick: 300 }, ['1:pulse', '3:pulse', '255:pulse']],
    ['a negative tick, kept to 0', 2, { tick: -4 }, ['0:pulse', '1:pulse', '2:pulse']],
    ['a fractional tick, rounded', 0, { tick: 2.6 }, ['2:pulse', '3:pulse', '3:pulse']],
  ] as const)('a step given %s plays in the order of its tick', (_what, index, change, after) => {
    expect(steps(setWaveStep(threeSteps(), index, change))).toEqual(after);
  });

  it.each([
    ['the same tick', { tick: 2 }],
    ['no number', { tick: NaN }],
    ['a waveform that is not one', { waveform: 'square' }],
  ])('a step given %s is no change and no undo step', (_what, change) => {
    const e = threeSteps();
    expect(setWaveStep(e, 1, change)).toBe(e);
  });

  it('removes a step, and each edit undoes and redoes as one step', () => {
    let e = setWaveStep(threeSteps(), 2, { waveform: 'triangle+noise' });
    e = removeWaveStep(e, 0);
    expect([steps(e), e.status]).toEqual([['2:pulse', '3:triangle+noise'], 'Removed the wave program step at tick 1 from Instrument 1']);
    expect(removeWaveStep(e, 5)).toBe(e);
    e = undo(e);
    expect(steps(e)).toEqual(['1:pulse', '2:pulse', '3:triangle+noise']);
    e = undo(e);
    expect(steps(e)).toEqual(['1:pulse', '2:pulse', '3:pulse']);
    e = redo(redo(e));
    expect(steps(e)).toEqual(['2:pulse', '3:triangle+noise']);
  });
});

describe('imports and export names', () => {
  it('converts a real .sng and a real .sid, naming what came in', () => {
    const sng = rules.importTune('consultant.sng', tuneFile('goattracker/consultant.sng'));
    expect(importStatus('consultant.sng', sng)).toMatch(new RegExp(`^Converted consultant.sng into a new tune: ${sng.tune.patterns.length} patterns · ${sng.tune.instruments.length} instruments\\. Save will ask for a file name`));
    const sid = rules.importTune('Airwolf.sid', tuneFile('sid/Airwolf.sid'));
    expect(sid.seconds).toBeGreaterThan(0);
    expect(importStatus('Airwolf.sid', sid)).toContain(` from ${Math.round(sid.seconds!)}s of the tune's own player. Save will ask for a file name`);
  });

  it.each(['sid/Hotrod.sid', 'sid/C_PRG_ex_01_BASIC.sid'])('refuses %s with a reason', (path) => {
    expect(() => rules.importTune('x.sid', tuneFile(path))).toThrow(/\w/);
  });

  it('adds the warnings and the 64-pattern limit to the status', () => {
    const r = { tune: rules.blank(), warnings: ['Voice 3 was dropped.', 'Tempo changed.'], limitedTo64Patterns: true };
    expect(importStatus('a.mid', r)).toBe('Converted a.mid into a new tune: 1 patterns · 1 instruments. Save will ask for a file name · Voice 3 was dropped. Tempo changed. · limited to 64 patterns');
  });

  it.each([
    ['music/Space Run.c64music.json', 'X', 'space-run.mbi'],
    ['music/x.sng', 'X', 'x.mbi'],
    [null, 'Neon Patrol — Warehouse Mix', 'neon-patrol-warehouse-mix.mbi'],
    [null, '!!!', 'sid-tune.mbi'],
  ])('the include name of %j with the tune %j is %j', (path, name, include) => {
    expect(defaultIncludeName(path, name)).toBe(include);
  });
});

describe('the preview', () => {
  /** The window's core as the render's door, remembering the renders it started. */
  const door = () => {
    const inner = windowDoor(core);
    const started: number[] = [];
    return { started, door: { ...inner, start: (r: PreviewRequest) => { const s = inner.start(r); started.push(s.id); return s; } } };
  };
  const bytes = async (b: Blob) => new DataView(await b.arrayBuffer());
  /** `more`: which of the render's questions, counted from one, the audio answers yes to. */
  const hooks = (parts: Blob[], more: number[] = [], stop = () => false) => {
    let asked = 0;
    return { stopped: stop, wantsMore: () => more.includes(++asked), part: (b: Blob) => parts.push(b) };
  };

  it.each([
    // 32 rows of 0.12 s: the blank tune at 125 bpm and speed 6 lasts 3.84 s, two slices.
    ['the blank tune', 3.84, [], [2]],
    // Seven seconds, four slices: asked after the second (its first question), it hands on four seconds.
    ['seven seconds asked for more once', 7, [1], [2, 4]],
    // Heard from 3 s (a voice muted while playing): the first part reaches a slice past that.
    ['seven seconds heard from 3 s', 7, [], [6], 3],
  ])('%s hands on the first slice heard, what is asked for, and ends with the whole as one WAV', async (_name, seconds, more, partSeconds, heardFrom = 0) => {
    const tune = rules.demo();
    const parts: Blob[] = [];
    const { door: d } = door();
    const whole = await renderPreview(d, { tune, seconds }, hooks(parts, more), heardFrom);
    const samples = Math.ceil(seconds * 44100);
    expect(parts.map((p) => (p.size - 44) / 4)).toEqual(partSeconds.map((s) => s * 44100));
    expect(whole!.type).toBe('audio/wav');
    const view = await bytes(whole!);
    expect([view.byteLength, view.getUint32(24, true), view.getUint16(22, true), view.getUint32(40, true)]).toEqual([44 + samples * 4, 44100, 2, samples * 4]);
    const frames = new Int16Array(view.buffer, 44);
    // Stereo of one voice mix: left and right are the same and not all silence.
    expect(frames.some((v) => v !== 0)).toBe(true);
    expect(frames.every((v, i) => i % 2 === 0 || v === frames[i - 1])).toBe(true);
    // A part is the start of the whole, sample for sample.
    const first = new Int16Array((await bytes(parts[0])).buffer, 44);
    expect(first.every((v, i) => v === frames[i])).toBe(true);
  });

  it('once stopped answers nothing and ends its render in core', async () => {
    const parts: Blob[] = [];
    const { door: d, started } = door();
    let stop = false;
    const job = renderPreview(d, { tune: rules.demo() }, hooks(parts, [], () => stop));
    stop = true;
    expect(await job).toBeNull();
    expect(parts).toHaveLength(1);
    expect(core.sidRenderSlice(started[0])).toBeNull();
  });

  it('answers nothing once a newer render replaces it', async () => {
    const { door: d } = door();
    const older = renderPreview(d, { tune: rules.demo() }, hooks([]));
    const newer = renderPreview(d, { tune: rules.blank() }, hooks([]));
    expect(await older).toBeNull();
    expect(await newer).not.toBeNull();
  });
});
