import { useMemo, useState } from 'react';
import { ExportDialogFrame, type ExportWording } from '../common/ExportDialogFrame';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { offThread } from '../common/worker';
import type { SidRules, Tune } from './rules';

const WORDING: ExportWording = {
  eyebrow: 'SID Music Workshop',
  title: 'Create player include',
  intro: 'Write the generated marrowBASIC player to this project’s src folder, or replace an existing one.',
  nameNote: 'Type a new name below, or choose one of the existing music includes. The .mbi extension is added automatically.',
  existingLabel: 'Choose existing music include',
  existingLoading: 'Loading existing includes…',
  existingNone: 'No existing music includes',
  existingChoose: 'Select an existing music include…',
  safeLoading: 'Loading existing includes…',
  safeSome: (n) => `${n} existing include(s) available - each carries a MarrowStudio music marker, so replacing one is safe.`,
  safeNone: 'No existing music includes found in src/.',
  loadFailure: (error) => `Could not load existing includes: ${error}`,
  submit: 'Create .mbi',
};

export const musicInclude = (ops: WorkshopOperations): IncludeExport => ({
  kind: 'music',
  target: null,
  normalise: (name) => ops.rules.includeName(name, 'separator'),
  refusal: 'Enter a file name without folder separators.',
  what: 'SID player include',
  failureWhat: 'SID player include',
});

/** The include name the dialog starts with: the file's stem, else the tune's name, slugged. */
export function defaultIncludeName(path: string | null, tuneName: string): string {
  const file = path?.split(/[\\/]/).pop() ?? '';
  const stem = file.replace(/(\.c64music\.json|\.marrowmusic\.json|\.sng)$/i, '');
  const slug = (stem && stem !== file ? stem : tuneName)
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return `${slug || 'sid-tune'}.mbi`;
}

export function SidExportDialog({
  ops,
  rules,
  tune,
  path,
  onClose,
  onExported,
}: {
  ops: WorkshopOperations;
  rules: SidRules;
  tune: Tune;
  path: string | null;
  onClose(): void;
  onExported(fileName: string): void;
}) {
  const [player, setPlayer] = useState<'tracker' | 'exact'>('tracker');
  const costs = useMemo(() => {
    try {
      const tracker = rules.exportTracker(tune).memory;
      const exact = tune.stream ? rules.exportExact(tune).bytes : null;
      return { tracker, exact, error: '' };
    } catch (error) {
      return { tracker: '', exact: null, error: error instanceof Error ? error.message : String(error) };
    }
  }, [rules, tune]);
  const include = musicInclude(ops);
  const stream = tune.stream as { rateHz?: number } | undefined;
  const video = tune.clock === 'ntsc' ? 60 : 50;
  const rate = stream?.rateHz ?? 50;

  const checkName = (name: string) => {
    const path = include.normalise(name);
    if (!path || /[\\/]/.test(name)) throw new Error(include.refusal);
    return player === 'exact' ? path.replace(/\.mbi$/i, '-exact.mbi') : path;
  };
  const build = async () => {
    const args = { tune, player };
    const out = await offThread<{ text: string }>({ kind: 'call', name: 'sidExport', args }, () =>
      player === 'tracker' ? rules.exportTracker(tune) : rules.exportExact(tune),
    );
    return out.text;
  };

  return (
    <ExportDialogFrame
      ops={ops}
      wording={WORDING}
      kind="music"
      include={include}
      defaultName={defaultIncludeName(path, tune.name)}
      checkName={checkName}
      build={build}
      onClose={onClose}
      onExported={onExported}
      className="sid-export"
    >
      <fieldset className="sid-export-cost">
        <legend>What this will cost</legend>
        {costs.error ? (
          <p className="workshop-alert">{costs.error}</p>
        ) : (
          <>
            <label className="sid-check">
              <input type="radio" name="sid-player" checked={player === 'tracker'} onChange={() => setPlayer('tracker')} />
              Tracker player <span className="workshop-note-inline">{costs.tracker}</span>
            </label>
            {costs.exact !== null && (
              <label className="sid-check">
                <input type="radio" name="sid-player" checked={player === 'exact'} onChange={() => setPlayer('exact')} />
                Export the exact player <span className="workshop-note-inline">{costs.exact} B</span>
              </label>
            )}
            {costs.exact !== null && Math.abs(rate - video) >= 0.5 && (
              <p className="workshop-note">
                This tune's own player is called {rate} times a second, and the exact player ticks on FRAME_WAIT - {video} a second. It will play at the wrong speed unless your game calls it at the tune's own rate.
              </p>
            )}
          </>
        )}
      </fieldset>
    </ExportDialogFrame>
  );
}
