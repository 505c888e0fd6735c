/*
 * Reads, writes and builds SID music tunes, and does the pitch, timing and register arithmetic
 * needed to play them. Loading runs from text through readTune to readTuneJson, which insists on a
 * few header fields and repairs or replaces nearly everything else; writeTune turns the result
 * back into JSON with a fixed key order. Notes, waveforms and filter modes each have a text form
 * and a numeric form, with a pair of functions converting between them. Playback data comes from
 * songRows and timing, while encodeStream and decodeStream are two halves of one byte format and
 * must change together.
 */
#include "marrow/core/sid/tune.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "marrow/core/common/json_lenient.hpp"
#include "marrow/core/sid/patch_json.hpp"

namespace marrow::core::sid {

using Json = nlohmann::ordered_json;

namespace {

// The index is the semitone within the octave. Every name has exactly two characters, so a full
// note is three with its octave digit; noteNumber and noteName both depend on that order and
// width.
constexpr std::array<std::string_view, 12> kSemitones{"C-", "C#", "D-", "D#", "E-", "F-",
                                                      "F#", "G-", "G#", "A-", "A#", "B-"};

// The name is the spelling stored in tune files, the value is the mode's register bits, and the
// label is text for display.
struct ModeRow {
  std::string_view name;
  int value;
  std::string_view label;
};
// The values run from 0 to 112 in steps of 16, which covers each result that filterModeName can
// get from masking with 0x70.
constexpr std::array<ModeRow, 8> kModes{{{"off", 0, "Off / bypass"},
                                         {"lowpass", 16, "Low-pass · full"},
                                         {"bandpass", 32, "Band-pass · thin"},
                                         {"lowpass+bandpass", 48, "LP + BP · full and thin"},
                                         {"highpass", 64, "High-pass · bright"},
                                         {"notch", 80, "Notch · LP + HP"},
                                         {"bandpass+highpass", 96, "BP + HP · thin and bright"},
                                         {"lowpass+bandpass+highpass", 112, "All three · LP + BP + HP"}}};

// The cast to unsigned char matters because toupper is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// --- forgiving readers ----------------------------------------------------------------------
using namespace lenient;

// Only the JSON value true counts. A missing key, 1 or "true" gives false, so this suits flags
// that default to off.
bool literallyTrue(const Json& j, const char* key) {
  const Json* v = field(j, key);
  return v && v->is_boolean() && v->get<bool>();
}
// The mirror of literallyTrue for flags that default to on: a missing key or a value of another
// type gives true.
bool notLiterallyFalse(const Json& j, const char* key) {
  const Json* v = field(j, key);
  return !(v && v->is_boolean() && !v->get<bool>());
}

// Whole values are stored as integers, so 50.0 is written as 50 while 1.5 stays a real number. The
// limit of 9e15 lies below 2^53, where a double still holds whole numbers exactly and the cast
// cannot overflow.
Json number(double v) {
  if (std::abs(v) < 9e15 && v == std::floor(v)) return static_cast<long long>(v);
  return v;
}

std::string twoDigits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

// Position counts from 0 but patch ids and the numbers in default names count from 1, hence the +
// 1 in both. Fields of the wrong type do not reject the patch.
Patch readPatch(const Json& j, int position) {
  Patch p;
  p.id = roundedIn(j, "id", 1, 32, std::clamp(position + 1, 1, 32));
  p.name = stringOr(j, "name", "Instrument " + std::to_string(position + 1));
  if (const Json* w = field(j, "waveform"); w && w->is_string())
    p.waveform = canonicalWaveform(w->get<std::string>()).value_or("pulse");
  p.pulseWidth = roundedIn(j, "pulseWidth", 1, 4094, 2048);
  p.attack = roundedIn(j, "attack", 0, 15, 0);
  p.decay = roundedIn(j, "decay", 0, 15, 5);
  p.sustain = roundedIn(j, "sustain", 0, 15, 10);
  p.release = roundedIn(j, "release", 0, 15, 3);
  p.gateTicks = roundedIn(j, "gateTicks", 1, 32, 5);
  if (const Json* a = field(j, "arpeggio"); a && a->is_array()) {
    std::vector<int> offsets;
    for (const Json& o : *a) {
      // The limit counts accepted offsets, not array entries, so skipped non-numbers take up no
      // place. An offset of 30.4 is rounded to 30 and then clamped to 24 semitones.
      if (offsets.size() >= 8) break;
      if (finiteNumber(&o)) offsets.push_back(static_cast<int>(std::clamp(std::round(o.get<double>()), -24.0, 24.0)));
    }
    // If no usable offset was found, the patch keeps its default arpeggio instead of getting an
    // empty one.
    if (!offsets.empty()) p.arpeggio = offsets;
  }
  p.arpeggioRate = roundedIn(j, "arpeggioRate", 1, 16, 1);
  p.vibratoDepth = realIn(j, "vibratoDepth", 0, 100, 0);
  p.vibratoSpeed = realIn(j, "vibratoSpeed", 0.1, 20, 6);
  p.vibratoDelay = realIn(j, "vibratoDelay", 0, 32, 2);
  // Masking with 192 keeps only bits 6 and 7, so the phase is 0, 64, 128 or 192. For example, 100
  // becomes 64 and 200 becomes 192.
  if (const Json* v = field(j, "vibratoPhase"); finiteNumber(v))
    p.vibratoPhase = static_cast<int>(static_cast<long long>(std::round(v->get<double>())) & 192);
  p.pulseModDepth = roundedIn(j, "pulseModDepth", 0, 2047, 0);
  p.pulseModSpeed = realIn(j, "pulseModSpeed", 0.1, 20, 2);
  p.ringMod = literallyTrue(j, "ringMod");
  p.sync = literallyTrue(j, "sync");
  p.filter = literallyTrue(j, "filter");
  p.hardRestart = notLiterallyFalse(j, "hardRestart");
  if (const Json* w = field(j, "waveTable"); w && w->is_array()) {
    // Steps lacking a finite tick or a known waveform are dropped one by one. The rest keep their
    // order in the file and are not sorted by tick.
    for (const Json& s : *w) {
      const Json* tick = field(s, "tick");
      const Json* wave = field(s, "waveform");
      if (!finiteNumber(tick) || !wave || !wave->is_string()) continue;
      auto name = canonicalWaveform(wave->get<std::string>());
      if (!name) continue;
      p.waveTable.push_back({static_cast<int>(std::clamp(std::round(tick->get<double>()), 0.0, 255.0)), *name});
    }
  }
  return p;
}

Cell readCell(const Json& j) {
  Cell c;
  // The note must match noteNumber exactly, including upper case: "C-4" is kept, while "c-4"
  // leaves the cell without a note.
  if (const Json* n = field(j, "note"); n && n->is_string()) {
    std::string name = n->get<std::string>();
    if (noteNumber(name)) c.note = name;
  }
  c.instrument = roundedIn(j, "instrument", 1, 32, 1);
  // The effect is only upper-cased and cut to three characters here, so "a47x" becomes "A47".
  // Whether it is a valid command is decided later by parseEffect.
  if (const Json* e = field(j, "effect"); e && e->is_string()) c.effect = upper(e->get<std::string>()).substr(0, 3);
  return c;
}

// A stream is all or nothing: unusable data or an unusable frame count gives nullopt, since the
// two only make sense together. The remaining fields are repaired or left out.
std::optional<RegisterStream> readStream(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  RegisterStream s;
  const Json* data = field(j, "data");
  if (!data || !data->is_string()) return std::nullopt;
  std::string hex = data->get<std::string>();
  auto bytes = fromHex(hex);
  if (!bytes || bytes->empty() || bytes->size() > 16384) return std::nullopt;
  // Decoding and encoding again gives the stored text one form, lower-case hex, whatever case the
  // file used.
  s.data = toHex(*bytes);
  const Json* frames = field(j, "frames");
  if (!finiteNumber(frames)) return std::nullopt;
  double f = frames->get<double>();
  // The frame count is not rounded or clamped like the other numbers; 12.5 or 0 rejects the whole
  // stream.
  if (f != std::floor(f) || f < 1 || f > 1000000) return std::nullopt;
  s.frames = static_cast<int>(f);
  s.rateHz = realIn(j, "rateHz", 1, 1000, 50);
  s.startFrame = roundedIn(j, "startFrame", 0, 1000000, 0);
  const Json* ls = field(j, "loopStart");
  const Json* lf = field(j, "loopFrames");
  // The loop needs both values and must end within the stream. With 100 frames, a start of 40 and
  // a length of 60 is kept, but a length of 61 drops the loop and keeps the stream.
  if (finiteNumber(ls) && finiteNumber(lf)) {
    long long a = std::llround(ls->get<double>()), b = std::llround(lf->get<double>());
    if (a >= 0 && b >= 1 && a + b <= s.frames) {
      s.loopStart = static_cast<int>(a);
      s.loopFrames = static_cast<int>(b);
    }
  }
  s.encoding = stringOr(j, "encoding", "mask") == "pairs" ? "pairs" : "mask";
  return s;
}

// A guard is kept only if its busy text holds something besides spaces and tabs and at least one
// skip is a non-empty string. Otherwise the result is nullopt and the tune has no guard.
std::optional<VoiceStealGuard> readGuard(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  VoiceStealGuard g;
  g.busy = stringOr(j, "busy", "");
  if (g.busy.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
  g.voiceVariable = stringOr(j, "voiceVariable", "");
  bool any = false;
  if (const Json* s = field(j, "skips"); s && s->is_array()) {
    // Each skip stays at its own index. An entry that is null or empty leaves its slot blank
    // instead of moving the later ones forward, which matches the nulls that writeTune puts out.
    for (std::size_t i = 0; i < 3 && i < s->size(); ++i)
      if ((*s)[i].is_string() && !(*s)[i].get<std::string>().empty()) {
        g.skips[i] = (*s)[i].get<std::string>();
        any = true;
      }
  }
  if (!any) return std::nullopt;
  g.voiceVariableOffset = roundedIn(j, "voiceVariableOffset", -3, 3, 1);
  return g;
}

}  // namespace

// The ordered JSON type keeps keys in the order they are assigned, so moving these lines changes
// the written file. Real-valued fields go through number to avoid endings such as 6.0.
Json patchJson(const Patch& p) {
  Json j;
  j["id"] = p.id;
  j["name"] = p.name;
  j["waveform"] = p.waveform;
  j["pulseWidth"] = p.pulseWidth;
  j["attack"] = p.attack;
  j["decay"] = p.decay;
  j["sustain"] = p.sustain;
  j["release"] = p.release;
  j["gateTicks"] = p.gateTicks;
  j["arpeggio"] = p.arpeggio;
  j["arpeggioRate"] = p.arpeggioRate;
  j["vibratoDepth"] = number(p.vibratoDepth);
  j["vibratoSpeed"] = number(p.vibratoSpeed);
  j["vibratoDelay"] = number(p.vibratoDelay);
  j["vibratoPhase"] = p.vibratoPhase;
  j["pulseModDepth"] = p.pulseModDepth;
  j["pulseModSpeed"] = number(p.pulseModSpeed);
  j["ringMod"] = p.ringMod;
  j["sync"] = p.sync;
  j["filter"] = p.filter;
  j["hardRestart"] = p.hardRestart;
  Json steps = Json::array();
  for (const auto& s : p.waveTable) steps.push_back(Json{{"tick", s.tick}, {"waveform", s.waveform}});
  j["waveTable"] = steps;
  return j;
}

// --- notes ----------------------------------------------------------------------------------
std::optional<int> noteNumber(std::string_view name) {
  // OFF has to be handled first: it also has three characters, but its last one is not an octave
  // digit and would be refused below.
  if (name == "OFF") return kNoteOff;
  if (name.size() != 3) return std::nullopt;
  char octave = name[2];
  if (octave < '0' || octave > '9') return std::nullopt;
  // Octave 0 starts at 12, so C-4 gives (4 + 1) * 12 + 0 = 60 and A-4 gives 69, the reference note
  // in notePitch. The range runs from 12 for C-0 to 131 for B-9.
  for (int i = 0; i < 12; ++i)
    if (name.substr(0, 2) == kSemitones[i]) return (octave - '0' + 1) * 12 + i;
  return std::nullopt;
}

// The inverse of noteNumber. Numbers outside 12 to 131 give an empty string because the octave
// must fit in a single digit; kNoteOff is tested before that range check.
std::string noteName(int number) {
  if (number == kNoteOff) return "OFF";
  int octave = number / 12 - 1;
  if (number < 12 || octave > 9) return "";
  return std::string(kSemitones[number % 12]) + static_cast<char>('0' + octave);
}

// Turns typed text into the stored spelling, or nullopt if it names no note: "off" becomes "OFF"
// and "c#4" becomes "C#4".
std::optional<std::string> normaliseNoteEntry(std::string_view typed) {
  if (typed.empty() || typed.size() > 4) return std::nullopt;
  std::string t = upper(typed);
  if (t == "OFF") return t;
  // Two characters mean a natural note with its dash left out, so "c4" becomes "C-4".
  if (t.size() == 2) t = std::string(1, t[0]) + "-" + t[1];
  if (noteNumber(t) && t != "OFF") return t;
  return std::nullopt;
}

// Equal temperament around note 69 at 440 Hz: twelve notes up doubles the pitch, so 81 gives 880
// Hz. Tuning multiplies on top, with 100 cents equal to one semitone.
double notePitch(int note, double tuningCents) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0) * std::pow(2.0, tuningCents / 1200.0);
}

