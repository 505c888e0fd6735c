// The song model and its file. The reader forgives: every field that can be read is kept, and
// anything else falls back to its default, so a hand-edited or older file still opens; only a
// file that does not say what it is gets refused.
#include "marrow/core/music/song.hpp"
#include "marrow/core/music/song_json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "marrow/core/common/json_args.hpp"
#include "marrow/core/common/json_lenient.hpp"

namespace marrow::core::music {
namespace {

// Each name is exactly two characters, with '-' standing where a sharp would be. noteNumber
// compares both characters, noteName adds the octave digit after them, and noteConstant looks for
// '#' in the second.
constexpr const char* kSemitones[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

using namespace lenient;

// An id: a whole number when the file gives one, else the fallback.
int idOr(const Json& j, int fallback) {
  auto v = numberAt(j, "id");
  // Refuses fractions, negatives and anything over a million, so the cast below is exact and
  // cannot overflow an int.
  if (!v || *v != std::floor(*v) || *v < 0 || *v > 1e6) return fallback;
  return static_cast<int>(*v);
}

// Numbers written the way a person would: 0.5, not 0.50000000001 from a float round trip.
Json number(double v) {
  // Whole values go out as integers, so 6.0 is written as 6. The 1e15 bound keeps the cast within
  // long long.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return Json(static_cast<long long>(v));
  return Json(v);
}

const std::set<std::string> kWaveforms{"pulse", "triangle", "sawtooth", "noise"};

// All or nothing: one missing list, wrong count or non-number among the eight values drops the
// whole envelope, since a partly filled one would have a different shape.
std::optional<Envelope> readEnvelope(const Json& e) {
  if (!e.is_object()) return std::nullopt;
  const Json* levels = field(e, "levels");
  const Json* rates = field(e, "rates");
  // The sizes must be checked before the loop, because indexing a const Json array past its end is
  // undefined.
  if (!levels || !rates || !levels->is_array() || !rates->is_array() || levels->size() != 4 || rates->size() != 4)
    return std::nullopt;
  Envelope out;
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& l = (*levels)[i];
    const Json& r = (*rates)[i];
    if (!finiteNumber(&l) || !finiteNumber(&r)) return std::nullopt;
    // Rounding and clamping happen while the value is still a double; casting an out-of-range
    // double to int would be undefined.
    out.levels[i] = static_cast<int>(std::clamp(std::round(l.get<double>()), 0.0, 64.0));
    out.rates[i] = static_cast<int>(std::clamp(std::round(r.get<double>()), 0.0, 65535.0));
  }
  out.sustain = roundedIn(e, "sustain", -1, 3, -1);
  // isNone looks at levels and rates alone, so an envelope that changes nothing is dropped
  // whatever its sustain value says.
  if (out.isNone()) return std::nullopt;
  return out;
}

// Starts from a default instrument and overwrites the fields the file can supply. With the four
// built-in defaults, the entry at position 1 starts as "Bright lead" and the one at position 6 as
// the last, "Noise hit". The defaults must not be empty, or size() - 1 would wrap around.
Instrument readInstrument(const Json& j, std::size_t position, const std::vector<Instrument>& defaults) {
  Instrument in = defaults[std::min(position, defaults.size() - 1)];
  in.id = idOr(j, static_cast<int>(position) + 1);
  in.name = stringOr(j, "name", in.name);
  std::string wave = stringOr(j, "waveform", in.waveform);
  // An unknown waveform name is ignored and the default instrument's waveform stays.
  if (kWaveforms.count(wave)) in.waveform = wave;
  in.duty = realIn(j, "duty", 0, 1, in.duty);
  in.noiseMode = stringOr(j, "noiseMode", in.noiseMode);
  in.attack = realIn(j, "attack", 0, 60, in.attack);
  in.decay = realIn(j, "decay", 0, 60, in.decay);
  in.sustain = realIn(j, "sustain", 0, 1, in.sustain);
  in.release = realIn(j, "release", 0, 60, in.release);
  in.gate = realIn(j, "gate", 0, 1, in.gate);
  if (const Json* a = field(j, "arpeggio"); a && a->is_array()) {
    // A list in the file replaces the default steps instead of adding to them. Entries that are
    // not numbers are skipped and do not count towards the limit of 64.
    in.arpeggio.clear();
    for (const Json& step : *a)
      if (finiteNumber(&step) && in.arpeggio.size() < 64)
        in.arpeggio.push_back(static_cast<int>(std::clamp(std::round(step.get<double>()), -96.0, 96.0)));
    // Keeps the list from ending up empty: [] or a list without a single number becomes the one
    // step 0.
    if (in.arpeggio.empty()) in.arpeggio = {0};
  }
  in.arpeggioRate = realIn(j, "arpeggioRate", 0, 64, in.arpeggioRate);
  in.vibratoDepth = realIn(j, "vibratoDepth", 0, 100, in.vibratoDepth);
  in.vibratoSpeed = realIn(j, "vibratoSpeed", 0, 100, in.vibratoSpeed);
  in.vibratoDelay = realIn(j, "vibratoDelay", 0, 10000, in.vibratoDelay);
  in.tremoloDepth = realIn(j, "tremoloDepth", 0, 100, in.tremoloDepth);
  in.tremoloSpeed = realIn(j, "tremoloSpeed", 0, 100, in.tremoloSpeed);
  if (auto s = numberAt(j, "sample"); s && *s == std::floor(*s) && *s >= 0 && *s <= 1e6) in.sample = static_cast<int>(*s);
  // An envelope that is present but unreadable clears the instrument's envelope; only a missing
  // field leaves the default in place.
  if (const Json* e = field(j, "envelope")) in.envelope = readEnvelope(*e);
  return in;
}

// A cell that is not an object, such as null, becomes a default cell. The note text is not checked
// here: "OFF" has to pass through for rowEvents, and an unreadable name is settled later by
// clampedNote.
Cell readCell(const Json& c) {
  Cell cell;
  if (!c.is_object()) return cell;
  if (const Json* n = field(c, "note"); n && n->is_string() && !n->get<std::string>().empty()) cell.note = n->get<std::string>();
  cell.instrument = roundedIn(c, "instrument", 0, 255, 1);
  cell.effect = stringOr(c, "effect", "");
  // A period below 1 counts as no period at all, so the field stays unset and songToJson will not
  // write it.
  if (auto p = numberAt(c, "period"); p && *p >= 1) cell.period = static_cast<int>(std::min(std::round(*p), 65535.0));
  // Volume 0 is a real value and differs from an unset volume, which is why a missing field is not
  // turned into a number.
  if (auto v = numberAt(c, "volume")) cell.volume = static_cast<int>(std::clamp(std::round(*v), 0.0, 64.0));
  return cell;
}

// Gives nothing unless there is a data string and a length of at least 1; songFromJson then leaves
// the entry out. The text is stored as it is and decoded only when sampleBytes is called.
std::optional<AmigaSample> readSample(const Json& j, std::size_t position) {
  const Json* data = field(j, "data");
  auto length = numberAt(j, "lengthBytes");
  if (!data || !data->is_string() || !length || *length < 1) return std::nullopt;
  AmigaSample s;
  s.id = idOr(j, static_cast<int>(position) + 1);
  s.name = stringOr(j, "name", "Sample " + std::to_string(s.id));
  s.data = data->get<std::string>();
  // The length is limited but not compared with the amount of data; sampleBytes cuts or pads to
  // fit it.
  s.lengthBytes = static_cast<int>(std::min(std::round(*length), static_cast<double>(kMaxSampleBytes)));
  s.loopStartBytes = roundedIn(j, "loopStartBytes", 0, s.lengthBytes, 0);
  // The loop start has to be read first, because the space left after it bounds the loop length.
  // With 100 bytes and a start of 60, the upper limit is 40.
  s.loopLengthBytes = roundedIn(j, "loopLengthBytes", 0, s.lengthBytes - s.loopStartBytes, 0);
  s.volume = roundedIn(j, "volume", 0, 64, 64);
  s.finetune = roundedIn(j, "finetune", -8, 7, 0);
  // Zero or a negative number leaves homePeriod unset, and sampleRate then falls through to the
  // period table.
  if (auto h = numberAt(j, "homePeriod"); h && *h > 0) s.homePeriod = std::clamp(*h, 1.0, 1e7);
  s.designed = boolOr(j, "designed", false);
  if (const Json* h = field(j, "harmonics"); h && h->is_array())
    for (const Json& a : *h)
      if (finiteNumber(&a) && s.harmonics.size() < 8) s.harmonics.push_back(std::clamp(a.get<double>(), 0.0, 1.0));
  // A designed sample has exactly eight harmonics, the missing ones being 0, so code that edits
  // them can index all eight.
  if (s.designed) s.harmonics.resize(8, 0.0);
  return s;
}

Json writeInstrument(const Instrument& in) {
  Json arp = Json::array();
  for (int a : in.arpeggio) arp.push_back(a);
  Json j{{"id", in.id},
         {"name", in.name},
         {"waveform", in.waveform},
         {"duty", number(in.duty)},
         {"noiseMode", in.noiseMode},
         {"attack", number(in.attack)},
         {"decay", number(in.decay)},
         {"sustain", number(in.sustain)},
         {"release", number(in.release)},
         {"gate", number(in.gate)},
         {"arpeggio", arp},
         {"arpeggioRate", number(in.arpeggioRate)},
         {"vibratoDepth", number(in.vibratoDepth)},
         {"vibratoSpeed", number(in.vibratoSpeed)},
         {"vibratoDelay", number(in.vibratoDelay)},
         {"tremoloDepth", number(in.tremoloDepth)},
         {"tremoloSpeed", number(in.tremoloSpeed)}};
  // Optional parts are written only when they are set, so an absent field keeps meaning "unset"
  // when the file is read back.
  if (in.sample) j["sample"] = *in.sample;
  // An envelope without effect is left out, which matches readEnvelope turning such an envelope
  // into none.
  if (in.envelope && !in.envelope->isNone())
    j["envelope"] = Json{{"levels", in.envelope->levels}, {"rates", in.envelope->rates}, {"sustain", in.envelope->sustain}};
  return j;
}

Json writeSample(const AmigaSample& s) {
  Json j{{"id", s.id},
         {"name", s.name},
         {"data", s.data},
         {"lengthBytes", s.lengthBytes},
         {"loopStartBytes", s.loopStartBytes},
         {"loopLengthBytes", s.loopLengthBytes},
         {"volume", s.volume},
         {"finetune", s.finetune}};
  if (s.homePeriod) j["homePeriod"] = number(*s.homePeriod);
  // Harmonics are saved for designed samples only; any held by another sample do not reach the
  // file.
  if (s.designed) {
    j["designed"] = true;
    Json h = Json::array();
    for (double a : s.harmonics) h.push_back(number(a));
    j["harmonics"] = h;
  }
  return j;
}

// The position of a character is its six-bit value. decodeBase64 works out the same mapping from
// character ranges, so the two must agree.
constexpr const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// --- notes ----------------------------------------------------------------------------------
std::optional<int> noteNumber(std::string_view name) {
  if (name.size() != 3) return std::nullopt;
  const char octave = name[2];
  if (octave < '0' || octave > '8') return std::nullopt;
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes above 127 can be.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  for (int i = 0; i < 12; ++i)
    if (letter == kSemitones[i][0] && name[1] == kSemitones[i][1]) return (octave - '0' + 1) * 12 + i;
  return std::nullopt;
}

std::string noteName(int number) {
  // These limits keep the octave a single digit from 0 to 8. For example 61 gives semitone 1 and
  // octave 61 / 12 - 1 = 4, so "C#4".
  number = std::clamp(number, 12, 119);
  return std::string(kSemitones[number % 12]) + static_cast<char>('0' + number / 12 - 1);
}

// An unreadable name becomes 60, which is "C-4", while a readable one is moved into the range from
// kLowestNote to kHighestNote.
int clampedNote(std::string_view name) {
  auto n = noteNumber(name);
  return n ? std::clamp(*n, kLowestNote, kHighestNote) : 60;
}

// Goes through clampedNote, so the constant names the same note as the number rowEvents stores
// beside it. A sharp is spelled S since '#' cannot be part of a C identifier: 61 becomes NOTE_CS4.
std::string noteConstant(std::string_view name) {
  const int n = clampedNote(name);
  std::string out = "NOTE_";
  out += kSemitones[n % 12][0];
  if (kSemitones[n % 12][1] == '#') out += 'S';
  out += static_cast<char>('0' + n / 12 - 1);
  return out;
}

// --- lanes and instruments ------------------------------------------------------------------
std::array<Track, kLanes> defaultTracks() {
  return {Track{"lead", "Lead", true, "amber"}, Track{"bass", "Bass", true, "blue"}, Track{"harmony", "Harmony", true, "green"},
          Track{"rhythm", "Rhythm", true, "purple"}};
}

// True when every level is full at 64 and every rate is 0. The sustain value plays no part.
bool Envelope::isNone() const {
  return std::all_of(levels.begin(), levels.end(), [](int l) { return l == 64; }) &&
         std::all_of(rates.begin(), rates.end(), [](int r) { return r == 0; });
}

const std::vector<std::string>& envelopePresetNames() {
  // Keep this list in step with envelopePreset: a name that is listed here but not handled there
  // would give no envelope.
  static const std::vector<std::string> names{"organ", "pluck", "perc", "swell", "fade"};
  return names;
}

std::optional<Envelope> envelopePreset(std::string_view name) {
  if (name == "organ") return Envelope{};
  if (name == "pluck") return Envelope{{64, 48, 20, 0}, {0, 10, 25, 45}, -1};
  if (name == "perc") return Envelope{{64, 24, 0, 0}, {0, 4, 8, 0}, -1};
  if (name == "swell") return Envelope{{28, 64, 64, 0}, {35, 25, 30, 60}, 2};
  if (name == "fade") return Envelope{{64, 40, 16, 0}, {0, 60, 120, 200}, -1};
  return std::nullopt;
}

Instrument baseInstrument(int id, std::string name) {
  Instrument i;
  i.id = id;
  i.name = std::move(name);
  return i;
}

// The order matters as well as the contents. readInstrument picks a default by position, so
// reordering changes how files with missing fields open, and rowEvents takes the first one when a
// song has no instruments.
std::vector<Instrument> defaultInstruments() {
  auto make = [](int id, const char* name, const char* wave) {
    Instrument i = baseInstrument(id, name);
    i.waveform = wave;
    return i;
  };
  Instrument bass = make(1, "Warm bass", "triangle");
  bass.sustain = 0.72, bass.gate = 0.7;
  Instrument lead = make(2, "Bright lead", "sawtooth");
  lead.attack = 0.01, lead.sustain = 0.82, lead.release = 0.18;
  lead.vibratoDepth = 0.025, lead.vibratoSpeed = 6, lead.vibratoDelay = 3;
  Instrument chord = make(3, "Chord pulse", "pulse");
  chord.duty = 0.35, chord.sustain = 0.62, chord.gate = 0.58, chord.arpeggio = {0, 4, 7}, chord.arpeggioRate = 1;
  Instrument hit = make(4, "Noise hit", "noise");
  hit.noiseMode = "white", hit.decay = 0.04, hit.sustain = 0.2, hit.release = 0.04, hit.gate = 0.3;
  return {bass, lead, chord, hit};
}

// --- samples --------------------------------------------------------------------------------
std::string encodeBase64(const std::uint8_t* d, std::size_t n) {
  // Sample banks run to hundreds of kilobytes: write into a sized string, whole triples first.
  std::string out((n + 2) / 3 * 4, '=');
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    // Packs three bytes into 24 bits and cuts them into four groups of six. Bytes 1, 2, 3 make
    // 0x010203, whose groups are 0, 16, 8 and 3, giving "AQID".
    const std::uint32_t v = static_cast<std::uint32_t>(d[i]) << 16 | static_cast<std::uint32_t>(d[i + 1]) << 8 | d[i + 2];
    o[0] = kB64[v >> 18 & 63];
    o[1] = kB64[v >> 12 & 63];
    o[2] = kB64[v >> 6 & 63];
    o[3] = kB64[v & 63];
  }
  // One or two bytes may be left over. The string was filled with '=' beforehand, so the
  // characters not written here are the padding: one byte ends in "==", two bytes in a single "=".
  if (i < n) {
    const std::uint32_t v = static_cast<std::uint32_t>(d[i]) << 16 | (i + 1 < n ? static_cast<std::uint32_t>(d[i + 1]) << 8 : 0);
    o[0] = kB64[v >> 18 & 63];
    o[1] = kB64[v >> 12 & 63];
    if (i + 1 < n) o[2] = kB64[v >> 6 & 63];
  }
  return out;
}

// Takes both the usual and the URL-safe alphabet and skips whitespace. The first other character,
// '=' included, ends the text, and what was decoded so far is returned.
std::vector<std::uint8_t> decodeBase64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+' || c == '-') v = 62;
    else if (c == '/' || c == '_') v = 63;
    else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    else break;
    acc = (acc << 6 | static_cast<std::uint32_t>(v)) & 0xffffff;
    bits += 6;
    // At most 6 bits wait from earlier characters, so each new one completes at most one byte. For
    // "AQ==" the 12 bits give the byte 1, and the 4 left over are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits & 0xff));
    }
  }
  return out;
}

