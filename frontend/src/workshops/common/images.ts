/** Pixels decoded in the web view, for workshops that import pictures. */
export interface DecodedImage {
  width: number;
  height: number;
  rgba: Uint8ClampedArray;
}

/** Larger than this on either side is refused before decoding touches memory. */
export const MAX_IMAGE_SIDE = 8192;

/**
 * Decodes an image file's bytes to RGBA. Rejects what is not an image, is empty, or is larger
 * than MAX_IMAGE_SIDE on a side (a 20,000-pixel square alone would need 1.6 GB).
 */
export async function decodeImage(bytes: Uint8Array | Blob): Promise<DecodedImage> {
  const blob = bytes instanceof Blob ? bytes : new Blob([bytes as BlobPart]);
  const bitmap = await createImageBitmap(blob);
  try {
    const { width, height } = bitmap;
    if (width === 0 || height === 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) throw new Error('unusable image size');
    const canvas = new OffscreenCanvas(width, height);
    const g = canvas.getContext('2d');
    if (!g) throw new Error('no 2d context');
    g.drawImage(bitmap, 0, 0);
    return { width, height, rgba: g.getImageData(0, 0, width, height).data };
  } finally {
    bitmap.close();
  }
}
