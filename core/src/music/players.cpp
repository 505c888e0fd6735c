/*
 * Turns a PlaySong into the BASIC text of a music player for one target and, for Amiga songs with
 * samples, the bank of bytes that text includes. exportPlayer picks the generator; each generator
 * reduces the enabled lanes to events, writes them as parallel tables through Lines and fills a
 * text template. Entry i of each event table describes the same event, so a new column needs
 * exactly one value per event. The bank and the offsets written into the text are computed
 * separately and must follow the same sample order and padding.
 */
#include "marrow/core/music/players.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/assets/text_template.hpp"
#include "marrow/core/machines/machines.hpp"
#include "marrow/core/sid/tune.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "player_texts.hpp"

namespace marrow::core::music::play {

namespace {

// The playable range, NOTE_C2 to NOTE_B6 in the names noteConstant builds. Since it starts above
// 0, note 0 is free to mean a rest in the tables.
constexpr int kLowestNote = 36, kHighestNote = 95;
// One period per semitone, an octave to a line, starting at note 48; note 60 is therefore entry
// 12, period 428. A smaller period is a higher pitch.
constexpr std::array<int, 36> kPaulaPeriods{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                            428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                            214, 202, 190, 180, 169, 160, 151, 143, 135, 127, 120, 113};
// Divided by a period this gives bytes played per second, which is how both the designed-wave
// pitch and the one-shot length are worked out.
constexpr double kPaulaClock = 3546895;

// The variable part of a player: its constants and event tables, four spaces a level.
class Lines {
 public:
  void add(int level, const std::string& text) { lines_.push_back(std::string(static_cast<std::size_t>(level) * 4, ' ') + text); }
  // The number in brackets is the last index, not the count: five values are declared as (4). An
  // empty list still writes one 0 under the bound (0), so the table exists even when the song has
  // no events.
  void table(const std::string& name, const std::string& type, const std::vector<std::string>& values) {
    add(0, "CONST " + name + "(" + std::to_string(std::max<std::size_t>(1, values.size()) - 1) + ") AS " + type + " =");
    if (values.empty()) {
      add(1, "0");
      return;
    }
    for (std::size_t i = 0; i < values.size(); i += 12) {
      std::string line;
      for (std::size_t j = i; j < std::min(values.size(), i + 12); ++j) line += (j > i ? ", " : "") + values[j];
      // A line that is not the last ends in a comma to carry the list on: 13 values give a line of
      // twelve with a trailing comma, then a line of one.
      if (i + 12 < values.size()) line += ",";
      add(1, line);
    }
  }
  std::string text() const {
    std::string out;
    // Breaks go between lines only, so the text ends without one when it is put into a template.
    for (std::size_t i = 0; i < lines_.size(); ++i) out += (i ? "\n" : "") + lines_[i];
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

template <typename T>
std::vector<std::string> strings(const std::vector<T>& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const auto& v : values) {
    if constexpr (std::is_same_v<T, std::string>) out.push_back(v);
    else out.push_back(std::to_string(v));
  }
  return out;
}

// A name goes into comment lines and the marker: a line break in it (an imported module's
// title can hold anything) would end the comment and put the rest of the name into the
// program as code, so control characters become blanks.
std::string oneLine(std::string_view name) {
  std::string out(name);
  for (auto& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

// Cuts the marker's last character, so writeMarker must return at least one. The name is cleaned
// first, as the marker is a single line.
std::string markerLine(std::string_view name, std::string_view target) {
  std::string marker = assets::writeMarker("music", oneLine(name), target);
  marker.pop_back();
  return marker;
}

int enabledLanes(const PlaySong& song) { return static_cast<int>(std::count(song.enabled.begin(), song.enabled.end(), true)); }

// An empty name counts as no note. A name that cannot be read still counts as one and sounds as
// note 60 through playerNote.
bool isNote(const PlayCell& c) { return c.note && !c.note->empty() && *c.note != "OFF"; }
bool isOff(const PlayCell& c) { return c.note && *c.note == "OFF"; }

int volumeOf(const PlayInstrument* inst, int scale) { return static_cast<int>(std::lround((inst ? inst->sustain : 0.75) * scale)); }

// A missing instrument and an unknown waveform both come out as a pulse.
std::string shapeConstant(const PlayInstrument* inst) {
  const std::string w = inst ? inst->waveform : "pulse";
  if (w == "triangle") return "SOUND_SHAPE_TRIANGLE";
  if (w == "sawtooth") return "SOUND_SHAPE_SAW";
  if (w == "noise") return "SOUND_SHAPE_NOISE";
  return "SOUND_SHAPE_PULSE";
}

std::string noteLabel(int number) { return sid::noteName(number); }

// Shared by the machine players: what each voice plays on each row.
struct VoiceEvent {
  // A rest keeps these defaults, note 60 included, so test rest before using the note.
  int row = 0, voice = 0, kind = 0, note = 60, lane = 0;
  std::optional<int> period, volume;  // carried from a module
  // Points into the song's instruments, so the events must not outlive the song. It is null for a
  // rest and for a song without instruments.
  const PlayInstrument* instrument = nullptr;
  bool rest = false;
};

// lanes → voices; a voice keeps the lowest lane's note on a row, an OFF becomes a rest on a voice
// that has no note on that row.
std::vector<VoiceEvent> voiceEvents(const PlaySong& song, int voices, int& dropped) {
  std::vector<VoiceEvent> out;
  dropped = 0;
  for (std::size_t r = 0; r < song.rows.size(); ++r) {
    std::vector<std::optional<VoiceEvent>> slot(static_cast<std::size_t>(voices));
    // OFF cells are kept apart because a later lane may still bring a note for the same voice.
    // With two voices, OFF on lane 0 and a note on lane 2 give voice 0 the note and no rest.
    std::vector<bool> off(static_cast<std::size_t>(voices), false);
    for (int lane = 0; lane < 4; ++lane) {
      if (!song.enabled[static_cast<std::size_t>(lane)]) continue;
      const PlayCell& c = song.rows[r][static_cast<std::size_t>(lane)];
      // With two voices, lanes 0 and 2 share voice 0 and lanes 1 and 3 share voice 1; with four,
      // each lane has its own. The count must be above 0 for the remainder to be defined.
      const auto v = static_cast<std::size_t>(lane % voices);
      if (isNote(c)) {
        // Lanes are visited in rising order, so a filled slot belongs to a lower lane and this
        // note is the one counted as dropped.
        if (slot[v]) {
          ++dropped;
          continue;
        }
        VoiceEvent e;
        e.row = static_cast<int>(r);
        e.voice = static_cast<int>(v);
        e.lane = lane;
        // isNote has ruled out OFF, the one name for which playerNote returns nothing, so the
        // fallback is never taken.
        e.note = playerNote(*c.note).value_or(60);
        e.instrument = instrumentFor(song, c.instrument);
        e.period = c.period;
        e.volume = c.volume;
        slot[v] = e;
      } else if (isOff(c)) {
        off[v] = true;
      }
    }
    // Events leave in order of row, then voice, and the exported tables keep that order.
    for (int v = 0; v < voices; ++v) {
      const auto i = static_cast<std::size_t>(v);
      if (slot[i]) out.push_back(*slot[i]);
      else if (off[i]) {
        VoiceEvent e;
        e.row = static_cast<int>(r);
        e.voice = v;
        e.rest = true;
        out.push_back(e);
      }
    }
  }
  return out;
}

// Writes a BASIC comment of up to 24 events as row:voice=note, such as 4:1=OFF for a rest on voice
// 1 in row 4. notes must run parallel to events; it is passed separately because a player may
// shift its notes.
std::string eventSummary(const std::vector<VoiceEvent>& events, const std::vector<int>& notes) {
  if (events.empty()) return "' this song has no note events, so the player has nothing to play";
  std::string line = "'";
  for (std::size_t i = 0; i < events.size() && i < 24; ++i)
    line += " " + std::to_string(events[i].row) + ":" + std::to_string(events[i].voice) + "=" +
            (events[i].rest ? std::string("OFF") : noteLabel(notes[i]));
  if (events.size() > 24) line += " ...";
  return line;
}

// An empty song counts as one row, so MUSIC_ROWS is never 0.
int songRows(const PlaySong& song) { return std::max(1, static_cast<int>(song.rows.size())); }

std::string droppedNote(int dropped) {
  return dropped ? "' " + std::to_string(dropped) + " note(s) were dropped where more than four lanes asked for one voice." : "";
}

// Lanes are written as voice numbers without folding, because no voice count is known here. An OFF
// cell makes no event, and levels use the range 0 to 15.
void portableEvents(const PlaySong& song, Lines& l) {
  std::vector<int> rows, voices, volumes;
  std::vector<std::string> notes, shapes;
  for (std::size_t r = 0; r < song.rows.size(); ++r)
    for (int lane = 0; lane < 4; ++lane) {
      const PlayCell& c = song.rows[r][static_cast<std::size_t>(lane)];
      if (!song.enabled[static_cast<std::size_t>(lane)] || !isNote(c)) continue;
      const PlayInstrument* inst = instrumentFor(song, c.instrument);
      rows.push_back(static_cast<int>(r));
      voices.push_back(lane);
      notes.push_back(noteConstant(playerNote(*c.note).value_or(60)));
      shapes.push_back(shapeConstant(inst));
      volumes.push_back(volumeOf(inst, 15));
    }
  l.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(songRows(song)));
  l.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  l.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  l.add(0, "CONST MUSIC_EVENT_COUNT AS U16 = " + std::to_string(rows.size()));
  l.table("MUSIC_EVENT_ROWS", "U16", strings(rows));
  l.table("MUSIC_EVENT_VOICES", "U8", strings(voices));
  l.table("MUSIC_EVENT_NOTES", "U8", notes);
  l.table("MUSIC_EVENT_SHAPES", "U8", shapes);
  l.table("MUSIC_EVENT_VOLUMES", "U8", strings(volumes));
}

// Writes the columns shared by the Atari 7800 and Amiga players. kinds and notes need one entry
// per event, and kindsComment has to explain the numbers in kinds, as these differ between
// players.
void voiceTables(Lines& l, const std::vector<VoiceEvent>& events, const std::string& kindsComment,
                 const std::vector<int>& kinds, const std::vector<int>& notes) {
  std::vector<int> rows, voices;
  for (const auto& e : events) rows.push_back(e.row), voices.push_back(e.voice);
  l.table("MUSIC_EVENT_ROWS", "U16", strings(rows));
  l.table("MUSIC_EVENT_VOICES", "U8", strings(voices));
  l.add(0, kindsComment);
  l.table("MUSIC_EVENT_KINDS", "U8", strings(kinds));
  std::vector<std::string> names;
  // A rest is written as a plain 0, since noteConstant would clamp it into the range and name a
  // real note.
  for (std::size_t i = 0; i < events.size(); ++i) names.push_back(events[i].rest ? "0" : noteConstant(notes[i]));
  l.table("MUSIC_EVENT_NOTES", "U8", names);
}

}  // namespace

// ---- notes -------------------------------------------------------------------------------

std::optional<int> playerNote(std::string_view name) {
  // Only OFF gives no number. A name that cannot be read, or one below 0, becomes 60, while other
  // notes outside the range move to its nearest end: 100 becomes 95.
  if (name == "OFF") return std::nullopt;
  const auto n = sid::noteNumber(name);
  if (!n || *n < 0) return 60;
  return std::clamp(*n, kLowestNote, kHighestNote);
}

std::string noteConstant(int number) {
  static constexpr const char* kNames[12] = {"C", "CS", "D", "DS", "E", "F", "FS", "G", "GS", "A", "AS", "B"};
  // Clamping first keeps the remainder a valid index. Note 61 has remainder 1 and octave 61 / 12 -
  // 1 = 4, which makes NOTE_CS4.
  number = std::clamp(number, kLowestNote, kHighestNote);
  return std::string("NOTE_") + kNames[number % 12] + std::to_string(number / 12 - 1);
}

const PlayInstrument* instrumentFor(const PlaySong& song, int number) {
  // An unknown number falls back to the first instrument, so the result is null only when the song
  // has none. If two instruments share an id, the first wins. The pointer is into the song.
  for (const auto& i : song.instruments)
    if (i.id == number) return &i;
  return song.instruments.empty() ? nullptr : &song.instruments.front();
}

bool PlayEnvelope::none() const {
  // Four full levels of 64 with no time between them change nothing, whatever the sustain setting,
  // so sustain is not compared.
  return std::all_of(levels.begin(), levels.end(), [](int v) { return v == 64; }) &&
         std::all_of(rates.begin(), rates.end(), [](int v) { return v == 0; });
}

// ---- Paula ------------------------------------------------------------------------------

int paulaPeriod(int note, int finetune) {
  const int index = note - 48;
  // A note outside the table takes the nearest entry and shifts it by the missing semitones. Note
  // 36 has index -12, so entry 0 is doubled from 856 to 1712.
  const int nearest = std::clamp(index, 0, 35);
  double period = kPaulaPeriods[static_cast<std::size_t>(nearest)] * std::pow(2.0, (nearest - index) / 12.0);
  // Finetune counts eighths of a semitone, 96 to the octave, and a positive value shortens the
  // period: 428 with finetune 8 gives 404, the next entry in the table.
  period *= std::pow(2.0, -finetune / 96.0);
  // The top of the range meets the lower limit: note 95 works out at about 57 and is raised to
  // 124, so the highest notes share one pitch.
  return static_cast<int>(std::clamp<double>(std::lround(period), 124, 65535));
}

int samplePeriod(const PlaySample& s, int note) {
  double period;
  // A designed sample is one cycle, so its whole length must play once per wave of the pitch. For
  // 32 bytes at note 69, 440 Hz, the period is 3546895 / (440 * 32), rounded to 252. The test for
  // empty data prevents a division by zero.
  if (s.designed && !s.data.empty()) {
    const double pitch = 440 * std::pow(2.0, (note - 69) / 12.0);
    period = kPaulaClock / (pitch * std::pow(2.0, s.finetune / 96.0) * static_cast<double>(s.data.size()));
  } else if (s.homePeriod) {
    // homePeriod is the period that sounds note 60; an octave up halves it, so 428 becomes 214 for
    // note 72.
    period = *s.homePeriod * std::pow(2.0, (60 - note) / 12.0) * std::pow(2.0, -s.finetune / 96.0);
  } else {
    return paulaPeriod(note, s.finetune);
  }
  return static_cast<int>(std::clamp<double>(std::lround(period), 124, 65535));
}

// Joins the samples in song order, each padded to an even length. amigaDmaPlayer works out its
// offsets by the same rule: samples of 5 and 4 bytes start at 0 and 6 and fill 10 bytes. Change
// both together.
std::vector<std::uint8_t> sampleBank(const PlaySong& song) {
  std::vector<std::uint8_t> bank;
  for (const auto& s : song.samples) {
    for (auto b : s.data) bank.push_back(static_cast<std::uint8_t>(b));
    if (s.data.size() % 2) bank.push_back(0);
  }
  return bank;
}

// ---- portable -------------------------------------------------------------------------

std::string portablePlayer(const PlaySong& song, std::string_view target) {
  // The target affects only the marker and the CoCo note; the event tables are the same for each
  // one.
  const std::string t = target.empty() ? "c64" : std::string(target);
  Lines data;
  portableEvents(song, data);
  return assets::fillTemplate(texts::kPortablePlayer,
                              {{"marker", markerLine(song.name, t)},
                               {"name", oneLine(song.name)},
                               {"cocoNote", assets::when(t == "coco", texts::kPortableCocoNote)},
                               {"data", data.text()}});
}

// ---- Atari 7800 -----------------------------------------------------------------------

std::string atari7800Player(const PlaySong& song) {
  int dropped = 0;
  const auto events = voiceEvents(song, 2, dropped);
  std::vector<int> kinds, notes, periods, volumes;
  for (const auto& e : events) {
    // Raises low notes by whole octaves until they reach 60: 36 becomes 60 and 59 becomes 71. Only
    // the note table and the summary use the result; the period below is taken from the unshifted
    // note.
    int folded = e.note;
    while (folded < 60) folded += 12;
    const bool noise = e.instrument && e.instrument->waveform == "noise";
    kinds.push_back(e.rest ? 2 : noise ? 1 : 0);
    notes.push_back(folded);
    // Maps the note range in a straight line onto periods: 36 gives 31, 60 gives 19 and 95 gives
    // 2. Sounding notes stay within 1 to 31, which leaves 0 for rests.
    periods.push_back(e.rest ? 0 : std::clamp(static_cast<int>(std::lround(31 - (e.note - 36) * 30.0 / 60)), 1, 31));
    volumes.push_back(e.rest ? 0 : volumeOf(e.instrument, 15));
  }
  Lines data;
  data.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(songRows(song)));
  data.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  data.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  data.add(0, "CONST MUSIC_VOICES AS U8 = 2");
  data.add(0, "CONST MUSIC_EVENT_COUNT AS U16 = " + std::to_string(events.size()));
  voiceTables(data, events, "' tone = 0, noise = 1, rest = 2", kinds, notes);
  data.table("MUSIC_EVENT_PERIODS", "U8", strings(periods));
  data.table("MUSIC_EVENT_VOLUMES", "U8", strings(volumes));
  return assets::fillTemplate(
      texts::kAtari7800Player,
      {{"marker", markerLine(song.name, "atari7800")},
       {"name", oneLine(song.name)},
       {"lanes", std::to_string(enabledLanes(song))},
       {"dropped", dropped ? "' " + std::to_string(dropped) + " note(s) were dropped where a row asked one voice for two." : ""},
       {"summary", eventSummary(events, notes)},
       {"data", data.text()}});
}

// ---- Amiga --------------------------------------------------------------------------------

bool needsDmaPlayer(const PlaySong& song) {
  // One sample in the song is enough, even if no instrument uses it. Without samples, an envelope
  // that changes the level also needs this player.
  if (!song.samples.empty()) return true;
  return std::any_of(song.instruments.begin(), song.instruments.end(),
                     [](const PlayInstrument& i) { return i.envelope && !i.envelope->none(); });
}

std::string amigaSquarePlayer(const PlaySong& song) {
  int dropped = 0;
  const auto events = voiceEvents(song, 4, dropped);
  std::vector<int> kinds, notes, volumes;
  for (const auto& e : events) {
    // A rest is 1 here but 2 in the DMA and Atari 7800 players; the number must agree with the
    // comment passed to voiceTables and with this player's template.
    kinds.push_back(e.rest ? 1 : 0);
    notes.push_back(e.note);
    // Scaled to 64 to match MUSIC_VOLUME_MAX below.
    volumes.push_back(e.rest ? 0 : volumeOf(e.instrument, 64));
  }
  Lines data;
  data.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(songRows(song)));
  data.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  data.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  data.add(0, "CONST MUSIC_VOICES AS U8 = 4");
  data.add(0, "CONST MUSIC_VOLUME_MAX AS U8 = 64");
  data.add(0, "CONST MUSIC_EVENT_COUNT AS U16 = " + std::to_string(events.size()));
  voiceTables(data, events, "' tone = 0, rest = 1", kinds, notes);
  data.table("MUSIC_EVENT_VOLUMES", "U8", strings(volumes));
  return assets::fillTemplate(texts::kAmigaSquarePlayer, {{"marker", markerLine(song.name, "amiga")},
                                                          {"name", oneLine(song.name)},
                                                          {"lanes", std::to_string(enabledLanes(song))},
                                                          {"dropped", droppedNote(dropped)},
                                                          {"summary", eventSummary(events, notes)},
                                                          {"data", data.text()},
                                                          {"volumeProcs", std::string(texts::kAmigaVolumeProcs)},
                                                          {"pacedTick", std::string(texts::kAmigaPacedTick)}});
}

namespace {

constexpr int kNone = 0;

// Ticks (20 ms) a one-shot sample sounds at a period; a looping one holds (0).
int oneShotTicks(const PlaySample& s, int period) {
  // A looping or empty sample returns 0, which the player's table defines as hold.
  if (s.loops() || s.data.empty()) return 0;
  const double seconds = static_cast<double>(s.data.size()) * period / kPaulaClock;
  // Rounded up so the voice is not freed before the sample ends: 8000 bytes at period 428 last
  // about 0.965 seconds, or 48.3 ticks, and give 49. The lower limit of 1 keeps a very short
  // sample from reading as 0, hold.
  return std::clamp(static_cast<int>(std::ceil(seconds * 50)), 1, 65535);
}

}  // namespace

std::string amigaDmaPlayer(const PlaySong& song, std::string_view bankFile) {
  int dropped = 0;
  const auto events = voiceEvents(song, 4, dropped);
  // Envelopes are numbered from 1 in the order instruments first use them; 0 is none.
  std::vector<const PlayEnvelope*> envelopes;
  auto envelopeIndex = [&](const PlayInstrument* inst) {
    if (!inst || !inst->envelope || inst->envelope->none()) return kNone;
    // Instruments with equal levels, rates and sustain share one entry. If the first two have the
    // same envelope and a third differs, they get 1, 1 and 2. The list stores pointers into the
    // song, which stays unchanged while the text is built.
    for (std::size_t i = 0; i < envelopes.size(); ++i)
      if (envelopes[i]->levels == inst->envelope->levels && envelopes[i]->rates == inst->envelope->rates &&
          envelopes[i]->sustain == inst->envelope->sustain)
        return static_cast<int>(i) + 1;
    envelopes.push_back(&*inst->envelope);
    return static_cast<int>(envelopes.size());
  };
  auto sampleIndex = [&](const PlayInstrument* inst) -> std::optional<std::size_t> {
    if (!inst || !inst->sample) return std::nullopt;
    // Returns the position in song.samples, not the id, because the written tables are indexed by
    // position. A sample without data is passed over, and its event then plays as a square wave.
    for (std::size_t i = 0; i < song.samples.size(); ++i)
      if (song.samples[i].id == *inst->sample && !song.samples[i].data.empty()) return i;
    return std::nullopt;
  };
  // Each pass of the loop below adds one value to each of these seven lists, on the rest, sample
  // and square paths alike.
  std::vector<int> kinds, notes, samples, periods, volumes, envs, frames;
  for (const auto& e : events) {
    notes.push_back(e.note);
    if (e.rest) {
      kinds.push_back(2), samples.push_back(0), periods.push_back(0), volumes.push_back(0), envs.push_back(0),
          frames.push_back(0);
      continue;
    }
    const auto si = sampleIndex(e.instrument);
    const int base = volumeOf(e.instrument, 64);
    envs.push_back(envelopeIndex(e.instrument));
    if (si) {
      const PlaySample& s = song.samples[*si];
      // A module's own period and channel volume win over the table and the instrument.
      const int period = e.period ? std::clamp(*e.period, 124, 65535) : samplePeriod(s, e.note);
      kinds.push_back(0);
      samples.push_back(static_cast<int>(*si));
      periods.push_back(period);
      // Without a channel volume the instrument's level is scaled by the sample's own: level 48
      // with sample volume 32 gives 48 * 32 / 64 = 24.
      volumes.push_back(e.volume ? std::clamp(*e.volume, 0, 64)
                                 : static_cast<int>(std::lround(base * std::clamp(s.volume, 0, 64) / 64.0)));
      frames.push_back(oneShotTicks(s, period));
    } else {
      kinds.push_back(1);
      samples.push_back(0);
      // A square voice needs no finetune and no length: it takes the table's period and holds
      // until the next event on its voice.
      periods.push_back(paulaPeriod(e.note, 0));
      volumes.push_back(base);
      frames.push_back(0);
    }
  }
  std::vector<int> lengths, loopStarts, loopLengths, offsets;
  int bankBytes = 0;
  for (const auto& s : song.samples) {
    // The padded length, matching the zero byte that sampleBank adds after odd data. Summed up,
    // these lengths give each block's offset.
    const int length = static_cast<int>(s.data.size() + s.data.size() % 2);
    offsets.push_back(bankBytes);
    lengths.push_back(length);
    // A loop that reaches past the real data, before padding, is written as 0 and 0, which the
    // player's table defines as a one-shot.
    const bool loops = s.loops() && s.loopStartBytes + s.loopLengthBytes <= static_cast<int>(s.data.size());
    loopStarts.push_back(loops ? s.loopStartBytes : 0);
    loopLengths.push_back(loops ? s.loopLengthBytes : 0);
    bankBytes += length;
  }
  std::vector<int> envLevels, envRates, envSustains;
  for (const auto* e : envelopes) {
    // Four values per envelope are laid end to end, so envelope n starts at (n - 1) * 4 in both
    // tables. The clamps keep the values within a U8.
    for (int i = 0; i < 4; ++i) envLevels.push_back(std::clamp(e->levels[static_cast<std::size_t>(i)], 0, 64));
    for (int i = 0; i < 4; ++i) envRates.push_back(std::clamp(e->rates[static_cast<std::size_t>(i)], 0, 255));
    // Sustain is an index to one of the four levels; a value outside 0 to 3 becomes 255, no
    // sustain.
    envSustains.push_back(e->sustain >= 0 && e->sustain <= 3 ? e->sustain : 255);
  }

  Lines data;
  // Each sample gets its own include of the same file, cut out by offset and count, so bankFile
  // must name the file that holds sampleBank's bytes.
  if (!song.samples.empty()) {
    data.add(0, "' The sample bank, one block per sample, each padded to an even length.");
    for (std::size_t i = 0; i < song.samples.size(); ++i)
      data.add(0, "@INCLUDE_FILE MUSIC_SAMPLE_BANK_" + std::to_string(i) + " \"" + std::string(bankFile) + "\" OFFSET " +
                   std::to_string(offsets[i]) + " COUNT " + std::to_string(lengths[i]));
  }
  data.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(songRows(song)));
  data.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  data.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  data.add(0, "CONST MUSIC_VOICES AS U8 = 4");
  data.add(0, "CONST MUSIC_VOLUME_MAX AS U8 = 64");
  data.add(0, "CONST MUSIC_SAMPLE_COUNT AS U8 = " + std::to_string(song.samples.size()));
  data.add(0, "CONST MUSIC_BANK_BYTES AS U32 = " + std::to_string(bankBytes));
  data.add(0, "CONST MUSIC_ENV_COUNT AS U8 = " + std::to_string(envelopes.size()));
  data.add(0, "CONST MUSIC_EVENT_COUNT AS U16 = " + std::to_string(events.size()));
  voiceTables(data, events, "' sample = 0, square = 1, rest = 2", kinds, notes);
  data.table("MUSIC_EVENT_SAMPLES", "U8", strings(samples));
  data.table("MUSIC_EVENT_PERIODS", "U16", strings(periods));
  data.table("MUSIC_EVENT_VOLUMES", "U8", strings(volumes));
  data.add(0, "' Envelope of each event, numbered from 1; 0 is none.");
  data.table("MUSIC_EVENT_ENVS", "U8", strings(envs));
  data.add(0, "' Ticks a one-shot sample sounds before its voice is freed; 0 holds.");
  data.table("MUSIC_EVENT_FRAMES", "U16", strings(frames));
  data.table("MUSIC_SAMPLE_LENGTHS", "U16", strings(lengths));
  data.table("MUSIC_SAMPLE_LOOP_STARTS", "U16", strings(loopStarts));
  data.add(0, "' A loop length of 0 is a one-shot sample.");
  data.table("MUSIC_SAMPLE_LOOP_LENGTHS", "U16", strings(loopLengths));
  data.add(0, "' Four levels (0-64) and four segment lengths in ticks per envelope; 255 is no sustain.");
  data.table("MUSIC_ENV_LEVELS", "U8", strings(envLevels));
  data.table("MUSIC_ENV_RATES", "U8", strings(envRates));
  data.table("MUSIC_ENV_SUSTAINS", "U8", strings(envSustains));
  // Writes one address assignment per sample, placed in the template as statements. A song with
  // envelopes only has no bank label to point at, so its single array element is set to 0.
  std::string loadBank;
  for (std::size_t i = 0; i < song.samples.size(); ++i)
    loadBank += (i ? "\n" : "") + ("MUSIC_SAMPLE_ADDR[" + std::to_string(i) + "] = ADDR(MUSIC_SAMPLE_BANK_" + std::to_string(i) + ")");
  if (song.samples.empty()) loadBank = "MUSIC_SAMPLE_ADDR[0] = 0";
  return assets::fillTemplate(texts::kAmigaDmaPlayer,
                              {{"marker", markerLine(song.name, "amiga")},
                               {"name", oneLine(song.name)},
                               {"lanes", std::to_string(enabledLanes(song))},
                               {"dropped", droppedNote(dropped)},
                               {"summary", eventSummary(events, notes)},
                               {"data", data.text()},
                               {"addrLast", std::to_string(std::max<std::size_t>(1, song.samples.size()) - 1)},
                               {"loadBank", loadBank},
                               {"volumeProcs", std::string(texts::kAmigaVolumeProcs)},
                               {"pacedTick", std::string(texts::kAmigaPacedTick)}});
}