// The result has exactly the clamped lengthBytes, whatever the text holds: extra data is cut off
// and missing data stays as zero bytes, which is silence.
std::vector<std::int8_t> sampleBytes(const AmigaSample& s) {
  const std::size_t length = static_cast<std::size_t>(std::clamp(s.lengthBytes, 0, kMaxSampleBytes));
  // Only as much of the text as the length needs is decoded.
  const std::size_t chars = std::min(s.data.size(), (length + 2) / 3 * 4 + 64);
  std::vector<std::uint8_t> raw = decodeBase64(std::string_view(s.data).substr(0, chars));
  std::vector<std::int8_t> out(length, 0);
  // The stored bytes are reread as signed sample values, so 255 becomes -1.
  for (std::size_t i = 0; i < length && i < raw.size(); ++i) out[i] = static_cast<std::int8_t>(raw[i]);
  return out;
}

// The reverse of sampleBytes: for up to kMaxSampleBytes bytes, decoding the result gives the same
// bytes back.
AmigaSample makeSample(int id, std::string name, const std::vector<std::int8_t>& bytes) {
  AmigaSample s;
  s.id = id;
  s.name = std::move(name);
  s.data = encodeBase64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  s.lengthBytes = static_cast<int>(bytes.size());
  return s;
}

// --- the song -------------------------------------------------------------------------------
std::string defaultPatternName(int id) {
  char buf[32];
  // Uppercase hex with at least two digits: 10 gives "Pattern 0A" and 300 gives "Pattern 12C".
  std::snprintf(buf, sizeof buf, "Pattern %02X", static_cast<unsigned>(id));
  return buf;
}

