import type { Core } from '../../core';
import { offThread } from '../common/worker';
import type { Tune } from './rules';

export const PREVIEW_RATE = 44100;
/** Two seconds of audio a slice, so the first slice plays while later ones render. */
export const SLICE_SAMPLES = 2 * PREVIEW_RATE;

export interface PreviewRequest {
  tune: Tune;
  /** Index of a pattern to preview alone; the song when absent. */
  pattern?: number;
  seconds?: number;
  audition?: boolean;
}

/** 16-bit stereo interleaved frames as a WAV file; with `length`, room for that many samples. */
export function wavOf(frames: Int16Array, length = frames.length): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(44 + length * 2);
  const view = new DataView(bytes.buffer);
  const text = (at: number, s: string) => [...s].forEach((ch, i) => view.setUint8(at + i, ch.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, 36 + length * 2, true);
  text(8, 'WAVEfmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 2, true);
  view.setUint32(24, PREVIEW_RATE, true);
  view.setUint32(28, PREVIEW_RATE * 4, true);
  view.setUint16(32, 4, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, length * 2, true);
  new Int16Array(bytes.buffer, 44).set(frames);
  return bytes;
}

interface Slice {
  frames: number[];
  done: boolean;
  rendered: number;
  totalSamples: number;
}

/**
 * One preview render in the workshops' worker, slice by slice. `onAudio` gets the WAV of what
 * is rendered so far after the first slice, whenever `wantMore()` says the audio is running
 * out, and at the end. A newer render replaces this one in core, so `cancel` only has to stop
 * asking for slices.
 */
export class PreviewRender {
  private stopped = false;
  private chunks: Int16Array[] = [];
  private length = 0;
  readonly finished: Promise<Uint8Array<ArrayBuffer> | null>;

  constructor(
    private core: Core,
    request: PreviewRequest,
    onAudio: (wav: Uint8Array<ArrayBuffer>, first: boolean, done: boolean) => void,
    wantMore: () => boolean,
    onProgress: (progress: number) => void = () => {},
  ) {
    this.finished = this.run(request, onAudio, wantMore, onProgress);
  }

  private call<T>(name: string, args: object): Promise<T> {
    return offThread<T>({ kind: 'call', name, args }, () => this.core.call<T>(name, args));
  }

  /** What is rendered so far as one WAV, written straight into the file's buffer. */
  private wav(): Uint8Array<ArrayBuffer> {
    const bytes = wavOf(new Int16Array(0), this.length);
    const samples = new Int16Array(bytes.buffer, 44, this.length);
    let at = 0;
    for (const c of this.chunks) {
      samples.set(c, at);
      at += c.length;
    }
    return bytes;
  }

  private async run(request: PreviewRequest, onAudio: (wav: Uint8Array<ArrayBuffer>, first: boolean, done: boolean) => void, wantMore: () => boolean, onProgress: (p: number) => void) {
    const started = await this.call<{ id: number; totalSamples: number }>('sidRenderStart', request);
    let first = true;
    for (;;) {
      if (this.stopped) {
        await this.call('sidRenderCancel', { id: started.id }).catch(() => null);
        return null;
      }
      const slice = await this.call<Slice>('sidRenderSlice', { id: started.id, samples: SLICE_SAMPLES });
      if (this.stopped) continue;
      const chunk = Int16Array.from(slice.frames);
      this.chunks.push(chunk);
      this.length += chunk.length;
      onProgress(started.totalSamples ? slice.rendered / started.totalSamples : 1);
      if (slice.done) {
        const wav = this.wav();
        onAudio(wav, first, true);
        return wav;
      }
      if (first || wantMore()) {
        onAudio(this.wav(), first, false);
        first = false;
      }
    }
  }

  cancel(): void {
    this.stopped = true;
  }
}

/** The key under which a finished render is reused: the same request plays the same audio. */
export const previewKey = (r: PreviewRequest) => JSON.stringify(r);
