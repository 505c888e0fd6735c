#include "marrow/core/music/players.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/machines/machines.hpp"
#include "marrow/core/sid/tune.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"

namespace marrow::core::music::play {

namespace {

constexpr int kLowestNote = 36, kHighestNote = 95;
constexpr std::array<int, 36> kPaulaPeriods{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                            428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                            214, 202, 190, 180, 169, 160, 151, 143, 135, 127, 120, 113};
constexpr double kPaulaClock = 3546895;

class Lines {
 public:
  void add(int level, const std::string& text) { lines_.push_back(std::string(static_cast<std::size_t>(level) * 4, ' ') + text); }
  void comment(const std::string& text) { lines_.push_back("' " + text); }
  void blank() { lines_.emplace_back(); }
  void table(const std::string& name, const std::string& type, const std::vector<std::string>& values) {
    add(0, "CONST " + name + "(" + std::to_string(std::max<std::size_t>(1, values.size()) - 1) + ") AS " + type + " =");
    if (values.empty()) {
      add(1, "0");
      return;
    }
    for (std::size_t i = 0; i < values.size(); i += 12) {
      std::string line;
      for (std::size_t j = i; j < std::min(values.size(), i + 12); ++j) line += (j > i ? ", " : "") + values[j];
      if (i + 12 < values.size()) line += ",";
      add(1, line);
    }
  }
  void endProc() {
    add(0, "ENDPROC");
    blank();
  }
  std::string text() const {
    std::string out;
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

std::string markerLine(std::string_view name, std::string_view target) {
  std::string marker = assets::writeMarker("music", name, target);
  marker.pop_back();
  return marker;
}

int enabledLanes(const PlaySong& song) { return static_cast<int>(std::count(song.enabled.begin(), song.enabled.end(), true)); }

bool isNote(const PlayCell& c) { return c.note && !c.note->empty() && *c.note != "OFF"; }
bool isOff(const PlayCell& c) { return c.note && *c.note == "OFF"; }

int volumeOf(const PlayInstrument* inst, int scale) { return static_cast<int>(std::lround((inst ? inst->sustain : 0.75) * scale)); }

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
  int row = 0, voice = 0, kind = 0, note = 60, lane = 0;
  std::optional<int> period, volume;  // carried from a module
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
    std::vector<bool> off(static_cast<std::size_t>(voices), false);
    for (int lane = 0; lane < 4; ++lane) {
      if (!song.enabled[static_cast<std::size_t>(lane)]) continue;
      const PlayCell& c = song.rows[r][static_cast<std::size_t>(lane)];
      const auto v = static_cast<std::size_t>(lane % voices);
      if (isNote(c)) {
        if (slot[v]) {
          ++dropped;
          continue;
        }
        VoiceEvent e;
        e.row = static_cast<int>(r);
        e.voice = static_cast<int>(v);
        e.lane = lane;
        e.note = playerNote(*c.note).value_or(60);
        e.instrument = instrumentFor(song, c.instrument);
        e.period = c.period;
        e.volume = c.volume;
        slot[v] = e;
      } else if (isOff(c)) {
        off[v] = true;
      }
    }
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

std::string eventSummary(const std::vector<VoiceEvent>& events, const std::vector<int>& notes) {
  if (events.empty()) return "' this song has no note events, so the player has nothing to play";
  std::string line = "'";
  for (std::size_t i = 0; i < events.size() && i < 24; ++i)
    line += " " + std::to_string(events[i].row) + ":" + std::to_string(events[i].voice) + "=" +
            (events[i].rest ? std::string("OFF") : noteLabel(notes[i]));
  if (events.size() > 24) line += " ...";
  return line;
}

int songRows(const PlaySong& song) { return std::max(1, static_cast<int>(song.rows.size())); }

void silenceVoices(Lines& l, int level, int voices) {
  for (int v = 0; v < voices; ++v) l.add(level, "MUSIC_SILENCE_VOICE " + std::to_string(v));
}

// The 50 Hz clock both Amiga players keep.
void amigaClockComment(Lines& l) {
  l.comment("The clock: rows, envelopes and one-shot countdowns are all counted in the");
  l.comment("tracker's own ticks, which are 50 Hz because that is what every module was");
  l.comment("written against. MUSIC_TICK is called once per frame by the program, and a");
  l.comment("frame is NOT a tick - the frame is the vertical blank, 50 Hz on a PAL machine");
  l.comment("and 60 on an NTSC one. Counting the calls would play an NTSC machine a fifth");
  l.comment("too fast, so the player paces itself from TICKS, the runtime's free-running");
  l.comment("50 Hz clock, and each call runs however many ticks have actually gone by.");
  l.comment("Nothing is dropped when a frame is slow: the ticks are still spent.");
}

void amigaVolumeProcs(Lines& l) {
  l.add(0, "PROC MUSIC_SET_VOLUME(V AS U8)");
  l.add(1, "IF V > MUSIC_VOLUME_MAX THEN V = MUSIC_VOLUME_MAX");
  l.add(1, "MUSIC_VOLUME = V");
  for (int v = 0; v < 4; ++v) l.add(1, "MUSIC_LEVEL_VOICE " + std::to_string(v));
  l.endProc();
  l.add(0, "PROC MUSIC_VOLUME_UP");
  l.add(1, "IF MUSIC_VOLUME < MUSIC_VOLUME_MAX THEN MUSIC_SET_VOLUME U8(MUSIC_VOLUME + 1)");
  l.endProc();
  l.add(0, "PROC MUSIC_VOLUME_DOWN");
  l.add(1, "IF MUSIC_VOLUME > 0 THEN MUSIC_SET_VOLUME U8(MUSIC_VOLUME - 1)");
  l.endProc();
}

void amigaTickProcs(Lines& l, bool dma) {
  l.comment("One tracker tick: the events of a row that begins here, then the envelope and");
  l.comment("the one-shot countdown, which are counted in ticks as well.");
  l.add(0, "PROC MUSIC_TICK_ONCE");
  l.add(1, "IF MUSIC_TICK_UNITS = 0 THEN MUSIC_APPLY");
  if (dma) {
    l.add(1, "MUSIC_ENV_TICK");
    l.add(1, "MUSIC_DECAY");
  }
  l.add(1, "MUSIC_TICK_UNITS = MUSIC_TICK_UNITS + 1");
  l.add(1, "IF MUSIC_TICK_UNITS >= MUSIC_SPEED THEN");
  l.add(2, "MUSIC_TICK_UNITS = 0");
  l.add(2, "MUSIC_ROW = MUSIC_ROW + 1");
  l.add(2, "IF MUSIC_ROW >= MUSIC_ROWS THEN");
  l.add(3, "IF MUSIC_LOOP = 1 THEN");
  l.add(4, "SOUND_ALL_OFF");
  silenceVoices(l, 4, 4);
  l.add(4, "MUSIC_ROW = 0");
  l.add(4, "MUSIC_EVENT_CURSOR = 0");
  l.add(3, "ELSE");
  l.add(4, "MUSIC_STOP");
  l.add(3, "ENDIF");
  l.add(2, "ENDIF");
  l.add(1, "ENDIF");
  l.endProc();
  l.comment("Called once per frame by the program. Every tick that has passed since the last");
  l.comment("call is run, so the song keeps the time it was written in whatever the machine's");
  l.comment("frame rate is, and a slow frame spends its ticks rather than losing them.");
  l.add(0, "PROC MUSIC_TICK");
  l.add(1, "NOW AS U32");
  l.blank();
  l.add(1, "IF MUSIC_PLAYING = 0 THEN RETURN");
  l.add(1, "NOW = TICKS");
  l.add(1, "WHILE NOW > MUSIC_TICK_LAST");
  l.add(2, "MUSIC_TICK_LAST = MUSIC_TICK_LAST + 1");
  l.add(2, "MUSIC_TICK_ONCE");
  l.add(2, "IF MUSIC_PLAYING = 0 THEN RETURN");
  l.add(1, "ENDWHILE");
  l.endProc();
}

void amigaInitStop(Lines& l, bool dma) {
  l.add(0, "PROC MUSIC_INIT");
  l.add(1, "SOUND_ALL_OFF");
  if (dma) l.add(1, "MUSIC_LOAD_BANK");
  l.add(1, "MUSIC_ROW = 0");
  l.add(1, "MUSIC_TICK_UNITS = 0");
  l.add(1, "' Latch the clock here, so the first tick after this is the song's first.");
  l.add(1, "MUSIC_TICK_LAST = TICKS");
  l.add(1, "MUSIC_EVENT_CURSOR = 0");
  l.add(1, "MUSIC_PLAYING = 1");
  silenceVoices(l, 1, 4);
  l.endProc();
  l.add(0, "PROC MUSIC_STOP");
  l.add(1, "SOUND_ALL_OFF");
  silenceVoices(l, 1, 4);
  l.add(1, "MUSIC_PLAYING = 0");
  l.endProc();
}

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

// The row loop both the portable and the 7800 player share; the 7800 silences its voices
// before a loop starts over.
void tickProc(Lines& l, int silenceOnLoop) {
  l.add(0, "PROC MUSIC_TICK");
  l.add(1, "IF MUSIC_PLAYING = 0 THEN RETURN");
  l.add(1, "IF MUSIC_TICK_COUNT = 0 THEN MUSIC_APPLY");
  l.add(1, "MUSIC_TICK_COUNT = MUSIC_TICK_COUNT + 1");
  l.add(1, "IF MUSIC_TICK_COUNT >= MUSIC_SPEED THEN");
  l.add(2, "MUSIC_TICK_COUNT = 0");
  l.add(2, "MUSIC_ROW = MUSIC_ROW + 1");
  l.add(2, "IF MUSIC_ROW >= MUSIC_ROWS THEN");
  l.add(3, "IF MUSIC_LOOP = 1 THEN");
  if (silenceOnLoop) {
    l.add(4, "SOUND_ALL_OFF");
    silenceVoices(l, 4, silenceOnLoop);
  }
  l.add(4, "MUSIC_ROW = 0");
  l.add(4, "MUSIC_EVENT_CURSOR = 0");
  l.add(3, "ELSE");
  l.add(4, "MUSIC_STOP");
  l.add(3, "ENDIF");
  l.add(2, "ENDIF");
  l.add(1, "ENDIF");
  l.endProc();
}

void portableVariables(Lines& l) {
  l.add(0, "MUSIC_ROW AS U16");
  l.add(0, "MUSIC_TICK_COUNT AS U8");
  l.add(0, "MUSIC_PLAYING AS U8");
  l.add(0, "MUSIC_EVENT_CURSOR AS U16");
}

void cursorLoopHead(Lines& l) {
  l.add(1, "WHILE MUSIC_EVENT_CURSOR < MUSIC_EVENT_COUNT");
  l.add(2, "IF MUSIC_EVENT_ROWS[MUSIC_EVENT_CURSOR] > MUSIC_ROW THEN EXIT WHILE");
  l.add(2, "IF MUSIC_EVENT_ROWS[MUSIC_EVENT_CURSOR] = MUSIC_ROW THEN");
}

void cursorLoopTail(Lines& l) {
  l.add(2, "ENDIF");
  l.add(2, "MUSIC_EVENT_CURSOR = MUSIC_EVENT_CURSOR + 1");
  l.add(1, "ENDWHILE");
  l.endProc();
}

void voiceTables(Lines& l, const std::vector<VoiceEvent>& events, const std::string& kindsComment,
                 const std::vector<int>& kinds, const std::vector<int>& notes) {
  std::vector<int> rows, voices;
  for (const auto& e : events) rows.push_back(e.row), voices.push_back(e.voice);
  l.table("MUSIC_EVENT_ROWS", "U16", strings(rows));
  l.table("MUSIC_EVENT_VOICES", "U8", strings(voices));
  l.add(0, kindsComment);
  l.table("MUSIC_EVENT_KINDS", "U8", strings(kinds));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < events.size(); ++i) names.push_back(events[i].rest ? "0" : noteConstant(notes[i]));
  l.table("MUSIC_EVENT_NOTES", "U8", names);
}

std::string lanesLine(const PlaySong& song, std::string_view rest) {
  return "' " + std::to_string(enabledLanes(song)) + " lane(s) enabled, and " + std::string(rest);
}

}  // namespace

// ---- notes -------------------------------------------------------------------------------

std::optional<int> playerNote(std::string_view name) {
  if (name == "OFF") return std::nullopt;
  const auto n = sid::noteNumber(name);
  if (!n || *n < 0) return 60;
  return std::clamp(*n, kLowestNote, kHighestNote);
}

std::string noteConstant(int number) {
  static constexpr const char* kNames[12] = {"C", "CS", "D", "DS", "E", "F", "FS", "G", "GS", "A", "AS", "B"};
  number = std::clamp(number, kLowestNote, kHighestNote);
  return std::string("NOTE_") + kNames[number % 12] + std::to_string(number / 12 - 1);
}

const PlayInstrument* instrumentFor(const PlaySong& song, int number) {
  for (const auto& i : song.instruments)
    if (i.id == number) return &i;
  return song.instruments.empty() ? nullptr : &song.instruments.front();
}

bool PlayEnvelope::none() const {
  return std::all_of(levels.begin(), levels.end(), [](int v) { return v == 64; }) &&
         std::all_of(rates.begin(), rates.end(), [](int v) { return v == 0; });
}

// ---- Paula ------------------------------------------------------------------------------

int paulaPeriod(int note, int finetune) {
  const int index = note - 48;
  const int nearest = std::clamp(index, 0, 35);
  double period = kPaulaPeriods[static_cast<std::size_t>(nearest)] * std::pow(2.0, (nearest - index) / 12.0);
  period *= std::pow(2.0, -finetune / 96.0);
  return static_cast<int>(std::clamp<double>(std::lround(period), 124, 65535));
}

int samplePeriod(const PlaySample& s, int note) {
  double period;
  if (s.designed && !s.data.empty()) {
    const double pitch = 440 * std::pow(2.0, (note - 69) / 12.0);
    period = kPaulaClock / (pitch * std::pow(2.0, s.finetune / 96.0) * static_cast<double>(s.data.size()));
  } else if (s.homePeriod) {
    period = *s.homePeriod * std::pow(2.0, (60 - note) / 12.0) * std::pow(2.0, -s.finetune / 96.0);
  } else {
    return paulaPeriod(note, s.finetune);
  }
  return static_cast<int>(std::clamp<double>(std::lround(period), 124, 65535));
}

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
  Lines l;
  const std::string t = target.empty() ? "c64" : std::string(target);
  l.add(0, markerLine(song.name, t));
  l.add(0, "' Generated by MarrowStudio Music Workshop · " + song.name);
  l.add(0, "' Portable player: call MUSIC_INIT once, then MUSIC_TICK once per game frame.");
  l.add(0, "' The generic SOUND API is resolved by the selected MarrowBasic target.");
  if (t == "coco") {
    l.add(0, "'");
    l.add(0, "' Chosen for a CoCo on purpose: each note is a short blocking blip and");
    l.add(0, "' several lanes on one row play one after another, but the pitch is right");
    l.add(0, "' and it plays a tune. The CoCo timed player is not yet a safe default.");
  }
  portableEvents(song, l);
  portableVariables(l);
  l.blank();
  l.add(0, "PROC MUSIC_INIT");
  l.add(1, "SOUND_ALL_OFF");
  l.add(1, "MUSIC_ROW = 0");
  l.add(1, "MUSIC_TICK_COUNT = 0");
  l.add(1, "MUSIC_EVENT_CURSOR = 0");
  l.add(1, "MUSIC_PLAYING = 1");
  l.endProc();
  l.add(0, "PROC MUSIC_STOP");
  l.add(1, "SOUND_ALL_OFF");
  l.add(1, "MUSIC_PLAYING = 0");
  l.endProc();
  l.add(0, "PROC MUSIC_APPLY");
  for (int v = 0; v < 4; ++v) l.add(1, "SOUND_OFF " + std::to_string(v));
  cursorLoopHead(l);
  l.add(3, "PLAY_NOTE_SHAPE MUSIC_EVENT_VOICES[MUSIC_EVENT_CURSOR], MUSIC_EVENT_NOTES[MUSIC_EVENT_CURSOR], "
           "MUSIC_EVENT_SHAPES[MUSIC_EVENT_CURSOR], MUSIC_EVENT_VOLUMES[MUSIC_EVENT_CURSOR]");
  cursorLoopTail(l);
  tickProc(l, 0);
  return l.text();
}

// ---- Atari 7800 -----------------------------------------------------------------------

std::string atari7800Player(const PlaySong& song) {
  int dropped = 0;
  const auto events = voiceEvents(song, 2, dropped);
  std::vector<int> kinds, notes, periods, volumes;
  for (const auto& e : events) {
    int folded = e.note;
    while (folded < 60) folded += 12;
    const bool noise = e.instrument && e.instrument->waveform == "noise";
    kinds.push_back(e.rest ? 2 : noise ? 1 : 0);
    notes.push_back(folded);
    periods.push_back(e.rest ? 0 : std::clamp(static_cast<int>(std::lround(31 - (e.note - 36) * 30.0 / 60)), 1, 31));
    volumes.push_back(e.rest ? 0 : volumeOf(e.instrument, 15));
  }
  Lines l;
  l.add(0, markerLine(song.name, "atari7800"));
  l.add(0, "' Generated by MarrowStudio Music Workshop for the Atari 7800 · " + song.name);
  l.add(0, "' Two-voice TIA player: call MUSIC_INIT once, then MUSIC_TICK once per game frame.");
  l.add(0, "' Pitched notes use PLAY_NOTE, which keeps the runtime's calibrated AUDC; a noise");
  l.add(0, "' instrument uses TIA.SOUND with a 9-bit poly distortion.");
  l.add(0, "' MUSIC_VOLUME is the master level, 0..15 and 15 at start-up. MUSIC_SET_VOLUME,");
  l.add(0, "' MUSIC_VOLUME_UP and MUSIC_VOLUME_DOWN change it and re-level the notes that are");
  l.add(0, "' already sounding, so a volume control responds on a held note.");
  l.add(0, "'");
  l.add(0, lanesLine(song, "the TIA has two voices: lane 0 and 2 play voice 0,"));
  l.add(0, "' lane 1 and 3 play voice 1, and the lower lane wins a row that both ask for.");
  if (dropped) l.add(0, "' " + std::to_string(dropped) + " note(s) were dropped where a row asked one voice for two.");
  l.add(0, eventSummary(events, notes));
  l.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(songRows(song)));
  l.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  l.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  l.add(0, "CONST MUSIC_VOICES AS U8 = 2");
  l.add(0, "CONST MUSIC_EVENT_COUNT AS U16 = " + std::to_string(events.size()));
  voiceTables(l, events, "' tone = 0, noise = 1, rest = 2", kinds, notes);
  l.table("MUSIC_EVENT_PERIODS", "U8", strings(periods));
  l.table("MUSIC_EVENT_VOLUMES", "U8", strings(volumes));
  portableVariables(l);
  l.add(0, "MUSIC_VOLUME AS U8 = 15");
  l.add(0, "DIM MUSIC_VOICE_KIND[1] AS U8");
  l.add(0, "DIM MUSIC_VOICE_LEVEL[1] AS U8");
  l.add(0, "CONST MUSIC_AUDV_BASE = 25");
  l.blank();
  l.add(0, "PROC MUSIC_SILENCE_VOICE(V AS U8)");
  l.add(1, "SOUND_OFF V");
  l.add(1, "MUSIC_VOICE_KIND[V] = 2");
  l.endProc();
  l.add(0, "' Write the scaled level straight into the voice's volume register (AUDV0 is");
  l.add(0, "' $19, AUDV1 is $1A). POKE keeps the divider and distortion untouched, so a");
  l.add(0, "' volume change is heard on a note that is already held instead of waiting");
  l.add(0, "' for the voice's next event - and it does not click the way a re-trigger");
  l.add(0, "' through PLAY_NOTE would.");
  l.add(0, "PROC MUSIC_LEVEL_VOICE(V AS U8)");
  l.add(1, "IF MUSIC_VOICE_KIND[V] <> 2 THEN");
  l.add(2, "POKE MUSIC_AUDV_BASE + V, U8(MUSIC_VOICE_LEVEL[V] * MUSIC_VOLUME / 15)");
  l.add(1, "ENDIF");
  l.endProc();
  l.add(0, "PROC MUSIC_SET_VOLUME(V AS U8)");
  l.add(1, "IF V > 15 THEN V = 15");
  l.add(1, "MUSIC_VOLUME = V");
  l.add(1, "MUSIC_LEVEL_VOICE 0");
  l.add(1, "MUSIC_LEVEL_VOICE 1");
  l.endProc();
  l.add(0, "PROC MUSIC_VOLUME_UP");
  l.add(1, "IF MUSIC_VOLUME < 15 THEN MUSIC_SET_VOLUME U8(MUSIC_VOLUME + 1)");
  l.endProc();
  l.add(0, "PROC MUSIC_VOLUME_DOWN");
  l.add(1, "IF MUSIC_VOLUME > 0 THEN MUSIC_SET_VOLUME U8(MUSIC_VOLUME - 1)");
  l.endProc();
  l.add(0, "PROC MUSIC_INIT");
  l.add(1, "SOUND_ALL_OFF");
  l.add(1, "MUSIC_ROW = 0");
  l.add(1, "MUSIC_TICK_COUNT = 0");
  l.add(1, "MUSIC_EVENT_CURSOR = 0");
  l.add(1, "MUSIC_PLAYING = 1");
  silenceVoices(l, 1, 2);
  l.endProc();
  l.add(0, "PROC MUSIC_STOP");
  l.add(1, "SOUND_ALL_OFF");
  silenceVoices(l, 1, 2);
  l.add(1, "MUSIC_PLAYING = 0");
  l.endProc();
  l.add(0, "PROC MUSIC_APPLY");
  l.add(1, "V AS U8");
  l.add(1, "K AS U8");
  l.blank();
  cursorLoopHead(l);
  l.add(3, "V = MUSIC_EVENT_VOICES[MUSIC_EVENT_CURSOR]");
  l.add(3, "K = MUSIC_EVENT_KINDS[MUSIC_EVENT_CURSOR]");
  l.add(3, "MUSIC_VOICE_KIND[V] = K");
  l.add(3, "MUSIC_VOICE_LEVEL[V] = MUSIC_EVENT_VOLUMES[MUSIC_EVENT_CURSOR]");
  l.add(3, "IF K = 0 THEN");
  l.add(4, "PLAY_NOTE V, MUSIC_EVENT_NOTES[MUSIC_EVENT_CURSOR], U8(MUSIC_VOICE_LEVEL[V] * MUSIC_VOLUME / 15)");
  l.add(3, "ELIF K = 1 THEN");
  l.add(4, "TIA.SOUND V, MUSIC_EVENT_PERIODS[MUSIC_EVENT_CURSOR], 8, U8(MUSIC_VOICE_LEVEL[V] * MUSIC_VOLUME / 15)");
  l.add(3, "ELSE");
  l.add(4, "MUSIC_SILENCE_VOICE V");
  l.add(3, "ENDIF");
  cursorLoopTail(l);
  tickProc(l, 2);
  return l.text();
}