// Returns the first match or null. The pointer leads into the song's own vector, so adding or
// removing patterns can invalidate it; findInstrument and findSample work the same way.
const Pattern* Song::findPattern(int id) const {
  for (const auto& p : patterns)
    if (p.id == id) return &p;
  return nullptr;
}

const Instrument* Song::findInstrument(int id) const {
  for (const auto& i : instruments)
    if (i.id == id) return &i;
  return nullptr;
}

const AmigaSample* Song::findSample(int id) const {
  for (const auto& s : amigaSamples)
    if (s.id == id) return &s;
  return nullptr;
}

Song blankSong() {
  Song s;
  s.patterns.push_back(Pattern{0, defaultPatternName(0), std::vector<Row>(kDefaultPatternRows)});
  // The order refers to pattern ids, not positions, so this 0 has to match the id given to the
  // pattern above.
  s.order = {0};
  return s;
}

Song readSong(std::string_view text) {
  // The last argument turns parse exceptions off, and broken text yields a discarded value, which
  // becomes the same SongError that songFromJson throws.
  const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) throw SongError("Invalid Music Workshop project file.");
  return songFromJson(j);
}

Song songFromJson(const Json& j) {
  const SongError invalid("Invalid Music Workshop project file.");
  if (!j.is_object()) throw invalid;
  const Json* format = field(j, "format");
  const Json* version = field(j, "version");
  const Json* name = field(j, "name");
  if (!format || !format->is_string() || format->get<std::string>() != "marrowstudio-music") throw invalid;
  // Only version 1 is accepted, so songToJson has to write the same number.
  if (!finiteNumber(version) || version->get<double>() != 1) throw invalid;
  if (!name || !name->is_string()) throw invalid;

  Song s;
  s.name = name->get<std::string>();
  s.author = stringOr(j, "author", "");
  s.bpm = roundedIn(j, "bpm", 30, 300, 125);
  s.speed = roundedIn(j, "speed", 1, 16, 6);
  s.rowsPerBeat = roundedIn(j, "rowsPerBeat", 1, 8, 4);
  s.loop = boolOr(j, "loop", true);

  if (const Json* list = field(j, "tracks"); list && list->is_array()) {
    // Tracks are matched by position, not by id. Lanes the file does not mention keep their
    // defaults and entries beyond kLanes are ignored.
    for (std::size_t i = 0; i < kLanes && i < list->size(); ++i) {
      const Json& t = (*list)[i];
      Track& track = s.tracks[i];
      track.id = stringOr(t, "id", track.id);
      track.name = stringOr(t, "name", track.name);
      track.enabled = boolOr(t, "enabled", track.enabled);
      track.color = stringOr(t, "color", track.color);
    }
  }

  if (const Json* list = field(j, "instruments"); list && list->is_array()) {
    const std::vector<Instrument> defaults = defaultInstruments();
    // An empty list in the file really leaves the song without instruments; playingInstrument and
    // rowEvents cope with that. Without a list, the instruments a new Song starts with stay.
    s.instruments.clear();
    for (std::size_t i = 0; i < list->size() && i < kMaxInstruments; ++i) s.instruments.push_back(readInstrument((*list)[i], i, defaults));
  }

  s.patterns.clear();
  if (const Json* list = field(j, "patterns"); list && list->is_array()) {
    std::set<int> seen;
    // The limit counts the patterns kept, so skipped duplicates do not use up room.
    for (std::size_t i = 0; i < list->size() && s.patterns.size() < kMaxPatterns; ++i) {
      const Json& pj = (*list)[i];
      Pattern p;
      p.id = idOr(pj, static_cast<int>(i));
      // Two patterns with one id would make the order ambiguous: the first one wins.
      if (!seen.insert(p.id).second) continue;
      p.name = stringOr(pj, "name", defaultPatternName(p.id));
      if (const Json* rows = field(pj, "rows"); rows && rows->is_array()) {
        for (std::size_t r = 0; r < rows->size() && r < kMaxPatternRows; ++r) {
          // A row that is not an array still becomes an empty row, so the rows after it keep their
          // place in time.
          Row row;
          const Json& rj = (*rows)[r];
          if (rj.is_array())
            for (std::size_t lane = 0; lane < kLanes && lane < rj.size(); ++lane) row[lane] = readCell(rj[lane]);
          p.rows.push_back(row);
        }
      }
      if (p.rows.empty()) p.rows.resize(kDefaultPatternRows);
      s.patterns.push_back(std::move(p));
    }
  }
  // Guarantees at least one pattern, even if the file has none.
  if (s.patterns.empty()) s.patterns.push_back(Pattern{0, defaultPatternName(0), std::vector<Row>(kDefaultPatternRows)});

  // Must come after the patterns, since each entry is kept only if findPattern knows it. An empty
  // list stays empty; only a missing one, or something that is not a list, falls back to playing
  // the patterns once each in file order.
  if (const Json* list = field(j, "order"); list && list->is_array()) {
    for (const Json& o : *list) {
      if (s.order.size() >= kMaxOrder) break;
      if (!finiteNumber(&o)) continue;
      const double id = o.get<double>();
      if (id == std::floor(id) && std::fabs(id) < 1e7 && s.findPattern(static_cast<int>(id))) s.order.push_back(static_cast<int>(id));
    }
  } else {
    for (const auto& p : s.patterns) s.order.push_back(p.id);
  }

  if (const Json* list = field(j, "amigaSamples"); list && list->is_array()) {
    // Passes the place in the file, not the count kept so far. If the first entry is unreadable, a
    // second one without an id still gets id 2.
    for (std::size_t i = 0; i < list->size() && s.amigaSamples.size() < kMaxSamples; ++i)
      if (auto sample = readSample((*list)[i], i)) s.amigaSamples.push_back(std::move(*sample));
  }
  return s;
}

