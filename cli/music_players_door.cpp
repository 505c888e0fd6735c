// The Music Workshop's players and preview: `include` for a song and `music render`.
#include <iostream>

#include "door.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/machines/machines.hpp"
#include "marrow/core/music/mixer.hpp"
#include "marrow/core/music/players.hpp"
#include "marrow/core/music/song.hpp"

using namespace marrow::core;

namespace door {
namespace {

music::Song loadSong(const std::string& path) {
  try {
    return music::readSong(readText(path));
  } catch (const music::SongError& e) {
    throw Failure{e.what()};
  }
}

// The Target API tab's default: the project's own machine player for the Atari 7800 and the
// Amiga, the portable player for everything else (a CoCo too: its timed player is chosen by hand).
std::string defaultPreview(const std::string& target) {
  const std::string family = targetFamily(target);
  return family == "atari7800" || family == "amiga" ? family : "portable";
}

Generated song(const std::string& path, const IncludeOptions& opts) {
  const music::Song s = loadSong(path);
  const std::string target = opts.target ? *opts.target : "";
  const auto out = music::exportPlayer(s, defaultPreview(target), target);
  Generated g{"music", "", out.text};
  const auto marker = assets::readMarker(out.text);
  if (marker) g.target = marker->target;
  if (!out.bankFile.empty()) g.companions.push_back({baseName(out.bankFile), out.bank});
  return g;
}

int musicRender(const Args& a) {
  if (a.positional.size() != 1 || !a.option("-o"))
    throw Failure{"music render needs a song and an output: marrow-assets music render <song.marrowmusic.json> -o <file.wav> [--target <target>]"};
  const music::Song s = loadSong(a.positional[0]);
  if (const std::string* t = a.option("--target"))
    if (auto warning = music::play::voiceWarning(music::playView(s), *t)) std::cerr << *warning << "\n";
  const auto mix = music::mixSong(s);
  const auto wav = music::play::mixWav(mix);
  writeFile(*a.option("-o"), wav.data(), wav.size());
  return 0;
}

}  // namespace

std::vector<Command> musicPlayerCommands() {
  return {{{"music", "render"},
           "<song.marrowmusic.json> -o <file.wav> [--target <target>]",
           "Mix the song as the Music Workshop previews it into a 16-bit stereo WAV. With\n"
           "--target, a song with more lanes enabled than that machine has voices is noted on\n"
           "standard error.",
           {"-o", "--target"},
           musicRender}};
}

std::vector<IncludeDoor> musicPlayerIncludeDoors() {
  return {{{".marrowmusic.json"}, "Music Workshop songs (.marrowmusic.json)", song}};
}

}  // namespace door
