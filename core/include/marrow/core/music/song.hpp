// The Music Workshop's song model: four lanes (Lead, Bass, Harmony, Rhythm) of patterns played in
// a song order by instruments, the Amiga envelopes and sample bank, Paula periods, the song's
// note events, and the `.marrowmusic.json` project file with its forgiving reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core::music {

// A file that is not a Music Workshop project ("Invalid Music Workshop project file.").
class SongError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kLanes = 4;
inline constexpr int kLead = 0, kBass = 1, kHarmony = 2, kRhythm = 3;
inline constexpr int kMaxPatternRows = 64;
inline constexpr int kDefaultPatternRows = 32;
// Bounds that keep a hostile file from asking for unbounded memory; far above what any import
// or the editor makes.
inline constexpr int kMaxPatterns = 1024;
inline constexpr int kMaxOrder = 1024;
inline constexpr int kMaxInstruments = 256;
inline constexpr int kMaxSamples = 256;
inline constexpr int kMaxSampleBytes = 1 << 20;

// --- notes ----------------------------------------------------------------------------------
// The range the note entry offers and the players clamp to: C-2 .. B-6.
inline constexpr int kLowestNote = 36, kHighestNote = 95;
// "C-4" → 60, "C#4" → 61 (octave digits 0–8, any letter case); "OFF" and anything else: nothing.
std::optional<int> noteNumber(std::string_view name);
std::string noteName(int number);  // 60 → "C-4", 61 → "C#4"
// The player constant of a cell's note: NOTE_C4, NOTE_CS4 ..., clamped to C-2..B-6; an
// unreadable note gives NOTE_C4.
std::string noteConstant(std::string_view name);
int clampedNote(std::string_view name);  // the number behind noteConstant

// --- lanes ----------------------------------------------------------------------------------
struct Track {
  std::string id, name;
  bool enabled = true;
  std::string color;
  bool operator==(const Track&) const = default;
};
std::array<Track, kLanes> defaultTracks();

// --- instruments ----------------------------------------------------------------------------
// Amiga amplitude envelope: four levels 0–64, four segment lengths in 20 ms ticks, and the
// segment the note holds at until released (−1: none).
struct Envelope {
  std::array<int, 4> levels{64, 64, 64, 64};
  std::array<int, 4> rates{0, 0, 0, 0};
  int sustain = -1;
  // Levels all 64 and rates all 0: the same as having no envelope.
  bool isNone() const;
  bool operator==(const Envelope&) const = default;
};
inline constexpr double kEnvelopeTickSeconds = 0.02;
// organ, pluck, perc, swell, fade (organ counts as none).
std::optional<Envelope> envelopePreset(std::string_view name);
const std::vector<std::string>& envelopePresetNames();

struct Instrument {
  int id = 1;
  std::string name = "Instrument";
  std::string waveform = "pulse";  // pulse, triangle, sawtooth, noise
  double duty = 0.5;
  std::string noiseMode = "white";
  double attack = 0;   // seconds
  double decay = 4;    // seconds
  double sustain = 0.75;  // level 0–1
  double release = 0.12;  // seconds
  double gate = 0.82;     // fraction of the note's length the gate stays open
  std::vector<int> arpeggio{0};
  double arpeggioRate = 1;
  double vibratoDepth = 0;
  double vibratoSpeed = 6;
  double vibratoDelay = 2;  // ticks
  double tremoloDepth = 0;  // stored; preview and players ignore it
  double tremoloSpeed = 5;
  std::optional<int> sample;  // Amiga: id of an amigaSamples entry
  std::optional<Envelope> envelope;  // Amiga; never one that isNone()
  bool operator==(const Instrument&) const = default;
};
// The field defaults above, with the given id and name.
Instrument baseInstrument(int id, std::string name);
// 1 "Warm bass", 2 "Bright lead", 3 "Chord pulse", 4 "Noise hit".
std::vector<Instrument> defaultInstruments();

// --- Amiga samples --------------------------------------------------------------------------
inline constexpr int kPaulaMaxPassBytes = 65534;
inline constexpr double kPaulaClock = 3546895.0;
inline constexpr int kPaulaMinPeriod = 124;
inline constexpr double kPaulaMaxRate = kPaulaClock / kPaulaMinPeriod;  // 28604 Hz

struct AmigaSample {
  int id = 1;
  std::string name;
  std::string data;  // Base64 of signed 8-bit sample bytes
  int lengthBytes = 0;
  int loopStartBytes = 0;
  int loopLengthBytes = 0;  // a loop exists when it is above 2
  int volume = 64;          // 0–64
  int finetune = 0;         // −8..7
  std::optional<double> homePeriod;  // the period that plays middle C, for recordings
  bool designed = false;             // a drawn single-cycle waveform of 16, 32 or 64 bytes
  std::vector<double> harmonics;     // eight amplitudes when designed
  bool loops() const { return loopLengthBytes > 2; }
  bool operator==(const AmigaSample&) const = default;
};
// The sample's bytes: `data` decoded, cut or padded with silence to lengthBytes.
std::vector<std::int8_t> sampleBytes(const AmigaSample& s);
// Builds an entry from bytes (data, lengthBytes set; loop none).
AmigaSample makeSample(int id, std::string name, const std::vector<std::int8_t>& bytes);