// ---- CoCo -------------------------------------------------------------------------------

namespace {

std::optional<marrow::core::ToolVersion> dottedNumber(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    if (i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))) continue;
    std::vector<std::uint32_t> parts{0};
    std::size_t j = i;
    bool digitLast = false;
    for (; j < text.size(); ++j) {
      const char c = text[j];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        // Capped at each digit, so a long run of digits cannot overflow 32 bits.
        parts.back() = std::min<std::uint32_t>(parts.back() * 10 + static_cast<std::uint32_t>(c - '0'), 1000000);
        digitLast = true;
      } else if (c == '.' && digitLast && parts.size() < 3) {
        parts.push_back(0);
        digitLast = false;
      } else {
        break;
      }
    }
    // A dot with no digit after it opened a part that never filled; it is removed, so "1." has one
    // part and does not count as a version.
    if (!digitLast) parts.pop_back();
    if (parts.size() >= 2) {
      marrow::core::ToolVersion v;
      v.major = parts[0];
      v.minor = parts[1];
      v.patch = parts.size() > 2 ? parts[2] : 0;
      return v;
    }
    // Goes on after the run just read, so its digits are not tried again as a new number.
    i = j;
  }
  return std::nullopt;
}

std::optional<marrow::core::ToolVersion> compilerVersionOf(std::string_view text) {
  // The number after the word `marrowbasic`, whatever its case, else the first dotted one.
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t at = lower.find("marrowbasic"); at != std::string::npos; at = lower.find("marrowbasic", at + 1)) {
    // The word must stand alone, so a longer name that contains it does not count. In "host 12.2,
    // MarrowBasic v1.4.2" this finds 1.4.2, where the first dotted number would be 12.2.
    const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
    // 11 is the length of the word searched for and has to change with it.
    std::size_t after = at + 11;
    if (!wordStart || (after < lower.size() && std::isalnum(static_cast<unsigned char>(lower[after])))) continue;
    while (after < lower.size() && std::isspace(static_cast<unsigned char>(lower[after]))) ++after;
    if (after < lower.size() && lower[after] == 'v') ++after;
    if (after < lower.size() && std::isdigit(static_cast<unsigned char>(lower[after])))
      if (auto v = dottedNumber(std::string_view(lower).substr(after))) return v;
  }
  return dottedNumber(text);
}