// ---- Amiga --------------------------------------------------------------------------------

bool needsDmaPlayer(const PlaySong& song) {
  if (!song.samples.empty()) return true;
  return std::any_of(song.instruments.begin(), song.instruments.end(),
                     [](const PlayInstrument& i) { return i.envelope && !i.envelope->none(); });
}

std::string amigaSquarePlayer(const PlaySong& song) {
  int dropped = 0;
  const auto events = voiceEvents(song, 4, dropped);
  std::vector<int> kinds, notes, volumes;
  for (const auto& e : events) {
    kinds.push_back(e.rest ? 1 : 0);
    notes.push_back(e.note);
    volumes.push_back(e.rest ? 0 : volumeOf(e.instrument, 64));
  }
  Lines l;
  l.add(0, markerLine(song.name, "amiga"));
  l.add(0, "' Generated by MarrowStudio Music Workshop for the Amiga · " + song.name);
  l.add(0, "' Four-voice Paula player: call MUSIC_INIT once, then MUSIC_TICK once per game frame.");
  l.add(0, "' Each note is a period from PAULA.NOTE_PERIOD on the machine's own region table,");
  l.add(0, "' played with PAULA.SOUND; a voice holds its note until its next event or an OFF cell.");
  l.add(0, "' MUSIC_VOLUME is the master level, 0-64 and 64 at start-up. MUSIC_SET_VOLUME,");
  l.add(0, "' MUSIC_VOLUME_UP and MUSIC_VOLUME_DOWN change it and re-level the notes that are");
  l.add(0, "' already sounding, writing AUDxVOL directly so a held note does not click.");
  l.add(0, "'");
  l.add(0, "' Paula has no waveform or noise source: every instrument plays as the chip's");
  l.add(0, "' two byte square wave, and only note, lane and volume reach the machine.");
  l.add(0, "' An instrument with an amplitude envelope is sent to the DMA player instead,");
  l.add(0, "' which walks it once a frame; this song has none.");
  l.add(0, lanesLine(song, "Paula has four voices."));
  if (dropped)
    l.add(0, "' " + std::to_string(dropped) + " note(s) were dropped where more than four lanes asked for one voice.");
  l.add(0, eventSummary(events, notes));
  l.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(songRows(song)));
  l.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  l.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  l.add(0, "CONST MUSIC_VOICES AS U8 = 4");
  l.add(0, "CONST MUSIC_VOLUME_MAX AS U8 = 64");
  l.add(0, "CONST MUSIC_EVENT_COUNT AS U16 = " + std::to_string(events.size()));
  voiceTables(l, events, "' tone = 0, rest = 1", kinds, notes);
  l.table("MUSIC_EVENT_VOLUMES", "U8", strings(volumes));
  l.add(0, "MUSIC_ROW AS U16");
  l.add(0, "MUSIC_TICK_UNITS AS U8");
  l.add(0, "MUSIC_TICK_LAST AS U32");
  l.add(0, "MUSIC_PLAYING AS U8");
  l.add(0, "MUSIC_EVENT_CURSOR AS U16");
  amigaClockComment(l);
  l.add(0, "' The master level, 0-64, shared by all four voices.");
  l.add(0, "MUSIC_VOLUME AS U8 = 64");
  l.add(0, "DIM MUSIC_VOICE_LEVEL[3] AS U8");
  l.add(0, "DIM MUSIC_VOICE_NOTE[3] AS U8");
  l.add(0, "DIM MUSIC_VOICE_ON[3] AS U8");
  l.add(0, "' AUD0VOL is $DFF0A8, and each voice's registers start $10 bytes apart.");
  l.add(0, "CONST MUSIC_AUDVOL_BASE = $DFF0A8");
  l.blank();
  l.add(0, "PROC MUSIC_SILENCE_VOICE(V AS U8)");
  l.add(1, "SOUND_OFF V");
  l.add(1, "MUSIC_VOICE_ON[V] = 0");
  l.endProc();
  l.add(0, "' Write the scaled level straight into the voice's volume register. DPOKE");
  l.add(0, "' keeps the period and DMA untouched, so a volume change is heard on a note");
  l.add(0, "' that is already held instead of waiting for the voice's next event.");
  l.add(0, "PROC MUSIC_LEVEL_VOICE(V AS U8)");
  l.add(1, "IF MUSIC_VOICE_ON[V] = 1 THEN");
  l.add(2, "DPOKE MUSIC_AUDVOL_BASE + V * 16, U8(U16(MUSIC_VOICE_LEVEL[V]) * U16(MUSIC_VOLUME) / MUSIC_VOLUME_MAX)");
  l.add(1, "ENDIF");
  l.endProc();
  amigaVolumeProcs(l);
  amigaInitStop(l, false);
  l.add(0, "PROC MUSIC_APPLY");
  l.add(1, "V AS U8");
  l.add(1, "K AS U8");
  l.blank();
  cursorLoopHead(l);
  l.add(3, "V = MUSIC_EVENT_VOICES[MUSIC_EVENT_CURSOR]");
  l.add(3, "K = MUSIC_EVENT_KINDS[MUSIC_EVENT_CURSOR]");
  l.add(3, "IF K = 0 THEN");
  l.add(4, "MUSIC_VOICE_NOTE[V] = MUSIC_EVENT_NOTES[MUSIC_EVENT_CURSOR]");
  l.add(4, "MUSIC_VOICE_LEVEL[V] = MUSIC_EVENT_VOLUMES[MUSIC_EVENT_CURSOR]");
  l.add(4, "MUSIC_VOICE_ON[V] = 1");
  l.add(4, "PAULA.SOUND V, PAULA.NOTE_PERIOD(MUSIC_VOICE_NOTE[V]), "
           "U8(U16(MUSIC_VOICE_LEVEL[V]) * U16(MUSIC_VOLUME) / MUSIC_VOLUME_MAX)");
  l.add(3, "ELSE");
  l.add(4, "MUSIC_SILENCE_VOICE V");
  l.add(3, "ENDIF");
  cursorLoopTail(l);
  amigaTickProcs(l, false);
  return l.text();
}