// The replace handler matters: by default the library throws on invalid UTF-8, and the song could
// not be saved.
std::string writeSong(const Song& s) {
  // Names from imported files may hold bytes that are not UTF-8; they are written as U+FFFD.
  return songToJson(s).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The counterpart of songFromJson: a new field has to be added to both, or it is lost on the next
// save and load.
Json songToJson(const Song& s) {
  Json j;
  j["format"] = "marrowstudio-music";
  j["version"] = 1;
  j["name"] = s.name;
  j["author"] = s.author;
  j["bpm"] = s.bpm;
  j["speed"] = s.speed;
  j["rowsPerBeat"] = s.rowsPerBeat;
  j["loop"] = s.loop;
  Json tracks = Json::array();
  for (const auto& t : s.tracks) tracks.push_back(Json{{"id", t.id}, {"name", t.name}, {"enabled", t.enabled}, {"color", t.color}});
  j["tracks"] = tracks;
  Json instruments = Json::array();
  for (const auto& in : s.instruments) instruments.push_back(writeInstrument(in));
  j["instruments"] = instruments;
  Json patterns = Json::array();
  for (const auto& p : s.patterns) {
    Json rows = Json::array();
    for (const auto& row : p.rows) {
      Json cells = Json::array();
      for (const auto& c : row) {
        // An unset note is written as null, which readCell turns back into an unset note. Period
        // and volume are left out instead.
        Json cj{{"note", c.note ? Json(*c.note) : Json(nullptr)}, {"instrument", c.instrument}, {"effect", c.effect}};
        if (c.period) cj["period"] = *c.period;
        if (c.volume) cj["volume"] = *c.volume;
        cells.push_back(std::move(cj));
      }
      rows.push_back(cells);
    }
    patterns.push_back(Json{{"id", p.id}, {"name", p.name}, {"rows", rows}});
  }
  j["patterns"] = patterns;
  j["order"] = s.order;
  if (!s.amigaSamples.empty()) {
    Json samples = Json::array();
    for (const auto& a : s.amigaSamples) samples.push_back(writeSample(a));
    j["amigaSamples"] = samples;
  }
  return j;
}

// --- order and events -----------------------------------------------------------------------
std::vector<Row> songRows(const Song& song) {
  std::vector<Row> rows;
  for (int id : song.order)
    if (const Pattern* p = song.findPattern(id)) rows.insert(rows.end(), p->rows.begin(), p->rows.end());
  return rows;
}

std::string shapeConstant(int shape) {
  switch (shape) {
    case kShapeTriangle: return "SOUND_SHAPE_TRIANGLE";
    case kShapeSaw: return "SOUND_SHAPE_SAW";
    case kShapeNoise: return "SOUND_SHAPE_NOISE";
    default: return "SOUND_SHAPE_PULSE";
  }
}

// An unknown waveform counts as a pulse, the same fallback shapeConstant uses for unknown shapes.
int shapeOf(std::string_view waveform) {
  if (waveform == "triangle") return kShapeTriangle;
  if (waveform == "sawtooth") return kShapeSaw;
  if (waveform == "noise") return kShapeNoise;
  return kShapePulse;
}

// A number without an instrument plays the song's first one, so null comes back only when the song
// has no instruments.
const Instrument* playingInstrument(const Song& song, int number) {
  if (const Instrument* i = song.findInstrument(number)) return i;
  return song.instruments.empty() ? nullptr : &song.instruments.front();
}

// Produces one event for each sounding note, ordered by row and then by lane. The patch points
// into song.instruments or at the static fallback, so the song must outlive the events and its
// instruments must not be changed meanwhile.
std::vector<Event> rowEvents(const Song& song, const std::vector<Row>& rows) {
  static const Instrument fallback = defaultInstruments().front();
  std::vector<Event> events;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int lane = 0; lane < kLanes; ++lane) {
      if (!song.tracks[lane].enabled) continue;
      const Cell& c = rows[r][lane];
      if (!c.note || c.note->empty() || *c.note == "OFF") continue;
      const Instrument* in = playingInstrument(song, c.instrument);
      if (!in) in = &fallback;
      Event e;
      e.row = static_cast<int>(r);
      e.lane = lane;
      e.note = clampedNote(*c.note);
      e.noteConstant = noteConstant(*c.note);
      e.shape = shapeOf(in->waveform);
      // The volume comes from the instrument's sustain, scaled from 0..1 to 0..15: 0.72 * 15 =
      // 10.8 becomes 11.
      e.volume = static_cast<int>(std::lround(std::clamp(in->sustain, 0.0, 1.0) * 15));
      // This is the number in the cell, which can differ from the id of the patch when
      // playingInstrument fell back.
      e.instrument = c.instrument;
      e.patch = in;
      events.push_back(std::move(e));
    }
  }
  return events;
}

