// A WAV recording taken all the way to an Amiga instrument: decoding, resampling, normalising.
#include "marrow/core/music/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const marrow::core::music::Song song = marrow::core::music::blankSong();
  try {
    (void)marrow::core::music::importSampleInstrument(song, "fuzz.wav", std::vector<std::uint8_t>(data, data + size), true);
  } catch (const marrow::core::music::ImportError&) {
  }
  return 0;
}
