import type { WorkerJob } from './coreWorker';
import { offThread } from './worker';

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

/**
 * An image file converted into a C64 sprite frame: its size is checked here from the header,
 * then the workshops' worker decodes and converts it so the window keeps drawing.
 */
export async function imageToSpriteFrame(
  data: Uint8Array | Blob,
  multicolor: boolean,
  here: (image: DecodedImage) => number[][] | null,
): Promise<number[][]> {
  return frameOffThread(data, (blob) => ({ kind: 'image', blob, multicolor }), here);
}

/**
 * An image file converted into a frame of an NES, Atari or Apple II sprite (`sprite` is the
 * asset, which gives the frame's shape and colours), off the window's thread as above.
 */
export async function imageToMachineFrame(
  data: Uint8Array | Blob,
  machine: string,
  sprite: unknown,
  here: (image: DecodedImage) => number[][] | null,
): Promise<number[][]> {
  return frameOffThread(data, (blob) => ({ kind: 'picture', blob, machine, sprite }), here);
}

/** The size check from the header here, then `job` in the worker (or `here` on the decoded image). */
async function frameOffThread(data: Uint8Array | Blob, job: (blob: Blob) => WorkerJob, here: (image: DecodedImage) => number[][] | null): Promise<number[][]> {
  const blob = data instanceof Blob ? data : new Blob([data as BlobPart]);
  const url = URL.createObjectURL(blob);
  try {
    await loadImage(url);
  } finally {
    URL.revokeObjectURL(url);
  }
  return offThread(job(blob), async () => {
    const frame = here(await decodeImage(blob));
    if (!frame) throw new Error('unusable image');
    return frame;
  });
}