namespace {

constexpr int kNone = 0;

// Ticks (20 ms) a one-shot sample sounds at a period; a looping one holds (0).
int oneShotTicks(const PlaySample& s, int period) {
  if (s.loops() || s.data.empty()) return 0;
  const double seconds = static_cast<double>(s.data.size()) * period / kPaulaClock;
  return std::clamp(static_cast<int>(std::ceil(seconds * 50)), 1, 65535);
}

void whileVoices(Lines& l) {
  l.add(1, "V = 0");
  l.add(1, "WHILE V < 4");
}

void endWhileVoices(Lines& l) {
  l.add(2, "V = V + 1");
  l.add(1, "ENDWHILE");
}

}  // namespace

std::string amigaDmaPlayer(const PlaySong& song, std::string_view bankFile) {
  int dropped = 0;
  const auto events = voiceEvents(song, 4, dropped);
  // Envelopes are numbered from 1 in the order instruments first use them; 0 is none.
  std::vector<const PlayEnvelope*> envelopes;
  auto envelopeIndex = [&](const PlayInstrument* inst) {
    if (!inst || !inst->envelope || inst->envelope->none()) return kNone;
    for (std::size_t i = 0; i < envelopes.size(); ++i)
      if (envelopes[i]->levels == inst->envelope->levels && envelopes[i]->rates == inst->envelope->rates &&
          envelopes[i]->sustain == inst->envelope->sustain)
        return static_cast<int>(i) + 1;
    envelopes.push_back(&*inst->envelope);
    return static_cast<int>(envelopes.size());
  };
  auto sampleIndex = [&](const PlayInstrument* inst) -> std::optional<std::size_t> {
    if (!inst || !inst->sample) return std::nullopt;
    for (std::size_t i = 0; i < song.samples.size(); ++i)
      if (song.samples[i].id == *inst->sample && !song.samples[i].data.empty()) return i;
    return std::nullopt;
  };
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
      volumes.push_back(e.volume ? std::clamp(*e.volume, 0, 64)
                                 : static_cast<int>(std::lround(base * std::clamp(s.volume, 0, 64) / 64.0)));
      frames.push_back(oneShotTicks(s, period));
    } else {
      kinds.push_back(1);
      samples.push_back(0);
      periods.push_back(paulaPeriod(e.note, 0));
      volumes.push_back(base);
      frames.push_back(0);
    }
  }
  std::vector<int> lengths, loopStarts, loopLengths, offsets;
  int bankBytes = 0;
  for (const auto& s : song.samples) {
    const int length = static_cast<int>(s.data.size() + s.data.size() % 2);
    offsets.push_back(bankBytes);
    lengths.push_back(length);
    const bool loops = s.loops() && s.loopStartBytes + s.loopLengthBytes <= static_cast<int>(s.data.size());
    loopStarts.push_back(loops ? s.loopStartBytes : 0);
    loopLengths.push_back(loops ? s.loopLengthBytes : 0);
    bankBytes += length;
  }
  std::vector<int> envLevels, envRates, envSustains;
  for (const auto* e : envelopes) {
    for (int i = 0; i < 4; ++i) envLevels.push_back(std::clamp(e->levels[static_cast<std::size_t>(i)], 0, 64));
    for (int i = 0; i < 4; ++i) envRates.push_back(std::clamp(e->rates[static_cast<std::size_t>(i)], 0, 255));
    envSustains.push_back(e->sustain >= 0 && e->sustain <= 3 ? e->sustain : 255);
  }

  Lines l;
  l.add(0, markerLine(song.name, "amiga"));
  l.add(0, "' Generated by MarrowStudio Music Workshop for the Amiga · " + song.name);
  l.add(0, "' Four-voice Paula DMA player: call MUSIC_INIT once, then MUSIC_TICK once per game frame.");
  l.add(0, "' Every note is a sample replayed from chip RAM with AMIGA_SAMPLE_PLAY, at the");
  l.add(0, "' period the module wrote, so this plays the instruments the song came with");
  l.add(0, "' rather than the chip's built-in square wave.");
  l.add(0, "' An instrument's amplitude envelope is walked once per tick: four levels, each");
  l.add(0, "' reached over its own number of 20 ms ticks, holding at its sustain segment");
  l.add(0, "' until an OFF cell releases it. The envelope writes the voice's level each tick.");
  l.add(0, "' MUSIC_VOLUME is the master level, 0-64 and 64 at start-up. MUSIC_SET_VOLUME,");
  l.add(0, "' MUSIC_VOLUME_UP and MUSIC_VOLUME_DOWN change it and re-level the notes that are");
  l.add(0, "' already sounding, writing AUDxVOL directly so a held note does not click.");
  l.add(0, "'");
  l.add(0, lanesLine(song, "Paula has four voices."));
  if (dropped)
    l.add(0, "' " + std::to_string(dropped) + " note(s) were dropped where more than four lanes asked for one voice.");
  l.add(0, eventSummary(events, notes));
  if (!song.samples.empty()) {
    l.add(0, "' The sample bank, one block per sample, each padded to an even length.");
    for (std::size_t i = 0; i < song.samples.size(); ++i)
      l.add(0, "@INCLUDE_FILE MUSIC_SAMPLE_BANK_" + std::to_string(i) + " \"" + std::string(bankFile) + "\" OFFSET " +
                   std::to_string(offsets[i]) + " COUNT " + std::to_string(lengths[i]));
  }
  l.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(songRows(song)));
  l.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  l.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  l.add(0, "CONST MUSIC_VOICES AS U8 = 4");
  l.add(0, "CONST MUSIC_VOLUME_MAX AS U8 = 64");
  l.add(0, "CONST MUSIC_SAMPLE_COUNT AS U8 = " + std::to_string(song.samples.size()));
  l.add(0, "CONST MUSIC_BANK_BYTES AS U32 = " + std::to_string(bankBytes));
  l.add(0, "CONST MUSIC_ENV_COUNT AS U8 = " + std::to_string(envelopes.size()));
  l.add(0, "CONST MUSIC_EVENT_COUNT AS U16 = " + std::to_string(events.size()));
  voiceTables(l, events, "' sample = 0, square = 1, rest = 2", kinds, notes);
  l.table("MUSIC_EVENT_SAMPLES", "U8", strings(samples));
  l.table("MUSIC_EVENT_PERIODS", "U16", strings(periods));
  l.table("MUSIC_EVENT_VOLUMES", "U8", strings(volumes));
  l.add(0, "' Envelope of each event, numbered from 1; 0 is none.");
  l.table("MUSIC_EVENT_ENVS", "U8", strings(envs));
  l.add(0, "' Ticks a one-shot sample sounds before its voice is freed; 0 holds.");
  l.table("MUSIC_EVENT_FRAMES", "U16", strings(frames));
  l.table("MUSIC_SAMPLE_LENGTHS", "U16", strings(lengths));
  l.table("MUSIC_SAMPLE_LOOP_STARTS", "U16", strings(loopStarts));
  l.add(0, "' A loop length of 0 is a one-shot sample.");
  l.table("MUSIC_SAMPLE_LOOP_LENGTHS", "U16", strings(loopLengths));
  l.add(0, "' Four levels (0-64) and four segment lengths in ticks per envelope; 255 is no sustain.");
  l.table("MUSIC_ENV_LEVELS", "U8", strings(envLevels));
  l.table("MUSIC_ENV_RATES", "U8", strings(envRates));
  l.table("MUSIC_ENV_SUSTAINS", "U8", strings(envSustains));
  l.add(0, "MUSIC_ROW AS U16");
  l.add(0, "MUSIC_TICK_UNITS AS U8");
  l.add(0, "MUSIC_TICK_LAST AS U32");
  l.add(0, "MUSIC_PLAYING AS U8");
  l.add(0, "MUSIC_EVENT_CURSOR AS U16");
  amigaClockComment(l);
  l.add(0, "' The master level, 0-64, shared by all four voices.");
  l.add(0, "MUSIC_VOLUME AS U8 = 64");
  l.add(0, "DIM MUSIC_SAMPLE_ADDR[" + std::to_string(std::max<std::size_t>(1, song.samples.size()) - 1) + "] AS U32");
  l.add(0, "DIM MUSIC_VOICE_SAMPLE[3] AS U8");
  l.add(0, "DIM MUSIC_VOICE_FRAMES[3] AS U16");
  l.add(0, "DIM MUSIC_VOICE_ON[3] AS U8");
  l.add(0, "DIM MUSIC_VOICE_LEVEL[3] AS U8");
  l.add(0, "DIM MUSIC_VOICE_ENV[3] AS U8");
  l.add(0, "' Envelope state: the segment, whether an OFF released it, the direction (0 flat,");
  l.add(0, "' 1 up, 2 down), the level, step and target in 1/256 of a level, and its ticks left.");
  l.add(0, "DIM MUSIC_ENV_STAGE[3] AS U8");
  l.add(0, "DIM MUSIC_ENV_RELEASING[3] AS U8");
  l.add(0, "DIM MUSIC_ENV_DIRECTION[3] AS U8");
  l.add(0, "DIM MUSIC_ENV_LEVEL[3] AS U16");
  l.add(0, "DIM MUSIC_ENV_STEP[3] AS U16");
  l.add(0, "DIM MUSIC_ENV_TARGET[3] AS U16");
  l.add(0, "DIM MUSIC_ENV_FRAMES[3] AS U8");
  l.add(0, "' AUD0VOL is $DFF0A8, and each voice's registers start $10 bytes apart.");
  l.add(0, "CONST MUSIC_AUDVOL_BASE = $DFF0A8");
  l.blank();
  l.add(0, "PROC MUSIC_SILENCE_VOICE(V AS U8)");
  l.add(1, "SOUND_OFF V");
  l.add(1, "MUSIC_VOICE_ON[V] = 0");
  l.add(1, "MUSIC_VOICE_ENV[V] = 0");
  l.endProc();
  l.add(0, "' Write the scaled level straight into the voice's volume register. DPOKE");
  l.add(0, "' keeps the period and DMA untouched, so a volume change is heard on a note");
  l.add(0, "' that is already held instead of waiting for the voice's next event.");
  l.add(0, "PROC MUSIC_LEVEL_VOICE(V AS U8)");
  l.add(1, "L AS U16");
  l.blank();
  l.add(1, "IF MUSIC_VOICE_ON[V] = 1 THEN");
  l.add(2, "L = U16(MUSIC_VOICE_LEVEL[V])");
  l.add(2, "IF MUSIC_VOICE_ENV[V] > 0 THEN L = L * (MUSIC_ENV_LEVEL[V] / 256) / 64");
  l.add(2, "DPOKE MUSIC_AUDVOL_BASE + V * 16, U8(L * U16(MUSIC_VOLUME) / MUSIC_VOLUME_MAX)");
  l.add(1, "ENDIF");
  l.endProc();
  l.add(0, "' Start segment S of the voice's envelope: a length of 0 jumps to its level.");
  l.add(0, "PROC MUSIC_ENV_SEGMENT(V AS U8, S AS U8)");
  l.add(1, "E AS U16");
  l.add(1, "R AS U8");
  l.blank();
  l.add(1, "E = U16(MUSIC_VOICE_ENV[V] - 1) * 4 + S");
  l.add(1, "MUSIC_ENV_STAGE[V] = S");
  l.add(1, "MUSIC_ENV_TARGET[V] = U16(MUSIC_ENV_LEVELS[E]) * 256");
  l.add(1, "R = MUSIC_ENV_RATES[E]");
  l.add(1, "IF R = 0 THEN");
  l.add(2, "MUSIC_ENV_LEVEL[V] = MUSIC_ENV_TARGET[V]");
  l.add(2, "MUSIC_ENV_FRAMES[V] = 0");
  l.add(2, "MUSIC_ENV_DIRECTION[V] = 0");
  l.add(1, "ELIF MUSIC_ENV_TARGET[V] >= MUSIC_ENV_LEVEL[V] THEN");
  l.add(2, "MUSIC_ENV_FRAMES[V] = R");
  l.add(2, "MUSIC_ENV_DIRECTION[V] = 1");
  l.add(2, "MUSIC_ENV_STEP[V] = (MUSIC_ENV_TARGET[V] - MUSIC_ENV_LEVEL[V]) / R");
  l.add(1, "ELSE");
  l.add(2, "MUSIC_ENV_FRAMES[V] = R");
  l.add(2, "MUSIC_ENV_DIRECTION[V] = 2");
  l.add(2, "MUSIC_ENV_STEP[V] = (MUSIC_ENV_LEVEL[V] - MUSIC_ENV_TARGET[V]) / R");
  l.add(1, "ENDIF");
  l.endProc();
  l.add(0, "PROC MUSIC_ENV_START(V AS U8, E AS U8)");
  l.add(1, "MUSIC_VOICE_ENV[V] = E");
  l.add(1, "MUSIC_ENV_RELEASING[V] = 0");
  l.add(1, "MUSIC_ENV_LEVEL[V] = 0");
  l.add(1, "IF E > 0 THEN MUSIC_ENV_SEGMENT V, 0");
  l.endProc();
  l.add(0, "' A segment that has reached its level moves on, except the sustain segment of a");
  l.add(0, "' held note; after the last one a voice that ended silent is freed.");
  l.add(0, "PROC MUSIC_ENV_ADVANCE(V AS U8)");
  l.add(1, "S AS U8");
  l.blank();
  l.add(1, "S = MUSIC_ENV_STAGE[V]");
  l.add(1, "IF MUSIC_ENV_RELEASING[V] = 0 AND MUSIC_ENV_SUSTAINS[MUSIC_VOICE_ENV[V] - 1] = S THEN RETURN");
  l.add(1, "IF S >= 3 THEN");
  l.add(2, "MUSIC_ENV_STAGE[V] = 4");
  l.add(2, "IF MUSIC_ENV_LEVEL[V] = 0 THEN MUSIC_SILENCE_VOICE V");
  l.add(2, "RETURN");
  l.add(1, "ENDIF");
  l.add(1, "MUSIC_ENV_SEGMENT V, S + 1");
  l.endProc();
  l.add(0, "' An OFF cell: a sustained envelope goes on past its sustain segment; one without");
  l.add(0, "' a sustain, or already past it, stops the voice.");
  l.add(0, "PROC MUSIC_ENV_RELEASE(V AS U8)");
  l.add(1, "S AS U8");
  l.blank();
  l.add(1, "S = MUSIC_ENV_SUSTAINS[MUSIC_VOICE_ENV[V] - 1]");
  l.add(1, "IF S >= 3 OR MUSIC_ENV_RELEASING[V] = 1 OR MUSIC_ENV_STAGE[V] > S THEN");
  l.add(2, "MUSIC_SILENCE_VOICE V");
  l.add(2, "RETURN");
  l.add(1, "ENDIF");
  l.add(1, "MUSIC_ENV_RELEASING[V] = 1");
  l.add(1, "MUSIC_ENV_SEGMENT V, S + 1");
  l.endProc();
  l.add(0, "PROC MUSIC_ENV_TICK");
  l.add(1, "V AS U8");
  l.blank();
  whileVoices(l);
  l.add(2, "IF MUSIC_VOICE_ON[V] = 1 AND MUSIC_VOICE_ENV[V] > 0 AND MUSIC_ENV_STAGE[V] < 4 THEN");
  l.add(3, "IF MUSIC_ENV_FRAMES[V] > 0 THEN");
  l.add(4, "IF MUSIC_ENV_DIRECTION[V] = 1 THEN");
  l.add(5, "MUSIC_ENV_LEVEL[V] = MUSIC_ENV_LEVEL[V] + MUSIC_ENV_STEP[V]");
  l.add(4, "ELIF MUSIC_ENV_DIRECTION[V] = 2 THEN");
  l.add(5, "MUSIC_ENV_LEVEL[V] = MUSIC_ENV_LEVEL[V] - MUSIC_ENV_STEP[V]");
  l.add(4, "ENDIF");
  l.add(4, "MUSIC_ENV_FRAMES[V] = MUSIC_ENV_FRAMES[V] - 1");
  l.add(4, "IF MUSIC_ENV_FRAMES[V] = 0 THEN MUSIC_ENV_LEVEL[V] = MUSIC_ENV_TARGET[V]");
  l.add(3, "ENDIF");
  l.add(3, "IF MUSIC_ENV_FRAMES[V] = 0 THEN MUSIC_ENV_ADVANCE V");
  l.add(3, "MUSIC_LEVEL_VOICE V");
  l.add(2, "ENDIF");
  endWhileVoices(l);
  l.endProc();
  amigaVolumeProcs(l);
  l.add(0, "' The bank is linked into chip RAM; note where each sample starts.");
  l.add(0, "PROC MUSIC_LOAD_BANK");
  for (std::size_t i = 0; i < song.samples.size(); ++i)
    l.add(1, "MUSIC_SAMPLE_ADDR[" + std::to_string(i) + "] = ADDR(MUSIC_SAMPLE_BANK_" + std::to_string(i) + ")");
  if (song.samples.empty()) l.add(1, "MUSIC_SAMPLE_ADDR[0] = 0");
  l.endProc();
  amigaInitStop(l, true);
  l.add(0, "' Count down the one-shot samples and free a voice whose sample has ended.");
  l.add(0, "PROC MUSIC_DECAY");
  l.add(1, "V AS U8");
  l.blank();
  whileVoices(l);
  l.add(2, "IF MUSIC_VOICE_ON[V] = 1 AND MUSIC_VOICE_FRAMES[V] > 0 THEN");
  l.add(3, "MUSIC_VOICE_FRAMES[V] = MUSIC_VOICE_FRAMES[V] - 1");
  l.add(3, "IF MUSIC_VOICE_FRAMES[V] = 0 THEN MUSIC_SILENCE_VOICE V");
  l.add(2, "ENDIF");
  endWhileVoices(l);
  l.endProc();
  l.add(0, "PROC MUSIC_APPLY");
  l.add(1, "V AS U8");
  l.add(1, "K AS U8");
  l.add(1, "S AS U8");
  l.blank();
  cursorLoopHead(l);
  l.add(3, "V = MUSIC_EVENT_VOICES[MUSIC_EVENT_CURSOR]");
  l.add(3, "K = MUSIC_EVENT_KINDS[MUSIC_EVENT_CURSOR]");
  l.add(3, "IF K < 2 THEN");
  l.add(4, "MUSIC_VOICE_LEVEL[V] = MUSIC_EVENT_VOLUMES[MUSIC_EVENT_CURSOR]");
  l.add(4, "MUSIC_VOICE_FRAMES[V] = MUSIC_EVENT_FRAMES[MUSIC_EVENT_CURSOR]");
  l.add(4, "MUSIC_VOICE_ON[V] = 1");
  l.add(4, "MUSIC_ENV_START V, MUSIC_EVENT_ENVS[MUSIC_EVENT_CURSOR]");
  l.add(4, "IF K = 0 THEN");
  l.add(5, "S = MUSIC_EVENT_SAMPLES[MUSIC_EVENT_CURSOR]");
  l.add(5, "MUSIC_VOICE_SAMPLE[V] = S");
  l.add(5, "AMIGA_SAMPLE_PLAY V, MUSIC_SAMPLE_ADDR[S], MUSIC_SAMPLE_LENGTHS[S], MUSIC_SAMPLE_LOOP_STARTS[S], "
           "MUSIC_SAMPLE_LOOP_LENGTHS[S], MUSIC_EVENT_PERIODS[MUSIC_EVENT_CURSOR], 0");
  l.add(4, "ELSE");
  l.add(5, "PAULA.SOUND V, MUSIC_EVENT_PERIODS[MUSIC_EVENT_CURSOR], 0");
  l.add(4, "ENDIF");
  l.add(4, "MUSIC_LEVEL_VOICE V");
  l.add(3, "ELIF MUSIC_VOICE_ON[V] = 1 AND MUSIC_VOICE_ENV[V] > 0 THEN");
  l.add(4, "MUSIC_ENV_RELEASE V");
  l.add(3, "ELSE");
  l.add(4, "MUSIC_SILENCE_VOICE V");
  l.add(3, "ENDIF");
  cursorLoopTail(l);
  amigaTickProcs(l, true);
  return l.text();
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
        parts.back() = std::min<std::uint32_t>(parts.back() * 10 + static_cast<std::uint32_t>(c - '0'), 1000000);
        digitLast = true;
      } else if (c == '.' && digitLast && parts.size() < 3) {
        parts.push_back(0);
        digitLast = false;
      } else {
        break;
      }
    }
    if (!digitLast) parts.pop_back();
    if (parts.size() >= 2) {
      marrow::core::ToolVersion v;
      v.major = parts[0];
      v.minor = parts[1];
      v.patch = parts.size() > 2 ? parts[2] : 0;
      return v;
    }
    i = j;
  }
  return std::nullopt;
}

