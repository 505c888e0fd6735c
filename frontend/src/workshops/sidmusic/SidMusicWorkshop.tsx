import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { reason } from '../../editor/context';
import { Modal } from '../../shell/Modal';
import { useStudio } from '../../shell/context';
import { registerTuneDrop } from '../../shell/drops';
import { useHeldAsset } from '../common/heldAsset';
import { useKeptAutoSave } from '../common/keptSave';
import { NewAssetDialog } from '../common/NewAssetDialog';
import { recordStep, useUndoKeys } from '../common/undo';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import { AudioPreview } from '../common/audioPreview';
import { offThread, offThreadCancellable, offThreadStoppable } from '../common/worker';
import {
  addPattern,
  addPatch,
  addWaveStep,
  clearTune,
  duplicatePattern,
  edit,
  FILTER_MODES,
  hex2,
  hex3,
  importStatus,
  liveRegisters,
  moveCursor,
  moveOrder,
  NOTE_LIST,
  parseArpeggio,
  parseNote,
  patchSetup,
  patchWarnings,
  pasteSetup,
  redo,
  removePattern,
  removeWaveStep,
  ROW_EFFECTS,
  rowSeconds,
  selectCell,
  setCell,
  setPatch,
  setWaveStep,
  startEditor,
  toggleIncluded,
  typeInGrid,
  undo,
  VOICE_NAMES,
  WAVEFORMS,
  waveformLabel,
  waveformLine,
  type PatchSetup,
  type SidEditor,
} from './editor';
import { SidExportDialog, defaultIncludeName } from './ExportDialog';
import { previewKey, renderPreview, RenderProgressStore, windowDoor, type PreviewRequest } from './preview';
import { LongPreviewDialog, TransportStatus } from './PreviewStatus';
import { sidRules, TUNE_SUFFIX, type Imported, type Patch, type PreviewPlan, type Tune } from './rules';
import './sidmusic.css';

export const SID_MUSIC_WORKSHOP = 'sidMusic';
const TUNE_FILE = /\.(sid|sng|mid|midi)$/i;
const NOT_A_TUNE = 'This is not a tune this Workshop reads. Open a MIDI file, a GoatTracker .sng, a .sid file or a saved SID music project.';

const NEW_TUNE_WORDING = {
  eyebrow: 'SID Music Workshop',
  title: 'New SID tune',
  intro: 'Create a three-voice music project in this project’s music folder.',
  field: 'Music name',
  empty: 'Enter a music name.',
  separator: 'Enter a music name without folder separators.',
};

/** How long after a change of the tune the worker writes its file text and its Memory figure. */
const WORKER_WRITE_DELAY = 100;

export type Transport = 'stopped' | 'song-playing' | 'song-paused' | 'pattern-playing' | 'audition';
type Tab = 'instrument' | 'chip' | 'craft';

const CRAFT: [string, string][] = [
  ['Arpeggio chords', 'One voice plays a whole chord by cycling root, third and fifth every tick. Give a patch the offsets 0, 4, 7 or use the Axy row effect.'],
  ['Pulse-width motion', 'Sweeping the pulse width makes the animated, chorus-like SID lead. Set a pulse motion depth and speed on a pulse patch.'],
  ['Vibrato with a delay', 'A vibrato that starts a few ticks into the note sounds played, not wobbly. Set the depth, speed and delay.'],
  ['Filter sweeps', 'Route a bass through the low-pass filter and move the cutoff with Fxx row effects for the acid sound.'],
  ['Drums from wave programs', 'A tick of noise followed by a falling pulse or triangle is a drum. Add wave program steps to a patch.'],
];

