/*
 * Models a game sound as a chain of steps and turns each step into the values its sound chip
 * takes. readSound builds a Sound over blankSound's defaults and writeSound stores it again, while
 * the step and preset functions edit the list and keep the current field matching the step being
 * worked on. frameMs and stepFrames set the time base: the SID and Paula tables hold one entry a
 * frame, so their length depends on both the family and the clock. The NES, 7800 and Paula
 * converters work on a single step, pitch or level, clamping or wrapping it into the range they
 * return.
 */
#include "marrow/core/sound/sound.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/common/json_lenient.hpp"
#include "marrow/core/sid/patch_json.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"

namespace marrow::core::sound {

using Json = nlohmann::ordered_json;

namespace {

// One message for input whose structure is rejected: bad JSON, a wrong format or version, or a
// name or channel that is not text.
constexpr const char* kInvalid = "Invalid sound project file.";

// --- forgiving readers ------------------------------------------------------------------------
using namespace lenient;

// The JSON library prints a whole double with a fraction, so 120.0 would be saved as 120.0. Whole
// values become integers here and are saved as 120. The bound of 9e15 lies just under 2^53, below
// which a double holds every integer exactly. A NaN fails both tests and passes through as a
// double.
Json number(double v) {
  if (std::abs(v) < 9e15 && v == std::floor(v)) return static_cast<long long>(v);
  return v;
}

bool knownChannel(std::string_view c) { return c == "pulse1" || c == "pulse2" || c == "triangle" || c == "noise"; }

// A channel that is present must be a string; an unknown one falls back to the default.
Step readStep(const Json& j, const Step& base) {
  // Starting from a copy of the base means a missing field keeps the base's value instead of
  // failing the load.
  Step s = base;
  if (const Json* c = field(j, "channel")) {
    if (!c->is_string()) throw AssetError(kInvalid);
    const std::string channel = c->get<std::string>();
    s.channel = knownChannel(channel) ? channel : Step{}.channel;
  }
  // The lower bound matters beyond the editor: sidFrequencyTable and the preview's sweeps divide
  // by the duration, so a zero must not get in from a file.
  s.durationMs = realIn(j, "durationMs", 40, 900, base.durationMs);
  // A noise step keeps its 4-bit period in the start frequency, so the start may be small.
  s.startHz = realIn(j, "startHz", 0, 1800, base.startHz);
  s.endHz = realIn(j, "endHz", 20, 1800, base.endHz);
  s.volume = realIn(j, "volume", 0, 1, base.volume);
  s.duty = realIn(j, "duty", 0.125, 0.75, base.duty);
  const std::string mode = stringOr(j, "noiseMode", base.noiseMode);
  // Anything other than periodic becomes white, so later code has just two modes to tell apart.
  s.noiseMode = mode == "periodic" ? "periodic" : "white";
  return s;
}

// Fills the object it is given, so writeSound can put the current step's fields straight into the
// root object and also build a separate object for each listed step. The keys must match those in
// readStep.
Json writeStep(const Step& s, Json& j) {
  j["durationMs"] = number(s.durationMs);
  j["channel"] = s.channel;
  j["startHz"] = number(s.startHz);
  j["endHz"] = number(s.endHz);
  j["volume"] = number(s.volume);
  j["duty"] = number(s.duty);
  j["noiseMode"] = s.noiseMode;
  return j;
}

// The patch merged field by field over `base`, each number held to the editor's range.
sid::Patch readPatch(const Json& j, sid::Patch p) {
  // Each reader call passes the patch's present value as its fallback, which is what makes this a
  // merge: a file that holds only attack changes only attack.
  p.id = roundedIn(j, "id", 1, 32, p.id);
  p.name = stringOr(j, "name", p.name);
  // A waveform name that canonicalWaveform does not know leaves the base's waveform in place.
  if (const Json* w = field(j, "waveform"); w && w->is_string())
    p.waveform = sid::canonicalWaveform(w->get<std::string>()).value_or(p.waveform);
  p.pulseWidth = roundedIn(j, "pulseWidth", 1, 4094, p.pulseWidth);
  p.attack = roundedIn(j, "attack", 0, 15, p.attack);
  p.decay = roundedIn(j, "decay", 0, 15, p.decay);
  p.sustain = roundedIn(j, "sustain", 0, 15, p.sustain);
  p.release = roundedIn(j, "release", 0, 15, p.release);
  p.gateTicks = roundedIn(j, "gateTicks", 1, 45, p.gateTicks);
  if (const Json* a = field(j, "arpeggio"); a && a->is_array()) {
    std::vector<int> offsets;
    for (const Json& o : *a) {
      // The cap counts accepted offsets, not array entries, so entries that are not numbers are
      // skipped without using up one of the eight places.
      if (offsets.size() >= 8) break;
      if (finiteNumber(&o)) offsets.push_back(static_cast<int>(std::clamp(std::round(o.get<double>()), -24.0, 24.0)));
    }
    // An array with no usable number becomes a single zero offset, which plays the plain pitch.
    p.arpeggio = offsets.empty() ? std::vector<int>{0} : offsets;
  }
  p.arpeggioRate = roundedIn(j, "arpeggioRate", 1, 16, p.arpeggioRate);
  p.vibratoDepth = realIn(j, "vibratoDepth", 0, 100, p.vibratoDepth);
  p.vibratoSpeed = realIn(j, "vibratoSpeed", 0.5, 15, p.vibratoSpeed);
  p.vibratoDelay = realIn(j, "vibratoDelay", 0, 45, p.vibratoDelay);
  // The clamp comes before the cast because converting a double outside the integer's range is
  // undefined. The mask then keeps two bits, leaving 0, 64, 128 or 192: 100 becomes 64, 300
  // becomes 0 and -1 becomes 192.
  if (const Json* v = field(j, "vibratoPhase"); finiteNumber(v))
    p.vibratoPhase = static_cast<int>(static_cast<long long>(std::clamp(std::round(v->get<double>()), -1e9, 1e9)) & 192);
  p.pulseModDepth = roundedIn(j, "pulseModDepth", 0, 1800, p.pulseModDepth);
  p.pulseModSpeed = realIn(j, "pulseModSpeed", 0.25, 10, p.pulseModSpeed);
  p.ringMod = boolOr(j, "ringMod", p.ringMod);
  p.sync = boolOr(j, "sync", p.sync);
  p.filter = boolOr(j, "filter", p.filter);
  p.hardRestart = boolOr(j, "hardRestart", p.hardRestart);
  if (const Json* w = field(j, "waveTable"); w && w->is_array()) {
    // A wave table in the file replaces the base's table as a whole rather than adding to it, so
    // an empty array removes it.
    p.waveTable.clear();
    for (const Json& s : *w) {
      if (p.waveTable.size() >= 256) break;
      const Json* tick = field(s, "tick");
      const Json* wave = field(s, "waveform");
      // An entry needs both a numeric tick and a known waveform name. One that lacks either is
      // dropped and the rest of the table still loads.
      if (!finiteNumber(tick) || !wave || !wave->is_string()) continue;
      auto name = sid::canonicalWaveform(wave->get<std::string>());
      if (!name) continue;
      // Entries keep the file's order, and waveformAt relies on ticks that ascend.
      p.waveTable.push_back({static_cast<int>(std::clamp(std::round(tick->get<double>()), 0.0, 255.0)), *name});
    }
  }
  return p;
}

// Names other than these three read as Pulse 1, the same fallback nesChannel uses.
std::string channelLabel(std::string_view c) {
  if (c == "pulse2") return "Pulse 2";
  if (c == "triangle") return "Triangle";
  if (c == "noise") return "Noise";
  return "Pulse 1";
}

}  // namespace

// --- families ---------------------------------------------------------------------------------
std::string_view familyId(Family f) {
  // These ids are stored in sound files as apiTarget and read back by familyFromId, so changing
  // one would make existing files load as the fallback family.
  switch (f) {
    case Family::C64: return "c64";
    case Family::Atari7800: return "atari7800";
    case Family::Amiga: return "amiga";
    case Family::Nes: break;
  }
  return "nes";
}

std::optional<Family> familyFromId(std::string_view id) {
  if (id == "c64") return Family::C64;
  if (id == "nes") return Family::Nes;
  if (id == "atari7800") return Family::Atari7800;
  if (id == "amiga") return Family::Amiga;
  // No fallback is chosen here, so the caller can tell an unknown id from a real NES one.
  // readSound then picks NES itself.
  return std::nullopt;
}

Family familyForTarget(std::string_view t) {
  // The C128 and Plus/4 targets share the C64 family and so its SID model. A target not listed
  // here ends up as NES.
  if (t == "c64" || t == "c128" || t == "plus4") return Family::C64;
  if (t == "amiga") return Family::Amiga;
  if (t == "atari7800") return Family::Atari7800;
  return Family::Nes;
}

std::optional<Family> familyFromFileName(std::string_view name) {
  if (endsWithIgnoreAsciiCase(name, ".c64sound.json")) return Family::C64;
  if (endsWithIgnoreAsciiCase(name, ".amigasound.json")) return Family::Amiga;
  if (endsWithIgnoreAsciiCase(name, ".nessound.json")) return Family::Nes;
  return std::nullopt;
}

std::string_view fileSuffix(Family f) {
  switch (f) {
    case Family::C64: return ".c64sound.json";
    case Family::Amiga: return ".amigasound.json";
    // The 7800 shares the NES suffix, so familyFromFileName gives NES for such a file. The
    // apiTarget inside the file is what keeps the two apart.
    default: return ".nessound.json";
  }
}

std::string_view hardwareName(Family f) {
  switch (f) {
    case Family::C64: return "C64 SID";
    case Family::Atari7800: return "Atari 7800 TIA";
    case Family::Amiga: return "Amiga Paula";
    case Family::Nes: break;
  }
  return "NES";
}

// Differs from hardwareName only for the NES, where the chip is named as well as the machine.
std::string_view playerChipName(Family f) { return f == Family::Nes ? "NES APU" : hardwareName(f); }

std::string_view previewChipName(Family f) {
  switch (f) {
    case Family::C64: return "SID";
    case Family::Atari7800: return "TIA";
    case Family::Amiga: return "Paula";
    case Family::Nes: break;
  }
  return "APU";
}

std::string_view editorHeader(Family f) {
  switch (f) {
    case Family::C64: return "C64 · MOS 6581 / 8580 · game sound designer";
    case Family::Atari7800: return "Atari 7800 · TIA · game sound designer";
    case Family::Amiga: return "Amiga · Paula · four DMA voices";
    case Family::Nes: break;
  }
  return "NES · APU game sound designer";
}

std::string_view editorLine(Family f) {
  switch (f) {
    case Family::C64: return "Build SID sound effects with the same programmable patch controls used by music instruments.";
    case Family::Atari7800: return "Design a TIA sound effect and generate the marrowBASIC calls that play it on the 7800.";
    case Family::Amiga:
      return "Build Paula sound effects from a period sweep and a level, and generate the marrowBASIC PAULA.SOUND calls that play them.";
    case Family::Nes: break;
  }
  return "Design one game sound, audition it, and generate its marrowBASIC APU calls.";
}

bool isEditableSoundFileName(std::string_view name) { return familyFromFileName(name).has_value(); }

bool isSoundFileName(std::string_view name) {
  // Wider than the editable test: these extra suffixes count as sounds although no family is
  // derived from them.
  return isEditableSoundFileName(name) || endsWithIgnoreAsciiCase(name, ".c64sound") ||
         endsWithIgnoreAsciiCase(name, ".sound") || endsWithIgnoreAsciiCase(name, ".sfx");
}

// --- the model --------------------------------------------------------------------------------
sid::Patch arcadePatch() {
  // Also the base that readSound merges a file's instrument over, so changing a value here changes
  // how files that leave that field out will sound.
  sid::Patch p;
  p.id = 1;
  p.name = "Arcade SFX patch";
  p.waveform = "pulse";
  p.pulseWidth = 2048;
  p.attack = 0, p.decay = 4, p.sustain = 8, p.release = 2;
  p.gateTicks = 6;
  // A single zero offset means no arpeggio.
  p.arpeggio = {0};
  p.arpeggioRate = 1;
  p.vibratoDepth = 0, p.vibratoSpeed = 6, p.vibratoDelay = 0;
  p.pulseModDepth = 0, p.pulseModSpeed = 2;
  p.ringMod = p.sync = p.filter = false;
  p.hardRestart = true;
  p.waveTable.clear();
  return p;
}

Sound blankSound(Family family, std::string_view name) {
  Sound s;
  s.name = std::string(name);
  s.family = family;
  // The instrument is set for every family, not just the C64, so a sound whose family is changed
  // later already has a playable SID patch.
  s.sid.instrument = arcadePatch();
  return s;
}

Sound readSound(std::string_view text, std::optional<Family> family) {
  // With exceptions switched off, a syntax error comes back as a discarded value, which the next
  // test turns into the same AssetError as other bad input.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw AssetError(kInvalid);
  const Json* format = field(j, "format");
  // Two format names are accepted on reading, while writeSound writes only the first of them.
  if (!format || !format->is_string() ||
      (format->get<std::string>() != "marrowstudio-sound" && format->get<std::string>() != "marrowstudio-nes-sound"))
    throw AssetError(kInvalid);
  const Json* version = field(j, "version");
  // The version is compared as a double, so 1 and 1.0 both pass.
  if (!finiteNumber(version) || version->get<double>() != 1) throw AssetError(kInvalid);
  Sound s = blankSound(Family::Nes);
  if (const Json* n = field(j, "name")) {
    if (!n->is_string()) throw AssetError(kInvalid);
    s.name = n->get<std::string>();
  }
  s.preset = stringOr(j, "preset", s.preset);
  // The root object doubles as a step: the current step's fields lie beside name and preset, where
  // writeSound puts them.
  s.current = readStep(j, Step{});
  s.sweep = realIn(j, "sweep", -1e6, 1e6, 0);
  const auto named = familyFromId(stringOr(j, "apiTarget", ""));
  // A family given by the caller wins over the one in the file. Without either, or with an unknown
  // id, the sound is NES.
  s.family = family ? *family : named.value_or(Family::Nes);

  if (const Json* sidJ = field(j, "sid"); sidJ && sidJ->is_object()) {
    const int model = roundedIn(*sidJ, "model", 0, 9999, 6581);
    // The model may be text or a number. Either way only 8580 selects that chip, and every other
    // value gives 6581.
    if (const Json* m = field(*sidJ, "model"); m && m->is_string())
      s.sid.model = m->get<std::string>() == "8580" ? 8580 : 6581;
    else
      s.sid.model = model == 8580 ? 8580 : 6581;
    s.sid.clock = stringOr(*sidJ, "clock", "pal") == "ntsc" ? "ntsc" : "pal";
    // Voices count from zero here and in the file. stepLabel adds one for display, so 2 is shown
    // as Voice 3.
    s.sid.voice = roundedIn(*sidJ, "voice", 0, 2, 2);
    s.sid.masterVolume = roundedIn(*sidJ, "masterVolume", 0, 15, 15);
    if (const Json* f = field(*sidJ, "filter"); f && f->is_object()) {
      const std::string mode = stringOr(*f, "mode", "off");
      // An unknown mode turns the filter off rather than rejecting the file.
      s.sid.filter.mode = sid::filterModeValue(mode) ? mode : "off";
      s.sid.filter.cutoff = roundedIn(*f, "cutoff", 0, 2047, 1180);
      s.sid.filter.resonance = roundedIn(*f, "resonance", 0, 15, 4);
    }
    if (const Json* p = field(*sidJ, "instrument"); p && p->is_object()) s.sid.instrument = readPatch(*p, arcadePatch());
  }
  if (const Json* a = field(j, "amiga"); a && a->is_object()) {
    s.amiga.clock = stringOr(*a, "clock", "pal") == "ntsc" ? "ntsc" : "pal";
    s.amiga.voice = roundedIn(*a, "voice", 0, 3, 0);
    s.amiga.masterVolume = roundedIn(*a, "masterVolume", 0, 64, 64);
  }
  // The listed steps are read over a fresh Step, not over the current one, so a field missing from
  // one step is never filled in from another.
  s.steps.clear();
  if (const Json* list = field(j, "steps"); list && list->is_array())
    for (const Json& e : *list)
      if (e.is_object()) s.steps.push_back(readStep(e, Step{}));
  // Guarantees at least one step after loading. A file without a usable list plays its root step.
  if (s.steps.empty()) s.steps.push_back(s.current);
  return s;
}

std::string writeSound(const Sound& s) {
  Json j;
  j["format"] = "marrowstudio-sound";
  j["version"] = 1;
  j["name"] = s.name;
  j["preset"] = s.preset;
  // Writes the current step into the root, from where readSound takes it back. The ordered JSON
  // type keeps the keys in the order they are set here, so saved files have a stable layout.
  writeStep(s.current, j);
  j["sweep"] = number(s.sweep);
  j["apiTarget"] = familyId(s.family);
  Json sidJ;
  sidJ["model"] = s.sid.model;
  sidJ["clock"] = s.sid.clock;
  sidJ["voice"] = s.sid.voice;
  sidJ["masterVolume"] = s.sid.masterVolume;
  sidJ["filter"] = Json{{"mode", s.sid.filter.mode}, {"cutoff", s.sid.filter.cutoff}, {"resonance", s.sid.filter.resonance}};
  sidJ["instrument"] = sid::patchJson(s.sid.instrument);
  j["sid"] = sidJ;
  j["amiga"] = Json{{"clock", s.amiga.clock}, {"voice", s.amiga.voice}, {"masterVolume", s.amiga.masterVolume}};
  Json steps = Json::array();
  for (const auto& step : s.steps) {
    Json e;
    steps.push_back(writeStep(step, e));
  }
  j["steps"] = steps;
  return j.dump(2) + "\n";
}

// --- steps ------------------------------------------------------------------------------------
void selectStep(Sound& s, std::size_t index) {
  // Copies the step into current, so later changes to current do not reach the list by themselves.
  // An index past the end is ignored.
  if (index < s.steps.size()) s.current = s.steps[index];
}

std::size_t addStep(Sound& s, std::size_t selected) {
  // An empty list first receives the current step, so there is something to copy and the index
  // limit below cannot wrap round at zero.
  if (s.steps.empty()) s.steps.push_back(s.current);
  selected = std::min(selected, s.steps.size() - 1);
  // Taken by value, since the insert below may move the vector's storage and would leave a
  // reference dangling.
  Step copy = s.steps[selected];
  copy.durationMs = 120;
  s.steps.insert(s.steps.begin() + static_cast<std::ptrdiff_t>(selected) + 1, copy);
  s.current = copy;
  // The new step sits right after its source, and its index is returned for the caller to select.
  return selected + 1;
}

bool removeStep(Sound& s, std::size_t index) {
  // The last remaining step is never removed, which keeps a sound playable and makes the index
  // limit below valid.
  if (s.steps.size() <= 1 || index >= s.steps.size()) return false;
  s.steps.erase(s.steps.begin() + static_cast<std::ptrdiff_t>(index));
  // The step that moved into the gap becomes current, or the new last step if the end was removed.
  // Removing index 2 of 3 selects index 1.
  s.current = s.steps[std::min(index, s.steps.size() - 1)];
  return true;
}

double totalSeconds(const Sound& s) {
  double ms = 0;
  for (const auto& step : s.steps) ms += step.durationMs;
  return ms / 1000;
}

std::string stepLabel(const Sound& s, std::size_t index) {
  if (index >= s.steps.size()) return "";
  const Step& step = s.steps[index];
  std::string who;
  // SID and Paula have one voice setting for the whole sound, so each step shows the same voice.
  // The other families name the step's own channel.
  if (s.family == Family::C64) who = "Voice " + std::to_string(s.sid.voice + 1);
  else if (s.family == Family::Amiga) who = "Voice " + std::to_string(s.amiga.voice + 1);
  else who = channelLabel(step.channel);
  return who + " · " + numberText(step.durationMs) + " ms";
}

// --- presets ----------------------------------------------------------------------------------
const std::vector<Preset>& presets() {
  // Built once on first use and kept until the program ends, so references to the list stay valid.
  static const std::vector<Preset> list = [] {
    auto step = [](std::string channel, double ms, double start, double end, double volume, double duty) {
      Step s;
      s.channel = std::move(channel);
      s.durationMs = ms, s.startHz = start, s.endHz = end, s.volume = volume, s.duty = duty;
      return s;
    };
    return std::vector<Preset>{
        {"shot", "Player shot", "Bright rising chirp", step("pulse1", 110, 300, 1100, 0.68, 0.25), "Laser pulse"},
        {"explosion", "Alien explosion", "Crunchy noise burst", step("noise", 420, 180, 55, 0.82, 0.5), "Noise explosion"},
        {"hit", "Player hit", "Low descending thud", step("triangle", 320, 190, 65, 0.78, 0.5), "Low impact"},
        {"bomb", "Bomb launch", "Falling rumble", step("pulse2", 260, 520, 110, 0.7, 0.5), "Falling bomb"},
        {"womp", "Invader movement", "Deep two-step womp", step("triangle", 190, 92, 72, 0.62, 0.5), "Invader womp"},
    };
  }();
  return list;
}

void applyPreset(Sound& s, std::string_view id) {
  const auto& list = presets();
  // The id is looked up before anything changes, so an unknown one throws and leaves the sound
  // untouched.
  auto it = std::find_if(list.begin(), list.end(), [&](const Preset& p) { return p.id == id; });
  if (it == list.end()) throw AssetError("There is no starter sound " + std::string(id) + ".");
  // The whole step list is replaced by the preset's single step, which also becomes current.
  s.steps = {it->step};
  s.current = it->step;
  s.preset = it->label;
  sid::Patch& p = s.sid.instrument;
  p.name = it->patchName;
  auto adsr = [&](int a, int d, int su, int r, int gate) { p.attack = a, p.decay = d, p.sustain = su, p.release = r, p.gateTicks = gate; };
  // The SID patch is set up next to the step so the preset also suits the C64. The shot's pulse
  // width of 1024 out of 4095 is about a quarter, in line with the step's duty of 0.25. Patch
  // fields that a branch does not name keep the values they had.
  if (id == "shot") p.waveform = "pulse", adsr(0, 3, 7, 1, 5), p.pulseWidth = 1024;
  else if (id == "explosion") p.waveform = "noise", adsr(0, 8, 3, 5, 14), p.filter = true;
  else if (id == "hit") p.waveform = "triangle", adsr(0, 6, 5, 3, 10);
  else if (id == "bomb") p.waveform = "pulse", adsr(0, 7, 6, 4, 9), p.pulseWidth = 2048, p.pulseModDepth = 520, p.pulseModSpeed = 4;
  else if (id == "womp") p.waveform = "triangle", adsr(0, 4, 8, 2, 7), p.arpeggio = {0, -5};
}

// --- hardware values --------------------------------------------------------------------------
double frameMs(const Sound& s) {
  switch (s.family) {
    case Family::C64: return s.sid.ntsc() ? 1000.0 / 60 : 20;
    case Family::Amiga: return s.amiga.ntsc() ? 1000.0 / 60 : 20;
    // The NES and 7800 have no clock setting here and run at 60 frames a second.
    default: return 1000.0 / 60;
  }
}

int stepFrames(const Sound& s, const Step& step) {
  // Rounds to the nearest frame but never below one, so the tables built from it are not empty. A
  // 120 ms step gives 6 frames at 20 ms, and 7 at 60 Hz, where the quotient is 7.2.
  return std::max(1, static_cast<int>(std::lround(step.durationMs / frameMs(s))));
}

int sidRegister(double hz, bool ntsc) { return sid::frequencyRegister(hz, ntsc); }

int nesChannel(std::string_view c) {
  if (c == "pulse2") return 1;
  if (c == "triangle") return 2;
  if (c == "noise") return 3;
  return 0;
}

int nesTimerOrPeriod(const Step& step) {
  // A noise step's start frequency is really a period index. Values above 15 wrap, so the
  // explosion preset's 180 gives 4.
  if (step.channel == "noise") return static_cast<int>(std::lround(std::max(0.0, step.startHz))) % 16;
  // The triangle takes 32 timer ticks a cycle against 16 for a pulse, so the same timer value
  // sounds an octave lower on it.
  const double k = step.channel == "triangle" ? 32 : 16;
  // The hardware counts one tick more than the timer value, hence the minus one. A 440 Hz pulse
  // gives 254 after rounding, so the timer is 253. The floor of 1 Hz avoids dividing by zero.
  const double timer = std::round(1789773.0 / (k * std::max(1.0, step.startHz))) - 1;
  // The timer has 11 bits. Pulse pitches below about 54.6 Hz all end at 2047.
  return static_cast<int>(std::clamp(timer, 0.0, 2047.0));
}

int nesDutyOrMode(const Step& step) {
  if (step.channel == "noise") return step.noiseMode == "periodic" ? 1 : 0;
  if (step.channel == "triangle") return 0;
  static constexpr std::array<double, 4> kDuties{0.125, 0.25, 0.5, 0.75};
  int best = 0;
  // Picks the nearest of the four duties the chip offers. The strict comparison gives a tie to the
  // lower index, so 0.375 selects 0.25, index 1.
  for (int i = 1; i < 4; ++i)
    if (std::abs(kDuties[i] - step.duty) < std::abs(kDuties[best] - step.duty)) best = i;
  return best;
}

int volume15(double volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 15)); }

