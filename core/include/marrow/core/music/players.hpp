// The generated `MUSIC_…` players of a four-lane song: the portable one that calls the generic
// sound API, and the three that drive a machine directly (Atari 7800 TIA, Amiga Paula square
// wave or DMA samples, CoCo timed DAC notes), with the rule that picks one for a target.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/music/song.hpp"

namespace marrow::core::music {

// What a player and the mixer read of a song: the song rows laid out, the samples decoded and
// in id order. Built from a Song by playView; nothing here re-validates what the reader clamped.
namespace play {

struct PlayCell {
  std::optional<std::string> note;  // a note name, "OFF", or no event
  int instrument = 1;
  std::optional<int> period, volume;  // a module's own period and channel volume (0-64)
};

struct PlayEnvelope {
  std::array<int, 4> levels{64, 64, 64, 64};  // 0-64
  std::array<int, 4> rates{0, 0, 0, 0};       // segment lengths in 20 ms ticks
  int sustain = -1;                            // segment held until release, -1 none
  bool none() const;
};

struct PlayInstrument {
  int id = 1;
  std::string name;
  std::string waveform = "pulse";  // pulse, triangle, sawtooth, noise
  double duty = 0.5;
  double attack = 0, decay = 4, sustain = 0.75, release = 0.12, gate = 0.82;
  std::vector<int> arpeggio{0};
  int arpeggioRate = 1;
  double vibratoDepth = 0, vibratoSpeed = 6, vibratoDelay = 2;
  std::optional<int> sample;  // id of an entry of the song's samples
  std::optional<PlayEnvelope> envelope;
};

struct PlaySample {
  int id = 1;
  std::string name;
  std::vector<std::int8_t> data;  // signed 8-bit
  int loopStartBytes = 0, loopLengthBytes = 0;
  int volume = 64, finetune = 0;
  std::optional<double> homePeriod;
  bool designed = false;
  bool loops() const { return loopLengthBytes > 2; }
};

struct PlaySong {
  std::string name = "New Song";
  int bpm = 125, speed = 6, rowsPerBeat = 4;
  bool loop = true;
  std::array<bool, 4> enabled{true, true, true, true};
  std::vector<PlayInstrument> instruments;
  std::vector<std::array<PlayCell, 4>> rows;  // the song rows: every order entry's pattern in turn
  std::vector<PlaySample> samples;            // in id order
};

// ---- notes -------------------------------------------------------------------------------
// The note number of a cell's note clamped to 36-95; an unreadable one is 60. Absent for OFF.
std::optional<int> playerNote(std::string_view name);
// "NOTE_CS4" for 61.
std::string noteConstant(int number);

// The instrument a cell names, the first when the number is unknown; null without any.
const PlayInstrument* instrumentFor(const PlaySong& song, int number);

// ---- Paula ------------------------------------------------------------------------------
int paulaPeriod(int note, int finetune);
// The period a note plays its sample at: the designed-waveform and home-period rules, else the
// table's; clamped to 124-65535.
int samplePeriod(const PlaySample& sample, int note);
// The bank: the samples in id order, each padded to an even length, concatenated.
std::vector<std::uint8_t> sampleBank(const PlaySong& song);

// ---- players ----------------------------------------------------------------------------
// target: the project's active target id (empty: "c64"), written into the marker.
std::string portablePlayer(const PlaySong& song, std::string_view target);
std::string atari7800Player(const PlaySong& song);
bool needsDmaPlayer(const PlaySong& song);
std::string amigaSquarePlayer(const PlaySong& song);
// bankFile: the bank's file name as the include names it ("music-samples.bin").
std::string amigaDmaPlayer(const PlaySong& song, std::string_view bankFile);
// compilerVersion: the toolchain report's compiler version text, empty when unknown.
std::string cocoPlayer(const PlaySong& song, std::string_view compilerVersion);
// The toolchain text's version is older than the one the timed player needs.
bool compilerPredatesTimedPlayer(std::string_view compilerVersion);

// The Mix tab's note when more lanes are enabled than the target plays voices at once; absent
// when they fit or the target's voices are not known here.
std::optional<std::string> voiceWarning(const PlaySong& song, std::string_view target);

struct PlayerExport {
  std::string kind;     // "portable", "atari7800", "amigaSquare", "amigaDma", "coco"
  std::string text;
  std::string bankFile;  // "src/<slug>-samples.bin" for the DMA player, else empty
  std::vector<std::uint8_t> bank;
};
// previewTarget: the Target API tab's choice ("portable", "coco", "atari7800", "amiga", …);
// projectTarget the project's active target for the portable player's marker.
PlayerExport exportPlayer(const PlaySong& song, std::string_view previewTarget, std::string_view projectTarget,
                          std::string_view compilerVersion = {});
// "<slug>-player.mbi", "music-player.mbi" when the name leaves nothing.
std::string defaultIncludeName(std::string_view songName);
std::string bankFileName(std::string_view songName);  // "<slug>-samples.bin"

}  // namespace play

play::PlaySong playView(const Song& song);
// The player include for the Target API tab's choice, as exportPlayer above.
play::PlayerExport exportPlayer(const Song& song, std::string_view previewTarget, std::string_view projectTarget,
                                std::string_view compilerVersion = {});

}  // namespace marrow::core::music
