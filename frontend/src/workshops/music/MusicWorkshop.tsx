import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { useStudio } from '../../shell/context';
import { useStore } from '../../shell/store';
import type { OpenWorkshop } from '../../shell/state';
import { useKeptAutoSave } from '../common/keptSave';
import { NewAssetDialog } from '../common/NewAssetDialog';
import { offThread } from '../common/worker';
import { useUndo } from '../common/undo';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import {
  addInstrument,
  addPattern,
  focusedInstrument,
  keyOnGrid,
  LANES,
  setInstrument,
  songRowCount,
  startView,
  toggleLane,
  type PatternView,
} from './editor';
import { MusicExportDialog } from './ExportDialog';
import { AudioPreview } from '../common/audioPreview';
import { mixRender } from './mix';
import './music.css';
import {
  defaultPreviewTarget,
  IMPORT_SUFFIXES,
  musicRules,
  PREVIEW_TARGETS,
  SAMPLE_SUFFIXES,
  SONG_SUFFIXES,
  type Envelope,
  type Instrument,
  type Song,
} from './rules';

export const MUSIC_WORKSHOP = 'music';

const NEW_SONG_WORDING = {
  eyebrow: 'Music Workshop',
  title: 'New Song',
  intro: 'Create and save a blank song in the current project.',
  field: 'Song name',
  empty: 'Enter a song name.',
  separator: 'Music names cannot contain folder separators.',
};

const IMPORTS: { label: string; extensions: string[]; sample?: boolean }[] = [
  { label: 'MIDI', extensions: ['mid', 'midi'] },
  { label: 'FamiTracker text', extensions: ['txt'] },
  { label: 'FamiTracker module', extensions: ['ftm'] },
  { label: 'ProTracker module', extensions: ['mod'] },
  { label: 'Sample as instrument', extensions: ['wav', 'iff', '8svx'], sample: true },
];

const WAVEFORMS: Instrument['waveform'][] = ['pulse', 'triangle', 'sawtooth', 'noise'];
const NUMBER_FIELDS: { key: keyof Instrument; label: string; min: number; max: number; step: number }[] = [
  { key: 'duty', label: 'Duty', min: 0.05, max: 0.95, step: 0.05 },
  { key: 'attack', label: 'Attack (s)', min: 0, max: 4, step: 0.01 },
  { key: 'decay', label: 'Decay (s)', min: 0, max: 8, step: 0.01 },
  { key: 'sustain', label: 'Sustain level', min: 0, max: 1, step: 0.01 },
  { key: 'release', label: 'Release (s)', min: 0, max: 4, step: 0.01 },
  { key: 'gate', label: 'Gate', min: 0.05, max: 1, step: 0.01 },
  { key: 'arpeggioRate', label: 'Arpeggio rate', min: 1, max: 8, step: 1 },
  { key: 'vibratoDepth', label: 'Vibrato depth', min: 0, max: 4, step: 0.005 },
  { key: 'vibratoSpeed', label: 'Vibrato speed', min: 0, max: 20, step: 0.5 },
  { key: 'vibratoDelay', label: 'Vibrato delay (ticks)', min: 0, max: 64, step: 1 },
];

type Tab = 'instrument' | 'mix' | 'target';
type Transport = 'stopped' | 'mixing' | 'playing' | 'paused';
// The song's opening is mixed on its own and heard while the rest is mixed.
const OPENING_SECONDS = 4;

function fileBytes(file: File): Promise<number[]> {
  return file.arrayBuffer().then((b) => Array.from(new Uint8Array(b)));
}