// --- the song -------------------------------------------------------------------------------
struct Cell {
  std::optional<std::string> note;  // a note name, "OFF", or nothing
  int instrument = 1;
  std::string effect;  // a three-character tracker effect such as A47, kept as written
  // Carried from a ProTracker module so a tune tuned off the standard table and a sliced
  // recording's dynamics survive: the Paula period the module wrote and the channel volume (0–64).
  std::optional<int> period;
  std::optional<int> volume;
  bool operator==(const Cell&) const = default;
};
using Row = std::array<Cell, kLanes>;

struct Pattern {
  int id = 0;
  std::string name;
  std::vector<Row> rows;  // 1–64 rows
  bool operator==(const Pattern&) const = default;
};
std::string defaultPatternName(int id);  // "Pattern <HEX>": "Pattern 0A"

struct Song {
  std::string name = "New Song";
  std::string author;
  int bpm = 125;        // 30–300
  int speed = 6;        // ticks per row, 1–16
  int rowsPerBeat = 4;  // 1–8
  bool loop = true;
  std::array<Track, kLanes> tracks = defaultTracks();
  std::vector<Instrument> instruments = defaultInstruments();
  std::vector<Pattern> patterns;
  std::vector<int> order;  // pattern ids
  std::vector<AmigaSample> amigaSamples;  // written only when not empty
  const Pattern* findPattern(int id) const;
  const Instrument* findInstrument(int id) const;
  const AmigaSample* findSample(int id) const;
  bool operator==(const Song&) const = default;
};

// The song the Workshop starts with: default instruments and one empty 32-row pattern.
Song blankSong();

// Reads a `.marrowmusic.json` text by every rule of the file: anything readable is kept, the
// rest falls back to its default. Throws SongError for a file that is not one.
Song readSong(std::string_view text);
// Two-space JSON, keys in the file's order, ending with a line feed.
std::string writeSong(const Song& song);

// --- playing order and events ---------------------------------------------------------------
// The song rows: the rows of every order entry's pattern, concatenated.
std::vector<Row> songRows(const Song& song);

inline constexpr int kShapeTriangle = 0, kShapePulse = 1, kShapeSaw = 2, kShapeNoise = 3;
// SOUND_SHAPE_TRIANGLE, SOUND_SHAPE_PULSE, SOUND_SHAPE_SAW, SOUND_SHAPE_NOISE.
std::string shapeConstant(int shape);
int shapeOf(std::string_view waveform);

struct Event {
  int row = 0;
  int lane = 0;
  int note = 60;              // clamped to 36–95
  std::string noteConstant;   // NOTE_C4 ...
  int shape = kShapePulse;
  int volume = 0;             // round(sustain × 15)
  int instrument = 1;         // the cell's number as written
  const Instrument* patch = nullptr;  // the instrument that plays it (points into the song)
};
// The instrument a cell's number plays: the one with that id, else the first, else nothing.
const Instrument* playingInstrument(const Song& song, int number);
// Notes on enabled lanes that are neither empty nor OFF, in row order and lane order within a row.
std::vector<Event> songEvents(const Song& song);
std::vector<Event> rowEvents(const Song& song, const std::vector<Row>& rows);

// Seconds per row: `speed` ticks of 2.5 / bpm seconds (a 50 Hz tick at 125 BPM), so a
// song at speed 6 plays a sixteenth a row, and the portable player's frame ticks agree with it.
double rowSeconds(const Song& song);

// --- Paula ----------------------------------------------------------------------------------
// The period a note plays at from the standard table (note 48 = 856), scaled outside it,
// shifted by finetune and clamped to 124–65535.
double paulaPeriod(int note, int finetune = 0);
// Playback rate in Hz of a note on a sample: designed waveforms by pitch and cycle length,
// recordings by their home period, others by the period table.
double sampleRate(const AmigaSample& s, int note);
// The bank: the samples in id order, each padded to an even length, concatenated.
struct SampleBank {
  std::vector<std::int8_t> bytes;
  struct Entry {
    int id;
    std::size_t offset, length;  // length padded to even
  };
  std::vector<Entry> entries;
};
SampleBank sampleBank(const Song& song);

// --- Base64 (sample data) -------------------------------------------------------------------
std::string encodeBase64(const std::uint8_t* data, std::size_t size);
// Lenient: skips whitespace, stops at padding or the first character outside the alphabet.
std::vector<std::uint8_t> decodeBase64(std::string_view text);

}  // namespace marrow::core::music
