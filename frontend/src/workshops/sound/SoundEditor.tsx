import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { reason } from '../../editor/context';
import { useStudio } from '../../shell/context';
import type { OpenWorkshop } from '../../shell/state';
import { useKeptAutoSave } from '../common/keptSave';
import { offThread } from '../common/worker';
import { NewAssetDialog } from '../common/NewAssetDialog';
import { useUndo } from '../common/undo';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import { SoundPreview } from './audio';
import { SoundExportDialog } from './ExportDialog';
import {
  ATTACK_MS,
  CHANNEL_LABELS,
  DECAY_RELEASE_MS,
  FILTER_MODES,
  WAVEFORMS,
  editAmiga,
  editPatch,
  editSid,
  editStep,
  familyOfFile,
  parseArpeggio,
  soundRules,
  soundSlug,
  waveformDescription,
  waveformLabel,
  type Channel,
  type SoundFamily,
  type SoundFile,
  type SoundView,
} from './rules';
import './sound.css';

export const SOUND_EDITOR = 'sound';

const FIRST_SAVE: Record<SoundFamily, string> = { c64: 'c64Sound', nes: 'nesSound', atari7800: 'nesSound', amiga: 'amigaSound' };

/** A labelled slider with its value beside it. */
function Slider(p: { label: string; value: number; min: number; max: number; step: number; shown?: string; onChange(v: number): void; id: string }) {
  return (
    <label className="sound-slider" htmlFor={p.id}>
      <span>{p.label}</span>
      <input id={p.id} type="range" min={p.min} max={p.max} step={p.step} value={p.value} onChange={(e) => p.onChange(Number(e.target.value))} />
      <output htmlFor={p.id}>{p.shown ?? String(p.value)}</output>
    </label>
  );
}

function Choice<T extends string | number>(p: { label: string; value: T; options: { value: T; label: string }[]; onChange(v: T): void }) {
  return (
    <label className="sound-choice">
      <span>{p.label}</span>
      <select
        value={String(p.value)}
        onChange={(e) => {
          const picked = p.options.find((o) => String(o.value) === e.target.value);
          if (picked) p.onChange(picked.value);
        }}
      >
        {p.options.map((o) => (
          <option key={String(o.value)} value={String(o.value)}>
            {o.label}
          </option>
        ))}
      </select>
    </label>
  );
}

function Check(p: { label: string; checked: boolean; onChange(v: boolean): void }) {
  return (
    <label className="sound-check">
      <input type="checkbox" checked={p.checked} onChange={(e) => p.onChange(e.target.checked)} />
      {p.label}
    </label>
  );
}

function Section({ id, title, children }: { id: string; title: string; children: ReactNode }) {
  return (
    <section className="workshop-section" aria-labelledby={id}>
      <h2 id={id}>{title}</h2>
      {children}
    </section>
  );
}

/** An illustrative sketch of the steps: each step's loudness as a shaded block and its pitch as a line. */
function Sketch({ view, family }: { view: SoundView; family: SoundFamily }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = ref.current;
    const g = canvas?.getContext('2d');
    if (!canvas || !g) return;
    const css = getComputedStyle(canvas);
    const w = canvas.width;
    const h = canvas.height;
    g.clearRect(0, 0, w, h);
    const total = view.sound.steps.reduce((t, s) => t + s.durationMs, 0) || 1;
    const pitchY = (hz: number) => h - 6 - (Math.log2(Math.max(20, hz) / 20) / Math.log2(1800 / 20)) * (h - 12);
    let x = 0;
    view.sound.steps.forEach((s, i) => {
      const sw = (s.durationMs / total) * w;
      g.fillStyle = css.getPropertyValue('--sound-amp').trim() || 'rgba(90,160,255,0.35)';
      g.beginPath();
      g.moveTo(x, h);
      g.lineTo(x + Math.min(sw * 0.2, 6), h - s.volume * (h - 8));
      g.lineTo(x + sw, h - (family === 'amiga' ? s.volume : 0.05) * (h - 8));
      g.lineTo(x + sw, h);
      g.closePath();
      g.fill();
      g.strokeStyle = css.getPropertyValue('--sound-pitch').trim() || '#f0a030';
      g.lineWidth = 2;
      g.beginPath();
      const noise = s.channel === 'noise' && family !== 'c64' && family !== 'amiga';
      g.moveTo(x, pitchY(noise ? 1800 : s.startHz));
      g.lineTo(x + sw, pitchY(noise ? 1800 : s.endHz));
      g.stroke();
      if (i > 0) {
        g.strokeStyle = css.getPropertyValue('--sound-rule').trim() || 'rgba(128,128,128,0.6)';
        g.lineWidth = 1;
        g.beginPath();
        g.moveTo(x, 0);
        g.lineTo(x, h);
        g.stroke();
      }
      x += sw;
    });
  }, [view, family]);
  return <canvas ref={ref} width={520} height={120} className="sound-sketch" role="img" aria-label="Amplitude and pitch sketch" />;
}