/** The Music Workshop: a four-lane tracker for every target, saved as .marrowmusic.json. */
export function MusicWorkshop({ workshop }: { workshop: OpenWorkshop }) {
  const studio = useStudio();
  const ops = studio.workshops;
  const rules = useMemo(() => musicRules(studio.core), [studio.core]);
  const activeTarget = useStore(studio.store, (s) => s.activeTarget);
  const toolCheck = useStore(studio.store, (s) => s.toolCheck);
  const family = studio.core.targetFamily(workshop.machine ?? activeTarget);
  const amiga = family === 'amiga';
  const compilerVersion = toolCheck.find((t) => t.id === 'compiler')?.version ?? '';

  const [song, setSong] = useState<Song>(() => rules.blank());
  const [view, setView] = useState<PatternView>(() => startView(song));
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  const [status, setStatus] = useState('');
  const [tab, setTab] = useState<Tab>('instrument');
  const [previewTarget, setPreviewTarget] = useState(() => defaultPreviewTarget(family));
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const [transport, setTransport] = useState<Transport>('stopped');
  // A mix in progress (the whole song, while its opening may already play).
  const [rendering, setRendering] = useState(false);
  const [auditionLoop, setAuditionLoop] = useState(false);
  const [session, setSession] = useState(0);
  const mounted = useRef(true);
  // The web view's own audio element plays the mixed WAV.
  const audio = useRef<HTMLAudioElement | null>(null);
  // Keeps the last mix, reused while the song it was made from is unchanged.
  const previewAudio = useMemo(() => new AudioPreview(() => audio.current), []);
  const gridRef = useRef<HTMLDivElement>(null);

  const undo = useUndo(song, setSong, `${currentPath ?? ''}:${session}`);
  const change = (next: Song) => {
    if (next === song) return;
    undo.record(song);
    setSong(next);
  };

  const { keeper, saver } = useKeptAutoSave({
    kind: MUSIC_WORKSHOP,
    machine: workshop.machine,
    value: song,
    serialise: rules.write,
    ops,
    write: (path, text) =>
      ops.saveAsset({ currentPath: path, defaultRelative: '', dialogKey: 'saveMusic', extensions: [], list: 'music', label: 'Music Workshop asset', failureLabel: 'music asset', text, silent: true }),
    status: setStatus,
    failure: 'Could not save music asset',
    mounted,
  });

  const stopAudio = useCallback(() => previewAudio.stop(), [previewAudio]);

  useEffect(() => {
    // The worker's core and the page's audio output are made ready now, so the first Play
    // waits for neither: the output starts on a moment of silence, muted.
    void offThread({ kind: 'call', name: 'musicMixCancel', args: { id: 0 } }, () => null).catch(() => {});
    previewAudio.warmUp();
    return () => previewAudio.close();
  }, [previewAudio]);

  const load = useCallback(
    (next: Song, path: string | null, message: string) => {
      setSong(next);
      setView(startView(next));
      setCurrentPath(path);
      setSession((n) => n + 1);
      setStatus(message);
      const text = rules.write(next);
      saver.opened(path, path ? text : null);
      keeper.opened(path, path ? text : null);
    },
    [rules, saver, keeper],
  );

  // Opening: recovered work, an asset handed over by openWorkshop, else the blank song.
  useEffect(() => {
    const back = ops.pendingRecovered;
    ops.pendingRecovered = null;
    if (back) {
      let next = rules.blank();
      try {
        if (back.text !== null) next = rules.read(back.text);
      } catch {
        // The recovery checked that it reads; the blank song is the safe fallback all the same.
      }
      setSong(next);
      setView(startView(next));
      setCurrentPath(back.path);
      setStatus(back.message);
      saver.opened(back.path, null);
      keeper.opened(back.path, null);
      return;
    }
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    // A drop or an import opens the workshop on no file at all: the blank song, then the file.
    if (!asset || (asset.path === null && asset.text === '')) return;
    try {
      load(rules.read(asset.text), asset.path, 'Loaded from project');
    } catch (error) {
      setStatus(`Could not open ${ops.fileName(asset.path)}: ${reason(error)}`);
    }
  }, [ops, rules, load, saver, keeper]);

  const pattern = song.patterns[view.pattern] ?? song.patterns[0];
  const patchId = focusedInstrument(song, view);
  const patch = song.instruments.find((i) => i.id === patchId) ?? song.instruments[0];
  const rowCount = songRowCount(song);

  // --- imports ------------------------------------------------------------------------------
  const importSong = (fileName: string, bytes: number[]) => {
    try {
      const r = rules.importSong(fileName, bytes);
      stopAudio();
      // An import is a new, unsaved song: the file it came from is forgotten.
      load(r.song, null, `Imported ${fileName}`);
      for (const w of r.warnings) ops.report('info', w);
      if (r.warnings.length) setStatus(`Imported ${fileName} · ${r.warnings[0]}`);
    } catch (error) {
      setStatus(reason(error));
      ops.report('error', reason(error));
    }
  };
  const importSample = (fileName: string, bytes: number[]) => {
    if (!amiga) {
      const message = 'A sample is an Amiga instrument: open an Amiga project to import one, or switch this project\'s target to the Amiga.';
      setStatus(message);
      ops.report('info', message);
      return;
    }
    try {
      const r = rules.importSample(song, fileName, bytes, true);
      change(r.song);
      setView((v) => ({ ...v, instrument: r.instrumentId }));
      for (const n of r.notes) ops.report('info', n);
      setStatus(r.notes.find((n) => n.startsWith('Imported ')) ?? r.notes[0] ?? `Imported ${fileName}`);
    } catch (error) {
      setStatus(reason(error));
      ops.report('error', reason(error));
    }
  };
  const importFrom = async (choice: (typeof IMPORTS)[number]) => {
    setImportOpen(false);
    const paths = await studio.dialogs.openFile(choice.sample ? 'importMusicSample' : 'importMusic', ops.projectFolder, {
      title: `Import ${choice.label}`,
      filters: [{ name: choice.label, extensions: choice.extensions }],
    });
    const path = paths?.[0];
    if (!path) return;
    try {
      const bytes = await studio.platform.invoke<number[]>('read_binary_file', { path });
      if (choice.sample) importSample(ops.fileName(path), bytes);
      else importSong(ops.fileName(path), bytes);
    } catch (error) {
      setStatus(`Could not open ${ops.fileName(path)}: ${reason(error)}`);
    }
  };

  const openFile = async (path: string, bytes: () => Promise<number[]>, text: () => Promise<string>) => {
    const name = ops.fileName(path);
    const lower = name.toLowerCase();
    try {
      if (SONG_SUFFIXES.some((s) => lower.endsWith(s))) return load(rules.read(await text()), path, `Loaded ${name}`);
      if (IMPORT_SUFFIXES.some((s) => lower.endsWith(s))) return importSong(name, await bytes());
      if (SAMPLE_SUFFIXES.some((s) => lower.endsWith(s))) return importSample(name, await bytes());
      setStatus(`Could not open ${name}: it is neither a Music Workshop project nor a file the Workshop imports.`);
    } catch (error) {
      setStatus(`Could not open ${name}: ${reason(error)}`);
    }
  };
  const openSong = async () => {
    const paths = await studio.dialogs.openFile('openMusic', ops.projectFolder, {
      title: 'Open song',
      filters: [{ name: 'Songs and modules', extensions: ['marrowmusic.json', 'json', 'music', 'mid', 'midi', 'txt', 'ftm', 'mod'] }],
    });
    const path = paths?.[0];
    if (!path) return;
    await openFile(
      path,
      () => studio.platform.invoke<number[]>('read_binary_file', { path }),
      () => ops.readText(path),
    );
  };
  const onDrop = (files: File[]) => {
    const file = files[0];
    if (!file) return;
    void openFile(file.name, () => fileBytes(file), () => file.text());
  };

  // A module, MIDI file or sample dropped on the studio or imported into the project is handed
  // over by the window for this screen to read once.
  useEffect(() => {
    const handed = ops.pendingMusicDrop;
    if (!handed) return;
    ops.pendingMusicDrop = null;
    if (handed.error) {
      setStatus(`Could not open ${handed.name}: ${handed.error}`);
      return;
    }
    void openFile(
      handed.name,
      async () => Array.from(handed.bytes),
      async () => new TextDecoder().decode(handed.bytes),
    );
    // Read once, when the screen opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const save = async () => {
    let text: string;
    try {
      text = rules.write(song);
    } catch (error) {
      ops.report('error', `Could not save music asset: ${reason(error)}`);
      return;
    }
    if (!ops.desktop) {
      ops.download('song.marrowmusic.json', text);
      setStatus('Song project downloaded');
      return;
    }
    const first = ops.rules.firstSave('music', song.name);
    const path = await saver.save(text, () =>
      ops.saveAsset({
        currentPath,
        defaultRelative: first.path,
        dialogKey: first.dialogKey,
        extensions: ['marrowmusic.json', 'json'],
        list: 'music',
        label: 'Music Workshop asset',
        failureLabel: 'music asset',
        text,
      }),
    );
    if (!path) return;
    keeper.saved(path, text);
    setCurrentPath(path);
    setStatus(`Saved ${ops.fileName(path)}`);
  };

  // --- the transport -----------------------------------------------------------------------
  /**
   * Mixes and plays `what`. The song's opening is mixed on its own first and heard at once;
   * the whole song is mixed meanwhile and takes over where the opening has got to.
   */
  const preview = (what: Song, key: string, loop: boolean) => {
    if (previewAudio.rendering) {
      // Play during a mix cancels it.
      stopAudio();
      setRendering(false);
      setTransport('stopped');
      setStatus('Song render cancelled');
      return;
    }
    const seconds = (songRowCount(what) * what.speed * 2.5) / what.bpm;
    const opening = seconds <= OPENING_SECONDS / 2 ? null : OPENING_SECONDS;
    const progress = (note: string) => mounted.current && previewAudio.rendering && setStatus(note);
    previewAudio.play(
      key,
      (part) => {
        setRendering(true);
        setTransport('mixing');
        return mixRender(studio.core, what, progress, opening)(part);
      },
      {
        loop,
        onPlaying: (fresh) => {
          if (!mounted.current) return;
          setTransport('playing');
          if (fresh) setStatus(`Playing ${what.name}`);
        },
        onRendered: () => mounted.current && setRendering(false),
        onEnded: () => mounted.current && setTransport('stopped'),
        onFailed: (error, stage) => {
          if (!mounted.current) return;
          setRendering(false);
          setTransport('stopped');
          setStatus(stage === 'render' ? `The song could not be rendered — ${reason(error)}` : `Song preview could not start — ${reason(error)}`);
        },
      },
    );
  };
  const playSong = () => preview(song, `song:${JSON.stringify(song)}`, song.loop);
  const playPattern = () => {
    const only: Song = { ...song, order: [pattern.id] };
    preview(only, `pattern:${JSON.stringify(only)}`, song.loop);
  };
  const audition = () => {
    const blankRow = () => song.patterns[0].rows[0].map(() => ({ note: null, instrument: 1, effect: '' }));
    const rows = Array.from({ length: 8 }, blankRow) as Song['patterns'][number]['rows'];
    rows[0] = [{ note: 'C-4', instrument: patch.id, effect: '' }, ...rows[0].slice(1)] as (typeof rows)[number];
    const one: Song = { ...song, tracks: song.tracks.map((t, i) => ({ ...t, enabled: i === 0 })), patterns: [{ id: 0, name: 'Audition', rows }], order: [0] };
    preview(one, `audition:${auditionLoop}:${JSON.stringify(patch)}:${JSON.stringify(song.amigaSamples ?? [])}`, auditionLoop);
  };
  const pause = () => {
    previewAudio.pause();
    setTransport('paused');
    setStatus('Song preview paused');
  };
  const resume = async () => {
    try {
      await previewAudio.resume();
      setTransport('playing');
      setStatus('Song preview resumed');
    } catch (error) {
      setStatus(`Song preview could not resume — ${reason(error)}`);
    }
  };
  const stop = () => {
    const wasMixing = previewAudio.rendering;
    previewAudio.stop(true);
    setRendering(false);
    setTransport('stopped');
    setStatus(wasMixing ? 'Song render cancelled' : 'Song preview stopped');
  };

  // --- the grid ----------------------------------------------------------------------------
  const onGridKey = (e: React.KeyboardEvent) => {
    if (e.altKey) return;
    if (e.key === ' ') {
      e.preventDefault();
      if (transport === 'playing') pause();
      else playSong();
      return;
    }
    const r = keyOnGrid(song, view, e.key, { shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey });
    if (!r.handled) return;
    e.preventDefault();
    change(r.song);
    setView(r.view);
  };
  useEffect(() => {
    gridRef.current?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest' });
  }, [view.cursor, view.pattern]);

  const exportPlayer = useMemo(() => {
    try {
      return { ok: rules.player(song, previewTarget, activeTarget, compilerVersion) };
    } catch (error) {
      return { error: reason(error) };
    }
  }, [rules, song, previewTarget, activeTarget, compilerVersion]);
  const voiceWarning = useMemo(() => rules.voiceWarning(song, previewTarget === 'portable' ? activeTarget : previewTarget), [rules, song, previewTarget, activeTarget]);

  const desktopProject = ops.desktop && !!ops.manifestPath;
  const actions: WorkshopAction[] = [
    ...(ops.desktop
      ? [
          {
            label: 'New',
            onClick: () => (desktopProject ? setNewOpen(true) : ops.report('info', 'Create a project before creating a music asset.')),
            title: desktopProject ? 'Create a new song in music/' : 'Create a project before creating a music asset.',
          },
        ]
      : []),
    { label: 'Open', onClick: () => void openSong(), disabled: !ops.desktop },
    { label: 'Import ▾', onClick: () => setImportOpen((o) => !o), disabled: !ops.desktop },
    { label: 'Save', onClick: () => void save(), shortcut: { key: 's', mod: true } },
    { label: 'Export player include', onClick: () => setExportOpen(true) },
  ];

  const envelopePresets = useMemo(() => rules.envelopePresets(), [rules]);
  const waveShapes = useMemo(() => (amiga ? rules.waveShapes() : {}), [rules, amiga]);
  const patchSample = (song.amigaSamples ?? []).find((x) => x.id === patch.sample);
  const [design, setDesign] = useState<{ harmonics: number[]; length: number }>({ harmonics: [1, 0, 0, 0, 0, 0, 0, 0], length: 32 });
  const designed = useMemo(() => (amiga ? rules.designWave(design.harmonics, design.length) : null), [rules, amiga, design]);
  /** The designed cycle becomes this instrument's sample, looping whole so the note holds. */
  const useDesign = () => {
    if (!designed) return;
    const samples = song.amigaSamples ?? [];
    const own = patchSample?.designed ? patchSample : null;
    const id = own ? own.id : Math.max(0, ...samples.map((x) => x.id)) + 1;
    const entry = {
      id,
      name: own?.name ?? `${patch.name} wave`,
      data: designed.data,
      lengthBytes: designed.lengthBytes,
      loopStartBytes: 0,
      loopLengthBytes: designed.lengthBytes,
      volume: 64,
      finetune: 0,
      designed: true,
      harmonics: design.harmonics,
    };
    const nextSamples = own ? samples.map((x) => (x.id === id ? entry : x)) : [...samples, entry];
    change({ ...song, amigaSamples: nextSamples, instruments: song.instruments.map((i) => (i.id === patch.id ? { ...i, sample: id } : i)) });
    setStatus(`${patch.name} plays the designed ${designed.lengthBytes}-byte cycle`);
  };
  const setPatch = (c: Partial<Instrument>) => change(setInstrument(song, patch.id, c));
  const setEnvelope = (env: Envelope | undefined) => {
    const { envelope: _e, ...rest } = patch;
    change({ ...song, instruments: song.instruments.map((i) => (i.id === patch.id ? (env ? { ...rest, envelope: env } : rest) : i)) });
  };

  const left = (
    <>
      <section className="workshop-section" aria-labelledby="music-song-h">
        <h2 id="music-song-h">Song</h2>
        <label className="music-field">
          Name
          <input value={song.name} onChange={(e) => change({ ...song, name: e.target.value })} />
        </label>
        <label className="music-field">
          Author
          <input value={song.author} onChange={(e) => change({ ...song, author: e.target.value })} />
        </label>
        {(
          [
            ['bpm', 'BPM', 30, 300],
            ['speed', 'Speed (ticks per row)', 1, 16],
            ['rowsPerBeat', 'Rows per beat', 1, 8],
          ] as const
        ).map(([key, label, min, max]) => (
          <label key={key} className="music-field">
            {label}
            <input
              type="number"
              min={min}
              max={max}
              value={song[key]}
              onChange={(e) => {
                const v = Math.round(Number(e.target.value));
                if (Number.isFinite(v)) change({ ...song, [key]: Math.max(min, Math.min(max, v)) });
              }}
            />
          </label>
        ))}
        <label className="music-check">
          <input type="checkbox" checked={song.loop} onChange={(e) => change({ ...song, loop: e.target.checked })} />
          Loop
        </label>
        <p className="workshop-note">{rowCount} rows in the song order</p>
      </section>
      <section className="workshop-section" aria-labelledby="music-patterns-h">
        <h2 id="music-patterns-h">Patterns</h2>
        <ul className="music-patterns">
          {song.patterns.map((p, i) => (
            <li key={p.id}>
              <button type="button" aria-pressed={i === view.pattern} onClick={() => setView((v) => ({ ...v, pattern: i, cursor: { ...v.cursor, row: 0 } }))}>
                {p.name} <span className="workshop-note-inline">{p.rows.length} rows</span>
              </button>
            </li>
          ))}
        </ul>
        <button
          type="button"
          onClick={() => {
            const r = addPattern(song);
            change(r.song);
            setView((v) => ({ ...v, pattern: r.index, cursor: { row: 0, lane: v.cursor.lane, column: 0 } }));
          }}
        >
          Add pattern
        </button>
        <p className="workshop-note">Order: {song.order.map((id) => song.patterns.find((p) => p.id === id)?.name ?? id).join(' → ') || 'empty'}</p>
      </section>
      <section className="workshop-section" aria-labelledby="music-keys-h">
        <h2 id="music-keys-h">Keys</h2>
        <p className="workshop-note">
          Z–M and Q–P play notes (octave {view.octave}; [ and ] change it) · = note off · Delete clears · arrows, Tab, Page Up/Down move · Space plays
        </p>
      </section>
    </>
  );

  const lanes = song.tracks.slice(0, LANES);
  const centre = (
    <>
      <div className="music-transport" role="group" aria-label="Transport">
        <button type="button" onClick={playSong} aria-pressed={transport === 'playing'}>
          {rendering ? '■ Cancel mix' : '▶ Play song'}
        </button>
        <button type="button" onClick={playPattern} disabled={rendering}>
          ▶ Play pattern
        </button>
        <button type="button" onClick={pause} disabled={transport !== 'playing'}>
          ❚❚ Pause
        </button>
        <button type="button" onClick={() => void resume()} disabled={transport !== 'paused'}>
          ▶ Resume
        </button>
        <button type="button" onClick={stop} disabled={transport === 'stopped'}>
          ■ Stop
        </button>
      </div>
      <div className="music-lanes" role="group" aria-label="Lanes">
        <span className="music-rownum" aria-hidden="true" />
        {lanes.map((t, i) => (
          <label key={t.id} className={`music-lane music-lane-${t.color}`}>
            <input type="checkbox" role="switch" checked={t.enabled} aria-label={`${t.name} lane enabled`} onChange={() => change(toggleLane(song, i))} />
            {t.name}
          </label>
        ))}
      </div>
      <div
        ref={gridRef}
        className="music-grid"
        role="grid"
        aria-label={`${pattern.name} cells`}
        aria-rowcount={pattern.rows.length}
        tabIndex={0}
        onKeyDown={onGridKey}
      >
        {pattern.rows.map((row, r) => (
          <div key={r} role="row" className={`music-row${r % (song.rowsPerBeat * 4) === 0 ? ' bar' : r % song.rowsPerBeat === 0 ? ' beat' : ''}`}>
            <span role="rowheader" className="music-rownum">
              {r.toString(16).toUpperCase().padStart(2, '0')}
            </span>
            {row.map((cell, lane) => {
              const at = view.cursor.row === r && view.cursor.lane === lane;
              const off = !song.tracks[lane]?.enabled;
              return (
                <span
                  key={lane}
                  role="gridcell"
                  aria-selected={at}
                  aria-label={`Row ${r + 1} ${song.tracks[lane]?.name}: ${cell.note ?? 'empty'} instrument ${cell.instrument}${cell.effect ? ` effect ${cell.effect}` : ''}`}
                  className={`music-cell${off ? ' disabled' : ''}`}
                  onClick={(e) => {
                    const column = Number((e.target as HTMLElement).dataset.column ?? 0) as 0 | 1 | 2;
                    setView((v) => ({ ...v, cursor: { row: r, lane, column } }));
                    gridRef.current?.focus();
                  }}
                >
                  <span data-column="0" className={at && view.cursor.column === 0 ? 'cursor' : ''}>
                    {cell.note ?? '···'}
                  </span>
                  <span data-column="1" className={at && view.cursor.column === 1 ? 'cursor' : ''}>
                    {cell.note ? String(cell.instrument).padStart(2, '0') : '··'}
                  </span>
                  <span data-column="2" className={at && view.cursor.column === 2 ? 'cursor' : ''}>
                    {cell.effect ? cell.effect.padEnd(3, '·') : '···'}
                  </span>
                </span>
              );
            })}
          </div>
        ))}
      </div>
    </>
  );

  const instrumentTab = (
    <div role="tabpanel" aria-label="Instrument">
      <label className="music-field">
        Instrument
        <select value={patch.id} onChange={(e) => setView((v) => ({ ...v, instrument: Number(e.target.value) }))}>
          {song.instruments.map((i) => (
            <option key={i.id} value={i.id}>
              {String(i.id).padStart(2, '0')} {i.name}
            </option>
          ))}
        </select>
      </label>
      <button
        type="button"
        onClick={() => {
          const r = addInstrument(song, patch);
          change(r.song);
          setView((v) => ({ ...v, instrument: r.id }));
        }}
      >
        Add instrument
      </button>
      <label className="music-field">
        Name
        <input value={patch.name} onChange={(e) => setPatch({ name: e.target.value })} />
      </label>
      <label className="music-field">
        Waveform
        <select value={patch.waveform} onChange={(e) => setPatch({ waveform: e.target.value as Instrument['waveform'] })}>
          {WAVEFORMS.map((w) => (
            <option key={w} value={w}>
              {w}
            </option>
          ))}
        </select>
      </label>
      {NUMBER_FIELDS.map((f) => (
        <label key={f.key} className="music-field">
          {f.label}
          <input
            type="number"
            min={f.min}
            max={f.max}
            step={f.step}
            value={patch[f.key] as number}
            onChange={(e) => {
              const v = Number(e.target.value);
              if (Number.isFinite(v)) setPatch({ [f.key]: Math.max(f.min, Math.min(f.max, v)) });
            }}
          />
        </label>
      ))}
      <label className="music-field">
        Arpeggio (semitones)
        <input
          defaultValue={patch.arpeggio.join(' ')}
          key={`${patch.id}:${patch.arpeggio.join(' ')}`}
          onBlur={(e) => {
            const steps = e.target.value.split(/[\s,]+/).filter(Boolean).map(Number).filter((n) => Number.isInteger(n) && Math.abs(n) <= 24);
            setPatch({ arpeggio: steps.length ? steps : [0] });
          }}
        />
      </label>
      <div className="music-audition">
        <button type="button" onClick={audition}>
          ▶ Audition
        </button>
        <label className="music-check">
          <input type="checkbox" checked={auditionLoop} onChange={(e) => setAuditionLoop(e.target.checked)} />
          Loop
        </label>
      </div>
      {amiga && (
        <>
          <h3>Paula instrument</h3>
          <label className="music-field">
            Sample
            <select
              value={patch.sample ?? ''}
              onChange={(e) => {
                const { sample: _s, ...rest } = patch;
                const id = e.target.value === '' ? undefined : Number(e.target.value);
                change({ ...song, instruments: song.instruments.map((i) => (i.id === patch.id ? (id === undefined ? rest : { ...rest, sample: id }) : i)) });
              }}
            >
              <option value="">Square wave (no sample)</option>
              {(song.amigaSamples ?? []).map((s) => (
                <option key={s.id} value={s.id}>
                  {s.name || `Sample ${s.id}`} · {s.lengthBytes} bytes
                </option>
              ))}
            </select>
          </label>
          <h3>Waveform designer</h3>
          <div className="music-designer">
            <label className="music-field">
              Start from
              <select
                value=""
                onChange={(e) => {
                  const h = waveShapes[e.target.value];
                  if (h) setDesign((d) => ({ ...d, harmonics: h.map((v) => Math.round(v * 1000) / 1000) }));
                }}
              >
                <option value="">Choose a shape…</option>
                {Object.keys(waveShapes).map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </select>
            </label>
            <label className="music-field">
              Cycle length
              <select value={design.length} onChange={(e) => setDesign((d) => ({ ...d, length: Number(e.target.value) }))}>
                {[16, 32, 64].map((n) => (
                  <option key={n} value={n}>
                    {n} bytes
                  </option>
                ))}
              </select>
            </label>
            <div className="music-harmonics" role="group" aria-label="Harmonics">
              {design.harmonics.map((h, i) => (
                <label key={i}>
                  {i + 1}
                  <input
                    type="range"
                    min={-1}
                    max={1}
                    step={0.01}
                    value={h}
                    aria-label={`Harmonic ${i + 1}`}
                    onChange={(e) => {
                      const v = Number(e.target.value);
                      setDesign((d) => ({ ...d, harmonics: d.harmonics.map((x, j) => (j === i ? v : x)) }));
                    }}
                  />
                </label>
              ))}
            </div>
            {designed && (
              <svg className="music-wave" viewBox={`0 0 ${designed.bytes.length} 256`} preserveAspectRatio="none" role="img" aria-label="Designed cycle">
                <polyline fill="none" points={designed.bytes.map((b, i) => `${i + 0.5},${128 - b}`).join(' ')} />
              </svg>
            )}
            <button type="button" onClick={useDesign}>
              Use for this instrument
            </button>
          </div>
          <h3>Envelope</h3>
          <label className="music-field">
            Preset
            <select
              value=""
              onChange={(e) => {
                const preset = envelopePresets[e.target.value];
                if (!preset) return;
                setEnvelope(preset.levels.every((l) => l === 64) && preset.rates.every((r) => r === 0) ? undefined : preset);
              }}
            >
              <option value="">Choose a preset…</option>
              {Object.keys(envelopePresets).map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          {[0, 1, 2, 3].map((s) => {
            const env = patch.envelope ?? { levels: [64, 64, 64, 64], rates: [0, 0, 0, 0], sustain: -1 };
            const put = (levels: number[], rates: number[], sustain = env.sustain) => {
              const next = { levels, rates, sustain };
              setEnvelope(levels.every((l) => l === 64) && rates.every((r) => r === 0) ? undefined : next);
            };
            return (
              <div key={s} className="music-env-row">
                <label>
                  Level {s + 1}
                  <input type="number" min={0} max={64} value={env.levels[s]} onChange={(e) => put(env.levels.map((l, i) => (i === s ? Math.max(0, Math.min(64, Math.round(Number(e.target.value)) || 0)) : l)), env.rates)} />
                </label>
                <label>
                  Ticks
                  <input type="number" min={0} max={255} value={env.rates[s]} onChange={(e) => put(env.levels, env.rates.map((r, i) => (i === s ? Math.max(0, Math.min(255, Math.round(Number(e.target.value)) || 0)) : r)))} />
                </label>
                <label className="music-check">
                  <input type="radio" name="music-sustain" checked={env.sustain === s} onChange={() => put(env.levels, env.rates, s)} />
                  Sustain
                </label>
              </div>
            );
          })}
          <button type="button" onClick={() => patch.envelope && setEnvelope({ ...patch.envelope, sustain: -1 })} disabled={!patch.envelope || patch.envelope.sustain < 0}>
            No sustain
          </button>
        </>
      )}
    </div>
  );

  const enabledLanes = song.tracks.filter((t) => t.enabled).length;
  const mixTab = (
    <div role="tabpanel" aria-label="Mix">
      <p>
        {enabledLanes} of {LANES} lanes enabled · {rowCount} rows at {song.bpm} BPM, speed {song.speed}
      </p>
      {voiceWarning ? (
        <p className="music-warning" role="alert">
          {voiceWarning}
        </p>
      ) : (
        <p className="workshop-note">Every enabled lane has a voice on the chosen target.</p>
      )}
    </div>
  );

  const targetTab = (
    <div role="tabpanel" aria-label="Target API">
      <label className="music-field">
        Preview target
        <select value={previewTarget} onChange={(e) => setPreviewTarget(e.target.value)}>
          {PREVIEW_TARGETS.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
      {'ok' in exportPlayer && exportPlayer.ok ? (
        <textarea className="music-player-text" wrap="off" readOnly value={exportPlayer.ok.text} aria-label="Generated player" rows={18} />
      ) : (
        <p className="music-warning">The player could not be exported.</p>
      )}
    </div>
  );

  const right = (
    <>
      <div role="tablist" aria-label="Song panels" className="music-tabs">
        {(
          [
            ['instrument', 'Instrument'],
            ['mix', 'Mix'],
            ['target', 'Target API'],
          ] as const
        ).map(([id, label]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}>
            {label}
          </button>
        ))}
      </div>
      {tab === 'instrument' ? instrumentTab : tab === 'mix' ? mixTab : targetTab}
    </>
  );

  return (
    <WorkshopFrame
      title="Music Workshop"
      className="music-workshop"
      fileLabel={currentPath ? ops.fileName(currentPath) : 'Unsaved song'}
      machineLine={`Asset editor · ${studio.core.targetLabel(workshop.machine ?? activeTarget)}`}
      actions={actions}
      undo={undo}
      onBack={() => ops.closeWorkshop()}
      status={{ text: status, label: 'Music status' }}
      drop={{ wording: 'Drop a song, a MIDI file, a FamiTracker file or a module to open it', onDrop }}
      left={left}
      leftWidth={{ min: 190, max: 360, initial: 230, label: 'Resize the song panel' }}
      centre={centre}
      right={right}
    >
      <audio ref={audio} hidden aria-label="Song preview" />
      {importOpen && (
        <div className="music-import-menu" role="menu" aria-label="Import">
          {IMPORTS.filter((i) => !i.sample || amiga).map((i) => (
            <button key={i.label} type="button" role="menuitem" onClick={() => void importFrom(i)}>
              {i.label}
            </button>
          ))}
        </div>
      )}
      {newOpen && (
        <NewAssetDialog
          ops={ops}
          wording={NEW_SONG_WORDING}
          defaultName="song.marrowmusic.json"
          blank={() => ({
            folder: 'music',
            suffix: SONG_SUFFIXES[0],
            list: 'music',
            text: rules.write(rules.blank()),
            wording: {
              noProject: 'Create a project before creating a music asset.',
              separator: 'Music names cannot contain folder separators.',
              success: 'Created new Music Workshop song',
              failure: 'Could not create music',
            },
          })}
          onClose={() => setNewOpen(false)}
          onCreated={(created) => load(rules.read(created.text), created.path, '')}
        />
      )}
      {exportOpen && (
        <MusicExportDialog
          ops={ops}
          rules={rules}
          song={song}
          previewTarget={previewTarget}
          projectTarget={activeTarget}
          compilerVersion={compilerVersion}
          saveBank={(path, bytes) => studio.platform.invoke('save_binary_file', { path, bytes }).then(() => undefined)}
          onClose={() => setExportOpen(false)}
          onExported={(name) => setStatus(`Exported ${name}`)}
        />
      )}
    </WorkshopFrame>
  );
}
