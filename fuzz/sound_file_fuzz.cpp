// A Sound Editor file (.c64sound.json, .nessound.json, .amigasound.json): whatever loads must
// write and load back as the same sound, and its calls and player must generate. A render takes
// a thousand times longer than a read, so one input in 256 (the same ones every run) is also
// rendered, which keeps the reader's executions in the millions.
#include <cstdlib>
#include <functional>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/sound/preview.hpp"
#include "marrow/core/sound/sfx_player.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrow::core;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    sound::Sound s = sound::readSound(text);
    if (sound::readSound(sound::writeSound(s)) != s) std::abort();
    (void)sound::generatedSequence(s);
    (void)sound::sfxPlayer({s, s});
    if (s.steps.size() <= 2 && std::hash<std::string_view>{}(text) % 256 == 0) {
      const auto samples = sound::renderSound(s);
      for (float v : samples)
        if (!(v >= -1 && v <= 1)) std::abort();
    }
  } catch (const AssetError&) {
  }
  return 0;
}