struct CocoEntry {
  // The defaults describe a silent entry at row 0, used as they stand for the lead-in rest of a
  // song that starts late. hold is filled in once the next entry's row is known.
  int row = 0, note = 0, volume = 0, hold = 0;
  std::string shape = "SOUND_SHAPE_TONE";
};

std::string cocoShape(const PlayInstrument* inst) {
  // A pulse with equal halves is written as the plain tone; the small tolerance allows for
  // rounding in a stored duty. Other duties and waveforms go through shapeConstant.
  if (inst && inst->waveform == "pulse" && std::abs(inst->duty - 0.5) < 1e-9) return "SOUND_SHAPE_TONE";
  return shapeConstant(inst);
}

}  // namespace

bool compilerPredatesTimedPlayer(std::string_view compilerVersion) {
  // A text with no readable version counts as not older, so it brings no warning: 1.4.9 gives
  // true, 1.5.0 and an empty text give false.
  const auto v = compilerVersionOf(compilerVersion);
  return v && *v < marrow::core::ToolVersion{1, 5, 0};
}

std::string cocoPlayer(const PlaySong& song, std::string_view compilerVersion) {
  // One entry per row that sounds: a row with notes on several lanes plays the next lane in
  // turn, so every lane is heard over a passage; a row of OFF cells alone is a rest.
  std::vector<CocoEntry> entries;
  // The lane at which the next search starts. With notes on lanes 0 and 1 in each row, the rows
  // play lanes 0, 1, 0 and so on; a row without a note leaves the turn where it was.
  int nextLane = 0;
  for (std::size_t r = 0; r < song.rows.size(); ++r) {
    std::optional<int> chosen;
    bool off = false;
    for (int k = 0; k < 4; ++k) {
      const int lane = (nextLane + k) % 4;
      if (!song.enabled[static_cast<std::size_t>(lane)]) continue;
      const PlayCell& c = song.rows[r][static_cast<std::size_t>(lane)];
      if (isNote(c) && !chosen) chosen = lane;
      off = off || isOff(c);
    }
    // A row without notes or OFF cells adds no entry, so the entry before it sounds on through it.
    if (!chosen && !off) continue;
    CocoEntry e;
    e.row = static_cast<int>(r);
    if (chosen) {
      const PlayCell& c = song.rows[r][static_cast<std::size_t>(*chosen)];
      const PlayInstrument* inst = instrumentFor(song, c.instrument);
      e.note = playerNote(*c.note).value_or(60);
      e.volume = volumeOf(inst, 15);
      e.shape = cocoShape(inst);
      nextLane = (*chosen + 1) % 4;
    }
    entries.push_back(e);
  }
  // The first entry must start at row 0, because holds are counted from one entry to the next and
  // time before the first would be lost. This also means the table is never empty.
  if (entries.empty() || entries.front().row > 0) entries.insert(entries.begin(), CocoEntry{});
  const int rows = songRows(song);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The last entry runs to the end of the song. With entries at rows 0 and 4, 16 rows and speed
    // 6, the holds are 24 and 72 ticks.
    const int until = i + 1 < entries.size() ? entries[i + 1].row : rows;
    entries[i].hold = std::clamp((until - entries[i].row) * song.speed, 1, 65535);
  }

  Lines data;
  std::vector<int> entryRows, notes, volumes, holds;
  std::vector<std::string> shapes;
  for (const auto& e : entries) {
    entryRows.push_back(e.row), notes.push_back(e.note), volumes.push_back(e.volume), holds.push_back(e.hold);
    shapes.push_back(e.shape);
  }
  std::vector<std::string> noteNames;
  // 0 is tested first because noteConstant would turn it into NOTE_C2, a note that sounds.
  for (int n : notes) noteNames.push_back(n ? noteConstant(n) : "0");
  data.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(rows));
  data.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  data.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  data.add(0, "CONST MUSIC_ENTRY_COUNT AS U16 = " + std::to_string(entries.size()));
  data.add(0, "' Each entry's row, its note (0 is a rest), shape, level and hold in ticks until the next.");
  data.table("MUSIC_ENTRY_ROWS", "U16", strings(entryRows));
  data.table("MUSIC_ENTRY_NOTES", "U8", noteNames);
  data.add(0, "' Shapes: SOUND_SHAPE_TONE, SOUND_SHAPE_PULSE, SOUND_SHAPE_TRIANGLE, SOUND_SHAPE_SAW,");
  data.add(0, "' SOUND_SHAPE_NOISE.");
  data.table("MUSIC_ENTRY_SHAPES", "U8", shapes);
  data.table("MUSIC_ENTRY_VOLUMES", "U8", strings(volumes));
  data.table("MUSIC_ENTRY_HOLDS", "U16", strings(holds));
  return assets::fillTemplate(texts::kCocoPlayer,
                              {{"marker", markerLine(song.name, "coco")},
                               {"warning", assets::when(compilerPredatesTimedPlayer(compilerVersion), texts::kCocoVersionWarning)},
                               {"name", oneLine(song.name)},
                               {"lanes", std::to_string(enabledLanes(song))},
                               {"data", data.text()}});
}

