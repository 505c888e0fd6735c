import { useState } from 'react';
import { ExportDialogFrame, type ExportWording } from '../common/ExportDialogFrame';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { offThread } from '../common/worker';
import { SPRITE_SUFFIXES, type SpriteProject, type SpriteRules } from './rules';
import { TickList } from '../common/TickList';
import { assetChoices, type AssetChoice } from '../common/choices';

type Choice = AssetChoice<'project', SpriteProject>;

/** How a C64 sprite include is written through the common include writer. */
export function spriteIncludeExport(rules: SpriteRules): IncludeExport {
  return {
    kind: 'sprites',
    target: 'c64',
    normalise: (name) => rules.includeName(name),
    refusal: 'Sprite include names must end in -sprites.mbi and stay inside src/.',
    what: 'C64 sprite include',
    failureWhat: 'C64 sprite include',
  };
}

/**
 * The sprites of the export, in the project's order: the one being edited comes from memory
 * (first, when the project does not list it yet); files that cannot be read are skipped.
 */
export function exportChoices(
  rules: SpriteRules,
  assets: { path: string; fileName: string; text: string }[],
  current: { path: string | null; project: SpriteProject },
): Choice[] {
  return assetChoices('project', (text) => rules.read(text), assets, { path: current.path, asset: current.project });
}

const SPRITE_EXPORT_WORDING: ExportWording = {
  eyebrow: 'C64 Sprite Workshop',
  title: 'Export sprite include',
  intro: 'Write the current C64 sprite frames to a reusable .mbi include.',
  nameNote: 'Type a new name below, or choose one of the existing safe sprite includes. The .mbi extension is added automatically.',
  existingLabel: 'Choose existing sprite include',
  existingLoading: 'Loading existing includes…',
  existingNone: 'No existing sprite includes',
  existingChoose: 'Select an existing *-sprites.mbi file…',
  safeLoading: 'Loading existing sprite includes…',
  safeSome: (n) => `${n} existing sprite include(s) available.`,
  safeNone: 'No existing *-sprites.mbi files found in src/.',
  loadFailure: (error) => `Could not load C64 sprite export options: ${error}`,
  submit: 'Export .mbi',
};

export function SpriteExportDialog({
  ops,
  rules,
  current,
  onClose,
  onExported,
}: {
  ops: WorkshopOperations;
  rules: SpriteRules;
  current: { path: string | null; project: SpriteProject };
  onClose(): void;
  onExported(fileName: string): void;
}) {
  const [choices, setChoices] = useState<Choice[] | null>(null);

  const build = async () => {
    const selected = (choices ?? []).filter((c) => c.ticked);
    if (selected.length === 0) throw new Error('Select at least one C64 sprite to include.');
    const sprites = selected.map((c) => ({ fileName: c.fileName, project: c.project }));
    return offThread({ kind: 'call', name: 'spriteInclude', args: { sprites } }, () => rules.include(sprites));
  };

  return (
    <ExportDialogFrame
      ops={ops}
      wording={SPRITE_EXPORT_WORDING}
      kind="sprites"
      include={spriteIncludeExport(rules)}
      defaultName="c64-sprites.mbi"
      loadSources={async () => setChoices(exportChoices(rules, await ops.listAssets('sprites', SPRITE_SUFFIXES), current))}
      onLoadFailed={() => setChoices(exportChoices(rules, [], current))}
      checkName={(name) => rules.exportName(name)}
      build={build}
      onClose={onClose}
      onExported={onExported}
      className="sprite-export"
    >
      <TickList
        className="sprite-export-list"
        legend="C64 sprites to include"
        loading="Loading project sprites…"
        none="No C64 sprite projects are available."
        choices={choices}
        setChoices={setChoices}
        row={(c, box) => (
          <label key={c.key} className="sprite-check">
            {box}
            {c.fileName}
            <span className="workshop-note-inline">
              {c.project.frames.length} {c.project.frames.length === 1 ? 'frame' : 'frames'} · {c.project.mode}
            </span>
          </label>
        )}
      />
    </ExportDialogFrame>
  );
}
