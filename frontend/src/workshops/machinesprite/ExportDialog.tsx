import { useRef, useState } from 'react';
import { ExportDialogFrame, type ExportWording } from '../common/ExportDialogFrame';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { offThread } from '../common/worker';
import type { Machine } from './machines';
import type { Frame, MachineSpriteRules } from './rules';
import { TickList } from '../common/TickList';
import { assetChoices, type AssetChoice } from '../common/choices';

type Choice<A> = AssetChoice<'sprite', A>;

export function machineIncludeExport<A extends { frames: Frame[] }>(machine: Machine<A>, rules: MachineSpriteRules): IncludeExport {
  const setup = machine.exporter!;
  return { kind: 'sprites', target: setup.target, normalise: (name) => rules.includeName(name), refusal: setup.refusal, what: setup.what, failureWhat: setup.what };
}

/**
 * The project's sprites of the machine, in the project's order: the one being edited comes from
 * memory (first, when the project does not list it yet); files that cannot be read are skipped.
 */
export function exportChoices<A extends { frames: Frame[] }>(
  machine: Machine<A>,
  rules: MachineSpriteRules,
  assets: { path: string; fileName: string; text: string }[],
  current: { path: string | null; sprite: A },
): Choice<A>[] {
  return assetChoices('sprite', (text) => machine.read(rules, text), assets, { path: current.path, asset: current.sprite });
}

function wording(machine: Machine<{ frames: Frame[] }>): ExportWording {
  const m = machine.exporter!.machineName;
  return {
    eyebrow: machine.exporter!.eyebrow,
    title: 'Export sprite include',
    intro: `Write the selected ${m} sprites to a reusable .mbi include.`,
    nameNote: 'Type a new name below, or choose one of the existing safe sprite includes. The .mbi extension is added automatically.',
    existingLabel: 'Choose existing sprite include',
    existingLoading: 'Loading existing includes…',
    existingNone: 'No existing sprite includes',
    existingChoose: 'Select an existing *-sprites.mbi file…',
    safeLoading: 'Loading existing sprite includes…',
    safeSome: (n) => `${n} existing sprite include(s) available.`,
    safeNone: 'No existing *-sprites.mbi files found in src/.',
    loadFailure: (error) => `Could not load ${m} sprite export options: ${error}`,
    submit: 'Export .mbi',
  };
}

export function MachineExportDialog<A extends { frames: Frame[] }>({
  machine,
  ops,
  rules,
  current,
  onClose,
  onExported,
}: {
  machine: Machine<A>;
  ops: WorkshopOperations;
  rules: MachineSpriteRules;
  current: { path: string | null; sprite: A };
  onClose(): void;
  onExported(fileName: string): void;
}) {
  const [choices, setChoices] = useState<Choice<A>[] | null>(null);
  // The checked name, read by build right after the check: the loaders are named after it.
  const name = useRef(machine.exporter!.defaultName);
  const setup = machine.exporter!;

  const build = async () => {
    const selected = (choices ?? []).filter((c) => c.ticked);
    if (selected.length === 0) throw new Error(`Select at least one ${setup.machineName} sprite to export.`);
    const sprites = selected.map((c) => ({ fileName: c.fileName, sprite: c.sprite }));
    const job = setup.job(sprites, name.current);
    return offThread({ kind: 'call', name: job.name, args: job.args }, () => setup.include(rules, sprites, name.current));
  };

  return (
    <ExportDialogFrame
      ops={ops}
      wording={wording(machine as unknown as Machine<{ frames: Frame[] }>)}
      kind="sprites"
      include={machineIncludeExport(machine, rules)}
      defaultName={setup.defaultName}
      loadSources={async () => setChoices(exportChoices(machine, rules, await ops.listAssets('sprites', machine.suffixes), current))}
      onLoadFailed={() => setChoices(exportChoices(machine, rules, [], current))}
      checkName={(typed) => {
        const checked = rules.exportName(typed);
        name.current = checked;
        return checked;
      }}
      build={build}
      onClose={onClose}
      onExported={onExported}
      className="sprite-export"
    >
      <TickList
        className="sprite-export-list"
        legend={<>{setup.machineName} sprites to include</>}
        loading="Loading project sprites…"
        none={<>No {setup.machineName} sprite projects are available.</>}
        choices={choices}
        setChoices={setChoices}
        row={(c, box) => (
          <label key={c.key} className="sprite-check">
            {box}
            {c.fileName}
            <span className="workshop-note-inline">{setup.detail(c.sprite)}</span>
          </label>
        )}
      />
    </ExportDialogFrame>
  );
}
