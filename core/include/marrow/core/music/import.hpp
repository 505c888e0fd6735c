// Foreign files into the song model: Standard MIDI files, FamiTracker text exports and modules,
// ProTracker modules, and on Amiga projects WAV and IFF 8SVX recordings as instruments.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/music/song.hpp"

namespace marrow::core::music {

// A refusal: the message is the user's sentence, already wrapped in the importer's
// "Could not convert …: " or "Could not import …: " form.
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImportResult {
  Song song;
  std::vector<std::string> warnings;  // each once, in the order they arose
};

// The file name's stem, the song's name when the file carries none.
ImportResult importMidi(const std::vector<std::uint8_t>& file, std::string_view stem);
ImportResult importFamiTrackerText(std::string_view text, std::string_view stem);
ImportResult importFamiTrackerModule(const std::vector<std::uint8_t>& file, std::string_view stem);
ImportResult importProTracker(const std::vector<std::uint8_t>& file, std::string_view stem);

// Chooses by suffix: .mid/.midi, .txt, .ftm, .mod. Anything else is refused.
ImportResult importSongFile(std::string_view fileName, const std::vector<std::uint8_t>& bytes);
// Whether importSongFile reads a file of this name.
bool isImportableSong(std::string_view fileName);

// A recording as an Amiga instrument, added to `song` (a new sample and a one-shot instrument
// pointing at it). `amigaProject` is whether the project the Workshop serves targets the Amiga.
struct SampleImport {
  Song song;
  int instrumentId = 0, sampleId = 0;
  std::vector<std::string> notes;  // what the import did, one sentence each
};
SampleImport importSampleInstrument(const Song& song, std::string_view fileName, const std::vector<std::uint8_t>& bytes,
                                    bool amigaProject);

// Decoded PCM of a WAV or 8SVX file, before it is fitted to Paula.
struct Recording {
  std::vector<float> samples;  // mono, -1..1
  double rate = 0;
  int loopStart = 0, loopLength = 0;  // in frames, 8SVX repeat part
};
Recording readWav(const std::vector<std::uint8_t>& file);
Recording read8svx(const std::vector<std::uint8_t>& file);

}  // namespace marrow::core::music