double clockHz(bool ntsc) { return ntsc ? kNtscClock : kPalClock; }
double refreshRate(bool ntsc) { return ntsc ? 60.0 : 50.0; }

// The SID adds the register value to a 24-bit accumulator once per clock cycle, so the register is
// hz * 2^24 / clock. At a clock of exactly 1 MHz, 440 Hz would give 7382. The clamp keeps the
// result within the 16-bit register.
int frequencyRegister(double hz, bool ntsc) {
  double r = std::round(hz * 16777216.0 / clockHz(ntsc));
  return static_cast<int>(std::clamp(r, 0.0, 65535.0));
}

// --- waveforms ------------------------------------------------------------------------------
std::optional<int> waveformBits(std::string_view name) {
  // "silent" is valid only on its own. The loop below does not know it as a part, so
  // "pulse+silent" is refused.
  if (name == "silent") return 0;
  int bits = 0;
  std::size_t start = 0;
  while (true) {
    // Splits the name at each plus sign. Parts may come in any order or repeat, since their bits
    // are ORed together, but an empty part, as in "pulse+" or an empty name, gives nullopt.
    std::size_t plus = name.find('+', start);
    std::string_view part = name.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (part == "triangle") bits |= kTriangle;
    else if (part == "sawtooth") bits |= kSawtooth;
    else if (part == "pulse") bits |= kPulse;
    else if (part == "noise") bits |= kNoise;
    else return std::nullopt;
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return bits;
}

// Parts are added in a fixed order, so one set of bits has exactly one spelling. Other bits are
// ignored, and no waveform bit at all gives "silent".
std::string waveformName(int bits) {
  std::string out;
  auto add = [&](int bit, const char* n) {
    if (!(bits & bit)) return;
    if (!out.empty()) out += '+';
    out += n;
  };
  add(kTriangle, "triangle");
  add(kSawtooth, "sawtooth");
  add(kPulse, "pulse");
  add(kNoise, "noise");
  return out.empty() ? "silent" : out;
}

// Going through the bits and back sorts the parts and removes repeats: "noise+pulse" becomes
// "pulse+noise".
std::optional<std::string> canonicalWaveform(std::string_view name) {
  auto bits = waveformBits(name);
  if (!bits) return std::nullopt;
  return waveformName(*bits);
}

int Patch::controlValue(bool gate) const {
  // An unknown waveform name falls back to pulse, but "silent" does not, because it yields a real
  // value of 0. Adding acts like a bitwise OR only while the waveform bits stay clear of the low
  // three bits used for gate, sync and ring modulation.
  return waveformBits(waveform).value_or(kPulse) + (sync ? 2 : 0) + (ringMod ? 4 : 0) + (gate ? 1 : 0);
}

// --- filter and envelope --------------------------------------------------------------------
std::optional<int> filterModeValue(std::string_view mode) {
  for (const auto& m : kModes)
    if (m.name == mode) return m.value;
  return std::nullopt;
}
// Only bits 4 to 6 select the mode, so a full register value may be passed in: 0x9F masks to 16
// and gives "lowpass".
std::string filterModeName(int value) {
  for (const auto& m : kModes)
    if (m.value == (value & 0x70)) return std::string(m.name);
  return "off";
}
std::string filterModeLabel(std::string_view mode) {
  for (const auto& m : kModes)
    if (m.name == mode) return std::string(m.label);
  return "";
}

// Times in milliseconds, indexed by the patch's attack value from 0 to 15.
const std::array<int, 16> kAttackMs{2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000};
// Each entry is three times the attack time at the same index, for example 8 and 24 at index 1.
// Decay and release share this table.
const std::array<int, 16> kDecayReleaseMs{6,   24,  48,   72,   114,  168,  204,  240,
                                          300, 750, 1500, 2400, 3000, 9000, 15000, 24000};

// --- effects --------------------------------------------------------------------------------
int Effect::code() const {
  // Maps command letters to small numbers; 0 stands for no effect or an unknown letter.
  switch (command) {
    case 'A': return 1;
    case 'V': return 2;
    case 'U': return 3;
    case 'D': return 4;
    case 'F': return 5;
    default: return 0;
  }
}

// Parses a letter followed by two hex digits, so "a47" gives command A with 4 and 7. If any of the
// three characters is wrong, the result is a default Effect, never a partly filled one.
Effect parseEffect(std::string_view text) {
  if (text.size() != 3) return {};
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (std::string_view("AVUDF").find(c) == std::string_view::npos) return {};
  auto hex = [](char h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    h = static_cast<char>(std::toupper(static_cast<unsigned char>(h)));
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  };
  int x = hex(text[1]), y = hex(text[2]);
  if (x < 0 || y < 0) return {};
  return {c, x, y};
}

// --- tune -----------------------------------------------------------------------------------
const Patch& Tune::patch(int id) const {
  // There is always a patch to return: an unknown id gets the first instrument, and a tune without
  // instruments gets a default. That default is static because the function returns a reference,
  // which would dangle with a local object.
  for (const auto& p : instruments)
    if (p.id == id) return p;
  static const Patch fallback;
  return instruments.empty() ? fallback : instruments.front();
}

// Returns a pointer into the patterns vector, or null for an unknown id. It must not be kept
// across changes to that vector, which may move its elements.
const Pattern* Tune::findPattern(int id) const {
  for (const auto& p : patterns)
    if (p.id == id) return &p;
  return nullptr;
}

// The single pattern has to appear in both order and patternEnabled, since songRows plays only
// patterns found in both.
Tune blankTune() {
  Tune t;
  t.instruments = {Patch{}};
  t.patterns = {Pattern{0, "Pattern 00", std::vector<Row>(32)}};
  t.order = {0};
  t.patternEnabled = {0};
  return t;
}

// Besides serving as an example, this tune supplies the instruments, patterns and order for files
// that lack them, so changing it also changes how such files load.
Tune demoTune() {
  Tune t;
  t.name = "Neon Patrol — Warehouse Mix";
  t.author = "Marrow Studio";
  t.bpm = 120;
  t.speed = 6;
  t.masterVolume = 14;
  t.filter = {"lowpass", 980, 6};
  auto patch = [](int id, std::string name, std::string wave) {
    Patch p;
    p.id = id;
    p.name = std::move(name);
    p.waveform = std::move(wave);
    return p;
  };
  Patch sub = patch(1, "Rave sub pulse", "pulse");
  sub.pulseWidth = 1536, sub.attack = 0, sub.decay = 6, sub.sustain = 9, sub.release = 4, sub.gateTicks = 4;
  sub.pulseModDepth = 384, sub.pulseModSpeed = 1.5, sub.filter = true;
  Patch acid = patch(2, "Acid sequence", "sawtooth");
  acid.decay = 4, acid.sustain = 6, acid.release = 2, acid.gateTicks = 3, acid.filter = true;
  acid.vibratoDepth = 12, acid.vibratoSpeed = 5, acid.vibratoDelay = 6;
  Patch stab = patch(3, "Stab chord", "pulse");
  stab.arpeggio = {0, 4, 7}, stab.decay = 7, stab.sustain = 4, stab.gateTicks = 6, stab.pulseWidth = 2048;
  Patch kick = patch(4, "Four-on-floor", "triangle");
  kick.decay = 5, kick.sustain = 0, kick.release = 2, kick.gateTicks = 2;
  kick.waveTable = {{0, "noise"}, {1, "triangle"}};
  Patch bass = patch(5, "Resonant bass", "sawtooth");
  bass.decay = 8, bass.sustain = 8, bass.gateTicks = 5, bass.filter = true, bass.sync = true;
  Patch sweep = patch(6, "Acid filter sweep", "sawtooth+pulse");
  sweep.decay = 9, sweep.sustain = 7, sweep.gateTicks = 8, sweep.filter = true, sweep.pulseModDepth = 600;
  Patch hats = patch(7, "Metal hats", "noise");
  hats.decay = 3, hats.sustain = 0, hats.release = 1, hats.gateTicks = 1;
  Patch drone = patch(8, "Warehouse drone", "triangle");
  drone.attack = 9, drone.decay = 9, drone.sustain = 12, drone.release = 10, drone.gateTicks = 32, drone.ringMod = true;
  drone.vibratoDepth = 20, drone.vibratoSpeed = 3;
  t.instruments = {sub, acid, stab, kick, bass, sweep, hats, drone};

  static const std::array<std::string, 20> names{
      "Opening run",   "Night signal",  "Dock lights",    "Patrol start",  "Build one",
      "Build two",     "Rising acid",   "Gate check",     "Assault one",   "Assault two",
      "Siren lane",    "Rooftop chase", "Bridge drift",   "Fog bank",      "Drone hall",
      "Last breath",   "Finale one",    "Finale two",     "Home straight", "Final victory"};
  static const std::array<int, 16> bassSteps{0, 0, 12, 0, 7, 0, 10, 12, 0, 0, 3, 5, 7, 5, 3, 2};
  static const std::array<int, 16> leadSteps{0, 3, 7, 10, 12, 10, 7, 3, 5, 7, 8, 7, 5, 3, 2, 0};
  static const std::array<int, 5> roots{45, 48, 43, 41, 45};
  for (int i = 0; i < 20; ++i) {
    // The twenty patterns form five sections of four. Each section has its own root note, and its
    // fourth pattern is raised by two semitones: pattern 7 uses 48 + 2 = 50.
    int section = i / 4;
    Pattern p{i, names[i], std::vector<Row>(32)};
    int root = roots[section] + (i % 4 == 3 ? 2 : 0);
    for (int r = 0; r < 32; ++r) {
      Row& row = p.rows[r];
      // Bass notes fall on even rows, so the sixteen steps fill the 32 rows exactly once. In
      // pattern 0, row 4 takes step 2, and 45 + 12 - 12 gives A-2.
      if (r % 2 == 0) row[0] = {noteName(root + bassSteps[(r / 2) % 16] - 12), section == 3 ? 5 : 1, ""};
      // The lead plays eight notes per pattern. Adding i starts each pattern one step later in the
      // table, so neighbouring patterns differ.
      if (section >= 1 && r % 4 == 0) row[1] = {noteName(root + 12 + leadSteps[(r / 4 + i) % 16]), section == 2 ? 6 : 2,
                                                r == 0 && section == 2 ? "F40" : ""};
      // This must follow the lead line above, because it replaces the note that line has just put
      // in row 0.
      if (section == 3 && r == 0) row[1] = {noteName(root + 12), 8, "V42"};
      // Three sounds share the third voice without colliding: kicks on rows 0, 8, 16 and 24, hats
      // on rows 2, 6, 10 and so on, and stabs on rows 5, 13, 21 and 29.
      if (r % 8 == 0) row[2] = {noteName(48), 4, ""};
      else if (r % 4 == 2 && section >= 1) row[2] = {noteName(84), 7, ""};
      else if (section == 4 && r % 8 == 5) row[2] = {noteName(root + 24), 3, "A47"};
    }
    // The condition holds only for pattern 19, which ends the lead voice on its last row.
    if (section == 4 && i % 4 == 3) p.rows[31][1] = {"OFF", 1, ""};
    // Holds only for pattern 6, where 48 + 19 = 67 puts G-4 over the lead note already in row 16.
    if (section == 1 && i % 4 == 2) p.rows[16][1] = {noteName(root + 19), 2, "U04"};
    t.patterns.push_back(std::move(p));
  }
  // Intro once, then the body twice with a bridge, then the finale: 46 entries.
  std::vector<int> order{0, 1, 2, 3, 0, 1};
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 4; i < 16; ++i) order.push_back(i);
    for (int i = 4; i < 8; ++i) order.push_back(i);
  }
  for (int i = 16; i < 20; ++i) order.push_back(i);
  // The entries so far number 6 + 2 * 16 + 4 = 42, so this repeats the last pattern, 19, four more
  // times.
  order.resize(46, 19);
  t.order = order;
  for (int i = 0; i < 20; ++i) t.patternEnabled.push_back(i);
  return t;
}