std::optional<marrow::core::ToolVersion> compilerVersionOf(std::string_view text) {
  // The number after the word `marrowbasic`, whatever its case, else the first dotted one.
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t at = lower.find("marrowbasic"); at != std::string::npos; at = lower.find("marrowbasic", at + 1)) {
    const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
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
  int row = 0, note = 0, volume = 0, hold = 0;
  std::string shape = "SOUND_SHAPE_TONE";
};

std::string cocoShape(const PlayInstrument* inst) {
  if (inst && inst->waveform == "pulse" && std::abs(inst->duty - 0.5) < 1e-9) return "SOUND_SHAPE_TONE";
  return shapeConstant(inst);
}

}  // namespace

bool compilerPredatesTimedPlayer(std::string_view compilerVersion) {
  const auto v = compilerVersionOf(compilerVersion);
  return v && *v < marrow::core::ToolVersion{1, 5, 0};
}

std::string cocoPlayer(const PlaySong& song, std::string_view compilerVersion) {
  // One entry per row that sounds: a row with notes on several lanes plays the next lane in
  // turn, so every lane is heard over a passage; a row of OFF cells alone is a rest.
  std::vector<CocoEntry> entries;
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
  if (entries.empty() || entries.front().row > 0) entries.insert(entries.begin(), CocoEntry{});
  const int rows = songRows(song);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int until = i + 1 < entries.size() ? entries[i + 1].row : rows;
    entries[i].hold = std::clamp((until - entries[i].row) * song.speed, 1, 65535);
  }

  Lines l;
  l.add(0, markerLine(song.name, "coco"));
  if (compilerPredatesTimedPlayer(compilerVersion)) {
    l.add(0, "'");
    l.add(0, "' ===================================================================");
    l.add(0, "' WARNING: this player needs MarrowBasic 1.5.0 or newer.");
    l.add(0, "' The installed compiler predates SOUND_TIMED_NOTE_SHAPE. It accepts the");
    l.add(0, "' calls below and does nothing with them, so this builds and plays");
    l.add(0, "' silence. Update MarrowBasic, or export the portable player for this");
    l.add(0, "' song and accept its blocking 18 ms blips on the Color Computer.");
    l.add(0, "' ===================================================================");
  }
  l.add(0, "' Generated by MarrowStudio Music Workshop for the CoCo · " + song.name);
  l.add(0, "' Timed DAC player: call MUSIC_INIT once, then MUSIC_TICK once per game frame.");
  l.add(0, "' One voice: each entry is a note held until the next entry, started with");
  l.add(0, "' SOUND_TIMED_NOTE_SHAPE (or a rest with SOUND_TIMED_REST), and the runtime times");
  l.add(0, "' it, so the game loop is not held up. A row with notes on several lanes plays");
  l.add(0, "' the next lane in turn. Call MUSIC_ARM_SOUND after reading the joystick: the");
  l.add(0, "' joystick routine mutes the speaker, and this selects the DAC again.");
  l.add(0, "' This player needs MarrowBasic 1.5.0 or newer.");
  l.add(0, "'");
  l.add(0, lanesLine(song, "the CoCo has one DAC voice."));
  std::vector<int> entryRows, notes, volumes, holds;
  std::vector<std::string> shapes;
  for (const auto& e : entries) {
    entryRows.push_back(e.row), notes.push_back(e.note), volumes.push_back(e.volume), holds.push_back(e.hold);
    shapes.push_back(e.shape);
  }
  std::vector<std::string> noteNames;
  for (int n : notes) noteNames.push_back(n ? noteConstant(n) : "0");
  l.add(0, "CONST MUSIC_ROWS AS U16 = " + std::to_string(rows));
  l.add(0, "CONST MUSIC_SPEED AS U8 = " + std::to_string(song.speed));
  l.add(0, "CONST MUSIC_LOOP AS U8 = " + std::string(song.loop ? "1" : "0"));
  l.add(0, "CONST MUSIC_ENTRY_COUNT AS U16 = " + std::to_string(entries.size()));
  l.add(0, "' Each entry's row, its note (0 is a rest), shape, level and hold in ticks until the next.");
  l.table("MUSIC_ENTRY_ROWS", "U16", strings(entryRows));
  l.table("MUSIC_ENTRY_NOTES", "U8", noteNames);
  l.add(0, "' Shapes: SOUND_SHAPE_TONE, SOUND_SHAPE_PULSE, SOUND_SHAPE_TRIANGLE, SOUND_SHAPE_SAW,");
  l.add(0, "' SOUND_SHAPE_NOISE.");
  l.table("MUSIC_ENTRY_SHAPES", "U8", shapes);
  l.table("MUSIC_ENTRY_VOLUMES", "U8", strings(volumes));
  l.table("MUSIC_ENTRY_HOLDS", "U16", strings(holds));
  l.add(0, "MUSIC_ENTRY AS U16");
  l.add(0, "MUSIC_HOLD AS U16");
  l.add(0, "MUSIC_PLAYING AS U8");
  l.blank();
  l.add(0, "' The joystick read leaves the sound multiplexer on another input and the");
  l.add(0, "' speaker muted; select the DAC ($FF01 and $FF03 bit 3 clear) and enable sound");
  l.add(0, "' ($FF23 bit 3).");
  l.add(0, "PROC MUSIC_ARM_SOUND");
  l.add(1, "POKE $FF01, BAND(PEEK($FF01), $F7)");
  l.add(1, "POKE $FF03, BAND(PEEK($FF03), $F7)");
  l.add(1, "POKE $FF23, BOR(PEEK($FF23), $08)");
  l.endProc();
  l.add(0, "PROC MUSIC_PLAY");
  l.add(1, "IF MUSIC_ENTRY_NOTES[MUSIC_ENTRY] = 0 THEN");
  l.add(2, "SOUND_TIMED_REST MUSIC_ENTRY_HOLDS[MUSIC_ENTRY]");
  l.add(1, "ELSE");
  l.add(2, "SOUND_TIMED_NOTE_SHAPE MUSIC_ENTRY_NOTES[MUSIC_ENTRY], MUSIC_ENTRY_SHAPES[MUSIC_ENTRY], "
           "MUSIC_ENTRY_VOLUMES[MUSIC_ENTRY], MUSIC_ENTRY_HOLDS[MUSIC_ENTRY]");
  l.add(1, "ENDIF");
  l.add(1, "MUSIC_HOLD = MUSIC_ENTRY_HOLDS[MUSIC_ENTRY]");
  l.endProc();
  l.add(0, "PROC MUSIC_INIT");
  l.add(1, "SOUND_ALL_OFF");
  l.add(1, "MUSIC_ARM_SOUND");
  l.add(1, "MUSIC_ENTRY = 0");
  l.add(1, "MUSIC_PLAYING = 1");
  l.add(1, "MUSIC_PLAY");
  l.endProc();
  l.add(0, "PROC MUSIC_STOP");
  l.add(1, "SOUND_ALL_OFF");
  l.add(1, "MUSIC_HOLD = 0");
  l.add(1, "MUSIC_PLAYING = 0");
  l.endProc();
  l.add(0, "PROC MUSIC_TICK");
  l.add(1, "IF MUSIC_PLAYING = 0 THEN RETURN");
  l.add(1, "IF MUSIC_HOLD > 0 THEN MUSIC_HOLD = MUSIC_HOLD - 1");
  l.add(1, "IF MUSIC_HOLD > 0 THEN RETURN");
  l.add(1, "MUSIC_ENTRY = MUSIC_ENTRY + 1");
  l.add(1, "IF MUSIC_ENTRY >= MUSIC_ENTRY_COUNT THEN");
  l.add(2, "IF MUSIC_LOOP = 1 THEN");
  l.add(3, "MUSIC_ENTRY = 0");
  l.add(2, "ELSE");
  l.add(3, "MUSIC_STOP");
  l.add(3, "RETURN");
  l.add(2, "ENDIF");
  l.add(1, "ENDIF");
  l.add(1, "MUSIC_PLAY");
  l.endProc();
  return l.text();
}

