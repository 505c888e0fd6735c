/// <reference lib="webworker" />
// Runs a workshop's long core work off the window's thread: decoding and converting a large
// picture, and generating a long include, each take longer than a display frame. The worker
// runs its own instance of core, whose compiled module the window hands over with its first
// message; jobs sent before it wait for it.
import type { CoreModule } from '../../core/generated/core.js';
import { renderSoundWav } from '../../core/soundWav';
import { instantiateCore } from '../../core/instantiate';
import { pictureFrameIn } from '../../core/picture';
import { renderPreview, SLICE_SAMPLES, type PreviewRequest, type SliceDoor } from '../sidmusic/preview';

export type WorkerJob =
  | { kind: 'image'; blob: Blob; multicolor: boolean }
  | { kind: 'picture'; blob: Blob; machine: string; sprite: unknown }
  | { kind: 'call'; name: string; args: unknown }
  /** A call whose arguments are already JSON text (a large map), so the window never parses them. */
  | { kind: 'callText'; name: string; argsText: string }
  | { kind: 'soundWav'; sound: object }
  | { kind: 'musicMix'; song: unknown; seconds?: number }
  | { kind: 'sidPreview'; request: PreviewRequest; heardFrom?: number };

interface Message {
  id: number;
  wasm?: WebAssembly.Module;
  job?: WorkerJob;
  /** Stops job `cancel` at its next step. */
  cancel?: number;
  /** Job `more` hands on the part it has made so far at its next step. */
  more?: number;
}

const cancelled = new Set<number>();
const wanted = new Set<number>();

let handOver: (wasm: WebAssembly.Module) => void = () => {};
const module: Promise<CoreModule> = new Promise<WebAssembly.Module>((resolve) => (handOver = resolve)).then(instantiateCore);

function heapText(m: CoreModule, text: string): number {
  const size = m.lengthBytesUTF8(text) + 1;
  const ptr = m._malloc(size);
  m.stringToUTF8(text, ptr, size);
  return ptr;
}

function call(m: CoreModule, name: string, args: unknown): unknown {
  return callText(m, name, JSON.stringify(args));
}

function callText(m: CoreModule, name: string, argsText: string): unknown {
  const namePtr = heapText(m, name);
  const argsPtr = heapText(m, argsText);
  try {
    const out = m._marrow_core_call(namePtr, argsPtr);
    if (!out) throw new Error(`core call ${name} ran out of memory`);
    const answer = JSON.parse(m.UTF8ToString(out)) as { ok: boolean; value?: unknown; error?: string };
    m._marrow_core_free(out);
    if (!answer.ok) throw new Error(answer.error ?? `core call ${name} failed`);
    return answer.value;
  } finally {
    m._free(namePtr);
    m._free(argsPtr);
  }
}

/** The image file's pixels as RGBA bytes, decoded in the worker. */
async function pixelsOf(blob: Blob): Promise<{ rgba: Uint8ClampedArray; width: number; height: number }> {
  const bitmap = await createImageBitmap(blob);
  const { width, height } = bitmap;
  const canvas = new OffscreenCanvas(width, height);
  const g = canvas.getContext('2d');
  if (!g) throw new Error('no 2d context');
  g.drawImage(bitmap, 0, 0);
  bitmap.close();
  return { rgba: g.getImageData(0, 0, width, height).data, width, height };
}

async function image(m: CoreModule, blob: Blob, multicolor: boolean): Promise<number[][]> {
  const { rgba, width, height } = await pixelsOf(blob);
  const input = m._malloc(rgba.length);
  const out = m._malloc(21 * 24);
  try {
    if (!input || !out) throw new Error('out of memory');
    m.HEAPU8.set(rgba, input);
    if (m._marrow_sprite_image_to_frame(input, rgba.length, width, height, multicolor ? 1 : 0, out) !== 0) throw new Error('unusable image');
    const cells = m.HEAPU8.slice(out, out + 21 * 24);
    const cols = multicolor ? 12 : 24;
    return Array.from({ length: 21 }, (_, r) => Array.from(cells.subarray(r * 24, r * 24 + cols)));
  } finally {
    if (input) m._free(input);
    if (out) m._free(out);
  }
}

