import type { Core } from '../../core';
import { wavBlob } from '../common/wav';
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

/**
 * Core's preview render as the render loop sees it, whichever instance of core runs it: the
 * worker's through its binary door, or the window's where no worker runs.
 */
export interface SliceDoor {
  start(request: PreviewRequest): { id: number; totalSamples: number };
  /**
   * The next slice as 16-bit stereo frames, valid until the next call (it may be a view of core's
   * memory), and whether the render is done; null when the render was cancelled or replaced.
   */
  slice(id: number, samples: number): { frames: Int16Array; done: boolean } | null;
  cancel(id: number): void;
}

export interface RenderHooks {
  stopped(): boolean;
  /** Whether the audio heard is running out and wants what is rendered so far. */
  wantsMore(): boolean;
  /** The WAV of what is rendered so far, before the render ends. */
  part(audio: Blob): void;
  /** The whole percent rendered, as its text, after each slice. */
  progress?(note: string): void;
}

/**
 * A preview rendered slice by slice into one buffer the size of the whole preview, so no slice
 * is copied twice. Once a slice's worth past `heardFrom` (seconds: where the listener starts) is
 * rendered, and then whenever the audio heard is running out, the WAV of what is rendered so far
 * is handed on; the answer is the whole preview's WAV, or null when the render was stopped or
 * replaced. It pauses between slices so a stop can arrive.
 */
export async function renderPreview(door: SliceDoor, request: PreviewRequest, hooks: RenderHooks, heardFrom = 0): Promise<Blob | null> {
  const started = door.start(request);
  const samples = new Int16Array(started.totalSamples * 2);
  const wav = (length: number) => wavBlob(samples.subarray(0, length), 2, PREVIEW_RATE);
  const firstPart = (Math.round(Math.max(0, heardFrom) * PREVIEW_RATE) + SLICE_SAMPLES) * 2;
  let at = 0;
  let first = true;
  for (;;) {
    const slice = door.slice(started.id, SLICE_SAMPLES);
    if (!slice) return null;
    samples.set(slice.frames, at);
    at += slice.frames.length;
    if (slice.done) return wav(at);
    hooks.progress?.(String(Math.floor((100 * at) / samples.length)));
    if (first ? at >= firstPart : hooks.wantsMore()) {
      hooks.part(wav(at));
      first = false;
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (hooks.stopped()) {
      door.cancel(started.id);
      return null;
    }
  }
}

/** The window's own instance of core as the door, for where no worker runs. */
export function windowDoor(core: Core): SliceDoor {
  return {
    start: (request) => core.call<{ id: number; totalSamples: number }>('sidRenderStart', request),
    slice: (id, samples) => core.sidRenderSlice(id, samples),
    cancel: (id) => void core.call('sidRenderCancel', { id }),
  };
}

/** The key under which a finished render is reused: the same request plays the same audio. */
export const previewKey = (r: PreviewRequest) => JSON.stringify(r);

/** How far a render has got: its length in seconds, and the percent once a slice is in. */
export interface RenderProgress {
  seconds: number;
  percent?: number;
}

/**
 * The render's progress outside the screen's state, so only the line that shows it redraws;
 * listeners hear at most one change a display frame, however fast the slices arrive.
 */
export class RenderProgressStore {
  private value: RenderProgress | null = null;
  private listeners = new Set<() => void>();
  private frame: number | null = null;

  readonly subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  readonly get = () => this.value;

  start(seconds: number): void {
    this.set({ seconds }, true);
  }
  update(percent: number): void {
    if (this.value && this.value.percent !== percent) this.set({ ...this.value, percent }, false);
  }
  clear(): void {
    if (this.value) this.set(null, true);
  }

  private set(value: RenderProgress | null, now: boolean): void {
    this.value = value;
    if (now) {
      if (this.frame !== null) cancelAnimationFrame(this.frame);
      this.frame = null;
      return this.notify();
    }
    if (this.frame !== null) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = null;
      this.notify();
    });
  }
  private notify(): void {
    for (const l of this.listeners) l();
  }
}