// Two voices serve four channel names, so pulse2 and noise share voice 1 while pulse1 and triangle
// share voice 0.
int atariVoice(std::string_view c) { return c == "pulse2" || c == "noise" ? 1 : 0; }

int atariNote(double hz) {
  // Written as a negated test so that NaN takes this exit too, along with zero and negative
  // pitches that have no usable logarithm.
  if (!(hz > 0)) return 60;
  // Converts to a MIDI note, with 440 Hz at 69, then holds it to 60 to 95. The womp preset's 92 Hz
  // works out as 42 and is raised to 60.
  return static_cast<int>(std::clamp(std::round(69 + 12 * std::log2(hz / 440)), 60.0, 95.0));
}

int atariShape(std::string_view c) { return c == "noise" ? 8 : 4; }

double amigaClock(bool ntsc) { return ntsc ? 3579545.0 : 3546895.0; }

int amigaPeriod(double hz, bool ntsc) {
  // One cycle of the wave spans two periods, hence the factor 2. On the PAL clock 440 Hz gives
  // 3546895 / 880, which rounds to 4031.
  const double period = std::round(amigaClock(ntsc) / (2 * std::max(1.0, hz)));
  // The upper limit is what a 16-bit register can hold, so PAL pitches below about 27 Hz all end
  // at 65535.
  return static_cast<int>(std::clamp(period, 124.0, 65535.0));
}