// ---- the choice ---------------------------------------------------------------------------

std::optional<std::string> voiceWarning(const PlaySong& song, std::string_view target) {
  struct Voices {
    std::string_view family;
    int voices;
  };
  static constexpr Voices kVoices[] = {{"coco", 1}, {"atari7800", 2}, {"c64", 3}, {"nes", 4}, {"amiga", 4}};
  const std::string family = targetFamily(target);
  const int lanes = enabledLanes(song);
  for (const auto& v : kVoices)
    if (v.family == family && lanes > v.voices)
      return std::to_string(lanes) + " lanes are enabled, and the " + targetLabel(family) + " plays " +
             std::to_string(v.voices) + (v.voices == 1 ? " voice" : " voices") +
             " at once, so some notes will not be heard where the lanes overlap.";
  return std::nullopt;
}

std::string defaultIncludeName(std::string_view songName) { return assets::assetSlug(songName, "music") + "-player.mbi"; }
std::string bankFileName(std::string_view songName) { return assets::assetSlug(songName, "music") + "-samples.bin"; }

PlayerExport exportPlayer(const PlaySong& song, std::string_view previewTarget, std::string_view projectTarget,
                          std::string_view compilerVersion) {
  PlayerExport out;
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
      if (!song.samples.empty()) {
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
