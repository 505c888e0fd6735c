/// <reference lib="webworker" />
// Decodes a picture and converts it into a sprite frame off the window's thread: a large
// picture takes longer than a display frame to decode and to convert. The worker runs its own
// instance of core, whose bytes the window hands over with the first request.
import createCoreModule, { type CoreModule } from '../../core/generated/core.js';

interface Request {
  id: number;
  wasm?: Uint8Array;
  blob: Blob;
  multicolor: boolean;
}

let module: Promise<CoreModule> | null = null;

async function convert(m: CoreModule, blob: Blob, multicolor: boolean): Promise<number[][]> {
  const bitmap = await createImageBitmap(blob);
  const { width, height } = bitmap;
  const canvas = new OffscreenCanvas(width, height);
  const g = canvas.getContext('2d');
  if (!g) throw new Error('no 2d context');
  g.drawImage(bitmap, 0, 0);
  bitmap.close();
  const rgba = g.getImageData(0, 0, width, height).data;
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

self.onmessage = async (event: MessageEvent<Request>) => {
  const { id, wasm, blob, multicolor } = event.data;
  try {
    if (!module) {
      if (!wasm) throw new Error('core was not handed over');
      module = createCoreModule({ wasmBinary: wasm });
    }
    const frame = await convert(await module, blob, multicolor);
    self.postMessage({ id, frame });
  } catch (error) {
    self.postMessage({ id, error: String(error) });
  }
};
