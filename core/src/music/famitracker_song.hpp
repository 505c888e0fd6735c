// What the FamiTracker text export and the binary module both carry, read into one shape so
// that one conversion serves the two importers.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "marrow/core/music/import.hpp"

namespace marrow::core::music::famitracker {

enum MacroType { kVolume = 0, kArpeggio = 1, kPitch = 2, kHiPitch = 3, kDuty = 4 };

struct Macro {
  std::vector<int> values;
};

struct Instrument {
  std::string name;
  std::array<int, 5> macros{-1, -1, -1, -1, -1};  // index per macro type, -1 for none
  bool usesDpcm = false;
};

struct Cell {
  int note = 0;     // 0 none, 1–12 C..B, 13 release, 14 cut
  int octave = 0;
  int instrument = -1;
  int volume = -1;
  std::vector<std::pair<char, int>> effects;  // the effect's letter and its parameter
};

struct Track {
  std::string name;
  int rows = 64, speed = 6, tempo = 150;
  std::vector<std::vector<int>> frames;  // a pattern index per channel
  std::map<std::pair<int, int>, std::map<int, Cell>> patterns;  // (channel, pattern) → row → cell
};

struct Module {
  std::string title, author;
  int expansion = 0;
  int channels = 5;
  std::map<std::pair<int, int>, Macro> macros;  // (type, index)
  std::map<int, Instrument> instruments;
  bool expansionInstruments = false;
  int dpcmSamples = 0;
  std::vector<Track> tracks;
};

// The conversion both importers end in. `extraTracksWarning` is the importer's own sentence
// for a file with more than one track.
ImportResult convert(const Module& m, std::string_view stem, const std::string& extraTracksWarning);

}  // namespace marrow::core::music::famitracker