// The inverse of amigaPeriod. The preview goes through both, so it plays the pitch after rounding
// and clamping, not the one asked for.
double amigaPeriodHz(int period, bool ntsc) { return amigaClock(ntsc) / (2.0 * std::max(1, period)); }

int amigaLevel(int master, double volume) {
  // Scales the step's volume by the master level on Paula's scale of 0 to 64: a master of 64 and a
  // volume of 0.68 give 44.
  return static_cast<int>(std::clamp(std::round(master * volume), 0.0, 64.0));
}

int waveformAt(const sid::Patch& p, int frame) {
  // An unknown base waveform sounds as a pulse, whereas an unknown name in the table selects no
  // waveform at all.
  int bits = sid::waveformBits(p.waveform).value_or(sid::kPulse);
  for (const auto& step : p.waveTable) {
    // The last entry whose tick has been reached wins. The walk stops at the first later tick, so
    // the table must be in ascending order. With entries at 2 and 5, frame 4 uses the first of
    // them.
    if (frame < step.tick) break;
    bits = sid::waveformBits(step.waveform).value_or(0);
  }
  return bits;
}

// A bit mask with one bit a voice: voice 2 routed through the filter gives 4.
int sidRoute(const SidSettings& sid) { return sid.instrument.filter ? 1 << sid.voice : 0; }

