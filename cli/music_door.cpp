// music import: the Music Workshop's imports of MIDI files, FamiTracker text exports and
// modules, and ProTracker modules.
#include <iostream>

#include "door.hpp"
#include "marrow/core/music/import.hpp"

using namespace marrow::core;

namespace door {
namespace {

// Hands the importer the file's base name with its bytes; the folder part is not passed on.
// Exactly one positional file is accepted, so none or two end in a Failure before anything is
// read.
int musicImport(const Args& a) {
  if (a.positional.size() != 1)
    throw Failure{"music import takes one file: marrow-assets music import <file.mid|.ftm|.txt|.mod> [-o <song.marrowmusic.json>]"};
  const std::string& in = a.positional[0];
  const auto bytes = readBytes(in);
  music::ImportResult r = music::importSongFile(baseName(in), bytes);
  // Printed to standard error because without -o the song itself goes to standard output, where a
  // warning would break the JSON.
  for (const auto& w : r.warnings) std::cerr << w << "\n";
  writeOutput(a, music::writeSong(r.song));
  return 0;
}

}  // namespace

std::vector<Command> musicCommands() {
  return {
      {{"music", "import"},
       "<file.mid|.ftm|.txt|.mod> [-o <song.marrowmusic.json>]",
       "Convert a Standard MIDI file, a FamiTracker text export or module, or a ProTracker\n"
       "module into a Music Workshop song. Warnings go to standard error, one a line; without\n"
       "-o the song is written to standard output.",
       {"-o"},
       musicImport},
  };
}

}  // namespace door
