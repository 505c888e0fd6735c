import type { CoreModule } from './generated/core.js';
import coreWasmUrl from './generated/core.wasm?url';
import { instantiateCore } from './instantiate';
import { ResidentTexts } from './resident';
import { renderSoundWav } from './soundWav';
import { pictureFrameIn } from './picture';

declare global {
  /**
   * core.wasm, compiled: the page's boot script (public/core-boot.js) starts the download before
   * the page's own script has been read, so the two overlap.
   */
  var marrowCoreWasm: Promise<WebAssembly.Module> | undefined;
}

export interface SupportLevel {
  level: 'supported' | 'preview' | 'new';
  badge: string;
  tooltip: string;
}

export interface MachineEntry {
  id: string;
  label: string;
  levelLabel: string;
  level: SupportLevel;
}

/** An error raised by core itself: bad arguments or a failed computation. */
export class CoreError extends Error {}

/**
 * The front end's door into core.wasm. Quick calls run here on the main thread; each is a
 * name with JSON arguments, answered synchronously.
 */
export class Core {
  constructor(private readonly module: CoreModule) {}

  private readonly resident = new ResidentTexts();

  call<T>(name: string, args: object = {}): T {
    return this.callThrough(this.module._marrow_core_call, name, args);
  }

  /**
   * A language call against this instance's language session: each text is sent once, then
   * named by id, or sent as the edit that changed it, and its analysis stays in core until the
   * text changes. The same answers as call(); the texts must be well-formed UTF-16.
   */
  languageCall<T>(name: string, args: object): T {
    let value: T;
    try {
      value = this.callThrough(this.module._marrow_language_call, name, this.resident.prepare(args));
    } catch (error) {
      this.resident.reset();
      throw error;
    }
    const gone = this.resident.unused();
    if (gone.length) this.callThrough(this.module._marrow_language_call, 'languageForget', { ids: gone });
    return value;
  }

  private callThrough<T>(door: (name: number, args: number) => number, name: string, args: object): T {
    const m = this.module;
    const nameText = this.toHeap(name);
    const argsText = this.toHeap(JSON.stringify(args));
    try {
      const out = door(nameText, argsText);
      if (!out) throw new CoreError(`core call ${name} ran out of memory`);
      const text = m.UTF8ToString(out);
      m._marrow_core_free(out);
      const answer = JSON.parse(text) as { ok: boolean; value?: T; error?: string };
      if (!answer.ok) throw new CoreError(answer.error ?? `core call ${name} failed`);
      return answer.value as T;
    } finally {
      m._free(nameText);
      m._free(argsText);
    }
  }

  machines(verified: readonly string[] = []): MachineEntry[] {
    return this.call('machines', { verified });
  }
  targetFamily(target: string): string {
    return this.call('targetFamily', { target });
  }
  targetLabel(target: string): string {
    return this.call('targetLabel', { target });
  }
  targetLevel(target: string, verified: readonly string[] = []): SupportLevel {
    return this.call('targetLevel', { target, verified });
  }
  labelWithLevel(target: string, verified: readonly string[] = []): string {
    return this.call('labelWithLevel', { target, verified });
  }

  /**
   * A C64 sprite frame from RGBA pixels: 21 rows of 24 (standard) or 12 (multicolour) cells.
   * Null when the image cannot become a frame (empty or too large).
   */
  spriteImageToFrame(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number, multicolor: boolean): number[][] | null {
    const m = this.module;
    const input = m._malloc(Math.max(1, rgba.length));
    const out = m._malloc(21 * 24);
    if (!input || !out) {
      if (input) m._free(input);
      if (out) m._free(out);
      return null;
    }
    try {
      m.HEAPU8.set(rgba, input);
      if (m._marrow_sprite_image_to_frame(input, rgba.length, width, height, multicolor ? 1 : 0, out) !== 0) return null;
      const cells = m.HEAPU8.slice(out, out + 21 * 24);
      const cols = multicolor ? 12 : 24;
      return Array.from({ length: 21 }, (_, r) => Array.from(cells.subarray(r * 24, r * 24 + cols)));
    } finally {
      m._free(input);
      m._free(out);
    }
  }

  /**
   * A frame of an NES, Atari 8-bit, Atari 7800 or Apple II sprite from RGBA pixels, shaped and
   * coloured as `sprite` (the asset's file object) says. Null when the picture cannot become one.
   */
  machinePictureToFrame(machine: string, sprite: unknown, rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): number[][] | null {
    return pictureFrameIn(this.module, machine, sprite, rgba, width, height);
  }

  /**
   * The next slice of SID preview render `id` as 16-bit stereo, left and right interleaved, and
   * whether the preview is done; null when the render was cancelled or replaced.
   */
  sidRenderSlice(id: number, samples = 88200): { frames: Int16Array; done: boolean } | null {
    const m = this.module;
    const out = m._malloc(samples * 4);
    const done = m._malloc(4);
    try {
      if (!out || !done) throw new Error('core ran out of memory for a SID preview slice');
      const n = m._marrow_sid_render_slice(id, samples, out, samples, done);
      if (n < 0) return null;
      // Views of the heap are taken after the call: rendering may have grown the memory.
      return { frames: m.HEAP16.slice(out >> 1, (out >> 1) + n * 2), done: m.HEAP32[done >> 2] !== 0 };
    } finally {
      if (out) m._free(out);
      if (done) m._free(done);
    }
  }