std::vector<int> sidFrequencyTable(const Sound& s, const Step& step) {
  const int n = stepFrames(s, step);
  const double frame = frameMs(s);
  const sid::Patch& p = s.sid.instrument;
  // Both ends are floored at 20 Hz so a start of zero cannot make the ratio infinite. The pitch
  // below still begins from the unfloored start.
  const double ratio = std::max(20.0, step.endHz) / std::max(20.0, step.startHz);
  const auto& arp = p.arpeggio.empty() ? std::vector<int>{0} : p.arpeggio;
  std::vector<int> table;
  table.reserve(n);
  for (int o = 0; o < n; ++o) {
    const double t = o * frame;
    // The sweep follows elapsed time, so the last frame stops short of the end pitch: with 120 ms
    // at 20 ms a frame it starts at 100 ms, five sixths of the way.
    const double c = std::min(1.0, t / step.durationMs);
    // The vibrato's sine runs from the start of the step even while the delay mutes it, so it can
    // come in partway through a cycle.
    const double v = o >= p.vibratoDelay ? std::sin(2 * std::numbers::pi * p.vibratoSpeed * t / 1000) * p.vibratoDepth : 0;
    const int offset = arp[static_cast<std::size_t>(o / std::max(1, p.arpeggioRate)) % arp.size()];
    // Offsets are in semitones and the vibrato in cents, hence the division by 100 before both are
    // added. An offset of -5 multiplies the pitch by about 0.749.
    const double pitch = step.startHz * std::pow(ratio, c) * std::exp2((offset + v / 100) / 12);
    table.push_back(sidRegister(pitch, s.sid.ntsc()));
  }
  return table;
}