std::vector<Event> songEvents(const Song& song) { return rowEvents(song, songRows(song)); }

double rowSeconds(const Song& song) { return 2.5 * song.speed / song.bpm; }

// --- Paula ----------------------------------------------------------------------------------
namespace {
// Three octaves of periods, starting at note 48. A smaller period means a higher pitch, and an
// octave halves it: 856, 428, 214.
constexpr std::array<int, 36> kPeriods{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                       428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                       214, 202, 190, 180, 169, 160, 151, 143, 135, 127, 120, 113};
}

// Notes outside the table continue from its nearest end by a factor of 2^(1/12) for each semitone,
// so note 36 gives 856 * 2 = 1712. Finetune works in eighths of a semitone, and a positive one
// shortens the period.
double paulaPeriod(int note, int finetune) {
  const int index = note - 48;
  double period;
  if (index < 0) period = kPeriods.front() * std::pow(2.0, -index / 12.0);
  else if (index >= 36) period = kPeriods.back() * std::pow(2.0, -(index - 35) / 12.0);
  else period = kPeriods[index];
  period *= std::pow(2.0, -finetune / 96.0);
  return std::clamp(period, static_cast<double>(kPaulaMinPeriod), 65535.0);
}

double sampleRate(const AmigaSample& s, int note) {
  if (s.designed && s.lengthBytes > 0) {
    // A designed sample holds one wave cycle in its whole length, so the rate is pitch times
    // length: note 69 with 32 bytes needs 440 * 32 = 14080 bytes a second. It goes through a
    // period so that the hardware limits can be applied.
    const double pitch = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    return kPaulaClock / std::clamp(kPaulaClock / (pitch * std::pow(2.0, s.finetune / 96.0) * s.lengthBytes),
                                    static_cast<double>(kPaulaMinPeriod), 65535.0);
  }
  if (s.homePeriod) {
    // homePeriod is the period at note 60, so note 72 plays at half of it, twice as fast.
    const double period = *s.homePeriod * std::pow(2.0, (60 - note) / 12.0) * std::pow(2.0, -s.finetune / 96.0);
    return kPaulaClock / std::clamp(period, static_cast<double>(kPaulaMinPeriod), 65535.0);
  }
  return kPaulaClock / paulaPeriod(note, s.finetune);
}

SampleBank sampleBank(const Song& song) {
  std::vector<const AmigaSample*> sorted;
  for (const auto& s : song.amigaSamples) sorted.push_back(&s);
  // Sorts pointers, so the song keeps its own order. The stable sort leaves samples that share an
  // id in song order, which makes the bank the same on every run.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->id < b->id; });
  SampleBank bank;
  for (const AmigaSample* s : sorted) {
    std::vector<std::int8_t> bytes = sampleBytes(*s);
    // Paula fetches samples in 16-bit words, so each one is padded to an even length, which also
    // keeps the next offset even. Samples of 5 and 4 bytes get offset 0 with size 6 and offset 6
    // with size 4.
    if (bytes.size() % 2) bytes.push_back(0);
    bank.entries.push_back({s->id, bank.bytes.size(), bytes.size()});
    bank.bytes.insert(bank.bytes.end(), bytes.begin(), bytes.end());
  }
  return bank;
}

}  // namespace marrow::core::music
