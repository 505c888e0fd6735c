import { useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import type { CompilerBuildOptions } from '../core/buildRules';
import { useStudio } from '../shell/context';
import { useStore } from '../shell/store';
import './build.css';

const POPOVER_WIDTH = 360;
const MARGIN = 8;
const GAP = 7;

type Choice<K extends keyof CompilerBuildOptions> = { value: CompilerBuildOptions[K]; label: string };

interface RadioGroup<K extends keyof CompilerBuildOptions> {
  key: K;
  title: string;
  description: string;
  choices: Choice<K>[];
}

const OPTIMIZE: RadioGroup<'optimize'> = {
  key: 'optimize',
  title: 'Optimization',
  description: 'Choose whether generated code favors speed or size.',
  choices: [
    { value: 'default', label: 'Default' },
    { value: 'speed', label: 'Speed' },
    { value: 'size', label: 'Size' },
  ],
};
const ARRAY_BASE: RadioGroup<'arrayBase'> = {
  key: 'arrayBase',
  title: 'Array indexing',
  description: 'Set the first index used by arrays without an explicit base.',
  choices: [
    { value: '0', label: '0-based' },
    { value: '1', label: '1-based' },
  ],
};
const REGION: RadioGroup<'region'> = {
  key: 'region',
  title: 'Video region',
  description: 'Override timing data for PAL or NTSC targets.',
  choices: [
    { value: '', label: 'Automatic' },
    { value: 'REGION_NTSC', label: 'NTSC' },
    { value: 'REGION_PAL', label: 'PAL' },
  ],
};
const FLAGS: { key: 'debug' | 'showWarnings' | 'timings' | 'sizeReport'; label: string; description: string }[] = [
  { key: 'debug', label: 'Debug mode', description: 'Enable DEBUG and @ASSERT.' },
  { key: 'showWarnings', label: 'Show warnings', description: 'Include compiler warnings in Output.' },
  { key: 'timings', label: 'Show timings', description: 'Print compiler phase timings.' },
  { key: 'sizeReport', label: 'Size report', description: 'Report output size and memory use.' },
];

/** The select lists what the user reads, so it follows the user's language ("é" beside "e"). */
const inLocaleOrder = (a: string, b: string) => a.localeCompare(b);

function Radios<K extends keyof CompilerBuildOptions>({ group }: { group: RadioGroup<K> }) {
  const { store, build } = useStudio();
  const value = useStore(store, (s) => s.compilerOptions[group.key]);
  const name = useId();
  return (
    <fieldset className="options-group">
      <legend>{group.title}</legend>
      <p className="options-description">{group.description}</p>
      <div className="options-choices">
        {group.choices.map((c) => (
          <label key={String(c.value)} className="options-choice">
            <input
              type="radio"
              name={name}
              checked={value === c.value}
              onChange={() => build.builder.setOptions({ [group.key]: c.value } as Partial<CompilerBuildOptions>)}
            />
            <span>{c.label}</span>
          </label>
        ))}
      </div>
    </fieldset>
  );
}

function StartupGroup() {
  const { store, project, rules } = useStudio();
  const files = useStore(store, (s) => s.project.files);
  const main = useStore(store, (s) => s.project.manifest.main);
  const manifestPath = useStore(store, (s) => s.project.manifestPath);
  const candidates = files.filter((f) => f.startsWith('src/') && f.toLowerCase().endsWith('.mbs')).sort(inLocaleOrder);
  const id = useId();
  if (!candidates.length) return null;
  const shown = candidates.includes(main) ? main : candidates[0];
  return (
    <div className="options-group">
      <label className="options-legend" htmlFor={id}>
        Startup file
      </label>
      <p className="options-description">
        The source file Run builds. Defaults to src/main.mbs, then to the first .mbs in the project.
      </p>
      <select
        id={id}
        value={shown}
        onChange={(e) => {
          const absolute = manifestPath ? rules.resolveProjectPath(manifestPath, e.target.value) : null;
          void project.setStartupFile(absolute ?? e.target.value);
        }}
      >
        {candidates.map((c) => (
          <option key={c} value={c}>
            {c}
          </option>
        ))}
      </select>
    </div>
  );
}

function OptionsPopover({ anchor, onClose }: { anchor: HTMLElement; onClose: () => void }) {
  const { store, build } = useStudio();
  const options = useStore(store, (s) => s.compilerOptions);
  const badge = build.rules.compilerOptionsBadge(options);
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: MARGIN, top: 0 });
  const titleId = useId();

  useLayoutEffect(() => {
    const rect = anchor.getBoundingClientRect();
    const max = window.innerWidth - POPOVER_WIDTH - MARGIN;
    setPlace({ left: Math.max(MARGIN, Math.min(rect.left, max)), top: rect.bottom + GAP });
  }, [anchor]);

  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('input, select, button')?.focus();
    const onDown = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!ref.current?.contains(t) && !anchor.contains(t)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        onClose();
        anchor.focus();
      }
    };
    document.addEventListener('pointerdown', onDown, true);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('pointerdown', onDown, true);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [anchor, onClose]);

  return (
    <div
      ref={ref}
      className="options-popover"
      role="dialog"
      aria-labelledby={titleId}
      style={{ left: place.left, top: place.top, width: POPOVER_WIDTH }}
    >
      <div className="options-head">
        <div>
          <h2 id={titleId}>Compiler parameters</h2>
          <p className="options-description">Only selected values are added to the build command.</p>
        </div>
        {badge > 0 && (
          <button type="button" className="options-reset" onClick={() => build.builder.resetOptions()}>
            Reset
          </button>
        )}
      </div>
      <StartupGroup />
      <Radios group={OPTIMIZE} />
      <Radios group={ARRAY_BASE} />
      <Radios group={REGION} />
      <fieldset className="options-group">
        <legend>Build flags</legend>
        {FLAGS.map((f) => (
          <label key={f.key} className="options-flag">
            <input type="checkbox" checked={options[f.key]} onChange={(e) => build.builder.setOptions({ [f.key]: e.target.checked })} />
            <span>
              <span className="options-flag-label">{f.label}</span>
              <span className="options-description">{f.description}</span>
            </span>
          </label>
        ))}
      </fieldset>
    </div>
  );
}