/** The Sound Editor: one game sound effect for the SID, the NES APU, the TIA or Paula. */
export function SoundEditor({ workshop }: { workshop: OpenWorkshop }) {
  const studio = useStudio();
  const ops = studio.workshops;
  const rules = useMemo(() => soundRules(studio.core), [studio.core]);
  // The family is fixed while the editor is open: the asset's own, else the machine it was opened for.
  const [opening] = useState(() => {
    const asset = ops.pendingAsset;
    const recovered = ops.pendingRecovered;
    ops.pendingAsset = null;
    ops.pendingRecovered = null;
    const fromAsset = asset ? familyOfFile(rules, ops.fileName(asset.path), asset.text) : null;
    // Work kept after a crash names the family it was made for as its machine.
    const family = fromAsset ?? rules.familyForTarget(workshop.machine ?? studio.store.get().activeTarget);
    return { asset, recovered, family };
  });
  const family = opening.family;
  const info = useMemo(() => rules.familyInfo(family), [rules, family]);
  const presets = useMemo(() => rules.presets(), [rules]);
  const [sound, setSound] = useState<SoundFile>(() => rules.blank(family));
  const [selected, setSelected] = useState(0);
  const [path, setPath] = useState<string | null>(null);
  const [session, setSession] = useState(0);
  const [status, setStatus] = useState('');
  const [presetsOpen, setPresetsOpen] = useState(true);
  const [playing, setPlaying] = useState(false);
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [arpText, setArpText] = useState('0');
  const audioRef = useRef<HTMLAudioElement>(null);
  const mounted = useRef(true);
  const preview = useMemo(() => new SoundPreview(() => audioRef.current, rules, (p) => mounted.current && setPlaying(p)), [rules]);
  const view = useMemo(() => rules.view(sound), [rules, sound]);
  useEffect(() => preview.prepare(sound), [preview, sound]);
  const step = sound.steps[Math.min(selected, sound.steps.length - 1)];
  const facts = view.steps[Math.min(selected, view.steps.length - 1)];
  const patch = sound.sid.instrument;


  const undo = useUndo<{ sound: SoundFile; selected: number }>(
    { sound, selected },
    (s) => {
      setSound(s.sound);
      setSelected(Math.min(s.selected, s.sound.steps.length - 1));
      setArpText(s.sound.sid.instrument.arpeggio.join(', '));
    },
    `${path ?? ''}#${session}`,
  );
  // A run of changes to one control (a slider drag) is one undo step.
  const lastEdit = useRef({ key: '', at: 0 });
  const change = (key: string, next: SoundFile | ((s: SoundFile) => SoundFile), nextSelected = selected) => {
    const now = Date.now();
    if (lastEdit.current.key !== key || now - lastEdit.current.at > 800) undo.record({ sound, selected });
    lastEdit.current = { key, at: now };
    setSound(typeof next === 'function' ? next(sound) : next);
    setSelected(nextSelected);
  };

  // Unsaved edits are kept as they are made, so a studio that is killed can offer them back.
  // Leaving writes what waits for its delay; then nothing of this sound is unsaved.
  const { keeper, saver } = useKeptAutoSave({
    kind: SOUND_EDITOR,
    machine: family,
    value: sound,
    serialise: rules.write,
    keep: ops.keeping,
    ops,
    write: (p, text) =>
      ops.saveAsset({ currentPath: p, defaultRelative: '', dialogKey: 'saveSound', extensions: [], list: 'sounds', label: `${info.hardware} sound asset`, failureLabel: 'sound asset', text, silent: true }),
    status: setStatus,
    failure: 'Could not save sound asset',
    mounted,
  });

  useEffect(() => {
    // The worker starts its own core on its first job: started now, the first Play does not wait for it.
    void offThread({ kind: 'call', name: 'soundPresets', args: {} }, () => null).catch(() => {});
    return () => preview.close();
  }, [preview]);

  const load = useCallback(
    (loaded: SoundFile, at: string | null, message: string) => {
      preview.stop();
      setSound(loaded);
      setSelected(0);
      setPath(at);
      setSession((n) => n + 1);
      setArpText(loaded.sid.instrument.arpeggio.join(', '));
      setPresetsOpen(false);
      setStatus(message);
      // Compared in the writer's own form, so loading a file written elsewhere is not a change.
      const text = rules.write(loaded);
      saver.opened(at, at ? text : null);
      keeper.opened(at, text);
    },
    [preview, rules, saver, keeper],
  );

  useEffect(() => {
    const back = opening.recovered;
    if (back) {
      // Recovered work is unsaved: no auto-save writes it before the user saves.
      let recovered = rules.blank(family);
      try {
        if (back.text !== null) recovered = rules.read(back.text, family);
      } catch {
        // The recovery has checked that it reads; a blank sound is the safe fallback all the same.
      }
      setSound(recovered);
      setPath(back.path);
      setArpText(recovered.sid.instrument.arpeggio.join(', '));
      setPresetsOpen(false);
      setStatus(back.message);
      saver.opened(back.path, null);
      keeper.opened(back.path, back.text === null ? rules.write(recovered) : null, back.text !== null);
      return;
    }
    const asset = opening.asset;
    if (!asset) {
      // A blank sound nobody has changed is nothing to keep.
      keeper.opened(null, rules.write(sound));
      return;
    }
    try {
      load(rules.read(asset.text, family), asset.path, 'Loaded from project');
    } catch (error) {
      setStatus(`Could not load sound: ${reason(error)}`);
    }
    // Once, for the asset the editor was opened with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const play = (s: SoundFile = sound) => void preview.play(s, info.chip, (text) => mounted.current && setStatus(text));
  const stop = () => {
    preview.stop();
    setStatus('Preview stopped');
  };

  // --- toolbar --------------------------------------------------------------------------------
  const suffix = info.suffix;
  const openSound = async () => {
    const picked = await studio.dialogs.openFile('openSound', ops.projectFolder, {
      title: 'Open sound',
      filters: [{ name: `${info.hardware} sound`, extensions: [suffix.slice(1), 'json'] }],
    });
    const at = picked?.[0];
    if (!at) return;
    try {
      const text = await ops.readText(at);
      load(rules.read(text, family), at, `Loaded ${ops.fileName(at)}`);
    } catch (error) {
      setStatus(`Could not load sound: ${reason(error)}`);
    }
  };

  const save = async () => {
    let text: string;
    try {
      text = rules.write(sound);
    } catch (error) {
      ops.report('error', `Could not save sound asset: ${reason(error)}`);
      return;
    }
    if (!ops.desktop) {
      ops.download(`${soundSlug(sound.name)}${suffix}`, text);
      setStatus('Sound project downloaded');
      return;
    }
    const first = ops.rules.firstSave(FIRST_SAVE[family], sound.name);
    const written = await saver.save(text, () =>
      ops.saveAsset({
        currentPath: path,
        defaultRelative: first.path,
        dialogKey: first.dialogKey,
        extensions: [suffix.slice(1), 'json', 'bin'],
        list: 'sounds',
        label: `${info.hardware} sound asset`,
        failureLabel: 'sound asset',
        text,
      }),
    );
    if (!written) return;
    setPath(written);
    keeper.saved(written, text);
    setStatus(`Saved ${ops.fileName(written)}`);
  };

  const actions: WorkshopAction[] = [
    ...(ops.desktop ? [{ label: 'New sound', onClick: () => setNewOpen(true), disabled: !ops.manifestPath }] : []),
    { label: 'Open', onClick: () => void openSound(), disabled: !ops.desktop },
    { label: 'Save', onClick: () => void save() },
    { label: 'Export SFX player', onClick: () => setExportOpen(true) },
  ];

  // --- panels ---------------------------------------------------------------------------------
  const selectStep = (i: number) => {
    setSelected(i);
    setSound((s) => rules.selectStep(s, i));
  };
  const onStripKey = (e: React.KeyboardEvent) => {
    if (e.key === 'ArrowRight' || e.key === 'ArrowDown') selectStep(Math.min(sound.steps.length - 1, selected + 1));
    else if (e.key === 'ArrowLeft' || e.key === 'ArrowUp') selectStep(Math.max(0, selected - 1));
    else return;
    e.preventDefault();
  };
  const setStep = (key: string, p: Partial<SoundFile['steps'][number]>) => change(key, (s) => editStep(s, selected, p));
  const apuFamily = family === 'nes' || family === 'atari7800';
  const isNoise = apuFamily && step.channel === 'noise';
  const isPulse = apuFamily && (step.channel === 'pulse1' || step.channel === 'pulse2');

  const left = (
    <>
      <section className="workshop-section" aria-labelledby="sound-presets-h">
        <h2 id="sound-presets-h">
          <button type="button" className="sound-disclosure" aria-expanded={presetsOpen} onClick={() => setPresetsOpen((o) => !o)}>
            {presetsOpen ? '▾' : '▸'} Starter sounds
          </button>
        </h2>
        {presetsOpen && (
          <ul className="sound-presets">
            {presets.map((p) => (
              <li key={p.id}>
                <button
                  type="button"
                  aria-pressed={sound.preset === p.label}
                  onClick={() => {
                    const next = rules.applyPreset(sound, p.id);
                    change(`preset-${p.id}-${Date.now()}`, next, 0);
                    setArpText(next.sid.instrument.arpeggio.join(', '));
                    play(next);
                  }}
                >
                  <strong>{p.label}</strong>
                  <span className="workshop-note-inline">{p.hint}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="workshop-section" aria-labelledby="sound-sequence-h">
        <h2 id="sound-sequence-h">SEQUENCE</h2>
        <div className="sound-steps" role="listbox" aria-labelledby="sound-sequence-h" tabIndex={0} onKeyDown={onStripKey} aria-activedescendant={`sound-step-${selected}`}>
          {view.steps.map((f, i) => (
            <div key={i} id={`sound-step-${i}`} role="option" aria-selected={i === selected} className="sound-step" onClick={() => selectStep(i)}>
              <span className="sound-step-number">{i + 1}</span> {f.label}
            </div>
          ))}
        </div>
        <p className="workshop-note">Total {view.totalSeconds.toFixed(2)} s</p>
        <div className="sound-row">
          <button
            type="button"
            onClick={() => {
              const added = rules.addStep(sound, selected);
              change(`add-${Date.now()}`, added.sound, added.index);
            }}
          >
            Add sound step
          </button>
          <button
            type="button"
            disabled={sound.steps.length <= 1}
            title={sound.steps.length <= 1 ? 'A sound keeps at least one step' : undefined}
            onClick={() => {
              const removed = rules.removeStep(sound, selected);
              if (removed.removed) change(`remove-${Date.now()}`, removed.sound, removed.index);
            }}
          >
            Remove
          </button>
        </div>
      </section>
    </>
  );

  const frequency = (key: 'startHz' | 'endHz', label: string, min: number) => {
    const shown =
      family === 'amiga'
        ? `${step[key]} Hz · period ${key === 'startHz' ? facts.startPeriod : facts.endPeriod}`
        : family === 'c64'
          ? `${step[key]} Hz · $${((key === 'startHz' ? facts.startRegister : facts.endRegister) ?? 0).toString(16).toUpperCase().padStart(4, '0')}`
          : `${step[key]} Hz`;
    return <Slider id={`sound-${key}`} label={label} min={min} max={1800} step={10} value={step[key]} shown={shown} onChange={(v) => setStep(key, { [key]: v })} />;
  };

  const stepControls = (
    <Section id="sound-step-h" title={`Step ${selected + 1}`}>
      {apuFamily && (
        <Choice<Channel>
          label="Channel"
          value={step.channel}
          options={(['pulse1', 'pulse2', 'triangle', 'noise'] as Channel[]).map((c) => ({ value: c, label: CHANNEL_LABELS[c] }))}
          onChange={(channel) => setStep('channel', { channel })}
        />
      )}
      {isPulse && (
        <Slider id="sound-duty" label="Duty cycle" min={0.125} max={0.75} step={0.125} value={step.duty} onChange={(duty) => setStep('duty', { duty })} />
      )}
      {isNoise && (
        <>
          <Choice
            label="Noise mode"
            value={step.noiseMode}
            options={[
              { value: 'white', label: 'White' },
              { value: 'periodic', label: 'Periodic' },
            ]}
            onChange={(noiseMode) => setStep('noiseMode', { noiseMode })}
          />
          <Slider id="sound-period" label="Noise period" min={0} max={15} step={1} value={Math.round(step.startHz) % 16} onChange={(v) => setStep('period', { startHz: v })} />
        </>
      )}
      {!isNoise && frequency('startHz', 'Start frequency', 40)}
      {frequency('endHz', 'End frequency', 20)}
      <Slider id="sound-duration" label="Duration" min={40} max={900} step={10} value={step.durationMs} shown={`${step.durationMs} ms · ${facts.frames} frames`} onChange={(durationMs) => setStep('duration', { durationMs })} />
      <Slider id="sound-volume" label="Volume" min={0.05} max={1} step={0.01} value={step.volume} shown={step.volume.toFixed(2)} onChange={(volume) => setStep('volume', { volume })} />
    </Section>
  );

  const adsr = (key: 'attack' | 'decay' | 'release', label: string, table: number[]) => (
    <Choice<number> label={label} value={patch[key]} options={table.map((ms, i) => ({ value: i, label: `${i} · ${ms} ms` }))} onChange={(v) => change(key, (s) => editPatch(s, { [key]: v }))} />
  );

  const patchPanel = family === 'c64' && (
    <Section id="sound-patch-h" title={`SID patch · ${patch.name}`}>
      <div className="sound-waves" role="radiogroup" aria-label="Waveform">
        {WAVEFORMS.map((w) => (
          <button key={w} type="button" role="radio" aria-checked={patch.waveform === w} aria-label={w} title={w} onClick={() => change('waveform', (s) => editPatch(s, { waveform: w }))}>
            {waveformLabel(w)}
          </button>
        ))}
      </div>
      <p className="workshop-note">{waveformDescription(patch.waveform)}</p>
      <Slider id="sound-width" label="Pulse width" min={1} max={4094} step={1} value={patch.pulseWidth} onChange={(pulseWidth) => change('width', (s) => editPatch(s, { pulseWidth }))} />
      <div className="sound-grid">
        {adsr('attack', 'Attack', ATTACK_MS)}
        {adsr('decay', 'Decay', DECAY_RELEASE_MS)}
        <Choice<number>
          label="Sustain"
          value={patch.sustain}
          options={Array.from({ length: 16 }, (_, i) => ({ value: i, label: `${i} · ${Math.round((i / 15) * 100)}%` }))}
          onChange={(sustain) => change('sustain', (s) => editPatch(s, { sustain }))}
        />
        {adsr('release', 'Release', DECAY_RELEASE_MS)}
      </div>
      <Slider id="sound-gate" label="Gate length" min={1} max={45} step={1} value={patch.gateTicks} shown={`${patch.gateTicks} ticks`} onChange={(gateTicks) => change('gate', (s) => editPatch(s, { gateTicks }))} />
      <label className="sound-choice">
        <span>Arpeggio</span>
        <input
          type="text"
          value={arpText}
          onChange={(e) => setArpText(e.target.value)}
          onBlur={() => {
            const arpeggio = parseArpeggio(arpText);
            setArpText(arpeggio.join(', '));
            if (arpeggio.join() !== patch.arpeggio.join()) change('arpeggio', (s) => editPatch(s, { arpeggio }));
          }}
        />
      </label>
      <Slider id="sound-vdepth" label="Vibrato depth" min={0} max={100} step={1} value={patch.vibratoDepth} shown={`${patch.vibratoDepth} cents`} onChange={(vibratoDepth) => change('vdepth', (s) => editPatch(s, { vibratoDepth }))} />
      <Slider id="sound-vspeed" label="Vibrato speed" min={0.5} max={15} step={0.5} value={patch.vibratoSpeed} shown={`${patch.vibratoSpeed} Hz`} onChange={(vibratoSpeed) => change('vspeed', (s) => editPatch(s, { vibratoSpeed }))} />
      <Slider id="sound-pmdepth" label="Pulse motion" min={0} max={1800} step={1} value={patch.pulseModDepth} onChange={(pulseModDepth) => change('pmdepth', (s) => editPatch(s, { pulseModDepth }))} />
      <Slider id="sound-pmspeed" label="Motion speed" min={0.25} max={10} step={0.25} value={patch.pulseModSpeed} shown={`${patch.pulseModSpeed} Hz`} onChange={(pulseModSpeed) => change('pmspeed', (s) => editPatch(s, { pulseModSpeed }))} />
      <div className="sound-wave-program">
        <span>Wave program</span>
        {patch.waveTable.length === 0 && <p className="workshop-note">No programmed changes yet. Add a step to change the oscillator during a note.</p>}
        {patch.waveTable.map((w, i) => (
          <div key={i} className="sound-row">
            <span>Tick {w.tick}</span>
            <select
              aria-label={`Wave program step ${i + 1}`}
              value={w.waveform}
              onChange={(e) => change(`wave-${i}`, (s) => editPatch(s, { waveTable: s.sid.instrument.waveTable.map((x, j) => (j === i ? { ...x, waveform: e.target.value } : x)) }))}
            >
              {WAVEFORMS.map((x) => (
                <option key={x} value={x}>
                  {x}
                </option>
              ))}
            </select>
            <button type="button" aria-label={`Remove wave program step ${i + 1}`} onClick={() => change(`wave-remove-${Date.now()}`, (s) => editPatch(s, { waveTable: s.sid.instrument.waveTable.filter((_, j) => j !== i) }))}>
              ×
            </button>
          </div>
        ))}
        <button
          type="button"
          onClick={() =>
            change(`wave-add-${Date.now()}`, (s) => {
              const table = s.sid.instrument.waveTable;
              const last = table[table.length - 1];
              const next = last ? { tick: Math.min(255, last.tick + 1), waveform: last.waveform } : { tick: 1, waveform: s.sid.instrument.waveform };
              return editPatch(s, { waveTable: [...table, next] });
            })
          }
        >
          Add step
        </button>
      </div>
      <Check label="Route through filter" checked={patch.filter} onChange={(filter) => change('filter', (s) => editPatch(s, { filter }))} />
      <Check label="Hard sync" checked={patch.sync} onChange={(sync) => change('sync', (s) => editPatch(s, { sync }))} />
      <Check label="Ring modulation" checked={patch.ringMod} onChange={(ringMod) => change('ring', (s) => editPatch(s, { ringMod }))} />
      <Check label="Gate retrigger" checked={patch.hardRestart} onChange={(hardRestart) => change('retrigger', (s) => editPatch(s, { hardRestart }))} />
    </Section>
  );

  const chipPanel =
    family === 'c64' ? (
      <Section id="sound-chip-h" title="SID chip">
        <Choice<number> label="SID voice" value={sound.sid.voice} options={[0, 1, 2].map((v) => ({ value: v, label: `Voice ${v + 1}` }))} onChange={(voice) => change('voice', (s) => editSid(s, { voice }))} />
        <Choice<6581 | 8580>
          label="Chip model"
          value={sound.sid.model}
          options={[
            { value: 6581, label: 'MOS 6581' },
            { value: 8580, label: 'MOS 8580' },
          ]}
          onChange={(model) => change('model', (s) => editSid(s, { model }))}
        />
        <Choice<'pal' | 'ntsc'>
          label="Clock"
          value={sound.sid.clock}
          options={[
            { value: 'pal', label: 'PAL' },
            { value: 'ntsc', label: 'NTSC' },
          ]}
          onChange={(clock) => change('clock', (s) => editSid(s, { clock }))}
        />
        <Slider id="sound-master" label="Master volume" min={0} max={15} step={1} value={sound.sid.masterVolume} onChange={(masterVolume) => change('master', (s) => editSid(s, { masterVolume }))} />
        <Choice label="Filter mode" value={sound.sid.filter.mode} options={FILTER_MODES.map((m) => ({ value: m.mode, label: m.label }))} onChange={(mode) => change('fmode', (s) => editSid(s, { filter: { ...s.sid.filter, mode } }))} />
        <Slider id="sound-cutoff" label="Cutoff" min={0} max={2047} step={1} value={sound.sid.filter.cutoff} shown={`${sound.sid.filter.cutoff} / 2047`} onChange={(cutoff) => change('cutoff', (s) => editSid(s, { filter: { ...s.sid.filter, cutoff } }))} />
        <Slider id="sound-resonance" label="Resonance" min={0} max={15} step={1} value={sound.sid.filter.resonance} onChange={(resonance) => change('resonance', (s) => editSid(s, { filter: { ...s.sid.filter, resonance } }))} />
      </Section>
    ) : family === 'amiga' ? (
      <Section id="sound-chip-h" title="Paula">
        <Choice<number> label="Paula voice" value={sound.amiga.voice} options={[0, 1, 2, 3].map((v) => ({ value: v, label: `Voice ${v + 1}` }))} onChange={(voice) => change('voice', (s) => editAmiga(s, { voice }))} />
        <Choice<'pal' | 'ntsc'>
          label="Machine clock"
          value={sound.amiga.clock}
          options={[
            { value: 'pal', label: 'PAL' },
            { value: 'ntsc', label: 'NTSC' },
          ]}
          onChange={(clock) => change('clock', (s) => editAmiga(s, { clock }))}
        />
        <Slider id="sound-master" label="Master level" min={0} max={64} step={1} value={sound.amiga.masterVolume} shown={`${sound.amiga.masterVolume}/64 · step level ${facts.level ?? 0}`} onChange={(masterVolume) => change('master', (s) => editAmiga(s, { masterVolume }))} />
        <p className="workshop-note">Every step is scaled against this level. Paula has no envelope and no waveform to choose, so a sound is its period sweep, its level and its voice.</p>
      </Section>
    ) : null;

  const centre = (
    <div className="sound-centre">
      <Sketch view={view} family={family} />
      <div className="sound-row sound-transport">
        <button type="button" className="primary" onClick={() => (playing ? stop() : play())} aria-label={playing ? 'Stop' : 'Play'}>
          {playing ? '■ Stop' : '▶ Play'}
        </button>
        <span className="workshop-note-inline">
          {sound.name} · {sound.preset}
        </span>
      </div>
      <audio ref={audioRef} className="sound-preview-audio" preload="auto" />
      <div className="sound-controls">
        {stepControls}
        {patchPanel}
        {chipPanel}
      </div>
    </div>
  );

  const right = (
    <Section id="sound-generated-h" title="GENERATED SEQUENCE">
      <textarea className="sound-generated" readOnly value={view.sequence} aria-labelledby="sound-generated-h" rows={18} />
    </Section>
  );

  const strip = (typed: string) => typed.replace(/\.(c64sound|nessound|amigasound)\.json$/i, '');

  return (
    <WorkshopFrame
      title="Sound Editor"
      className="sound-editor"
      fileLabel={path ? ops.fileName(path) : 'Unsaved sound'}
      machineLine={info.header}
      description={info.line}
      actions={actions}
      undo={undo}
      onBack={() => {
        preview.close();
        ops.closeWorkshop();
      }}
      status={{ text: status, label: 'Sound status' }}
      left={left}
      leftWidth={{ min: 200, max: 380, initial: 240, label: 'Resize the sound panel' }}
      centre={centre}
      right={right}
    >
      {newOpen && (
        <NewAssetDialog
          ops={ops}
          wording={{
            eyebrow: 'Sound Editor',
            title: 'New sound',
            intro: 'Create and save a blank game sound in the current project.',
            field: 'Sound name',
            empty: 'Enter a sound name.',
            separator: 'Enter a sound name without folder separators.',
          }}
          defaultName={`sound${suffix}`}
          blank={(typed) => ({
            folder: 'sound',
            suffix,
            list: 'sounds',
            text: rules.write(rules.blank(family, strip(typed))),
            wording: {
              noProject: 'Create or open a project before creating a sound.',
              separator: 'Sound names cannot contain folder separators.',
              success: `Created new ${info.hardware} sound`,
              failure: 'Could not create sound',
            },
          })}
          onClose={() => setNewOpen(false)}
          onCreated={(created) => load(rules.read(created.text, family), created.path, '')}
        />
      )}
      {exportOpen && (
        <SoundExportDialog
          ops={ops}
          rules={rules}
          family={family}
          current={{ path, sound }}
          onPlay={(s) => play(s)}
          onClose={() => setExportOpen(false)}
          onExported={(name) => setStatus(`Created ${name}`)}
        />
      )}
    </WorkshopFrame>
  );
}