  /**
   * A Sound Editor preview as WAV bytes, rendered from the sound's file record; throws a
   * CoreError with the reason when the sound cannot be rendered.
   */
  soundRenderWav(sound: object): Uint8Array {
    try {
      return renderSoundWav(this.module, sound);
    } catch (error) {
      throw new CoreError(error instanceof Error ? error.message : String(error));
    }
  }

  /** The WAV of finished preview mix `id` (musicMixStart, musicMixStep); null without one. */
  musicMixWav(id: number): Uint8Array | null {
    const m = this.module;
    const size = m._malloc(4);
    try {
      const out = m._marrow_music_mix_wav(id, size);
      if (!out) return null;
      const bytes = m.HEAPU8.slice(out, out + m.HEAP32[size >> 2]);
      m._marrow_core_free(out);
      return bytes;
    } finally {
      m._free(size);
    }
  }

  /**
   * The binary doors of a tile map held in core (`tilemapSessionOpen`): painted cells of the
   * first layer as (cell index, value) pairs, a whole layer, the NES CHR pixels (256 × 64
   * values). Each answers whether core took them; a refusal changes nothing.
   */
  tilemapPutCells(session: number, pairs: Int32Array): boolean {
    return this.withHeap(pairs, (ptr) => this.module._marrow_tilemap_put_cells(session, ptr, pairs.length)) === 0;
  }
  tilemapPutLayer(session: number, layer: number, cells: Int32Array): boolean {
    return this.withHeap(cells, (ptr) => this.module._marrow_tilemap_put_layer(session, layer, ptr, cells.length)) === 0;
  }
  tilemapPutNesTiles(session: number, pixels: Uint8Array): boolean {
    return this.withHeap(pixels, (ptr) => this.module._marrow_tilemap_put_nes_tiles(session, ptr, pixels.length)) === 0;
  }
  /** The cells of one layer of a held map, row-major (−1 empty); null without that layer. */
  tilemapLayer(session: number, layer: number): Int32Array | null {
    const m = this.module;
    const count = m._marrow_tilemap_layer(session, layer, 0, 0);
    if (count < 0) return null;
    const out = m._malloc(Math.max(4, count * 4));
    if (!out) throw new CoreError('core ran out of memory for a tile map layer');
    try {
      m._marrow_tilemap_layer(session, layer, out, count);
      return m.HEAP32.slice(out >> 2, (out >> 2) + count);
    } finally {
      m._free(out);
    }
  }

  private withHeap(data: Int32Array | Uint8Array, run: (ptr: number) => number): number {
    const m = this.module;
    const ptr = m._malloc(Math.max(4, data.byteLength));
    if (!ptr) throw new CoreError('core ran out of memory');
    try {
      m.HEAPU8.set(new Uint8Array(data.buffer, data.byteOffset, data.byteLength), ptr);
      return run(ptr);
    } finally {
      m._free(ptr);
    }
  }

  private toHeap(text: string): number {
    const size = this.module.lengthBytesUTF8(text) + 1;
    const ptr = this.module._malloc(size);
    this.module.stringToUTF8(text, ptr, size);
    return ptr;
  }
}

// Performance entries that time the load; the start-up benchmark reads them from the real app.
const CORE_LOAD_MARK = 'marrow.core.load.start';
const CORE_LOAD_MEASURE = 'marrow.core.load';

// The shell's own scheme answers XMLHttpRequest but not fetch.
function download(url: string): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    xhr.onload = () => (xhr.status === 200 && xhr.response ? resolve(xhr.response as ArrayBuffer) : reject(new Error(`core.wasm could not be loaded (status ${xhr.status})`)));
    xhr.onerror = () => reject(new Error('core.wasm could not be loaded'));
    xhr.send();
  });
}

let compiled: Promise<WebAssembly.Module> | null = null;

/**
 * core.wasm compiled once for this page or worker: a worker is handed the window's module
 * (provideCoreWasm), the window takes the one its boot script started, and only without either
 * is it downloaded here.
 */
export function coreWasmModule(): Promise<WebAssembly.Module> {
  const here = () => download(coreWasmUrl).then((bytes) => WebAssembly.compile(bytes));
  // The development server has no built assets/ folder for the boot script to find.
  compiled ??= globalThis.marrowCoreWasm?.catch(here) ?? here();
  return compiled;
}

/** Hands this thread the compiled core.wasm, as a worker receives it from the window. */
export function provideCoreWasm(module: Promise<WebAssembly.Module>): void {
  compiled = module;
}

async function instantiate(): Promise<Core> {
  performance.mark(CORE_LOAD_MARK);
  const module = await instantiateCore(await coreWasmModule());
  performance.measure(CORE_LOAD_MEASURE, CORE_LOAD_MARK);
  return new Core(module);
}

let loading: Promise<Core> | null = null;

/** Loads core.wasm once; later calls share the same instance. */
export function loadCore(): Promise<Core> {
  loading ??= instantiate();
  return loading;
}

