import { coreWasmBytes } from '../../core';

/** Pixels decoded in the web view, for workshops that import pictures. */
export interface DecodedImage {
  width: number;
  height: number;
  rgba: Uint8ClampedArray;
}

/** Larger than this on either side is refused before any pixel is decoded. */
export const MAX_IMAGE_SIDE = 8192;

/**
 * Decodes an image file's bytes to RGBA. Rejects what is not an image, is empty, or is larger
 * than MAX_IMAGE_SIDE on a side: the size is read from the file's header when the image
 * element loads, before its pixels are decoded (a 20,000-pixel square alone would need 1.6 GB).
 */
/** Loads the image's header: its size, without decoding its pixels. */
async function loadImage(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  await new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error('not an image'));
    image.src = url;
  });
  const width = image.naturalWidth;
  const height = image.naturalHeight;
  if (width === 0 || height === 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) throw new Error('unusable image size');
  return image;
}

export async function decodeImage(data: Uint8Array | Blob): Promise<DecodedImage> {
  const blob = data instanceof Blob ? data : new Blob([data as BlobPart]);
  const url = URL.createObjectURL(blob);
  try {
    const image = await loadImage(url);
    const width = image.naturalWidth;
    const height = image.naturalHeight;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const g = canvas.getContext('2d', { willReadFrequently: true });
    if (!g) throw new Error('no 2d context');
    g.drawImage(image, 0, 0);
    return { width, height, rgba: g.getImageData(0, 0, width, height).data };
  } finally {
    URL.revokeObjectURL(url);
  }
}

let worker: Worker | null = null;
let workerFailed = false;
let nextId = 1;
const waiting = new Map<number, { resolve(frame: number[][]): void; reject(error: Error): void }>();

function imageWorker(): Worker | null {
  if (worker || workerFailed) return worker;
  try {
    worker = new Worker(new URL('./imageWorker.ts', import.meta.url), { type: 'module' });
    worker.postMessage({ id: 0, wasm: coreWasmBytes(), blob: new Blob([]), multicolor: false });
    worker.onmessage = (event: MessageEvent<{ id: number; frame?: number[][]; error?: string }>) => {
      const job = waiting.get(event.data.id);
      if (!job) return;
      waiting.delete(event.data.id);
      if (event.data.frame) job.resolve(event.data.frame);
      else job.reject(new Error(event.data.error ?? 'conversion failed'));
    };
    worker.onerror = () => {
      workerFailed = true;
      worker = null;
      for (const job of waiting.values()) job.reject(new Error('the image worker stopped'));
      waiting.clear();
    };
  } catch {
    workerFailed = true;
    worker = null;
  }
  return worker;
}

/**
 * An image file converted into a C64 sprite frame: its size is checked here from the header,
 * then a worker decodes and converts it so the window keeps drawing. Where no worker can run
 * (the unit tests' environment), `fallback` converts decoded pixels on this thread.
 */
export async function imageToSpriteFrame(
  data: Uint8Array | Blob,
  multicolor: boolean,
  fallback: (image: DecodedImage) => number[][] | null,
): Promise<number[][]> {
  const blob = data instanceof Blob ? data : new Blob([data as BlobPart]);
  const url = URL.createObjectURL(blob);
  try {
    await loadImage(url);
  } finally {
    URL.revokeObjectURL(url);
  }
  const w = imageWorker();
  if (!w) {
    const frame = fallback(await decodeImage(blob));
    if (!frame) throw new Error('unusable image');
    return frame;
  }
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    w.postMessage({ id, blob, multicolor });
  });
}
