import type { Core } from '../../core';
import { offThreadCancellable } from '../common/worker';
import type { Song } from './rules';

/**
 * The song's preview: mixed in the workshops' worker a few voices a step, with the status line
 * following its progress, and handed back as WAV bytes to play through an audio element.
 */

export interface Mixing {
  /** The WAV, or null when the mix was cancelled. */
  result: Promise<Uint8Array | null>;
  cancel(): void;
}

/** The same mix on this thread, for where no worker runs. */
async function mixHere(core: Core, song: Song, seconds: number | undefined, progress: (note: string) => void, stopped: () => boolean): Promise<Uint8Array | null> {
  const mix = core.call<{ id: number; status: string }>('musicMixStart', { song, seconds });
  progress(mix.status);
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (stopped()) {
      core.call('musicMixCancel', { id: mix.id });
      return null;
    }
    const step = core.call<{ done: boolean; status: string }>('musicMixStep', { id: mix.id, voices: 48 });
    progress(step.status);
    if (step.done) return core.musicMixWav(mix.id);
  }
}

/** `seconds` mixes only the song's opening. */
export function startMix(core: Core, song: Song, progress: (note: string) => void, seconds?: number): Mixing {
  return offThreadCancellable<Uint8Array | null>({ kind: 'musicMix', song, seconds }, (p, stopped) => mixHere(core, song, seconds, p, stopped), progress);
}