/** The SID Music Workshop: a three-voice tracker for the C64's SID chip, saved as .c64music.json. */
export function SidMusicWorkshop() {
  const studio = useStudio();
  const ops = studio.workshops;
  const rules = useMemo(() => sidRules(studio.core), [studio.core]);
  const [editor, setEditor] = useState<SidEditor>(() => startEditor(rules.blank(), 'Blank tune ready'));
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  useHeldAsset(ops, currentPath, setCurrentPath, 'The deleted SID tune was closed in the SID Music Workshop.');
  const [tab, setTab] = useState<Tab>('instrument');
  const [newOpen, setNewOpen] = useState(false);
  const [clearOpen, setClearOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [importMenu, setImportMenu] = useState(false);
  const [alert, setAlert] = useState<{ title: string; message: string } | null>(null);
  const [reading, setReading] = useState<{ file: string; request: number } | null>(null);
  const [transport, setTransport] = useState<Transport>('stopped');
  const [position, setPosition] = useState({ pattern: 0, row: 0 });
  const [volume, setVolume] = useState(0.8);
  const [auditionNote, setAuditionNote] = useState('C-4');
  const [octave, setOctave] = useState(4);
  const [copied, setCopied] = useState<PatchSetup | null>(null);
  const [noteText, setNoteText] = useState<string | null>(null);
  const mounted = useRef(true);
  const t = editor.tune;
  const pattern = t.patterns[editor.pattern];
  const patch = t.instruments[editor.patch] ?? t.instruments[0];
  const cell = pattern.rows[editor.cursor.row]?.[editor.cursor.voice];
  const set = (f: (e: SidEditor) => SidEditor) => setEditor((e) => f(e));
  const status = (text: string) => setEditor((e) => ({ ...e, status: text }));

  // A long tune takes core tens of milliseconds to write as its file, and the crash keeping and
  // the auto-save each look at every edit: the text is written in the worker as the tune
  // changes. The keeping waits for it; an auto-save that comes first writes it on this thread.
  const writtenTexts = useRef(new WeakMap<Tune, string>());
  const shownTune = useRef(t);
  shownTune.current = t;
  const serialise = useCallback((tune: Tune) => writtenTexts.current.get(tune) ?? rules.write(tune), [rules]);
  const keptText = useCallback((tune: Tune) => {
    const text = writtenTexts.current.get(tune);
    if (text === undefined) throw new Error('the tune is not written yet');
    return text;
  }, []);

  const { keeper, saver } = useKeptAutoSave({
    kind: SID_MUSIC_WORKSHOP,
    machine: 'c64',
    value: t,
    serialise,
    keep: ops.keeping,
    ops,
    write: (path, text) => ops.saveAsset({ currentPath: path, defaultRelative: '', dialogKey: 'saveSidMusic', extensions: [], list: 'music', label: 'SID music project', text, silent: true }),
    status,
    failure: 'Could not save SID music project',
    mounted,
    keptText,
  });
  useEffect(() => {
    if (writtenTexts.current.has(t)) return;
    // Shortly after the last change, so a Play right after an edit finds the worker free.
    const timer = setTimeout(() => {
      offThread<string>({ kind: 'call', name: 'sidTuneWrite', args: { tune: t } }, () => rules.write(t)).then(
        (text) => {
          writtenTexts.current.set(t, text);
          // Only the tune on screen: a later edit has told the keeper of its own tune.
          if (mounted.current && shownTune.current === t) keeper.edited(() => keptText(t));
        },
        () => {},
      );
    }, WORKER_WRITE_DELAY);
    return () => clearTimeout(timer);
  }, [t, rules, keeper, keptText]);

  // --- preview audio ----------------------------------------------------------------------
  const audio = useRef<HTMLAudioElement | null>(null);
  const preview = useMemo(() => new AudioPreview(() => audio.current), []);
  const playing = useRef<{ request: PreviewRequest; rows: { pattern: number; row: number }[] } | null>(null);
  const progress = useMemo(() => new RenderProgressStore(), []);
  const [longPlan, setLongPlan] = useState<PreviewPlan | null>(null);
  const stopAudio = useCallback(() => {
    preview.stop();
    progress.clear();
    playing.current = null;
  }, [preview, progress]);
  useEffect(() => {
    preview.warmUp();
    return () => {
      playing.current = null;
      preview.close();
    };
  }, [preview]);
  useUndoKeys({ undo: () => set(undo), redo: () => set(redo) });
  useEffect(() => {
    if (audio.current) audio.current.volume = volume;
  }, [volume]);

  /** The rows the song plays, each with the pattern and row it comes from. */
  const songRows = (tune: Tune, only?: number) => {
    const list = only !== undefined ? [tune.patterns[only]] : tune.order.filter((id) => tune.patternEnabled.includes(id)).map((id) => tune.patterns.find((p) => p.id === id));
    return list.flatMap((p) => (p ? p.rows.map((_, row) => ({ pattern: p.id, row })) : []));
  };

  /**
   * Renders and plays a request; the same request as the last one finished replays its audio.
   * `heard` goes to the status line once the whole render is in, or at once on a replay.
   */
  const play = (request: PreviewRequest, state: Transport, at = 0, endAfter?: number, heard?: string) => {
    stopAudio();
    const a = audio.current;
    if (!a) return;
    a.volume = volume;
    const current = { request, rows: songRows(request.tune, request.pattern) };
    playing.current = current;
    setTransport(state);
    const ended = () => {
      if (!mounted.current || playing.current !== current) return;
      stopAudio();
      setTransport('stopped');
    };
    if (endAfter !== undefined) {
      const timer = setTimeout(ended, endAfter);
      a.addEventListener('pause', () => clearTimeout(timer), { once: true });
    }
    // The render runs in the worker: its slices never cross as JSON, and the WAVs come back
    // built, so this thread only swaps the element's source.
    const rendered = (note: string) => {
      if (playing.current === current) progress.update(Number(note));
    };
    const render = (part: (audio: Blob) => void) => {
      // An audition is short and says what it plays in the status line already.
      if (!request.audition) {
        const seconds = current.rows.length * rowSeconds(request.tune);
        progress.start(request.seconds === undefined ? seconds : Math.min(seconds, request.seconds));
      }
      return offThreadCancellable<Blob | null, Blob>({ kind: 'sidPreview', request, heardFrom: at }, (hooks) => renderPreview(windowDoor(studio.core), request, hooks, at), rendered, part);
    };
    const done = () => {
      if (!mounted.current || playing.current !== current) return;
      progress.clear();
      if (heard) status(heard);
    };
    preview.play(previewKey(request), render, {
      at,
      onRendered: done,
      onPlaying: (fresh) => !fresh && done(),
      // A pattern or an audition never loops.
      loop: request.pattern === undefined && !request.audition && request.tune.loop,
      onEnded: ended,
      onFailed: (error, stage) => {
        if (!mounted.current || playing.current !== current) return;
        playing.current = null;
        progress.clear();
        setTransport('stopped');
        status(stage === 'play' ? `Audio preview could not start — ${reason(error)}` : reason(error));
      },
    });
  };

  // The position line follows the audio.
  useEffect(() => {
    if (transport !== 'song-playing' && transport !== 'pattern-playing') return;
    const timer = setInterval(() => {
      const rows = playing.current?.rows;
      const a = audio.current;
      if (!rows?.length || !a) return;
      const i = Math.min(rows.length - 1, Math.floor(a.currentTime / rowSeconds(playing.current!.request.tune)));
      setPosition(rows[i]);
    }, 50);
    return () => clearInterval(timer);
  }, [transport]);

  const playSong = () => {
    if (transport === 'song-playing') {
      try {
        preview.pause();
        setTransport('song-paused');
        status('Song preview paused');
      } catch {
        status('Song preview could not be paused');
      }
      return;
    }
    if (transport === 'song-paused') {
      preview.resume().then(
        () => {
          setTransport('song-playing');
          status('Song preview resumed');
        },
        (error) => status(`Song preview could not resume — ${reason(error)}`),
      );
      setTransport('song-playing');
      return;
    }
    const plan = rules.previewPlan(songRows(t).length * rowSeconds(t));
    if (plan.long) {
      // Nothing plays while the question is open, and Cancel leaves it so.
      stopAudio();
      setTransport('stopped');
      setLongPlan(plan);
      status(plan.longStatus!);
      return;
    }
    play({ tune: t }, 'song-playing');
  };
  const playFirstMinutes = () => {
    const plan = longPlan!;
    setLongPlan(null);
    play({ tune: t, seconds: plan.cappedSeconds }, 'song-playing', 0, undefined, plan.cappedStatus);
  };
  const playPattern = (index: number) => {
    if (transport === 'pattern-playing' && playing.current?.request.pattern === index) {
      stopAudio();
      setTransport('stopped');
      return;
    }
    play({ tune: t, pattern: index }, 'pattern-playing');
  };
  const stop = () => {
    preview.stop(true);
    progress.clear();
    playing.current = null;
    setTransport('stopped');
  };
  const audition = () => {
    const rowLength = rowSeconds(t);
    const noteRows = Math.max(1, Math.ceil(1.5 / rowLength));
    const cellOf = (note: string | null) => ({ note, instrument: patch.id, effect: '' });
    const empty = { note: null, instrument: 1, effect: '' };
    const rows = [...Array.from({ length: noteRows }, (_, i) => [cellOf(i === 0 ? auditionNote : null), empty, empty]), ...Array.from({ length: 12 }, (_, i) => [cellOf(i === 0 ? 'OFF' : null), empty, empty])];
    // The patch alone on voice 1; the filter only when it routes there and a mode is set.
    const routed = patch.filter && t.filter.mode !== 'off';
    const tune = {
      ...t,
      instruments: [{ ...patch, filter: routed }],
      patterns: [{ id: 0, name: 'Audition', rows }],
      order: [0],
      patternEnabled: [0],
      loop: false,
      voiceEnabled: [true, true, true],
      filter: routed ? t.filter : { ...t.filter, mode: 'off' },
      stream: undefined,
    } as unknown as Tune;
    status(`Auditioning ${patch.name} at ${auditionNote} - 1.5s note, then its release`);
    play({ tune, seconds: (noteRows + 12) * rowLength + 1.5, audition: true }, 'audition', 0, 2300);
  };
  const toggleVoice = (v: number) => {
    const on = !t.voiceEnabled[v];
    const next = edit(editor, (x) => ({ ...x, voiceEnabled: x.voiceEnabled.map((b, i) => (i === v ? on : b)) as Tune['voiceEnabled'] }), on ? `Enabled voice ${v + 1} for preview` : `Muted voice ${v + 1} for preview`);
    setEditor(next);
    const current = playing.current;
    if (current && (transport === 'song-playing' || transport === 'pattern-playing')) {
      play({ ...current.request, tune: next.tune }, transport, audio.current?.currentTime ?? 0);
    }
  };

  // --- loading --------------------------------------------------------------------------------
  const load = useCallback(
    (tune: Tune, path: string | null, message: string) => {
      setEditor(startEditor(tune, message));
      setCurrentPath(path);
      const text = rules.write(tune);
      saver.opened(path, path ? text : null);
      keeper.opened(path, text);
    },
    [rules, saver, keeper],
  );
  /** A tune that replaces the loaded one as a new, unsaved asset. */
  const loadUnsaved = useCallback(
    (tune: Tune, message: string) => {
      setEditor(startEditor(tune, message));
      setCurrentPath(null);
      saver.opened(null, null);
      keeper.opened(null, null, true);
    },
    [saver, keeper],
  );

  useEffect(() => {
    const back = ops.pendingRecovered;
    ops.pendingRecovered = null;
    if (back) {
      let tune = rules.blank();
      try {
        if (back.text !== null) tune = rules.read(back.text);
      } catch {
        // The recovery has checked that it reads; a blank tune is the safe fallback all the same.
      }
      setEditor(startEditor(tune, back.message));
      setCurrentPath(back.path);
      saver.opened(back.path, null);
      keeper.opened(back.path, back.text === null ? rules.write(tune) : null, back.text !== null);
      return;
    }
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    if (!asset) {
      keeper.opened(null, rules.write(t));
      return;
    }
    try {
      load(rules.read(asset.text), asset.path, 'Loaded from project');
    } catch (error) {
      status(`Could not load SID music: ${reason(error)}`);
    }
    // Opening happens once per session of the workshop.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ops, rules]);

  const importRequest = useRef(0);
  const reader = useRef<{ cancel(): void } | null>(null);
  useEffect(() => () => reader.current?.cancel(), []);
  /** Imports a tune file's bytes; the loaded tune stays untouched on any refusal. */
  const importBytes = useCallback(
    async (file: string, bytes: Uint8Array) => {
      if (!TUNE_FILE.test(file)) {
        if (/\.json$/i.test(file)) {
          try {
            const tune = rules.read(new TextDecoder().decode(bytes));
            loadUnsaved(tune, `Loaded ${file} as a new tune. Save will ask for a file name`);
          } catch (error) {
            setAlert({ title: `Could not import ${file}`, message: reason(error) });
            status(`Could not read ${file}: ${reason(error)}`);
          }
          return;
        }
        status(NOT_A_TUNE);
        return;
      }
      const request = ++importRequest.current;
      if (/\.sid$/i.test(file)) {
        setReading({ file, request });
        status(`Reading ${file}… running the tune's own player. A long tune can take a few seconds.`);
      }
      try {
        const args = { fileName: file, bytes: Array.from(bytes) };
        reader.current?.cancel();
        const job = offThreadStoppable<Imported>({ kind: 'call', name: 'sidImport', args }, () => rules.importTune(file, bytes));
        reader.current = job;
        const result = await job.result;
        if (importRequest.current !== request || !mounted.current || !result) return;
        stopAudio();
        setTransport('stopped');
        loadUnsaved(result.tune, importStatus(file, result));
      } catch (error) {
        if (importRequest.current !== request || !mounted.current) return;
        setAlert({ title: `Could not import ${file}`, message: reason(error) });
        status(`Could not read ${file}: ${reason(error)}`);
      } finally {
        if (importRequest.current === request) setReading(null);
      }
    },
    [rules, loadUnsaved, stopAudio],
  );
  const cancelReading = () => {
    // The capture is stopped where it is, so the worker is free for the next request at once;
    // the loaded tune stays.
    importRequest.current++;
    reader.current?.cancel();
    reader.current = null;
    setReading(null);
    status('Import cancelled; the loaded tune is unchanged.');
  };

  // The window's drop routing hands dropped tunes to this screen while it is on screen.
  useEffect(() => registerTuneDrop((name, bytes) => importBytes(name, bytes)), [importBytes]);
  const onDrop = async (files: File[]) => {
    if (files.length === 0) return status('Nothing to import.');
    const file = files.find((f) => TUNE_FILE.test(f.name) || /\.json$/i.test(f.name));
    if (!file) return status('Drop a MIDI file, a GoatTracker .sng or a .sid file to import it.');
    await importBytes(file.name, new Uint8Array(await file.arrayBuffer()));
  };

  const openFile = async (title: string, extensions: string[]) => {
    setImportMenu(false);
    const paths = await studio.dialogs.openFile('openSidTune', ops.projectFolder, { title, filters: [{ name: title, extensions }] });
    const path = paths?.[0];
    if (!path) return;
    const file = ops.fileName(path);
    try {
      if (/\.json$/i.test(path)) {
        const text = await ops.readText(path);
        let tune: Tune;
        try {
          tune = rules.read(text);
        } catch (error) {
          setAlert({ title: `Could not import ${file}`, message: reason(error) });
          status(`Could not read ${file}: ${reason(error)}`);
          return;
        }
        // A project file opened from the toolbar is taken in as a new tune, as an import is.
        loadUnsaved(tune, `Loaded ${file} as a new tune. Save will ask for a file name`);
        return;
      }
      const bytes = Uint8Array.from(await studio.platform.invoke<number[]>('read_binary_file', { path }));
      await importBytes(file, bytes);
    } catch (error) {
      status(`Could not read ${file}: ${reason(error)}`);
    }
  };

  const save = async () => {
    const text = rules.write(t);
    if (!ops.desktop) {
      const slug = t.name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'sid-tune';
      ops.download(`${slug}${TUNE_SUFFIX}`, text);
      status('SID music project downloaded');
      return;
    }
    const first = ops.rules.firstSave(SID_MUSIC_WORKSHOP, t.name);
    const path = await saver.save(text, () =>
      ops.saveAsset({ currentPath, defaultRelative: first.path, dialogKey: first.dialogKey, extensions: ['c64music.json', 'json'], list: 'music', label: 'SID music project', text }),
    );
    if (!path) return;
    setCurrentPath(path);
    keeper.saved(path, text);
    status(`Saved ${ops.fileName(path)}`);
  };

  // The Memory figure comes from generating the player, which for a long tune is too long for
  // this thread at every edit.
  const [memory, setMemory] = useState('—');
  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      offThread<{ memory: string }>({ kind: 'call', name: 'sidExport', args: { tune: t, player: 'tracker' } }, () => rules.exportTracker(t)).then(
        (r) => current && setMemory(r.memory),
        () => current && setMemory('—'),
      );
    }, WORKER_WRITE_DELAY);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [rules, t]);

  // --- the grid's keys ----------------------------------------------------------------
  const gridKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const moved = moveCursor(editor, e.key, e.shiftKey);
    if (moved) {
      e.preventDefault();
      setEditor(moved);
      return;
    }
    if (e.key === '+' || e.key === '-') {
      e.preventDefault();
      setOctave((o) => Math.max(1, Math.min(6, o + (e.key === '+' ? 1 : -1))));
      return;
    }
    const typed = typeInGrid(editor, e.key, octave);
    if (typed) {
      e.preventDefault();
      setEditor(typed);
    }
  };

  const desktopProject = ops.desktop && !!ops.manifestPath;
  const actions: WorkshopAction[] = [
    ...(ops.desktop ? [{ label: 'New tune', onClick: () => setNewOpen(true), disabled: !desktopProject }] : []),
    { label: 'Clear tune', onClick: () => setClearOpen(true) },
    { label: 'Open tune', onClick: () => void openFile('Open tune', ['json', 'c64music.json', 'sng', 'mid', 'midi', 'sid']), disabled: !ops.desktop },
    { label: 'Import music', onClick: () => setImportMenu((o) => !o), disabled: !ops.desktop },
    { label: 'Save tune', onClick: () => void save() },
    { label: 'Read guide', onClick: () => studio.help.openGuide('SID Music Guide') },
    { label: 'Export .mbi include', onClick: () => setExportOpen(true) },
  ];

  const positionText = `Pattern ${hex2(position.pattern)} · row ${hex2(position.row)}`;
  const transportText = transport === 'song-paused' ? `Paused · ${positionText}` : transport === 'song-playing' || transport === 'pattern-playing' ? positionText : transport === 'audition' ? 'Auditioning' : 'Stopped';
  const setSong = (change: Partial<Tune>) => set((e) => edit(e, (x) => ({ ...x, ...change })));
  const num = (v: string, lo: number, hi: number, fallback: number) => {
    const n = Math.round(Number(v));
    return Number.isFinite(n) ? Math.max(lo, Math.min(hi, n)) : fallback;
  };

  const left = (
    <>
      <section className="workshop-section sid-song" aria-labelledby="sid-song-h">
        <h2 id="sid-song-h">Song</h2>
        <label>
          Tune
          <input type="text" value={t.name} onChange={(e) => setSong({ name: e.target.value })} />
        </label>
        <label>
          Author
          <input type="text" value={t.author} onChange={(e) => setSong({ author: e.target.value })} />
        </label>
        <label>
          Beats per minute
          <input type="number" min={30} max={300} value={t.bpm} onChange={(e) => setSong({ bpm: num(e.target.value, 30, 300, t.bpm) })} />
        </label>
        <label>
          Speed
          <input type="number" min={1} max={16} value={t.speed} onChange={(e) => setSong({ speed: num(e.target.value, 1, 16, t.speed) })} />
        </label>
        <label>
          Detune
          <input
            type="number"
            min={-100}
            max={100}
            value={t.tuningCents ?? 0}
            onChange={(e) => {
              const cents = num(e.target.value, -100, 100, 0);
              set((x) => edit(x, (y) => { const { tuningCents: _old, ...rest } = y; return cents === 0 ? (rest as Tune) : { ...y, tuningCents: cents }; }));
            }}
          />
          <span className="workshop-note-inline">cents</span>
        </label>
        <label className="sid-check">
          <input type="checkbox" checked={t.loop} onChange={(e) => setSong({ loop: e.target.checked })} />
          Loop
        </label>
        <p className="workshop-note" aria-label="Memory">
          <strong>Memory</strong> {memory}
        </p>
      </section>
      <section className="workshop-section sid-order" aria-labelledby="sid-order-h">
        <h2 id="sid-order-h">Song order</h2>
        <ol className="sid-order-list">
          {t.order.map((id, at) => {
            const index = t.patterns.findIndex((p) => p.id === id);
            const p = t.patterns[index];
            if (!p) return null;
            const on = transport === 'pattern-playing' && playing.current?.request.pattern === index;
            return (
              <li key={`${at}-${id}`} className={index === editor.pattern ? 'selected' : undefined}>
                <button type="button" aria-label={on ? `Stop ${p.name}` : `Play ${p.name}`} onClick={() => playPattern(index)}>
                  {on ? '■' : '▶'}
                </button>
                <input type="checkbox" aria-label={`Include ${p.name} in song playback`} checked={t.patternEnabled.includes(id)} onChange={() => set((e) => toggleIncluded(e, id))} />
                <button type="button" className="sid-order-name" aria-pressed={index === editor.pattern} onClick={() => set((e) => selectCell({ ...e, pattern: index }, { ...e.cursor, row: 0 }))}>
                  {hex2(id)} {p.name}
                </button>
                <button type="button" aria-label={`Move ${p.name} up`} disabled={at === 0} onClick={() => set((e) => moveOrder(e, at, -1))}>
                  ↑
                </button>
                <button type="button" aria-label={`Move ${p.name} down`} disabled={at === t.order.length - 1} onClick={() => set((e) => moveOrder(e, at, 1))}>
                  ↓
                </button>
              </li>
            );
          })}
        </ol>
        <div className="sid-buttons">
          <button type="button" onClick={() => set(addPattern)}>
            ＋ Pattern
          </button>
          <button type="button" onClick={() => set(duplicatePattern)}>
            Duplicate
          </button>
          <button type="button" onClick={() => set((e) => moveOrder(e, Math.max(0, e.tune.order.indexOf(e.tune.patterns[e.pattern].id)), -1))}>
            ↑ Up
          </button>
          <button type="button" onClick={() => set((e) => moveOrder(e, Math.max(0, e.tune.order.indexOf(e.tune.patterns[e.pattern].id)), 1))}>
            ↓ Down
          </button>
          <button type="button" disabled={t.patterns.length <= 1} title={t.patterns.length <= 1 ? 'A tune must keep one pattern' : undefined} onClick={() => set(removePattern)}>
            Remove
          </button>
        </div>
      </section>
    </>
  );

  const centre = (
    <>
      {/* The web view's own audio element plays the rendered WAV. */}
      <audio ref={audio} data-sid-preview="true" hidden />
      <div className="sid-transport" role="group" aria-label="Transport">
        <button type="button" onClick={playSong}>
          {transport === 'song-playing' ? '❚❚ Pause' : '▶ Play'}
        </button>
        <button type="button" onClick={stop}>
          ■ Stop
        </button>
        <label>
          Volume
          <input type="range" min={0} max={1} step={0.05} value={volume} onChange={(e) => setVolume(Number(e.target.value))} />
        </label>
        <label>
          Audition note
          <select value={auditionNote} onChange={(e) => setAuditionNote(e.target.value)}>
            {NOTE_LIST.map((n) => (
              <option key={n}>{n}</option>
            ))}
          </select>
        </label>
        <button type="button" onClick={audition}>
          Audition patch
        </button>
        <TransportStatus progress={progress} rules={rules} idle={transportText} />
      </div>
      {reading && (
        <div className="sid-reading" role="status">
          <span>Reading {reading.file}… running the tune's own player.</span>
          <progress aria-label="Reading the tune" />
          <button type="button" onClick={cancelReading}>
            Cancel
          </button>
        </div>
      )}
      <div className="sid-cell-fields">
        <span>
          {pattern.name} · row {hex2(editor.cursor.row)} · Voice {editor.cursor.voice + 1}
        </span>
        <label>
          Note
          <input
            type="text"
            maxLength={4}
            value={noteText ?? cell?.note ?? ''}
            onChange={(e) => setNoteText(e.target.value)}
            onBlur={() => {
              if (noteText !== null) set((x) => setCell(x, x.cursor.row, x.cursor.voice, { note: parseNote(noteText, cell?.note ?? null) }));
              setNoteText(null);
            }}
            onKeyDown={(e) => e.key === 'Enter' && (e.target as HTMLInputElement).blur()}
          />
        </label>
        <label>
          Instrument
          <select value={cell?.instrument ?? 1} onChange={(e) => set((x) => setCell(x, x.cursor.row, x.cursor.voice, { instrument: Number(e.target.value) }))}>
            {t.instruments.map((p, i) => (
              <option key={p.id} value={i + 1}>
                {i + 1} {p.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          Effect
          <input
            type="text"
            maxLength={3}
            value={cell?.effect ?? ''}
            onChange={(e) => set((x) => setCell(x, x.cursor.row, x.cursor.voice, { effect: e.target.value.toUpperCase().slice(0, 3) }))}
          />
        </label>
        <label>
          Octave
          <input type="number" min={1} max={6} value={octave} onChange={(e) => setOctave(num(e.target.value, 1, 6, octave))} />
        </label>
      </div>
      <div className="sid-grid" role="grid" aria-label="Pattern grid" tabIndex={0} onKeyDown={gridKey}>
        <div role="row" className="sid-grid-head">
          <span role="columnheader">Row</span>
          {VOICE_NAMES.map((name, v) => (
            <span role="columnheader" key={v} className="sid-voice-head">
              Voice {v + 1} <span className="workshop-note-inline">{name}</span>
              <button type="button" aria-pressed={!t.voiceEnabled[v]} aria-label={`Mute voice ${v + 1}`} onClick={() => toggleVoice(v)}>
                {t.voiceEnabled[v] ? 'M' : 'Muted'}
              </button>
            </span>
          ))}
        </div>
        {pattern.rows.map((row, r) => {
          const now = (transport === 'song-playing' || transport === 'pattern-playing') && position.pattern === pattern.id && position.row === r;
          return (
            <div role="row" key={r} className={`sid-row${r % 4 === 0 ? ' beat' : ''}${now ? ' now' : ''}`}>
              <span role="rowheader">{hex2(r)}</span>
              {row.map((c, v) => (
                <span role="gridcell" key={v} aria-selected={editor.cursor.row === r && editor.cursor.voice === v} className="sid-cell" onClick={(e) => set((x) => selectCell(x, { row: r, voice: v, field: Number((e.target as HTMLElement).dataset.field ?? 0) }))}>
                  {(['note', 'instrument', 'effect'] as const).map((f, fi) => (
                    <span key={f} data-field={fi} className={`sid-field ${f}${editor.cursor.row === r && editor.cursor.voice === v && editor.cursor.field === fi ? ' cursor' : ''}`}>
                      {f === 'note' ? c.note ?? '···' : f === 'instrument' ? (c.note && c.note !== 'OFF' ? hex2(c.instrument) : '··') : c.effect || '···'}
                    </span>
                  ))}
                </span>
              ))}
            </div>
          );
        })}
      </div>
    </>
  );

  const warnings = patchWarnings(t, patch);
  const live = liveRegisters(t, editor.cursor.voice, patch, cell?.note ?? null);
  const patchField = (label: string, key: keyof Patch, lo: number, hi: number, step = 1) => (
    <label key={key}>
      {label}
      <input type="number" min={lo} max={hi} step={step} value={patch[key] as number} onChange={(e) => {
        const n = Number(e.target.value);
        if (Number.isFinite(n)) set((x) => setPatch(x, { [key]: Math.max(lo, Math.min(hi, step < 1 ? n : Math.round(n))) } as Partial<Patch>));
      }} />
    </label>
  );

  const instrumentTab = (
    <div className="sid-instrument">
      <div className="sid-buttons">
        <label>
          Patch
          <select value={editor.patch} onChange={(e) => set((x) => ({ ...x, patch: Number(e.target.value) }))}>
            {t.instruments.map((p, i) => (
              <option key={p.id} value={i}>
                {p.id} {p.name}
              </option>
            ))}
          </select>
        </label>
        <button type="button" onClick={() => set(addPatch)}>
          + Instrument
        </button>
      </div>
      <label>
        Name
        <input type="text" value={patch.name} onChange={(e) => set((x) => setPatch(x, { name: e.target.value }))} />
      </label>
      <div className="sid-buttons">
        <button type="button" onClick={() => { setCopied(patchSetup(patch)); status(`Copied setup from ${patch.name}`); }}>
          Copy setup
        </button>
        <button type="button" disabled={!copied} onClick={() => copied && set((x) => pasteSetup(x, copied))}>
          Paste setup
        </button>
      </div>
      <div className="sid-waveforms" role="radiogroup" aria-label="Waveform">
        {WAVEFORMS.map((w) => (
          <button key={w} type="button" role="radio" aria-checked={patch.waveform === w} title={w} onClick={() => set((x) => setPatch(x, { waveform: w }))}>
            {waveformLabel(w)}
          </button>
        ))}
      </div>
      <p className="workshop-note">{waveformLine(patch.waveform)}</p>
      <label>
        Pulse width
        <input
          type="text"
          aria-label="Pulse width"
          defaultValue={hex3(patch.pulseWidth)}
          key={`pw-${patch.id}-${patch.pulseWidth}`}
          onBlur={(e) => {
            const v = parseInt(e.target.value.replace(/^\$/, ''), 16);
            if (Number.isFinite(v)) set((x) => setPatch(x, { pulseWidth: Math.max(1, Math.min(4094, v)) }));
            else e.target.value = hex3(patch.pulseWidth);
          }}
        />
      </label>
      <p className="workshop-note">Only audible with the pulse waveform. $800 is square; moving this value makes the classic animated SID timbre.</p>
      <div className="sid-fields">
        {patchField('Attack', 'attack', 0, 15)}
        {patchField('Decay', 'decay', 0, 15)}
        {patchField('Sustain', 'sustain', 0, 15)}
        {patchField('Release', 'release', 0, 15)}
        {patchField('Gate length (ticks)', 'gateTicks', 1, 32)}
      </div>
      <label>
        Arpeggio
        <input
          type="text"
          key={`arp-${patch.id}-${patch.arpeggio.join(',')}`}
          defaultValue={patch.arpeggio.join(', ')}
          onBlur={(e) => {
            const arpeggio = parseArpeggio(e.target.value, patch.arpeggio);
            e.target.value = arpeggio.join(', ');
            set((x) => setPatch(x, { arpeggio }));
          }}
        />
      </label>
      <p className="workshop-note">Comma-separated semitone offsets. Example: 0, 4, 7.</p>
      <div className="sid-fields">
        {patchField('Vibrato depth', 'vibratoDepth', 0, 100)}
        {patchField('Vibrato speed', 'vibratoSpeed', 0.1, 20, 0.1)}
        {patchField('Pulse motion', 'pulseModDepth', 0, 2047)}
        {patchField('Motion speed', 'pulseModSpeed', 0.1, 20, 0.1)}
      </div>
      <h3>Wave program</h3>
      {patch.waveTable.length === 0 ? (
        <p className="workshop-note">No programmed changes yet. Add a step to change the oscillator during a note.</p>
      ) : (
        <ol className="sid-wave-program">
          {patch.waveTable.map((s, i) => (
            <li key={`${patch.id}-${i}-${s.tick}`}>
              <label>
                Tick
                <input
                  type="number"
                  min={0}
                  max={255}
                  aria-label={`Wave program step ${i + 1} tick`}
                  defaultValue={s.tick}
                  onBlur={(e) => {
                    const tick = e.target.value.trim() === '' ? NaN : Number(e.target.value);
                    if (Number.isFinite(tick)) set((x) => setWaveStep(x, i, { tick }));
                    else e.target.value = String(s.tick);
                  }}
                  onKeyDown={(e) => e.key === 'Enter' && (e.target as HTMLInputElement).blur()}
                />
              </label>
              <select aria-label={`Wave program step ${i + 1} waveform`} value={s.waveform} onChange={(e) => set((x) => setWaveStep(x, i, { waveform: e.target.value }))}>
                {WAVEFORMS.map((w) => (
                  <option key={w} value={w}>
                    {waveformLabel(w)} {w}
                  </option>
                ))}
              </select>
              <button type="button" aria-label={`Remove wave program step ${i + 1}`} onClick={() => set((x) => removeWaveStep(x, i))}>
                ✕
              </button>
            </li>
          ))}
        </ol>
      )}
      <button type="button" onClick={() => set(addWaveStep)}>
        ＋ Add step
      </button>
      <div className="sid-switches">
        {(
          [
            ['filter', 'Route through filter'],
            ['sync', 'Hard sync'],
            ['ringMod', 'Ring modulation'],
            ['hardRestart', 'Gate retrigger'],
          ] as const
        ).map(([key, label]) => (
          <label key={key} className="sid-check">
            <input type="checkbox" checked={patch[key]} onChange={(e) => set((x) => setPatch(x, { [key]: e.target.checked }))} />
            {label}
          </label>
        ))}
      </div>
      {warnings.map((w) => (
        <p key={w} className="workshop-alert">
          {w}
        </p>
      ))}
      <h3>Row effects</h3>
      <dl className="sid-effects">
        {ROW_EFFECTS.map(([code, text]) => (
          <div key={code}>
            <dt>{code}</dt>
            <dd>{text}</dd>
          </div>
        ))}
      </dl>
    </div>
  );

  const chipTab = (
    <div className="sid-chip">
      <h3>Global synthesizer</h3>
      <div role="radiogroup" aria-label="Chip model" className="sid-buttons">
        {(
          [
            ['6581', 'MOS 6581', 'Warm, non-linear, variable filter'],
            ['8580', 'MOS 8580', 'Cleaner waveforms and filter'],
          ] as const
        ).map(([model, name, text]) => (
          <button key={model} type="button" role="radio" aria-checked={t.model === model} onClick={() => setSong({ model })}>
            <strong>{name}</strong> <span className="workshop-note-inline">{text}</span>
          </button>
        ))}
      </div>
      <label>
        Clock
        <select value={t.clock} onChange={(e) => setSong({ clock: e.target.value as Tune['clock'] })}>
          <option value="pal">PAL</option>
          <option value="ntsc">NTSC</option>
        </select>
      </label>
      <label>
        Master volume
        <input type="number" min={0} max={15} value={t.masterVolume} onChange={(e) => setSong({ masterVolume: num(e.target.value, 0, 15, t.masterVolume) })} />
      </label>
      <label>
        Filter mode
        <select value={t.filter.mode} onChange={(e) => setSong({ filter: { ...t.filter, mode: e.target.value } })}>
          {FILTER_MODES.map(([mode, , label]) => (
            <option key={mode} value={mode}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label>
        Cutoff <span className="workshop-note-inline">{t.filter.cutoff} / 2047</span>
        <input type="range" min={0} max={2047} value={t.filter.cutoff} onChange={(e) => setSong({ filter: { ...t.filter, cutoff: Number(e.target.value) } })} />
      </label>
      <label>
        Resonance
        <input type="number" min={0} max={15} value={t.filter.resonance} onChange={(e) => setSong({ filter: { ...t.filter, resonance: num(e.target.value, 0, 15, t.filter.resonance) } })} />
      </label>
      <h3>Live register view</h3>
      <table className="sid-registers" aria-label="Live register view">
        <tbody>
          {live.map((r) => (
            <tr key={r.address}>
              <td>{r.address}</td>
              <td>{r.name}</td>
              <td>${r.value}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );

  const craftTab = (
    <div className="sid-craft">
      {CRAFT.map(([title, text]) => (
        <article key={title} className="sid-card">
          <h3>{title}</h3>
          <p className="workshop-note">{text}</p>
        </article>
      ))}
      <button
        type="button"
        onClick={() => {
          stopAudio();
          setTransport('stopped');
          // The demo replaces the tune as one step, so Undo brings the tune back.
          set((e) => ({ ...startEditor(rules.demo(), 'Loaded the Neon Patrol Warehouse Mix demo.'), history: recordStep(e.history, e.tune) }));
        }}
      >
        Load 3-minute demo
      </button>
    </div>
  );

  const right = (
    <>
      <div role="tablist" aria-label="Workshop tabs" className="sid-tabs">
        {(
          [
            ['instrument', 'Instrument'],
            ['chip', 'SID chip'],
            ['craft', 'Craft'],
          ] as const
        ).map(([key, label]) => (
          <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
            {label}
          </button>
        ))}
      </div>
      <section className="workshop-section" role="tabpanel">
        {tab === 'instrument' ? instrumentTab : tab === 'chip' ? chipTab : craftTab}
      </section>
    </>
  );

  return (
    <div data-drop-target="sid-music" className="sid-root">
      <WorkshopFrame
        title="SID Music Workshop"
        className="sid-workshop"
        fileLabel={currentPath ? ops.fileName(currentPath) : 'tune (not saved)'}
        machineLine="Asset editor · Commodore 64 SID"
        actions={actions}
        undo={{ undo: () => set(undo), redo: () => set(redo), canUndo: editor.history.past.length > 0, canRedo: editor.history.future.length > 0 }}
        onBack={() => {
          stopAudio();
          ops.closeWorkshop();
        }}
        status={{ text: editor.status, label: 'SID music status' }}
        drop={{
          wording: 'Drop to import a tune',
          onDrop: (files) => void onDrop(files),
          accepts: (names) => names.some((n) => TUNE_FILE.test(n) || /\.json$/i.test(n)),
        }}
        left={left}
        leftWidth={{ min: 220, max: 420, initial: 270, label: 'Resize the song panel' }}
        centre={centre}
        right={right}
        rightNote={<p className="workshop-note">MIDI (.mid, .midi) · GoatTracker (.sng) · SID (.sid, PSID)</p>}
      >
        {importMenu && (
          <div className="sid-import-menu" role="menu" aria-label="Import music">
            <button type="button" role="menuitem" onClick={() => void openFile('GoatTracker SNG', ['sng'])}>
              GoatTracker SNG <span className="workshop-note-inline">.sng</span>
            </button>
            <button type="button" role="menuitem" onClick={() => void openFile('MIDI', ['mid', 'midi'])}>
              MIDI <span className="workshop-note-inline">.mid, .midi</span>
            </button>
            <button type="button" role="menuitem" onClick={() => void openFile('SID file', ['sid'])}>
              SID file <span className="workshop-note-inline">.sid (PSID)</span>
            </button>
          </div>
        )}
        {newOpen && (
          <NewAssetDialog
            ops={ops}
            wording={NEW_TUNE_WORDING}
            defaultName={`sid-tune${TUNE_SUFFIX}`}
            blank={() => ({
              folder: 'music',
              suffix: TUNE_SUFFIX,
              list: 'music',
              text: rules.write(rules.blank()),
              wording: {
                noProject: 'Create or open a project before creating a tune.',
                separator: 'Enter a music name without folder separators.',
                success: 'Created new SID tune',
                failure: 'Could not create SID tune',
              },
            })}
            onClose={() => setNewOpen(false)}
            onCreated={(created) => load(rules.read(created.text), created.path, `Saved ${ops.fileName(created.path)}`)}
          />
        )}
        {clearOpen && (
          <Modal eyebrow="SID Music Workshop" title="Clear this tune?" closeLabel="Cancel" onCancel={() => setClearOpen(false)}>
            <p className="modal-text">“{t.name}” goes back to one empty pattern and one instrument.</p>
            <p className="modal-text">Notes, patterns, the song order, patches, chip settings and any imported exact replay are removed; the name, the author and the file stay. Nothing is written until Save tune.</p>
            <div className="modal-buttons">
              <button type="button" onClick={() => setClearOpen(false)}>
                Cancel
              </button>
              <button
                type="button"
                className="primary"
                onClick={() => {
                  setClearOpen(false);
                  stopAudio();
                  setTransport('stopped');
                  set((e) => clearTune(e, rules.blank(), !!currentPath));
                }}
              >
                Clear tune
              </button>
            </div>
          </Modal>
        )}
        {longPlan && <LongPreviewDialog plan={longPlan} onCancel={() => setLongPlan(null)} onConfirm={playFirstMinutes} />}
        {exportOpen && (
          <SidExportDialog ops={ops} rules={rules} tune={t} path={currentPath} onClose={() => setExportOpen(false)} onExported={(name) => status(`Created ${name} in the project src folder`)} />
        )}
        {alert && (
          <Modal eyebrow="SID Music Workshop" title={alert.title} closeLabel="Close" onCancel={() => setAlert(null)}>
            <p className="modal-text" role="alert">
              {alert.message}
            </p>
            <div className="modal-buttons">
              <button type="button" className="primary" onClick={() => setAlert(null)}>
                Close
              </button>
            </div>
          </Modal>
        )}
      </WorkshopFrame>
    </div>
  );
}

export { defaultIncludeName };
