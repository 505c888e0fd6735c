// sid import, sid render, sid export: the SID Music Workshop's engines.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "door.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/player_export.hpp"
#include "marrow/core/sid/preview.hpp"

using namespace marrow::core;

namespace door {
namespace {

int sidImport(const Args& a) {
  if (a.positional.size() != 1) throw Failure{"sid import takes one file: marrow-assets sid import <file> [-o <tune.c64music.json>]"};
  const std::string& in = a.positional[0];
  auto bytes = readBytes(in);
  sid::ImportResult r = sid::importTuneFile(baseName(in), bytes);
  for (const auto& w : r.warnings) std::cerr << w << "\n";
  // The pattern cap comes as a flag of its own, apart from the warnings, so it gets its own line;
  // the tune is still written.
  if (r.limitedTo64Patterns) std::cerr << "limited to 64 patterns\n";
  writeOutput(a, sid::writeTune(r.tune));
  return 0;
}

sid::Tune loadTune(const std::string& path) { return sid::readTune(readText(path)); }

int sidRender(const Args& a) {
  if (a.positional.size() != 1 || !a.option("-o"))
    throw Failure{"sid render needs a tune and an output: marrow-assets sid render <tune.c64music.json> -o <file.wav>"};
  sid::Tune tune = loadTune(a.positional[0]);
  sid::PreviewOptions opts;
  if (const std::string* p = a.option("--pattern")) {
    char* end = nullptr;
    long index = std::strtol(p->c_str(), &end, 10);
    // A text such as 3x stops strtol at the x and is refused; a number too large for long is
    // clamped to the largest one and then fails the range check. With 4 patterns, 0 to 3 pass.
    if (*end || index < 0 || index >= static_cast<long>(tune.patterns.size()))
      throw Failure{"There is no pattern " + *p + " in this tune: it has " + std::to_string(tune.patterns.size()) + "."};
    opts.pattern = static_cast<int>(index);
  }
  if (const std::string* s = a.option("--seconds")) {
    char* end = nullptr;
    double seconds = std::strtod(s->c_str(), &end);
    // Written as !(seconds > 0) so that NaN, which strtod can parse, is refused along with zero
    // and negative numbers.
    if (*end || !(seconds > 0)) throw Failure{"--seconds takes a positive number of seconds."};
    opts.seconds = seconds;
  } else if (!opts.pattern) {
    // Reached only without --seconds, so a length the user asks for is never cut here. The song's
    // length is its row count times the row time: 1000 rows of 0.12 s make 120 s.
    const double songSeconds = sid::songRows(tune).size() * sid::timing(tune).rowSeconds;
    // The limit is on the preview buffer, 64 MiB, not on the time; past it the render is cut to
    // 120 seconds and the note gives the full length in minutes, 600 seconds as 10.0.
    if (sid::previewBufferBytes(songSeconds) > 64.0 * 1024 * 1024) {
      char note[200];
      std::snprintf(note, sizeof note, "Playing the first 2 minutes of %.1f - the rest of the song is not rendered.", songSeconds / 60);
      std::cerr << note << "\n";
      opts.seconds = 120;
    }
  }
  auto wav = sid::encodeWav(sid::renderPreview(tune, opts));
  writeFile(*a.option("-o"), wav.data(), wav.size());
  return 0;
}

// Whole double suffixes, since dropping just .json would leave .c64music in the name.
const std::vector<std::string> kTuneSuffixes{".c64music.json", ".marrowmusic.json", ".sng"};

// Lower-cases the stem and turns each run of other characters into one dash, with none at either
// end: "My Song (v2)" becomes my-song-v2.mbi, and a stem with no usable character gives
// sid-tune.mbi.
std::string defaultIncludeName(const std::string& tunePath) {
  const std::string stem = stemWithout(tunePath, kTuneSuffixes);
  std::string slug;
  for (char c : stem) {
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) slug += l;
    else if (!slug.empty() && slug.back() != '-') slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return (slug.empty() ? "sid-tune" : slug) + ".mbi";
}

int sidExport(const Args& a) {
  const std::string* player = a.option("--player");
  if (a.positional.size() != 1 || !player || (*player != "tracker" && *player != "exact"))
    throw Failure{"sid export needs a tune and a player: marrow-assets sid export <tune.c64music.json> --player tracker|exact [-o <file.mbi>]"};
  sid::Tune tune = loadTune(a.positional[0]);
  const std::string* out = a.option("-o");
  // The tracker player needs an include name even when its text is only printed, so the tune's
  // path supplies one; the exact player takes none.
  const std::string includeName = out ? baseName(*out) : defaultIncludeName(a.positional[0]);
  const std::string text = *player == "exact" ? sid::exactPlayer(tune) : sid::trackerPlayer(tune, includeName);
  if (!out) {
    std::cout << text;
    return 0;
  }
  writeIncludeGuarded(*out, {"music", "", text});
  return 0;
}

}  // namespace

std::vector<Command> sidCommands() {
  return {
      {{"sid", "import"},
       "<file.sid|.sng|.mid> [-o <tune.c64music.json>]",
       "Convert a PSID tune, a GoatTracker v2 song or a Standard MIDI file into a SID music\n"
       "project. Warnings go to standard error, one a line; without -o the project is\n"
       "written to standard output.",
       {"-o"},
       sidImport},
      {{"sid", "render"},
       "<tune.c64music.json> -o <file.wav> [--pattern <index>] [--seconds <s>]",
       "Render the song, or one pattern, with the preview synthesis to a 16-bit stereo WAV.",
       {"-o", "--pattern", "--seconds"},
       sidRender},
      {{"sid", "export"},
       "<tune.c64music.json> --player tracker|exact [-o <file.mbi>]",
       "Write the tracker player or the exact register player include. An existing file is\n"
       "replaced only when it is a generated music include.",
       {"-o", "--player"},
       sidExport},
  };
}

// Tunes have no entry here; their include needs a player to be chosen, which sid export demands.
std::vector<IncludeDoor> sidIncludeDoors() { return {}; }

}  // namespace door
