// A game sound effect for one of four chips (the SID, the NES APU, the Atari 7800's TIA and
// Paula): its steps, its SID patch and chip settings, the sound project file with its
// forgiving reader, the presets, and the hardware values every exporter and the preview share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/sid/tune.hpp"

namespace marrow::core::sound {

// The chip a sound is made for. The NES and the 7800 share a file suffix; the file names which.
enum class Family { C64, Nes, Atari7800, Amiga };

std::string_view familyId(Family f);  // "c64", "nes", "atari7800", "amiga"
std::optional<Family> familyFromId(std::string_view id);
// The editor's family for a target family: C64 for c64, c128 and plus4, Amiga for amiga,
// Atari 7800 for atari7800, NES otherwise.
Family familyForTarget(std::string_view targetFamily);
// The family a sound file's name implies (.c64sound.json, .amigasound.json, .nessound.json).
std::optional<Family> familyFromFileName(std::string_view fileName);
std::string_view fileSuffix(Family f);       // ".c64sound.json", ".nessound.json", ".amigasound.json"
std::string_view hardwareName(Family f);     // "C64 SID", "NES", "Atari 7800 TIA", "Amiga Paula"
std::string_view playerChipName(Family f);   // "C64 SID", "NES APU", "Atari 7800 TIA", "Amiga Paula"
std::string_view previewChipName(Family f);  // "SID", "APU", "TIA", "Paula"
std::string_view editorHeader(Family f);
std::string_view editorLine(Family f);
// Every suffix the Sound Editor recognises: the three it edits and the three only listed.
bool isSoundFileName(std::string_view fileName);
bool isEditableSoundFileName(std::string_view fileName);

struct Step {
  double durationMs = 180;
  std::string channel = "pulse1";  // pulse1, pulse2, triangle, noise
  double startHz = 440;
  double endHz = 220;
  double volume = 0.72;
  double duty = 0.5;
  std::string noiseMode = "white";  // white or periodic
  bool operator==(const Step&) const = default;
};

struct SidFilter {
  std::string mode = "off";
  int cutoff = 1180;
  int resonance = 4;
  bool operator==(const SidFilter&) const = default;
};

struct SidSettings {
  int model = 6581;
  std::string clock = "pal";
  int voice = 2;
  int masterVolume = 15;
  SidFilter filter;
  sid::Patch instrument;
  bool operator==(const SidSettings&) const = default;
  bool ntsc() const { return clock == "ntsc"; }
};

struct AmigaSettings {
  std::string clock = "pal";
  int voice = 0;
  int masterVolume = 64;
  bool operator==(const AmigaSettings&) const = default;
  bool ntsc() const { return clock == "ntsc"; }
};

struct Sound {
  std::string name = "New SFX";
  std::string preset = "Custom";
  Step current;  // the file's top-level copy of the selected step
  double sweep = 0;
  Family family = Family::Nes;  // the file's `apiTarget`
  SidSettings sid;
  AmigaSettings amiga;
  std::vector<Step> steps{Step{}};
  bool operator==(const Sound&) const = default;
};

// The "Arcade SFX patch" a new C64 sound starts with.
sid::Patch arcadePatch();
// A family's blank sound: one default step, the default patch and chip settings.
Sound blankSound(Family family, std::string_view name = "New SFX");

// Reads a sound project file. Throws AssetError("Invalid sound project file.") when the text is
// not a JSON object, the format is neither id, the version is not 1, or `name` or a `channel`
// is not a string. Everything else missing takes its default; numbers are held to the ranges
// the editor offers. `family`, when given, is the editor's: the loaded sound takes it.
Sound readSound(std::string_view json, std::optional<Family> family = std::nullopt);
// Two-space JSON with a final line feed.
std::string writeSound(const Sound& sound);

// --- steps ------------------------------------------------------------------------------------
// Copies step `index` to the top-level fields (the file's record of the selected step).
void selectStep(Sound& sound, std::size_t index);
// Duplicates the selected step with a duration of 120 ms after it; answers the new index.
std::size_t addStep(Sound& sound, std::size_t selected);
// Removes a step; the only step stays (answers false then).
bool removeStep(Sound& sound, std::size_t index);
double totalSeconds(const Sound& sound);
// "Pulse 1 · 180 ms" (NES, 7800), "Voice 3 · 180 ms" (C64, Amiga).
std::string stepLabel(const Sound& sound, std::size_t index);

// --- presets ----------------------------------------------------------------------------------
struct Preset {
  std::string id, label, hint;
  Step step;
  std::string patchName;
};
const std::vector<Preset>& presets();
// Replaces the steps with the preset's single step and merges its patch into the current one.
// Throws AssetError for an unknown id.
void applyPreset(Sound& sound, std::string_view id);

// --- hardware values --------------------------------------------------------------------------
double frameMs(const Sound& sound);
int stepFrames(const Sound& sound, const Step& step);
int sidRegister(double hz, bool ntsc);
int nesChannel(std::string_view channel);  // pulse1 0, pulse2 1, triangle 2, noise 3
// The APU timer of a pulse or triangle step, or a noise step's 4-bit period.
int nesTimerOrPeriod(const Step& step);
int nesDutyOrMode(const Step& step);
int volume15(double volume);
int atariVoice(std::string_view channel);
int atariNote(double hz);
int atariShape(std::string_view channel);
double amigaClock(bool ntsc);
int amigaPeriod(double hz, bool ntsc);
double amigaPeriodHz(int period, bool ntsc);
int amigaLevel(int master, double volume);
// The wave program's waveform (control-register bits) at a frame, the patch's own before its
// first step.
int waveformAt(const sid::Patch& patch, int frame);
// Route bit for the filter: 1 shifted left by the voice when the patch routes through it.
int sidRoute(const SidSettings& sid);

// Per-frame tables of one step: the SID registers with sweep, arpeggio and vibrato; the pulse
// widths with their motion; Paula's periods.
std::vector<int> sidFrequencyTable(const Sound& sound, const Step& step);
std::vector<int> sidPulseTable(const Sound& sound, const Step& step);
std::vector<int> amigaPeriodTable(const Sound& sound, const Step& step);

// A JavaScript-like text for a number: whole numbers without a fraction, others shortest.
std::string numberText(double v);

}  // namespace marrow::core::sound
