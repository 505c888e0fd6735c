// An IFF 8SVX recording taken all the way to an Amiga instrument.
#include "marrow/core/music/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const marrow::core::music::Song song = marrow::core::music::blankSong();
  try {
    (void)marrow::core::music::importSampleInstrument(song, "fuzz.8svx", std::vector<std::uint8_t>(data, data + size), true);
  } catch (const marrow::core::music::ImportError&) {
  }
  return 0;
}
