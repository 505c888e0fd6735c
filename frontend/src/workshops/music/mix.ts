import type { Core } from '../../core';
import type { StartRender } from '../common/audioPreview';
import { offThreadCancellable, type CancellableJob, type JobHooks } from '../common/worker';
import type { Song } from './rules';

/**
 * The song's preview: mixed in the workshops' worker a few voices a step, with the status line
 * following its progress, and handed back as a WAV Blob to play through an audio element.
 */

/** The same mix on this thread, for where no worker runs. */
async function mixHere(core: Core, song: Song, seconds: number | undefined, hooks: JobHooks): Promise<Blob | null> {
  const mix = core.call<{ id: number; status: string }>('musicMixStart', { song, seconds });
  hooks.progress(mix.status);
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (hooks.stopped()) {
      core.call('musicMixCancel', { id: mix.id });
      return null;
    }
    const step = core.call<{ done: boolean; status: string }>('musicMixStep', { id: mix.id, voices: 48 });
    hooks.progress(step.status);
    if (step.done) {
      const wav = core.musicMixWav(mix.id);
      return wav && new Blob([wav as Uint8Array<ArrayBuffer>], { type: 'audio/wav' });
    }
  }
}

/** `seconds` mixes only the song's opening. */
export function startMix(core: Core, song: Song, progress: (note: string) => void, seconds?: number): CancellableJob<Blob | null> {
  return offThreadCancellable<Blob | null>({ kind: 'musicMix', song, seconds }, (hooks) => mixHere(core, song, seconds, hooks), progress);
}

/**
 * The song's preview as the audio preview renders it. With `opening`, those first seconds are
 * mixed on their own first, with the worker to themselves, and handed on to be heard at once;
 * the whole song is mixed after them.
 */
export function mixRender(core: Core, song: Song, progress: (note: string) => void, opening: number | null): StartRender {
  return (part) => {
    let cancelled = false;
    let mixing: CancellableJob<Blob | null> | null = null;
    const result = (async () => {
      if (opening !== null) {
        mixing = startMix(core, song, () => {}, opening);
        const first = await mixing.result;
        if (!first || cancelled) return null;
        part(first);
      }
      if (cancelled) return null;
      mixing = startMix(core, song, progress);
      return mixing.result;
    })();
    return {
      result,
      cancel: () => {
        cancelled = true;
        mixing?.cancel();
      },
    };
  };
}
