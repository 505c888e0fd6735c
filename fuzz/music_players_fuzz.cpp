// A .marrowmusic.json file as the players and the preview take it: whatever loads must give
// every machine's player, a WAV of its opening, and a text with no line a name broke open.
#include <cstdlib>

#include "marrow/core/music/mixer.hpp"
#include "marrow/core/music/players.hpp"
#include "marrow/core/music/song.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrow::core::music;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Song song;
  try {
    song = readSong(text);
  } catch (const SongError&) {
    return 0;
  }
  const play::PlaySong view = playView(song);
  for (const char* target : {"portable", "coco", "atari7800", "amiga"}) {
    const auto out = play::exportPlayer(view, target, "c64", "marrowbasic 1.4.0");
    if (out.text.empty() || out.text.back() != '\n') std::abort();
    if (!out.bankFile.empty() && out.bank.size() % 2) std::abort();
  }
  // A quarter of a second is enough to reach every voice's set-up and its first samples.
  play::MixJob mix(view, 0.25);
  while (!mix.step(64)) {
  }
  if (mix.samples().size() > static_cast<std::size_t>(play::kMixRate / 4)) std::abort();
  for (float x : mix.samples())
    if (!(x >= -1.f && x <= 1.f)) std::abort();
  (void)play::mixWav({mix.samples(), false});
  return 0;
}
