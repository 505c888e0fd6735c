// The SID tune model: notes, pitch and clocks, waveforms, filter modes, envelope tables, row
// effects, timing, and the `.c64music.json` project file with its forgiving reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace marrow::core::sid {

class TuneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr double kPalClock = 985248.0;
inline constexpr double kNtscClock = 1022727.0;

// --- notes and pitch ------------------------------------------------------------------------
constexpr int kNoteOff = -1;
// "C-4" → 60; "OFF" → kNoteOff; anything else nothing.
std::optional<int> noteNumber(std::string_view name);
std::string noteName(int number);  // 60 → "C-4"
// The entry field's reading: up to four characters, any case, with or without `-`.
std::optional<std::string> normaliseNoteEntry(std::string_view typed);
double notePitch(int note, double tuningCents = 0);
int frequencyRegister(double hz, bool ntsc);
double clockHz(bool ntsc);
double refreshRate(bool ntsc);

// --- waveforms ------------------------------------------------------------------------------
constexpr int kTriangle = 16, kSawtooth = 32, kPulse = 64, kNoise = 128;
// Canonical name or nothing for an unknown member; "silent" is 0.
std::optional<int> waveformBits(std::string_view name);
std::string waveformName(int bits);
std::optional<std::string> canonicalWaveform(std::string_view name);

// --- filter modes ---------------------------------------------------------------------------
std::optional<int> filterModeValue(std::string_view mode);
std::string filterModeName(int value);  // the upper nibble's value (0, 16, ... 112)
std::string filterModeLabel(std::string_view mode);

// --- envelope -------------------------------------------------------------------------------
extern const std::array<int, 16> kAttackMs;
extern const std::array<int, 16> kDecayReleaseMs;

// --- effects --------------------------------------------------------------------------------
struct Effect {
  char command = 0;  // A, V, U, D, F or 0 for none
  int x = 0, y = 0;
  int code() const;
  int param() const { return x * 16 + y; }
};
Effect parseEffect(std::string_view text);

// --- the model ------------------------------------------------------------------------------
struct Cell {
  std::optional<std::string> note;  // a note name, "OFF", or no event
  int instrument = 1;
  std::string effect;
  bool operator==(const Cell&) const = default;
};
using Row = std::array<Cell, 3>;

struct WaveStep {
  int tick = 0;
  std::string waveform;
  bool operator==(const WaveStep&) const = default;
};

struct Patch {
  int id = 1;
  std::string name = "Instrument 1";
  std::string waveform = "pulse";
  int pulseWidth = 2048;
  int attack = 0, decay = 5, sustain = 10, release = 3;
  int gateTicks = 5;
  std::vector<int> arpeggio{0};
  int arpeggioRate = 1;
  double vibratoDepth = 0;
  double vibratoSpeed = 6;
  double vibratoDelay = 2;
  int vibratoPhase = 0;
  int pulseModDepth = 0;
  double pulseModSpeed = 2;
  bool ringMod = false, sync = false, filter = false, hardRestart = true;
  std::vector<WaveStep> waveTable;
  bool operator==(const Patch&) const = default;
  // Waveform bits plus sync (2) and ring (4); the gate is added when keyed.
  int controlValue(bool gate = false) const;
};

struct Pattern {
  int id = 0;
  std::string name;
  std::vector<Row> rows;
  bool operator==(const Pattern&) const = default;
};

struct FilterSettings {
  std::string mode = "off";
  int cutoff = 1180;
  int resonance = 0;
  bool operator==(const FilterSettings&) const = default;
};

struct RegisterStream {
  std::string data;  // lower-case hex of the encoded records
  int frames = 1;
  double rateHz = 50;
  int startFrame = 0;
  std::optional<int> loopStart, loopFrames;
  std::string encoding = "mask";
  bool operator==(const RegisterStream&) const = default;
};

struct VoiceStealGuard {
  std::string busy;
  std::string voiceVariable;
  std::array<std::string, 3> skips;
  int voiceVariableOffset = 1;
  bool operator==(const VoiceStealGuard&) const = default;
};

struct Tune {
  std::string name = "New SID Tune";
  std::string author;
  int model = 6581;
  std::string clock = "pal";
  double bpm = 125;
  int speed = 6;
  int masterVolume = 15;
  FilterSettings filter;
  std::vector<Patch> instruments;
  std::vector<Pattern> patterns;
  std::vector<int> order;
  bool loop = true;
  std::array<bool, 3> voiceEnabled{true, true, true};
  std::vector<int> patternEnabled;
  std::optional<double> tuningCents;
  std::optional<RegisterStream> stream;
  std::optional<VoiceStealGuard> voiceStealGuard;
  bool operator==(const Tune&) const = default;

  bool ntsc() const { return clock == "ntsc"; }
  const Patch& patch(int id) const;  // by id, the first patch when missing
  const Pattern* findPattern(int id) const;
};

Tune blankTune();
Tune demoTune();

// Loading clamps and defaults; only a wrong format, version or a non-string name throws
// TuneError("Invalid SID music project file.").
Tune readTune(std::string_view json);
// The same from the file's JSON already parsed.
Tune readTuneJson(const nlohmann::ordered_json& json);
std::string writeTune(const Tune& tune);

// --- timing ---------------------------------------------------------------------------------
struct Timing {
  double rowSeconds;
  double tickSeconds;
  int hardwareSpeed;
  double tickScale;
};
Timing timing(const Tune& tune);
int machineGateTicks(const Tune& tune, const Patch& patch);
// Rows of every enabled order entry, in order.
std::vector<Row> songRows(const Tune& tune);

// --- exact register stream ------------------------------------------------------------------
using Snapshot = std::array<std::uint8_t, 25>;
struct StreamOptions {
  std::string encoding = "mask";
  std::array<bool, 3> voices{true, true, true};
  int stride = 1;
};
std::vector<std::uint8_t> encodeStream(const std::vector<Snapshot>& frames, const StreamOptions& options = {});
// Decodes `frames` snapshots; throws TuneError on malformed data.
std::vector<Snapshot> decodeStream(const std::vector<std::uint8_t>& data, int frames, std::string_view encoding);
std::string toHex(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view hex);

}  // namespace marrow::core::sid
