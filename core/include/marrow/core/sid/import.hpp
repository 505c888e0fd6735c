// Importing foreign tunes into the tune model: PSID `.sid` (run the tune's own 6502 player in
// an emulated C64, capture its SID writes, find the loop, transcribe), GoatTracker v2 `.sng`
// and Standard MIDI files.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/sid/tune.hpp"

namespace marrow::core::sid {

// A refusal: the message is the user's sentence.
class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImportResult {
  Tune tune;
  std::vector<std::string> warnings;
  std::optional<double> seconds;  // how much of the tune's own player ran (.sid)
  bool limitedTo64Patterns = false;
};

struct PsidHeader {
  std::string magic;
  int version = 0;
  int dataOffset = 0;
  int loadAddress = 0, initAddress = 0, playAddress = 0;
  int songs = 1, startSong = 1;
  std::uint32_t speed = 0;
  std::string name, author, released;
  int flags = 0;
  std::string clock = "unknown";  // pal, ntsc, both, unknown
  int model = 0;                  // 6581, 8580 or 0 when unknown
  int secondChip = 0, thirdChip = 0;  // addresses, 0 when none
};

// Reads the header and applies every refusal in order.
PsidHeader readPsidHeader(const std::vector<std::uint8_t>& file);

struct CaptureOptions {
  int maxFrames = 12000;
  double wallSeconds = 15;
  bool findLoop = true;
};

struct Capture {
  PsidHeader header;
  std::vector<Snapshot> frames;
  std::vector<std::uint8_t> gateStarts;  // per frame, bit v for voice v
  double rate = 50;                      // captured frames a second
  bool ntscHeader = false;
  bool ciaOrOtherRate = false;
  std::optional<int> loopStart, loopPeriod;
  std::vector<std::string> warnings;
};

Capture captureSid(const std::vector<std::uint8_t>& file, const CaptureOptions& options = {});
ImportResult importSid(const std::vector<std::uint8_t>& file, const CaptureOptions& options = {});
// Transcribes an existing capture (kept separate so the capture can be measured alone).
ImportResult transcribe(const Capture& capture);

// Loop search over the per-frame registers; start and period, or nothing.
std::optional<std::pair<int, int>> findLoop(const std::vector<Snapshot>& frames);

ImportResult importGoatTracker(const std::vector<std::uint8_t>& file);
ImportResult importMidi(const std::vector<std::uint8_t>& file, std::string_view fileStem);

// Chooses the importer by the file name's suffix (.sid, .sng, .mid, .midi).
ImportResult importTuneFile(std::string_view fileName, const std::vector<std::uint8_t>& bytes);

}  // namespace marrow::core::sid