// ---- the choice ---------------------------------------------------------------------------

std::optional<std::string> voiceWarning(const PlaySong& song, std::string_view target) {
  struct Voices {
    std::string_view family;
    int voices;
  };
  // Voices each machine family can sound at once. A family not listed here gives no warning.
  static constexpr Voices kVoices[] = {{"coco", 1}, {"atari7800", 2}, {"c64", 3}, {"nes", 4}, {"amiga", 4}};
  // Reduced to its family first, so that variants of a machine share one entry. The check compares
  // enabled lanes with voices and does not look at the rows, so it can warn about lanes that never
  // overlap.
  const std::string family = targetFamily(target);
  const int lanes = enabledLanes(song);
  for (const auto& v : kVoices)
    if (v.family == family && lanes > v.voices)
      return std::to_string(lanes) + " lanes are enabled, and the " + targetLabel(family) + " plays " +
             std::to_string(v.voices) + (v.voices == 1 ? " voice" : " voices") +
             " at once, so some notes will not be heard where the lanes overlap.";
  return std::nullopt;
}

// Both file names come from the same slug of the song's name, so a renamed song changes the player
// and its bank together.
std::string defaultIncludeName(std::string_view songName) { return assets::assetSlug(songName, "music") + "-player.mbi"; }
std::string bankFileName(std::string_view songName) { return assets::assetSlug(songName, "music") + "-samples.bin"; }

