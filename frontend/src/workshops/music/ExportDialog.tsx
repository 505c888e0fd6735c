import { useRef } from 'react';
import { reason } from '../../editor/context';
import { ExportDialogFrame, includeNameCheck, type ExportWording } from '../common/ExportDialogFrame';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { offThread } from '../common/worker';
import type { MusicRules, PlayerExport, Song } from './rules';

/** How a Music Workshop player is written through the common include writer. */
export function musicIncludeExport(rules: MusicRules, target: string): IncludeExport {
  return {
    kind: 'music',
    target,
    normalise: (name) => rules.includeName(name),
    refusal: 'Music include names must stay inside src/ and cannot contain folder traversal.',
    what: 'Music Workshop include',
    failureWhat: 'music include',
  };
}

const MUSIC_EXPORT_WORDING: ExportWording = {
  eyebrow: 'Music Workshop',
  title: 'Export player include',
  intro: 'Write the song and its player to a reusable .mbi include for the chosen target.',
  nameNote: 'Type a new name below, or choose one of the existing music includes. The .mbi extension is added automatically.',
  existingLabel: 'Choose existing music include',
  existingLoading: 'Loading existing includes…',
  existingNone: 'No existing music includes',
  existingChoose: 'Select an existing music include…',
  safeLoading: 'Loading existing music includes…',
  safeSome: (n) => `${n} existing music include(s) available.`,
  safeNone: 'No existing music includes found in src/.',
  loadFailure: (error) => `Could not load existing includes: ${error}`,
  submit: 'Export .mbi',
};

function base64Bytes(text: string): number[] {
  const raw = atob(text);
  return Array.from(raw, (c) => c.charCodeAt(0));
}

/** The browser preview offers the bank as a download, byte for byte. */
function downloadBytes(name: string, bytes: number[]): void {
  const url = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** The marker's target of a player text: the guard compares the existing include against it. */
function markerTarget(text: string): string {
  return /target=(\S+)/.exec(text.slice(0, text.indexOf('\n')))?.[1] ?? '';
}

/**
 * The export dialog: the include name (the song's "<slug>-player.mbi"), the existing music
 * includes, and the player the Target API tab chose. The DMA player's sample bank is written
 * beside the include once the include itself is written.
 */
export function MusicExportDialog({
  ops,
  rules,
  song,
  previewTarget,
  projectTarget,
  compilerVersion,
  saveBank,
  onClose,
  onExported,
}: {
  ops: WorkshopOperations;
  rules: MusicRules;
  song: Song;
  previewTarget: string;
  projectTarget: string;
  compilerVersion: string;
  saveBank(path: string, bytes: number[]): Promise<void>;
  onClose(): void;
  onExported(fileName: string): void;
}) {
  // Made once for the dialog: the name, the marker's target and the bank all come from it.
  const made = useRef<PlayerExport | null>(null);
  let player: PlayerExport | null = made.current;
  if (!player) {
    try {
      player = rules.player(song, previewTarget, projectTarget, compilerVersion);
      made.current = player;
    } catch {
      player = null;
    }
  }

  const build = async () => {
    if (!player) throw new Error('The player could not be exported.');
    const args = { song, previewTarget, projectTarget, compilerVersion };
    try {
      const again = await offThread<PlayerExport>({ kind: 'call', name: 'musicPlayerExport', args }, () => rules.player(song, previewTarget, projectTarget, compilerVersion));
      made.current = again;
      return again.text;
    } catch {
      throw new Error('The player could not be exported.');
    }
  };

  const exported = async (fileName: string) => {
    const p = made.current;
    if (p?.bankFile) {
      const bytes = base64Bytes(p.bank);
      if (!ops.desktop) {
        downloadBytes(p.bankFile.split('/').pop() ?? 'music-samples.bin', bytes);
      } else {
        const path = ops.resolve(p.bankFile);
        try {
          if (!path) throw new Error('no project is open');
          await saveBank(path, bytes);
          ops.report('success', `Created the sample bank ${p.bankFile}`);
        } catch (error) {
          ops.report('error', `Could not create music include: ${reason(error)}`);
        }
      }
    }
    onExported(fileName);
  };

  return (
    <ExportDialogFrame
      ops={ops}
      wording={MUSIC_EXPORT_WORDING}
      kind="music"
      include={musicIncludeExport(rules, player ? markerTarget(player.text) : projectTarget)}
      defaultName={player?.includeName ?? 'music-player.mbi'}
      checkName={includeNameCheck(ops.rules, 'Enter a valid include name without folder traversal.')}
      build={build}
      onClose={onClose}
      onExported={(name) => void exported(name)}
      className="music-export"
    >
      <p className="workshop-note">
        Player: {player ? { portable: 'portable MUSIC_ player', atari7800: 'Atari 7800 two-voice TIA player', amigaSquare: 'Amiga Paula square-wave player', amigaDma: 'Amiga Paula DMA sample player', coco: 'CoCo timed DAC player' }[player.kind] : 'none'}
        {player?.bankFile ? ` · sample bank ${player.bankFile}` : ''}
      </p>
    </ExportDialogFrame>
  );
}
