import type { CoreModule } from './generated/core.js';

/** The machine picture door of a core instance (the page's or the workshops' worker's). */
export function pictureFrameIn(
  m: CoreModule,
  machine: string,
  sprite: unknown,
  rgba: Uint8Array | Uint8ClampedArray,
  width: number,
  height: number,
): number[][] | null {
  const frames = (sprite as { frames?: number[][][] }).frames ?? [];
  const rows = frames[0]?.length ?? 0;
  const cols = frames[0]?.[0]?.length ?? 0;
  const capacity = Math.max(1, rows * cols);
  const text = (t: string) => {
    const size = m.lengthBytesUTF8(t) + 1;
    const ptr = m._malloc(size);
    if (ptr) m.stringToUTF8(t, ptr, size);
    return ptr;
  };
  const machinePtr = text(machine);
  const spritePtr = text(JSON.stringify(sprite));
  const input = m._malloc(Math.max(1, rgba.length));
  const out = m._malloc(capacity);
  try {
    if (!machinePtr || !spritePtr || !input || !out) return null;
    m.HEAPU8.set(rgba, input);
    const n = m._marrow_machine_picture_to_frame(machinePtr, spritePtr, input, rgba.length, width, height, out, capacity);
    if (n !== rows * cols) return null;
    const cells = m.HEAPU8.slice(out, out + n);
    return Array.from({ length: rows }, (_, r) => Array.from(cells.subarray(r * cols, r * cols + cols)));
  } finally {
    for (const p of [machinePtr, spritePtr, input, out]) if (p) m._free(p);
  }
}
