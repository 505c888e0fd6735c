import { describe, expect, it } from 'vitest';
import { loadCore } from '../../core';
import { addPattern, focusedInstrument, keyOnGrid, pianoNote, songRowCount, startView, toggleLane, type PatternView } from './editor';
import { musicIncludeExport } from './ExportDialog';
import { startMix } from './mix';
import { defaultPreviewTarget, musicRules, type Song } from './rules';

async function setup() {
  const core = await loadCore();
  const rules = musicRules(core);
  return { core, rules, song: rules.blank() };
}

/** Presses keys on the grid one after another. */
function press(song: Song, view: PatternView, keys: string[]) {
  for (const k of keys) ({ song, view } = keyOnGrid(song, view, k));
  return { song, view };
}

const cell = (s: Song, row: number, lane: number) => s.patterns[0].rows[row][lane];

describe('Music Workshop grid keys', () => {
  it('enters piano notes with the patch instrument, steps down and wraps round the pattern', async () => {
    const { song } = await setup();
    const view = { ...startView(song), instrument: 2 };
    const r = press(song, view, ['z', 's', 'q', '=', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp']);
    expect([0, 1, 2, 3].map((i) => cell(r.song, i, 0).note)).toEqual(['C-4', 'C#4', 'C-5', 'OFF']);
    expect(cell(r.song, 0, 0).instrument).toBe(2);
    expect(r.view.cursor.row).toBe(31); // four down, five up: round the top of 32 rows
    expect(song.patterns[0].rows[0][0].note).toBeNull(); // the song before is untouched (undo keeps it)
  });

  it('moves across columns and lanes, Tab to the next lane, and keeps the octave inside the entry list', async () => {
    const { song } = await setup();
    const cases: { keys: string[]; cursor: { row: number; lane: number; column: number } }[] = [
      { keys: ['ArrowRight'], cursor: { row: 0, lane: 0, column: 1 } },
      { keys: ['ArrowRight', 'ArrowRight', 'ArrowRight'], cursor: { row: 0, lane: 1, column: 0 } },
      { keys: ['ArrowLeft'], cursor: { row: 0, lane: 3, column: 2 } },
      { keys: ['Tab', 'Tab'], cursor: { row: 0, lane: 2, column: 0 } },
      { keys: ['PageDown', 'PageDown', 'PageDown'], cursor: { row: 31, lane: 0, column: 0 } },
      { keys: ['End', 'Home'], cursor: { row: 0, lane: 0, column: 0 } },
    ];
    for (const c of cases) expect(press(song, startView(song), c.keys).view.cursor, c.keys.join(' ')).toEqual(c.cursor);
    const high = press(song, startView(song), [']', ']', ']', ']', 'p']);
    expect(high.view.octave).toBe(6);
    expect(cell(high.song, 0, 0).note).toBe('B-6'); // E-8 would be outside the list
    expect(pianoNote('z', 2)).toBe('C-2');
    expect(pianoNote('k', 4)).toBeNull();
  });

  it('types instrument numbers and effects, and Delete clears one field', async () => {
    const { song } = await setup();
    let r = press(song, startView(song), ['c', 'ArrowUp', 'ArrowRight', '4']);
    expect(cell(r.song, 0, 0)).toMatchObject({ note: 'E-4', instrument: 4 });
    r = press(r.song, r.view, ['9']); // no instrument 49: starts over at 9
    expect(cell(r.song, 0, 0).instrument).toBe(9);
    r = press(r.song, r.view, ['ArrowRight', 'a', '4', '7']);
    expect(cell(r.song, 0, 0).effect).toBe('A47');
    expect(r.view.cursor.row).toBe(1); // the third character steps on
    r = press(r.song, { ...r.view, cursor: { row: 0, lane: 0, column: 0 } }, ['Delete']);
    expect(cell(r.song, 0, 0)).toMatchObject({ note: null, effect: 'A47' });
    expect(keyOnGrid(r.song, r.view, 'F1').handled).toBe(false);
  });

  it('brings the focused cell’s instrument into the patch panel and edits lanes and patterns', async () => {
    const { song } = await setup();
    const r = press(song, { ...startView(song), instrument: 3 }, ['x', 'ArrowUp']);
    expect(focusedInstrument(r.song, r.view)).toBe(3);
    expect(focusedInstrument(r.song, { ...r.view, instrument: 1, cursor: { row: 5, lane: 0, column: 0 } })).toBe(1);
    expect(toggleLane(song, 2).tracks.map((t) => t.enabled)).toEqual([true, true, false, true]);
    const two = addPattern(song, 16);
    expect(two.song.order).toEqual([0, 1]);
    expect(two.song.patterns[1].name).toBe('Pattern 01');
    expect(songRowCount(two.song)).toBe(48);
  });
});

describe('Music Workshop players and preview through core', () => {
  it('picks the player by the Target API tab and names the include after the song', async () => {
    const { rules, song } = await setup();
    const named = { ...song, name: 'Moon Base' };
    named.patterns[0].rows[0][0] = { note: 'C#4', instrument: 1, effect: '' };
    const cases: [string, string, string][] = [
      ['portable', 'portable', 'target=nes'],
      ['c64', 'portable', 'target=nes'],
      ['atari7800', 'atari7800', 'target=atari7800'],
      ['amiga', 'amigaSquare', 'target=amiga'],
      ['coco', 'coco', 'target=coco'],
    ];
    for (const [preview, kind, marker] of cases) {
      const out = rules.player(named, preview, 'nes', '');
      expect(out.kind, preview).toBe(kind);
      expect(out.text.split('\n')[0], preview).toContain(marker);
      expect(out.includeName).toBe('moon-base-player.mbi');
    }
    expect(rules.player(named, 'portable', 'nes', '').text).toContain('NOTE_CS4');
    expect(defaultPreviewTarget('amiga')).toBe('amiga');
    expect(defaultPreviewTarget('coco')).toBe('portable');
    const include = musicIncludeExport(rules, 'nes');
    expect(include.normalise('../x')).toBeNull();
    expect(include.normalise('tunes/moon')).toBe('tunes/moon.mbi');
  });

  it('mixes a song to a WAV with its progress, and a cancelled mix gives nothing', async () => {
    const { core, song } = await setup();
    song.patterns[0].rows[0][0] = { note: 'A-4', instrument: 2, effect: '' };
    const notes: string[] = [];
    const wav = await startMix(core, song, (n) => notes.push(n)).result;
    expect(wav).not.toBeNull();
    expect(new TextDecoder().decode(await wav!.slice(0, 4).arrayBuffer())).toBe('RIFF');
    expect(notes[0]).toBe('Mixing 32 rows…');
    expect(notes[notes.length - 1]).toBe('Mixing 32 rows… 100%');
    const job = startMix(core, song, () => {});
    job.cancel();
    expect(await job.result).toBeNull();
  });
});
