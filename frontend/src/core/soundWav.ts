import type { CoreModule } from './generated/core.js';

/**
 * A Sound Editor preview as WAV bytes through core's binary door, for the window's instance or
 * the workshops' worker alike; throws an Error with the reason it could not be rendered.
 */
export function renderSoundWav(m: CoreModule, sound: object): Uint8Array {
  const text = JSON.stringify(sound);
  const size = m.lengthBytesUTF8(text) + 1;
  const input = m._malloc(size);
  const facts = m._malloc(8);
  try {
    if (!input || !facts) throw new Error('core ran out of memory for a sound preview');
    m.stringToUTF8(text, input, size);
    const out = m._marrow_sound_render_wav(input, facts, facts + 4);
    if (!out) throw new Error('core ran out of memory for a sound preview');
    // Views of the heap are taken after the call: rendering may have grown the memory.
    const bytes = m.HEAP32[facts >> 2] >>> 0;
    const failed = m.HEAP32[(facts + 4) >> 2] !== 0;
    const data = failed ? null : m.HEAPU8.slice(out, out + bytes);
    const error = failed ? m.UTF8ToString(out) : '';
    m._marrow_core_free(out);
    if (!data) throw new Error(error);
    return data;
  } finally {
    if (input) m._free(input);
    if (facts) m._free(facts);
  }
}
