import { useState } from 'react';
import { ExportDialogFrame, type ExportWording } from '../common/ExportDialogFrame';
import type { IncludeExport, ProjectAsset, WorkshopOperations } from '../common/operations';
import { offThread } from '../common/worker';
import { SOUND_SUFFIXES, familyOfFile, type SoundFamily, type SoundFile, type SoundRules } from './rules';
import { TickList } from '../common/TickList';

export interface SoundChoice {
  key: string;
  sound: SoundFile;
  family: SoundFamily;
  ticked: boolean;
}

/** How the SFX player is written through the common include writer: guarded by kind alone. */
export function sfxIncludeExport(rules: SoundRules, count: number): IncludeExport {
  return {
    kind: 'sfx',
    target: null,
    normalise: (name) => rules.includeName(name),
    refusal: 'SFX player names must stay inside src/ and cannot contain folder traversal.',
    what: 'SFX player include',
    failureWhat: 'SFX player include',
    successTail: ` from ${count} selected sound assets.`,
  };
}

/**
 * The sounds the export offers: every listed sound file of the editor's family, in the
 * project's order, the one being edited taken from memory (first, when the project does not
 * list it yet); files that cannot be read are left out.
 */
export function soundChoices(rules: SoundRules, assets: ProjectAsset[], family: SoundFamily, current: { path: string | null; sound: SoundFile }): SoundChoice[] {
  const choices: SoundChoice[] = [];
  for (const a of assets) {
    if (a.path === current.path) {
      choices.push({ key: a.path, sound: current.sound, family, ticked: true });
      continue;
    }
    const own = familyOfFile(rules, a.fileName, a.text);
    if (own !== family) continue;
    try {
      choices.push({ key: a.path, sound: rules.read(a.text, own), family: own, ticked: true });
    } catch {
      // A sound that cannot be read is left out of the list.
    }
  }
  if (!current.path || !choices.some((c) => c.key === current.path)) choices.unshift({ key: current.path ?? '(current)', sound: current.sound, family, ticked: true });
  return choices;
}

const FAMILY_LABELS: Record<SoundFamily, string> = { c64: 'C64', nes: 'NES', atari7800: 'Atari 7800', amiga: 'Amiga' };

const WORDING: ExportWording = {
  eyebrow: 'Sound Editor',
  title: 'Export SFX player',
  intro: 'Choose the sounds to place in one reusable player include. Each selected sound gets its own SFX_PLAY_* procedure.',
  nameNote: 'Type a new name, or choose an existing SFX player include to replace. .mbi is appended when writing.',
  existingLabel: 'Choose existing SFX player include',
  existingLoading: 'Loading existing includes and sounds…',
  existingNone: 'No existing .mbi files found in src/.',
  existingChoose: 'Select an existing SFX player include…',
  safeLoading: 'Loading existing includes and sounds…',
  safeSome: (n) => `${n} existing include(s) available.`,
  safeNone: 'No existing .mbi files found in src/.',
  loadFailure: (error) => `Could not load sounds for export: ${error}`,
  submit: 'Export SFX player',
};

export function SoundExportDialog({
  ops,
  rules,
  family,
  current,
  onPlay,
  onClose,
  onExported,
}: {
  ops: WorkshopOperations;
  rules: SoundRules;
  family: SoundFamily;
  current: { path: string | null; sound: SoundFile };
  onPlay(sound: SoundFile): void;
  onClose(): void;
  onExported(fileName: string): void;
}) {
  const [choices, setChoices] = useState<SoundChoice[] | null>(null);
  const selected = (choices ?? []).filter((c) => c.ticked);

  const build = async () => {
    if (selected.length === 0) throw new Error('Select at least one sound to export.');
    const sounds = selected.map((c) => c.sound);
    try {
      return await offThread<string>({ kind: 'call', name: 'soundExport', args: { sounds } }, () => rules.player(sounds));
    } catch (error) {
      ops.report('error', `Could not generate SFX player: ${error instanceof Error ? error.message : String(error)}`);
      throw error;
    }
  };

  return (
    <ExportDialogFrame
      ops={ops}
      wording={WORDING}
      kind="sfx"
      include={sfxIncludeExport(rules, selected.length)}
      defaultName="sfx_player"
      loadSources={async () => setChoices(soundChoices(rules, await ops.listAssets('sounds', SOUND_SUFFIXES), family, current))}
      onLoadFailed={() => setChoices(soundChoices(rules, [], family, current))}
      checkName={(name) => {
        const path = rules.includeName(name);
        if (!path) throw new Error('Enter a valid include name without folder traversal.');
        return path;
      }}
      build={build}
      onClose={onClose}
      onExported={onExported}
      className="sound-export"
    >
      <TickList
        className="sound-export-list"
        legend="Sounds to include"
        loading="Loading Sound Editor projects…"
        none="No matching Sound Editor projects are available."
        choices={choices}
        setChoices={setChoices}
        row={(c, box) => (
          <div key={c.key} className="sound-row">
            <label className="sound-check">
              {box}
              {c.sound.name}
              <span className="workshop-note-inline">
                {FAMILY_LABELS[c.family]} · {c.sound.steps.length} {c.sound.steps.length === 1 ? 'step' : 'steps'}
              </span>
            </label>
            <button type="button" aria-label={`Play ${c.sound.name}`} title={`Play ${c.sound.name}`} onClick={() => onPlay(c.sound)}>
              ▶
            </button>
          </div>
        )}
      />
    </ExportDialogFrame>
  );
}