PlayerExport exportPlayer(const PlaySong& song, std::string_view previewTarget, std::string_view projectTarget,
                          std::string_view compilerVersion) {
  PlayerExport out;
  // Targets are matched by their exact text; any other value gets the portable player, where
  // projectTarget takes over as the name in the marker.
  if (previewTarget == "coco") {
    out.kind = "coco";
    out.text = cocoPlayer(song, compilerVersion);
  } else if (previewTarget == "atari7800") {
    out.kind = "atari7800";
    out.text = atari7800Player(song);
  } else if (previewTarget == "amiga") {
    if (needsDmaPlayer(song)) {
      out.kind = "amigaDma";
      const std::string bank = bankFileName(song.name);
      out.text = amigaDmaPlayer(song, bank);
      // The DMA player may have been chosen for an envelope alone; then there is no bank, and
      // bankFile and bank stay empty.
      if (!song.samples.empty()) {
        // The src/ prefix is only for saving the file: the player text names the bank without it.
        out.bankFile = "src/" + bank;
        out.bank = sampleBank(song);
      }
    } else {
      out.kind = "amigaSquare";
      out.text = amigaSquarePlayer(song);
    }
  } else {
    out.kind = "portable";
    out.text = portablePlayer(song, projectTarget);
  }
  return out;
}

}  // namespace marrow::core::music::play
