// A .c64music.json file: whatever loads must write and load back as the same tune, and its
// players must generate.
#include <cstdlib>

#include "marrow/core/sid/player_export.hpp"
#include "marrow/core/sid/tune.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrow::core::sid;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Tune t = readTune(text);
    if (readTune(writeTune(t)) != t) std::abort();
    (void)trackerPlayer(t);
    if (t.stream) {
      try {
        (void)exactPlayer(t);
      } catch (const ExportError&) {
      }
    }
  } catch (const TuneError&) {
  }
  return 0;
}