async function picture(m: CoreModule, blob: Blob, machine: string, sprite: unknown): Promise<number[][]> {
  const { rgba, width, height } = await pixelsOf(blob);
  const frame = pictureFrameIn(m, machine, sprite, rgba, width, height);
  if (!frame) throw new Error('unusable image');
  return frame;
}

/**
 * The SID preview render through core's binary door: each slice is written as 16-bit stereo
 * into one buffer of core's memory and copied from there into the preview's own, never as JSON.
 */
function sidDoor(m: CoreModule): SliceDoor & { close(): void } {
  const out = m._malloc(SLICE_SAMPLES * 4);
  const done = m._malloc(4);
  if (!out || !done) throw new Error('core ran out of memory for a SID preview slice');
  return {
    start: (request) => call(m, 'sidRenderStart', request) as { id: number; totalSamples: number },
    slice(id, samples) {
      const n = m._marrow_sid_render_slice(id, Math.min(samples, SLICE_SAMPLES), out, SLICE_SAMPLES, done);
      if (n < 0) return null;
      // Views of the heap are taken after the call: rendering may have grown the memory.
      return { frames: m.HEAP16.subarray(out >> 1, (out >> 1) + n * 2), done: m.HEAP32[done >> 2] !== 0 };
    },
    cancel: (id) => void call(m, 'sidRenderCancel', { id }),
    close() {
      m._free(out);
      m._free(done);
    },
  };
}

/** A SID preview: its parts and its whole leave as WAV Blobs, built here and not in the window. */
async function sidPreview(m: CoreModule, id: number, request: PreviewRequest, heardFrom?: number): Promise<Blob | null> {
  const door = sidDoor(m);
  try {
    return await renderPreview(door, request, {
      stopped: () => cancelled.delete(id),
      wantsMore: () => wanted.delete(id),
      part: (audio) => self.postMessage({ id, part: audio }),
      progress: (note) => self.postMessage({ id, progress: note }),
    }, heardFrom);
  } finally {
    door.close();
    cancelled.delete(id);
    wanted.delete(id);
  }
}

/**
 * A song's preview mix, a few voices a step, reporting each step's status and yielding between
 * steps so a cancel can arrive; the WAV bytes, or null when cancelled.
 */
async function musicMix(m: CoreModule, id: number, song: unknown, seconds?: number): Promise<Blob | null> {
  const mix = call(m, 'musicMixStart', { song, seconds }) as { id: number; status: string };
  self.postMessage({ id, progress: mix.status });
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (cancelled.delete(id)) {
      call(m, 'musicMixCancel', { id: mix.id });
      return null;
    }
    const step = call(m, 'musicMixStep', { id: mix.id, voices: 48 }) as { done: boolean; status: string };
    self.postMessage({ id, progress: step.status });
    if (step.done) break;
  }
  const size = m._malloc(4);
  try {
    const out = m._marrow_music_mix_wav(mix.id, size);
    if (!out) throw new Error('the mix has no audio');
    const audio = new Blob([m.HEAPU8.subarray(out, out + m.HEAP32[size >> 2]) as Uint8Array<ArrayBuffer>], { type: 'audio/wav' });
    m._marrow_core_free(out);
    return audio;
  } finally {
    m._free(size);
  }
}

self.onmessage = async (event: MessageEvent<Message>) => {
  const { id, wasm, job } = event.data;
  if (wasm) handOver(wasm);
  if (event.data.cancel !== undefined) cancelled.add(event.data.cancel);
  if (event.data.more !== undefined) wanted.add(event.data.more);
  if (!job) return;
  try {
    const m = await module;
    if (job.kind === 'soundWav') {
      // The WAV's buffer moves to the window rather than being copied.
      const wav = renderSoundWav(m, job.sound);
      self.postMessage({ id, value: wav }, [wav.buffer]);
      return;
    }
    const value =
      job.kind === 'image' ? await image(m, job.blob, job.multicolor) : job.kind === 'picture'
          ? await picture(m, job.blob, job.machine, job.sprite)
          : job.kind === 'musicMix'
            ? await musicMix(m, id, job.song, job.seconds)
            : job.kind === 'callText'
              ? callText(m, job.name, job.argsText)
              : job.kind === 'sidPreview'
                ? await sidPreview(m, id, job.request, job.heardFrom)
                : call(m, job.name, job.args);
    self.postMessage({ id, value });
  } catch (error) {
    self.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