/** The Options popover and the Build and Build and run buttons of the editor's header row. */
export function BuildControls() {
  const { store, build } = useStudio();
  const building = useStore(store, (s) => s.phase === 'building');
  const options = useStore(store, (s) => s.compilerOptions);
  const badge = build.rules.compilerOptionsBadge(options);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);

  return (
    <div className="build-buttons" role="group" aria-label="Build">
      <button
        ref={button}
        type="button"
        className="build-button options-button"
        title="Configure compiler parameters"
        aria-expanded={open}
        aria-haspopup="dialog"
        aria-label={badge > 0 ? `Options ${badge} compiler options enabled` : 'Options'}
        onClick={() => setOpen((o) => !o)}
      >
        <span aria-hidden="true">⚙</span> Options
        {badge > 0 && (
          <span className="build-badge" aria-label={`${badge} compiler options enabled`}>
            {badge}
          </span>
        )}
      </button>
      <button
        type="button"
        className="build-button"
        title={building ? 'Building…' : 'Build (⌘B)'}
        aria-label={building ? 'Building' : 'Build'}
        disabled={building}
        onClick={() => void build.builder.build()}
      >
        <span aria-hidden="true">◆</span>
      </button>
      <button
        type="button"
        className="build-button build-run"
        title="Build and run (⌘R)"
        aria-label="Build and run"
        disabled={building}
        onClick={() => void build.builder.buildAndRun()}
      >
        <span aria-hidden="true">▶</span>
      </button>
      {open && button.current && <OptionsPopover anchor={button.current} onClose={() => setOpen(false)} />}
    </div>
  );
}