Tune readTune(std::string_view text) {
  // Parsing runs with exceptions turned off and reports bad syntax as a discarded value, so
  // callers see TuneError for broken JSON as well as for a wrong header.
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) throw TuneError("Invalid SID music project file.");
  return readTuneJson(j);
}

// Only the format name, version 1 and a string for the tune name are compulsory. Patterns must be
// read before order and patternEnabled, whose ids are checked against them.
Tune readTuneJson(const Json& j) {
  const TuneError invalid("Invalid SID music project file.");
  if (!j.is_object()) throw invalid;
  const Json* format = field(j, "format");
  const Json* version = field(j, "version");
  const Json* name = field(j, "name");
  if (!format || !format->is_string() || format->get<std::string>() != "marrowstudio-sid-music") throw invalid;
  if (!finiteNumber(version) || version->get<double>() != 1) throw invalid;
  if (!name || !name->is_string()) throw invalid;

  // The demo fills in only what a file leaves out, and building it costs more than reading most tunes.
  std::optional<Tune> demoTuneMade;
  auto demo = [&]() -> const Tune& {
    if (!demoTuneMade) demoTuneMade = demoTune();
    return *demoTuneMade;
  };
  Tune t;
  t.name = name->get<std::string>();
  t.author = stringOr(j, "author", "");
  // The chip model may be the number 8580 or the string "8580". Any other value present means
  // 6581, and a missing key keeps the Tune default.
  if (const Json* m = field(j, "model"))
    t.model = (m->is_number() && m->get<double>() == 8580) || (m->is_string() && m->get<std::string>() == "8580") ? 8580 : 6581;
  t.clock = stringOr(j, "clock", "pal") == "ntsc" ? "ntsc" : "pal";
  t.bpm = roundedIn(j, "bpm", 30, 300, 125);
  t.speed = roundedIn(j, "speed", 1, 16, 6);
  t.masterVolume = roundedIn(j, "masterVolume", 0, 15, 15);
  if (const Json* f = field(j, "filter"); f && f->is_object()) {
    std::string mode = stringOr(*f, "mode", "off");
    t.filter.mode = filterModeValue(mode) ? mode : "off";
    t.filter.cutoff = roundedIn(*f, "cutoff", 0, 2047, 1180);
    t.filter.resonance = roundedIn(*f, "resonance", 0, 15, 0);
  }
  if (const Json* list = field(j, "instruments"); list && list->is_array() && !list->empty()) {
    for (std::size_t i = 0; i < list->size() && i < 32; ++i) t.instruments.push_back(readPatch((*list)[i], static_cast<int>(i)));
  } else {
    t.instruments = demo().instruments;
  }
  if (const Json* list = field(j, "patterns"); list && list->is_array() && !list->empty()) {
    std::set<int> seen;
    for (std::size_t i = 0; i < list->size() && i < 64; ++i) {
      const Json& pj = (*list)[i];
      Pattern p;
      p.id = roundedIn(pj, "id", 0, 63, static_cast<int>(i));
      // With duplicate ids the first pattern wins, since lookups go by id. The first entry is
      // never a duplicate, so t.patterns ends up with at least one pattern.
      if (!seen.insert(p.id).second) continue;
      p.name = stringOr(pj, "name", "Pattern " + twoDigits(static_cast<int>(i)));
      if (const Json* rows = field(pj, "rows"); rows && rows->is_array()) {
        for (std::size_t r = 0; r < rows->size() && r < 128; ++r) {
          Row row;
          const Json& rj = (*rows)[r];
          // A row that is not an array is still added as a blank one, so the rows after it keep
          // their place in time.
          if (rj.is_array())
            for (std::size_t v = 0; v < 3 && v < rj.size(); ++v) row[v] = readCell(rj[v]);
          p.rows.push_back(row);
        }
      }
      t.patterns.push_back(std::move(p));
    }
  } else {
    t.patterns = demo().patterns;
  }
  if (const Json* list = field(j, "order"); list && list->is_array()) {
    for (std::size_t i = 0; i < list->size() && i < 128; ++i) {
      const Json& o = (*list)[i];
      if (!finiteNumber(&o)) continue;
      double id = o.get<double>();
      // Order entries must be whole numbers naming a pattern that was loaded; others are dropped
      // without leaving a gap.
      if (id == std::floor(id) && t.findPattern(static_cast<int>(id))) t.order.push_back(static_cast<int>(id));
    }
  } else if (!field(j, "patterns")) {
    t.order = demo().order;
  }
  // Covers a file with patterns but no usable order. Calling front relies on the pattern list
  // being non-empty, which both branches above ensure.
  if (t.order.empty()) t.order = {t.patterns.front().id};
  t.loop = notLiterallyFalse(j, "loop");
  if (const Json* v = field(j, "voiceEnabled"); v && v->is_array())
    for (std::size_t i = 0; i < 3 && i < v->size(); ++i) t.voiceEnabled[i] = !((*v)[i].is_boolean() && !(*v)[i].get<bool>());
  // A list that is present is taken at its word, minus repeats and unknown ids, so an empty one
  // enables nothing. Only when it is missing or not an array are all patterns enabled.
  if (const Json* list = field(j, "patternEnabled"); list && list->is_array()) {
    std::set<int> seen;
    for (const Json& o : *list) {
      if (!finiteNumber(&o)) continue;
      double id = o.get<double>();
      if (id != std::floor(id) || !t.findPattern(static_cast<int>(id))) continue;
      if (seen.insert(static_cast<int>(id)).second) t.patternEnabled.push_back(static_cast<int>(id));
    }
  } else {
    for (const auto& p : t.patterns) t.patternEnabled.push_back(p.id);
  }
  if (const Json* c = field(j, "tuningCents"); finiteNumber(c)) {
    double cents = std::clamp(c->get<double>(), -100.0, 100.0);
    // Zero is left unset, the same as no tuning, and writeTune then omits the key.
    if (cents != 0) t.tuningCents = cents;
  }
  if (const Json* s = field(j, "stream")) t.stream = readStream(*s);
  if (const Json* g = field(j, "voiceStealGuard")) t.voiceStealGuard = readGuard(*g);
  return t;
}

