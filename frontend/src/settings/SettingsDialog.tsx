import { useEffect, useId, useLayoutEffect, useRef, useState, type FormEvent } from 'react';
import { reason } from '../editor/context';
import { useStudio } from '../shell/context';
import { Modal } from '../shell/Modal';
import type { StudioSettings, ToolCheckEntry } from '../shell/state';
import { useStore } from '../shell/store';
import { HighlightPicker } from './HighlightPicker';
import { SCALE_MAX, SCALE_MIN } from './rules';
import './settings.css';

type Section = 'appearance' | 'toolchain';

export const SCALE_PRESETS: { name: string; scale: number }[] = [
  { name: 'Default', scale: 1 },
  { name: 'Comfortable', scale: 1.15 },
  { name: 'Large', scale: 1.3 },
  { name: 'Extra large', scale: 1.5 },
];

type PathField = 'projectsRoot' | 'compilerPath' | 'assemblerPath' | 'nasmPath' | 'mameRomsPath';

const PATH_FIELDS: { field: PathField; label: string; hint: string; browse: 'folder' | 'file'; key: string; check: ToolCheckEntry['id'] | null }[] = [
  { field: 'projectsRoot', label: 'Projects folder', hint: 'New and existing projects open here by default', browse: 'folder', key: 'settingsProjectsRoot', check: null },
  { field: 'compilerPath', label: 'marrowBASIC compiler', hint: 'The marrowbasic executable', browse: 'file', key: 'settingsCompiler', check: 'compiler' },
  {
    field: 'assemblerPath',
    label: 'VASM folder',
    hint: 'Folder holding the vasm 2.x CPU builds; the studio picks vasm6502_oldstyle, vasmz80_oldstyle, vasmm68k_mot and the rest per target',
    browse: 'folder',
    key: 'settingsAssembler',
    check: 'assembler',
  },
  { field: 'nasmPath', label: 'NASM assembler', hint: 'nasm 2.x for the DOS, PC and x86-64 targets', browse: 'file', key: 'settingsNasm', check: 'nasm' },
  { field: 'mameRomsPath', label: 'MAME ROM folder', hint: 'Where MAME finds its ROM sets; empty uses the roms folder beside MAME', browse: 'folder', key: 'settingsMameRoms', check: null },
];

const percent = (scale: number) => Math.round(scale * 100);

/** The Settings dialog: a working copy of the record, previewed live, saved or dropped as a whole. */
export function SettingsDialog() {
  const { store } = useStudio();
  const open = useStore(store, (s) => s.settingsOpen);
  // Mounted afresh on every opening, so the working copy and the error start over.
  return open ? <SettingsBody /> : null;
}