std::vector<int> sidPulseTable(const Sound& s, const Step& step) {
  const int n = stepFrames(s, step);
  // In seconds here, unlike the milliseconds of sidFrequencyTable, because the modulation speed is
  // in cycles a second.
  const double frame = frameMs(s) / 1000;
  const sid::Patch& p = s.sid.instrument;
  std::vector<int> table;
  table.reserve(n);
  for (int o = 0; o < n; ++o) {
    const double w = p.pulseWidth + std::sin(2 * std::numbers::pi * o * frame * p.pulseModSpeed) * p.pulseModDepth;
    // Holds the width to the SID's 12 bits when the depth would carry it past either end. The bomb
    // preset swings between 1528 and 2568 and never meets the limits.
    table.push_back(static_cast<int>(std::clamp(std::round(w), 0.0, 4095.0)));
  }
  return table;
}

std::vector<int> amigaPeriodTable(const Sound& s, const Step& step) {
  const int n = stepFrames(s, step);
  const double start = std::max(1.0, step.startHz), end = std::max(1.0, step.endHz);
  std::vector<int> table;
  table.reserve(n);
  for (int o = 0; o < n; ++o) {
    // Spreads the sweep over the frames so that the last one lands exactly on the end pitch. A
    // single frame would divide zero by zero, so it stays at the start.
    const double position = n == 1 ? 0 : static_cast<double>(o) / (n - 1);
    // The sweep is geometric, with equal musical intervals between frames. The bomb preset lasts
    // 13 PAL frames, and at frame 6, halfway from 520 to 110 Hz, it plays about 239 Hz.
    table.push_back(amigaPeriod(start * std::pow(end / start, position), s.amiga.ntsc()));
  }
  return table;
}

std::string numberText(double v) {
  // Handled first because the JSON writer used at the end would print null for these values.
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : v < 0 ? "-Infinity" : "Infinity";
  // Keeps the JSON writer's trailing fraction out of labels, so a step of 120 ms reads as 120 and
  // not 120.0.
  if (v == std::floor(v) && std::abs(v) < 1e21) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    return std::string(buf, r.ptr);
  }
  // The JSON writer's shortest form that reads back as the same number, as script prints it.
  return Json(v).dump();
}

}  // namespace marrow::core::sound