std::string writeTune(const Tune& t) {
  Json j;
  j["format"] = "marrowstudio-sid-music";
  j["version"] = 1;
  j["name"] = t.name;
  j["author"] = t.author;
  j["model"] = t.model;
  j["clock"] = t.clock;
  j["bpm"] = number(t.bpm);
  j["speed"] = t.speed;
  j["masterVolume"] = t.masterVolume;
  j["filter"] = Json{{"mode", t.filter.mode}, {"cutoff", t.filter.cutoff}, {"resonance", t.filter.resonance}};
  Json patches = Json::array();
  for (const auto& p : t.instruments) patches.push_back(patchJson(p));
  j["instruments"] = patches;
  Json patterns = Json::array();
  for (const auto& p : t.patterns) {
    Json rows = Json::array();
    for (const auto& row : p.rows) {
      Json cells = Json::array();
      // A cell without a note is written as null, which readCell reads back as no note because it
      // accepts only strings.
      for (const auto& c : row)
        cells.push_back(Json{{"note", c.note ? Json(*c.note) : Json(nullptr)}, {"instrument", c.instrument}, {"effect", c.effect}});
      rows.push_back(cells);
    }
    patterns.push_back(Json{{"id", p.id}, {"name", p.name}, {"rows", rows}});
  }
  j["patterns"] = patterns;
  j["order"] = t.order;
  j["loop"] = t.loop;
  j["voiceEnabled"] = t.voiceEnabled;
  j["patternEnabled"] = t.patternEnabled;
  if (t.tuningCents && *t.tuningCents != 0) j["tuningCents"] = number(*t.tuningCents);
  if (t.stream) {
    const auto& s = *t.stream;
    Json sj{{"data", s.data}, {"frames", s.frames}, {"rateHz", number(s.rateHz)}, {"startFrame", s.startFrame}};
    // Both loop values are written or neither, because readStream ignores one without the other.
    if (s.loopStart && s.loopFrames) {
      sj["loopStart"] = *s.loopStart;
      sj["loopFrames"] = *s.loopFrames;
    }
    sj["encoding"] = s.encoding;
    j["stream"] = sj;
  }
  if (t.voiceStealGuard) {
    const auto& g = *t.voiceStealGuard;
    Json skips = Json::array();
    // Null holds the place of an empty skip, so the others return to the same index on reading.
    for (const auto& s : g.skips) skips.push_back(s.empty() ? Json(nullptr) : Json(s));
    Json gj{{"busy", g.busy}};
    if (!g.voiceVariable.empty()) gj["voiceVariable"] = g.voiceVariable;
    gj["skips"] = skips;
    gj["voiceVariableOffset"] = g.voiceVariableOffset;
    j["voiceStealGuard"] = gj;
  }
  // Names from imported files may hold bytes that are not UTF-8; they are written as U+FFFD.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// --- timing ---------------------------------------------------------------------------------
Timing timing(const Tune& t) {
  double refresh = refreshRate(t.ntsc());
  // A row lasts 2.5 * speed / bpm seconds, here turned into whole screen refreshes. At speed 6,
  // bpm 125 and 60 Hz, that is 7.2, rounded to 7, and the last value returned is 7 / 6. Both bpm
  // and speed are divisors and must not be 0.
  int hw = static_cast<int>(std::clamp(std::round(refresh * 2.5 * t.speed / t.bpm), 1.0, 255.0));
  return {2.5 * t.speed / t.bpm, 2.5 / t.bpm, hw, static_cast<double>(hw) / t.speed};
}

// Stretches the gate by the same rounding that changed the row length: with a scale of 7 / 6, 5
// ticks become 5.83 and then 6. The lower limit keeps every gate at least one tick long.
int machineGateTicks(const Tune& t, const Patch& p) {
  return static_cast<int>(std::clamp(std::round(p.gateTicks * timing(t).tickScale), 1.0, 255.0));
}

// Flattens the order into one list, copying a pattern's rows each time it occurs. Disabled and
// unknown ids add nothing, so the result can be empty.
std::vector<Row> songRows(const Tune& t) {
  std::vector<Row> rows;
  for (int id : t.order) {
    if (std::find(t.patternEnabled.begin(), t.patternEnabled.end(), id) == t.patternEnabled.end()) continue;
    if (const Pattern* p = t.findPattern(id)) rows.insert(rows.end(), p->rows.begin(), p->rows.end());
  }
  return rows;
}

// --- stream ---------------------------------------------------------------------------------
std::vector<std::uint8_t> encodeStream(const std::vector<Snapshot>& frames, const StreamOptions& options) {
  std::vector<std::uint8_t> out;
  if (frames.empty()) return out;
  // A stride of 0 or less would keep the frame loop below from advancing.
  const int stride = std::max(1, options.stride);
  // Voice v owns registers v * 7 to v * 7 + 6, so voice 1 has 7 to 13. Zeroing muted voices before
  // frames are compared means their changes create no records; registers 21 to 24 are left alone.
  auto masked = [&](const Snapshot& s) {
    Snapshot m = s;
    for (int v = 0; v < 3; ++v)
      if (!options.voices[v])
        for (int r = 0; r < 7; ++r) m[v * 7 + r] = 0;
    return m;
  };
  struct Record {
    std::size_t frame;
    std::vector<int> regs;
    Snapshot values;
  };
  std::vector<Record> records;
  Snapshot last = masked(frames[0]);
  std::vector<int> all(25);
  for (int r = 0; r < 25; ++r) all[r] = r;
  // The first record lists all 25 registers, so playback does not depend on what they held before.
  // Later records list only what changed.
  records.push_back({0, all, last});
  // Skipped frames still count as time, because records keep their original frame numbers. With a
  // stride of 2, changes on frames 0 and 2 are one waiting frame apart.
  for (std::size_t f = stride; f < frames.size(); f += stride) {
    Snapshot s = masked(frames[f]);
    if (s == last) continue;
    std::vector<int> changed;
    for (int r = 0; r < 25; ++r)
      if (s[r] != last[r]) changed.push_back(r);
    records.push_back({f, changed, s});
    last = s;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& rec = records[i];
    if (options.encoding == "pairs") {
      // In this encoding the count comes first, then all register numbers, then all values;
      // numbers and values are not interleaved.
      out.push_back(static_cast<std::uint8_t>(rec.regs.size()));
      for (int r : rec.regs) out.push_back(static_cast<std::uint8_t>(r));
    } else {
      // One bit per register, lowest byte first: registers 0 and 3 give a mask of 9, stored as 9,
      // 0, 0, 0. The values follow in rising register order, the order in which the decoder walks
      // the bits.
      std::uint32_t mask = 0;
      for (int r : rec.regs) mask |= 1u << r;
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(mask >> (8 * b)));
    }
    for (int r : rec.regs) out.push_back(rec.values[r]);
    // The wait leaves out the record's own frame, so records at frames 10 and 15 give 4. The last
    // record gets 0, since decodeStream holds the final state for as long as asked.
    std::size_t wait = i + 1 < records.size() ? records[i + 1].frame - rec.frame - 1 : 0;
    // The byte 255 announces a two-byte wait, so 255 itself needs the long form. A wait of 300 is
    // stored as 255, 44, 1, low byte first.
    if (wait <= 254) {
      out.push_back(static_cast<std::uint8_t>(wait));
    } else {
      wait = std::min<std::size_t>(wait, 65535);
      out.push_back(255);
      out.push_back(static_cast<std::uint8_t>(wait & 0xff));
      out.push_back(static_cast<std::uint8_t>(wait >> 8));
    }
  }
  return out;
}