function SettingsBody() {
  const { store, prefs, dialogs } = useStudio();
  const desktop = useStore(store, (s) => s.platformKind === 'desktop');
  const checks = useStore(store, (s) => s.toolCheck);
  const [draft, setDraft] = useState<StudioSettings>(() => ({ ...store.get().settings }));
  const [section, setSection] = useState<Section>('appearance');
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const ids = useId();
  const pageRef = useRef<HTMLDivElement>(null);

  // Both sections share one scroller; each opens at its top, not where the other was left.
  useLayoutEffect(() => {
    if (pageRef.current) pageRef.current.scrollTop = 0;
  }, [section]);

  useEffect(() => {
    prefs.preview(draft);
  }, [prefs, draft.uiScale, draft.highlightColor]);

  const change = (patch: Partial<StudioSettings>) => setDraft((d) => ({ ...d, ...patch }));
  const checkFor = (id: ToolCheckEntry['id'] | null) => (id ? checks.find((c) => c.id === id) : undefined);

  const browse = async (f: (typeof PATH_FIELDS)[number]) => {
    setError(null);
    try {
      const chosen =
        f.browse === 'folder'
          ? await dialogs.openFolder(f.key, draft[f.field] || null, { title: f.label })
          : (await dialogs.openFile(f.key, null, { title: f.label }))?.[0] ?? null;
      if (chosen) change({ [f.field]: chosen });
    } catch (e) {
      setError(`Could not open the file browser: ${reason(e)}`);
    }
  };

  const addFolder = async () => {
    setError(null);
    try {
      const last = draft.emulatorPaths[draft.emulatorPaths.length - 1] ?? null;
      const chosen = await dialogs.openFolder('settingsEmulatorFolder', last, { title: 'Emulator folder' });
      if (chosen && !draft.emulatorPaths.includes(chosen)) change({ emulatorPaths: [...draft.emulatorPaths, chosen] });
    } catch (e) {
      setError(`Could not open the folder browser: ${reason(e)}`);
    }
  };

  const checkInstallation = async () => {
    setChecking(true);
    try {
      const adopted = await prefs.runToolCheck(draft);
      if (adopted) change({ compilerPath: adopted.compilerPath, assemblerPath: adopted.assemblerPath, nasmPath: adopted.nasmPath });
    } finally {
      setChecking(false);
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void prefs.saveSettings(draft);
  };

  const emulatorCheck = checkFor('emulator');

  return (
    <Modal eyebrow="Preferences" title="Settings" closeLabel="Close settings" onCancel={() => prefs.cancelSettings()} className="settings-dialog">
      <p className="settings-intro">Make Marrow Studio comfortable to read and configure its native tools.</p>
      <form className="settings-form" onSubmit={submit}>
        <div className="settings-layout">
          <nav className="settings-sections" aria-label="Settings sections">
            {(
              [
                ['appearance', 'Aa', 'Appearance', 'Size, colour, readability'],
                ['toolchain', '⌘', 'Toolchain', 'Compiler and emulators'],
              ] as const
            ).map(([id, icon, name, subtitle]) => (
              <button
                key={id}
                type="button"
                className="settings-section-button"
                aria-current={section === id ? 'page' : undefined}
                aria-label={name}
                aria-describedby={`${ids}-${id}`}
                onClick={() => setSection(id)}
              >
                <span className="settings-section-icon" aria-hidden="true">
                  {icon}
                </span>
                <span className="settings-section-text">
                  <span className="settings-section-name">{name}</span>
                  <span className="settings-section-subtitle" id={`${ids}-${id}`}>
                    {subtitle}
                  </span>
                </span>
              </button>
            ))}
          </nav>

          <div className="settings-page" ref={pageRef} role="region" aria-label={section === 'appearance' ? 'Appearance' : 'Toolchain'}>
            {section === 'appearance' ? (
              <>
                <div className="settings-eyebrow">Readability</div>
                <h3>Interface size</h3>
                <p className="settings-lead">Scale text, controls, and spacing together so every part of the studio stays balanced.</p>

                <div className="settings-card scale-card">
                  <div className="scale-head">
                    <div>
                      <div className="scale-title">App-wide scale</div>
                      <div className="settings-help">Changes are previewed immediately</div>
                    </div>
                    <div className="scale-value">{`${percent(draft.uiScale)}%`}</div>
                  </div>
                  <div className="scale-slider">
                    <span className="scale-a small" aria-hidden="true">
                      A
                    </span>
                    <input
                      type="range"
                      min={SCALE_MIN}
                      max={SCALE_MAX}
                      step={0.05}
                      value={draft.uiScale}
                      aria-label="Interface size"
                      aria-valuetext={`${percent(draft.uiScale)} percent`}
                      onChange={(e) => change({ uiScale: Math.round(Number(e.target.value) * 100) / 100 })}
                    />
                    <span className="scale-a large" aria-hidden="true">
                      A
                    </span>
                  </div>
                  <div className="scale-presets" role="group" aria-label="Interface size presets">
                    {SCALE_PRESETS.map((p) => (
                      <button
                        key={p.name}
                        className="button"
                        type="button"
                        aria-label={`${p.name} ${percent(p.scale)}%`}
                        aria-pressed={draft.uiScale === p.scale} onClick={() => change({ uiScale: p.scale })}>
                        <span className="preset-name">{p.name}</span>
                        <span className="preset-percent">{`${percent(p.scale)}%`}</span>
                      </button>
                    ))}
                  </div>
                </div>

                <div className="settings-card scale-sample" aria-hidden="true">
                  <div className="sample-title">Marrow Studio</div>
                  <div className="sample-row">
                    <div>
                      <div className="sample-strong">Readable project names</div>
                      <div className="settings-help">Secondary details remain clear</div>
                    </div>
                    <div>
                      <div className="sample-strong">Comfortable controls</div>
                      <div className="settings-help">Buttons and inputs grow with the type</div>
                    </div>
                  </div>
                </div>
                <p className="settings-note">Panels keep their own scroll areas at larger sizes, so tools remain reachable without shrinking the text again.</p>
                <div className="settings-tip">
                  <strong>Code editor zoom</strong>
                  <span>Hold Ctrl or ⌘ and scroll over the coding window to resize code independently. Use ⌘0 to reset.</span>
                </div>

                <div className="settings-eyebrow colour-eyebrow">Colour</div>
                <h3>Highlight colour</h3>
                <p className="settings-lead">Pick the colour Marrow Studio uses for the active tab, buttons, badges, and every other highlight.</p>
                <HighlightPicker value={draft.highlightColor} rules={prefs.rules} onChange={(highlightColor) => change({ highlightColor })} />
              </>
            ) : (
              <>
                <div className="settings-eyebrow">Environment</div>
                <h3>Toolchain</h3>
                <p className="settings-lead">Configure the native tools Marrow Studio uses to build and run your project.</p>
                {!desktop && (
                  <div className="settings-notice">
                    <strong>Browser preview</strong>
                    <span>File and folder browsing is available in the desktop app, where Marrow Studio can access local tool paths.</span>
                  </div>
                )}
                {error && (
                  <p className="settings-error" role="alert">
                    {error}
                  </p>
                )}

                {PATH_FIELDS.map((f) => {
                  const check = checkFor(f.check);
                  const inputId = `${ids}-${f.field}`;
                  return (
                    <div className="settings-field" key={f.field}>
                      <label htmlFor={inputId}>{f.label}</label>
                      <div className="settings-path-row">
                        <input
                          id={inputId}
                          type="text"
                          placeholder="Auto-detect"
                          spellCheck={false}
                          autoComplete="off"
                          value={draft[f.field]}
                          aria-describedby={`${inputId}-help`}
                          onChange={(e) => change({ [f.field]: e.target.value })}
                        />
                        {desktop ? (
                          <button className="button" type="button" title={`Browse for ${f.label}`} aria-label={`Browse for ${f.label}`} onClick={() => void browse(f)}>
                            Browse…
                          </button>
                        ) : (
                          <button className="button" type="button" disabled title="Available in the desktop app">
                            Desktop only
                          </button>
                        )}
                      </div>
                      <div className="settings-help" id={`${inputId}-help`}>
                        {f.hint}
                        {check && (
                          <span className="check-message" data-status={check.status}>
                            {check.message}
                          </span>
                        )}
                      </div>
                    </div>
                  );
                })}

                <div className="settings-field">
                  <div className="settings-field-label">Amiga editors</div>
                  <label className="settings-check">
                    <input type="checkbox" checked={draft.amigaEditors} onChange={(e) => change({ amigaEditors: e.target.checked })} />
                    <span>Enable the Amiga asset editors (work in progress)</span>
                  </label>
                  <div className="settings-help">
                    The Amiga <strong>Music Workshop</strong> and <strong>Sound Editor</strong> are still being built, so they are switched off for
                    Amiga projects by default. Creating, building and running an Amiga game is unaffected either way. Turn this on to use them as
                    they are.
                  </div>
                </div>

                <div className="settings-field">
                  <div className="settings-field-label">Generated assembly</div>
                  <label className="settings-check">
                    <input type="checkbox" checked={draft.keepAssembly} onChange={(e) => change({ keepAssembly: e.target.checked })} />
                    <span>Keep generated assembly files</span>
                  </label>
                  <div className="settings-help">
                    Writes compiler output to an <code>assembly</code> folder beside the source file.
                  </div>
                </div>

                <div className="settings-field">
                  <div className="settings-field-head">
                    <div className="settings-field-label" id={`${ids}-emulators`}>
                      Emulator folders
                    </div>
                    {desktop ? (
                      <button className="button" type="button" onClick={() => void addFolder()}>
                        + Add folder
                      </button>
                    ) : (
                      <button className="button" type="button" disabled title="Available in the desktop app">
                        Desktop only
                      </button>
                    )}
                  </div>
                  {draft.emulatorPaths.length === 0 ? (
                    <p className="settings-empty">No folders added. MarrowStudio will try common locations automatically.</p>
                  ) : (
                    <ul className="emulator-folders" aria-labelledby={`${ids}-emulators`}>
                      {draft.emulatorPaths.map((path) => (
                        <li key={path}>
                          <span className="emulator-folder-path" title={path}>
                            {path}
                          </span>
                          <button
                            className="button"
                            type="button"
                            aria-label={`Remove emulator folder ${path}`}
                            onClick={() => change({ emulatorPaths: draft.emulatorPaths.filter((p) => p !== path) })}
                          >
                            Remove
                          </button>
                        </li>
                      ))}
                    </ul>
                  )}
                  <div className="settings-help">
                    Add folders containing VICE, Atari800, Fujisan, Stella, A7800, EMU7800, WinUAE, FS-UAE, Amiberry, Hatari, Mesen, FCEUX, ares,
                    BizHawk, XRoar, Retro Virtual Machine, or other emulators.
                    {emulatorCheck && (
                      <span className="check-message" data-status={emulatorCheck.status}>
                        {emulatorCheck.message}
                      </span>
                    )}
                  </div>
                </div>
              </>
            )}
          </div>
        </div>

        <footer className="settings-actions">
          {section === 'toolchain' && (
            <button className="button" type="button" disabled={checking} onClick={() => void checkInstallation()}>
              Check installation
            </button>
          )}
          <span className="settings-actions-spacer" />
          <button className="button" type="button" onClick={() => prefs.cancelSettings()}>
            Cancel
          </button>
          <button type="submit" className="button primary">
            Save settings
          </button>
        </footer>
      </form>
    </Modal>
  );
}
