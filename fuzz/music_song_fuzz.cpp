// The song file reader: any text either fails with the project-file refusal or reads to a song
// whose written form reads back to the same written form.
#include <cstdlib>
#include <string_view>

#include "marrow/core/music/song.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrow::core::music;
  try {
    const std::string once = writeSong(readSong(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (writeSong(readSong(once)) != once) std::abort();
  } catch (const SongError&) {
  }
  return 0;
}