// Returns exactly the requested number of frames when that is positive. Data left over is ignored,
// and data that runs out early is filled up with the last state, which is all zeros for empty
// input. A record cut short throws TuneError.
std::vector<Snapshot> decodeStream(const std::vector<std::uint8_t>& data, int frames, std::string_view encoding) {
  std::vector<Snapshot> out;
  Snapshot state{};
  std::size_t at = 0;
  // Must be called before each group of reads, as the indexing that follows has no bounds check of
  // its own.
  auto need = [&](std::size_t n) {
    if (at + n > data.size()) throw TuneError("The exact register stream is malformed.");
  };
  while (at < data.size() && static_cast<int>(out.size()) < frames) {
    std::vector<int> regs;
    if (encoding == "pairs") {
      need(1);
      int count = data[at++];
      need(count);
      for (int i = 0; i < count; ++i) {
        int r = data[at++];
        // A snapshot has 25 registers, so a higher number would write past its end. The mask form
        // needs no such test because only bits 0 to 24 are examined.
        if (r > 24) throw TuneError("The exact register stream is malformed.");
        regs.push_back(r);
      }
    } else {
      need(4);
      // The top byte is made unsigned before its shift, because 128 or more shifted by 24 does not
      // fit in a signed 32-bit int.
      std::uint32_t mask = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
      at += 4;
      for (int r = 0; r < 25; ++r)
        if (mask & (1u << r)) regs.push_back(r);
    }
    // The extra byte is the wait that follows the values.
    need(regs.size() + 1);
    for (int r : regs) state[r] = data[at++];
    int wait = data[at++];
    if (wait == 255) {
      need(2);
      wait = data[at] | data[at + 1] << 8;
      at += 2;
    }
    // The loop runs wait + 1 times, counting the record's own frame, so a wait of 4 yields five
    // equal snapshots.
    for (int i = 0; i <= wait && static_cast<int>(out.size()) < frames; ++i) out.push_back(state);
  }
  while (static_cast<int>(out.size()) < frames) out.push_back(state);
  return out;
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Accepts both letter cases and gives nullopt for an odd length or a character that is not hex.
// Empty text is valid and gives an empty vector, which is why readStream tests for that itself.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2);
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = val(hex[i]), lo = val(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

}  // namespace marrow::core::sid
