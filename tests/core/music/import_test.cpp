// The Music Workshop's imports against real files nobody here wrote, and their refusals on
// files built by hand to break one rule each.
#include "marrow/core/music/import.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace marrow::core::music;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(MARROW_TESTDATA_DIR);
// This is built from kData, so it must stay below it: objects at namespace scope in one file are
// initialised in the order they are defined.
const fs::path kMusic = kData / "music";

// A fatal ASSERT cannot be used in a function that returns a value, so a missing file is recorded
// as a failure and the caller goes on with an empty vector.
std::vector<std::uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in) << p;
  return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the import error's message, or a marker that matches no expected message when nothing
// was thrown. Exceptions of other types pass through and fail the test by themselves.
std::string refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const ImportError& e) {
    return e.what();
  }
  return "(accepted)";
}

// Matching a part lets a test pin the stable wording of a warning and leave out figures around it.
bool has(const std::vector<std::string>& warnings, std::string_view part) {
  for (const auto& w : warnings)
    if (w.find(part) != std::string::npos) return true;
  return false;
}

// Lowest byte first, as RIFF and the FamiTracker blocks need: 0x0440 is written as 40 04 00 00.
void put32le(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void put16le(std::vector<std::uint8_t>& v, std::uint16_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
// Highest byte first, as MIDI and IFF need: a length of 6 is written as 00 00 00 06.
void put32be(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void put16be(std::vector<std::uint8_t>& v, std::uint16_t x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void putText(std::vector<std::uint8_t>& v, std::string_view s) { v.insert(v.end(), s.begin(), s.end()); }

// --- MIDI -----------------------------------------------------------------------------------
struct MidiEvent {
  // The delta counts ticks since the previous event. The status and two data bytes are written as
  // they stand, so just messages of exactly three bytes can be described.
  int delta, status, a, b;
};
// Builds a format 0 file with one track. The track bytes are collected first because the length in
// front of them must be known. A tempo of 0 writes no tempo event, which leaves the importer to
// its default.
std::vector<std::uint8_t> midiFile(const std::vector<MidiEvent>& events, int division = 96, int tempo = 0) {
  std::vector<std::uint8_t> track;
  // Writes a variable-length number: seven bits per byte, highest group first, with the top bit
  // set on all but the last. For example, 200 becomes 81 48. The value must not be negative,
  // because shifting would then not reach zero.
  auto vlq = [&](int v) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(v & 0x7f)};
    while (v >>= 7) bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7f)));
    track.insert(track.end(), bytes.begin(), bytes.end());
  };
  if (tempo) {
    vlq(0);
    // The tempo event carries microseconds per quarter note in three bytes. 400000 is 06 1A 80,
    // which is 60000000 / 400000 = 150 beats a minute.
    track.insert(track.end(), {0xff, 0x51, 3, static_cast<std::uint8_t>(tempo >> 16), static_cast<std::uint8_t>(tempo >> 8),
                               static_cast<std::uint8_t>(tempo)});
  }
  for (const auto& e : events) {
    vlq(e.delta);
    track.insert(track.end(), {static_cast<std::uint8_t>(e.status), static_cast<std::uint8_t>(e.a), static_cast<std::uint8_t>(e.b)});
  }
  // A track has to close with the end-of-track event, and that event needs a delta of its own.
  vlq(0);
  track.insert(track.end(), {0xff, 0x2f, 0});
  std::vector<std::uint8_t> f;
  putText(f, "MThd");
  put32be(f, 6);
  put16be(f, 0);
  put16be(f, 1);
  // The division lands in bytes 12 and 13 of the file, which the refusal test below overwrites.
  put16be(f, static_cast<std::uint16_t>(division));
  putText(f, "MTrk");
  put32be(f, static_cast<std::uint32_t>(track.size()));
  f.insert(f.end(), track.begin(), track.end());
  return f;
}

}  // namespace

TEST(MusicMidiImport, RealFilesImportOrGetTheirMessage) {
  const fs::path dir = kData / "tunes/midi";
  // The folder is walked rather than listed, so a MIDI file added to it is tested at once. A new
  // file that ought to be refused needs its own branch here.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().extension() != ".mid") continue;
    const std::string name = entry.path().filename().string();
    const auto bytes = readFile(entry.path());
    if (name == "test-not-a-midi-file.mid") {
      EXPECT_EQ(refusal([&] { importSongFile(name, bytes); }), "Could not convert MIDI: This is not a Standard MIDI file.");
    } else if (name == "test-empty.mid") {
      EXPECT_EQ(refusal([&] { importSongFile(name, bytes); }), "Could not convert MIDI: The MIDI file contains no playable notes.");
    } else {
      ImportResult r = importSongFile(name, bytes);
      EXPECT_FALSE(songEvents(r.song).empty()) << name;
      EXPECT_EQ(r.song.author, "Imported from MIDI");
      EXPECT_FALSE(r.song.loop);
      EXPECT_EQ(r.song.instruments, defaultInstruments());
      EXPECT_LE(r.song.patterns.size(), 64u) << name;
      for (const auto& p : r.song.patterns) EXPECT_EQ(p.rows.size(), 32u) << name;
      // Writing the song and reading it back must lose nothing, so the importer may produce just
      // what the song format can hold.
      EXPECT_EQ(readSong(writeSong(r.song)), r.song) << name;
    }
  }
}

TEST(MusicMidiImport, TheScaleLeadsAndTheBeatIsRhythm) {
  const auto scale = importSongFile("scale.mid", readFile(kData / "tunes/midi/jazz-soft/test-c-major-scale.mid"));
  const auto events = songEvents(scale.song);
  const std::vector<std::string> notes{"NOTE_C4", "NOTE_D4", "NOTE_E4", "NOTE_F4", "NOTE_G4", "NOTE_A4", "NOTE_B4", "NOTE_C5"};
  ASSERT_EQ(events.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(events[i].noteConstant, notes[i]);
    EXPECT_EQ(events[i].lane, kLead);  // single notes from middle C up lead
    EXPECT_EQ(events[i].instrument, 2);
    // The first gap between two notes is taken as the step, and note i must lie i steps after the
    // first. This checks even spacing without fixing how many rows a note lasts.
    EXPECT_EQ(events[i].row - events[0].row, static_cast<int>(i) * (events[1].row - events[0].row));
  }
  EXPECT_EQ(events[0].row, 0);  // quantised from the earliest note
  // A byte missing at the end keeps the notes before it.
  EXPECT_EQ(songEvents(importSongFile("cut.mid", readFile(kData / "tunes/midi/jazz-soft/test-corrupt-file-missing-byte.mid")).song).size(), 8u);

  const auto beat = importSongFile("beat.mid", readFile(kData / "tunes/midi/tonejs/beat.mid"));
  EXPECT_EQ(beat.song.bpm, 100);
  const auto hits = songEvents(beat.song);
  ASSERT_FALSE(hits.empty());
  // Whatever drum was struck, a hit becomes the same note and instrument on the rhythm lane.
  for (const auto& e : hits) {
    EXPECT_EQ(e.lane, kRhythm);
    EXPECT_EQ(e.noteConstant, "NOTE_C5");
    EXPECT_EQ(e.instrument, 4);
  }
  EXPECT_EQ(importSongFile("b.mid", readFile(kData / "tunes/midi/tonejs/bach_format0.mid")).song.bpm, 120);
}

// Each delta of 24 ticks moves on one row, and events with delta 0 share a row. In a chord the
// lowest note goes to the bass, the highest to the lead and the one between to the harmony,
// whatever order they arrive in: 48, 67 and 64 become C-3, G-4 and E-4.
TEST(MusicMidiImport, ChordsSpreadOverTheLanes) {
  // A sixteenth is 24 ticks at 96 a quarter.
  const auto r = importMidi(midiFile({{0, 0x90, 48, 100}, {0, 0x90, 67, 100}, {0, 0x90, 64, 100},  // row 0: a chord
                                      {24, 0x90, 50, 90},                                           // row 1: low single
                                      {24, 0x90, 72, 90},                                           // row 2: high single
                                      {24, 0x99, 38, 90}, {0, 0x90, 20, 90}, {0, 0x90, 127, 90},   // row 3: drum, two out of range
                                      {12, 0x90, 61, 0}},                                           // velocity 0 is a note off
                                     96, 400000),
                            "chords");
  const auto& rows = r.song.patterns[0].rows;
  EXPECT_EQ(r.song.name, "chords");
  EXPECT_EQ(r.song.bpm, 150);
  EXPECT_EQ(r.song.patterns[0].name, "MIDI phrase 00");
  EXPECT_EQ(rows[0][kBass], (Cell{"C-3", 1, ""}));
  EXPECT_EQ(rows[0][kLead], (Cell{"G-4", 2, ""}));
  EXPECT_EQ(rows[0][kHarmony], (Cell{"E-4", 3, ""}));
  // A lone note is placed by its pitch: 50 lies below middle C and goes to the bass, while 72 on
  // the next row goes to the lead.
  EXPECT_EQ(rows[1][kBass], (Cell{"D-3", 1, ""}));
  EXPECT_FALSE(rows[1][kLead].note);
  EXPECT_EQ(rows[2][kLead], (Cell{"C-5", 2, ""}));
  // The low four bits of status 0x99 select the tenth MIDI channel, the one used for drums, so the
  // note number 38 does not decide the pitch.
  EXPECT_EQ(rows[3][kRhythm], (Cell{"C-5", 4, ""}));
  EXPECT_EQ(rows[3][kBass].note, "C-2");  // 20 clamped up
  // The lanes are chosen as for a chord of two, and the pitches are then held to C-2 and B-6,
  // which are MIDI notes 36 and 95 on this scale.
  EXPECT_EQ(rows[3][kLead].note, "B-6");  // 127 clamped down
  EXPECT_FALSE(rows[3][kHarmony].note);
  EXPECT_EQ(r.song.patterns.size(), 1u);
}

TEST(MusicMidiImport, RefusalsCarryTheSharedMessages) {
  std::vector<std::uint8_t> smpte = midiFile({{0, 0x90, 60, 100}});
  // A set top bit in the division means time code instead of ticks per quarter: 0xE7 is -25 as a
  // signed byte, for 25 frames a second, and 0x28 is 40 ticks a frame.
  smpte[12] = 0xE7, smpte[13] = 0x28;
  std::vector<std::uint8_t> noStatus = midiFile({{0, 0x90, 60, 100}});
  // The header takes 14 bytes and the track's tag and length 8, so byte 22 is the first delta and
  // 23 its status. A data byte there would mean repeating the previous status, and at the start of
  // a track there is none.
  noStatus[23] = 0x3C;  // the first event's status byte replaced by a data byte
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {{'R', 'I', 'F', 'F'}, "This is not a Standard MIDI file."},
      {smpte, "Only PPQN-based MIDI files are supported."},
      {noStatus, "MIDI track data is malformed."},
      {midiFile({{0, 0xB0, 7, 100}}), "The MIDI file contains no playable notes."},
  };
  // The table holds the part that differs; the importer puts the same prefix before each message.
  for (const auto& [bytes, message] : cases) EXPECT_EQ(refusal([&] { importMidi(bytes, "x"); }), "Could not convert MIDI: " + message);
}

// --- ProTracker -----------------------------------------------------------------------------
namespace {

// The fields of one four-byte module cell. The period has to fit in 12 bits, the effect in 4 and
// the parameter in 8, because modFile packs them without checking.
struct ModCell {
  int row, channel, sample, period, effect, param;
};

// A module with the given signature, order and cells in pattern 0 (and `patterns` stored), and
// one sample of `sampleBytes` bytes in slot 1.
std::vector<std::uint8_t> modFile(const std::string& sig, int channels, std::vector<int> order, const std::vector<ModCell>& cells,
                                  int patterns = 1, int sampleBytes = 64, int restart = 127) {
  // The header is 20 bytes of title, 31 sample records of 30 bytes, the order count and restart
  // bytes, 128 orders and a 4-byte signature: 1084 in all. Zero filling leaves the other 30
  // samples empty.
  std::vector<std::uint8_t> f(1084, 0);
  std::copy_n("crafted", 7, f.begin());
  // Sample lengths are stored in two-byte words, high byte first, so 64 bytes are written as 00
  // 20. An odd byte count would lose its last byte here.
  f[20 + 22] = static_cast<std::uint8_t>(sampleBytes / 2 >> 8);
  f[20 + 23] = static_cast<std::uint8_t>(sampleBytes / 2);
  f[20 + 25] = 48;  // volume
  // The order count sits at 950 and the table starts at 952 with room for 128 entries. An empty
  // order leaves the count at 0, which is one of the refusals tested.
  f[950] = static_cast<std::uint8_t>(order.size());
  f[951] = static_cast<std::uint8_t>(restart);
  for (std::size_t i = 0; i < order.size(); ++i) f[952 + i] = static_cast<std::uint8_t>(order[i]);
  // The signature must be four characters, since the header ends right after it.
  std::copy(sig.begin(), sig.end(), f.begin() + 1080);
  const std::size_t patternBytes = 64u * static_cast<std::size_t>(channels) * 4u;
  // The number of stored patterns is independent of the order table, so a test can name a pattern
  // that the file does not hold.
  f.resize(1084 + patternBytes * static_cast<std::size_t>(patterns), 0);
  for (const auto& c : cells) {
    // Cells lie row by row, four bytes each. With four channels, row 1 and channel 2 give (4 + 2)
    // * 4 = 24 bytes into the pattern. The pointer holds because the vector is not resized inside
    // this loop.
    std::uint8_t* p = &f[1084 + (static_cast<std::size_t>(c.row) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c.channel)) * 4];
    // The sample number is split: its high four bits share byte 0 with the top of the period, and
    // its low four bits share byte 2 with the effect. Sample 1, period 428 and effect F with
    // parameter 3 give 01 AC 1F 03.
    p[0] = static_cast<std::uint8_t>((c.sample & 0xF0) | (c.period >> 8));
    p[1] = static_cast<std::uint8_t>(c.period);
    p[2] = static_cast<std::uint8_t>((c.sample & 15) << 4 | c.effect);
    p[3] = static_cast<std::uint8_t>(c.param);
  }
  // A ramp in steps of 5 makes each early byte recognisable: the fourth is 15, which a later test
  // looks for to see that the sample data starts at the right place.
  for (int i = 0; i < sampleBytes; ++i) f.push_back(static_cast<std::uint8_t>(i * 5));
  return f;
}

// All rows count the same length, so a module that changes its tempo on the way matches its real
// duration just when the song's single speed and tempo average those changes out.
double songSeconds(const Song& s) { return static_cast<double>(songRows(s).size()) * rowSeconds(s); }

}  // namespace

TEST(MusicProTrackerImport, RealModulesLastAsLongAsOpenmptPlaysThem) {
  // Durations as Debian's openmpt123 0.6.9 reports them (the test data's README). area5-game's
  // jumps are dropped, so every order plays once: its length is the sum of its sub-songs.
  const struct {
    const char* file;
    double seconds;
  } cases[] = {
      {"circuslinux/hiscreen.mod", 7.680},
      {"tecnoballz/high-score.mod", 69.119},
      {"circuslinux/hiscore.mod", 38.399},
      {"tecnoballz/area5-game.mod", 265.899},
      {"tecnoballz/termigator_reg-zbb.mod", 96.479},
      {"tecnoballz/fridge-in-space_from_reg-zbb.mod", 279.899},
      {"circuslinux/klovninarki.mod", 226.560},
      {"libxmp/load_mod_shift_base_finetune.mod", 0.480},
      {"libxmp/TempoChange.mod", 2.774},
  };
  for (const auto& c : cases) {
    const ImportResult r = importSongFile(c.file, readFile(kMusic / "mod" / c.file));
    // The tolerance is 3 percent of the duration, about 0.23 s for the 7.68 s module.
    EXPECT_NEAR(songSeconds(r.song), c.seconds, c.seconds * 0.03) << c.file;
    EXPECT_TRUE(r.song.loop) << c.file;
    EXPECT_EQ(readSong(writeSong(r.song)), r.song) << c.file;
    // Every note plays an instrument that exists, and every instrument's sample exists.
    for (const auto& e : songEvents(r.song)) ASSERT_TRUE(r.song.findInstrument(e.instrument)) << c.file;
    for (const auto& in : r.song.instruments) {
      // An instrument without a sample is allowed, so the lookup is made just for those that name
      // one.
      if (in.sample) {
        EXPECT_TRUE(r.song.findSample(*in.sample)) << c.file;
      }
    }
  }
}

TEST(MusicProTrackerImport, RealModulesKeepOrdersBreaksAndSamples) {
  const ImportResult high = importSongFile("high-score.mod", readFile(kMusic / "mod/tecnoballz/high-score.mod"));
  // The song keeps the module's own pattern numbers. Pattern 1 is left out and the others are not
  // renumbered, so a pattern has to be found by its number and not by its index in the list.
  EXPECT_EQ(high.song.order, (std::vector<int>{0, 2, 3, 2, 2, 3, 2, 3, 2}));
  EXPECT_FALSE(high.song.findPattern(1));  // stored but never played
  EXPECT_EQ(high.song.amigaSamples.size(), 4u);
  EXPECT_TRUE(has(high.warnings, "No speed or tempo command was found, so the default 6 / 125 BPM was used."));
  EXPECT_EQ(high.song.name, "high-score");

  const ImportResult hiscore = importSongFile("hiscore.mod", readFile(kMusic / "mod/circuslinux/hiscore.mod"));
  EXPECT_TRUE(has(hiscore.warnings, "4 pattern break(s) are honoured: the pattern ends there and the song moves to the next order, as the module asks."));
  // The loop runs over positions in the order, and each one is turned into a pattern number first.
  // A length of 48 rows instead of 64 means the break stood on row 47.
  for (int i : {0, 1, 4, 5}) EXPECT_EQ(hiscore.song.findPattern(hiscore.song.order[static_cast<std::size_t>(i)])->rows.size(), 48u) << i;

  const ImportResult screen = importSongFile("hiscreen.mod", readFile(kMusic / "mod/circuslinux/hiscreen.mod"));
  ASSERT_EQ(screen.song.amigaSamples.size(), 1u);
  const AmigaSample& chip = screen.song.amigaSamples[0];
  // The loop starts at 0 and is as long as the sample, so these 12 bytes repeat as one waveform.
  EXPECT_EQ(chip.lengthBytes, 12);
  EXPECT_EQ(chip.loopStartBytes, 0);
  EXPECT_EQ(chip.loopLengthBytes, 12);
  // One arpeggio anywhere is enough; which rows carry them is not fixed here.
  bool arpeggio = false;
  for (const auto& row : songRows(screen.song))
    for (const auto& c : row) arpeggio = arpeggio || (!c.effect.empty() && c.effect[0] == 'A');
  EXPECT_TRUE(arpeggio);

  const ImportResult fine = importSongFile("f.mod", readFile(kMusic / "mod/libxmp/load_mod_shift_base_finetune.mod"));
  ASSERT_EQ(fine.song.amigaSamples.size(), 1u);
  // ProTracker stores finetune as a signed four-bit number, so the file holds 15 for -1 and the
  // importer has to extend the sign.
  EXPECT_EQ(fine.song.amigaSamples[0].finetune, -1);
  EXPECT_EQ(fine.song.amigaSamples[0].name, "Left shift negative?");
  for (const auto& row : songRows(fine.song)) EXPECT_FALSE(row[2].note || row[3].note);

  const ImportResult klovni = importSongFile("k.mod", readFile(kMusic / "mod/circuslinux/klovninarki.mod"));
  EXPECT_TRUE(has(klovni.warnings, "9xx (sample offset)"));
  EXPECT_TRUE(has(klovni.warnings, "EDx (note delay)"));
  // The size in front of the unit is left out of the match.
  EXPECT_TRUE(has(klovni.warnings, "KB of sample data; an Amiga 500 has 512 KB of chip RAM"));

  // Pattern loops and jumps are not followed: the song plays each order once, and says so.
  const ImportResult loop = importSongFile("p.mod", readFile(kMusic / "mod/libxmp/PatLoop-Break.mod"));
  EXPECT_TRUE(has(loop.warnings, "E6x (pattern loop)"));
  EXPECT_TRUE(has(loop.warnings, "Bxx (position jump)"));

  // The 15-sample layout, cut off after its one pattern, loads without samples.
  const ImportResult st = importSongFile("st.mod", readFile(kMusic / "mod/libxmp/load_st_shift_base_finetune.mod"));
  // The sample data is missing, and that alone must not refuse the module: its notes are kept and
  // a warning explains what they will play.
  EXPECT_TRUE(st.song.amigaSamples.empty());
  EXPECT_TRUE(has(st.warnings, "The module names no samples, so its notes play the editor's default patch."));
}

TEST(MusicProTrackerImport, Refusals) {
  const std::string prefix = "Could not convert ProTracker module: ";
  // The content is checked and not just the extension, so the user learns which format the file
  // really has.
  EXPECT_EQ(refusal([&] { importSongFile("a.mod", readFile(kMusic / "mod/tecnoballz/area1-game2.mod")); }),
            prefix + "This is a FastTracker 2 module (.xm), not a ProTracker module, although its name ends in .mod.");
  EXPECT_EQ(refusal([&] { importSongFile("n.mod", readFile(kMusic / "mod/libxmp/load_mod_no_valid_orders.mod")); }),
            prefix + "This module names more patterns than the file contains; it is truncated.");
  // 500 bytes are fewer than the 1084 the header needs, so this has to be refused before any field
  // is read.
  EXPECT_EQ(refusal([&] { importProTracker(std::vector<std::uint8_t>(500, 0), "x"); }), prefix + "This file is too short to be a ProTracker module.");
  EXPECT_EQ(refusal([&] { importProTracker(modFile("M.K.", 4, {}, {}), "x"); }),
            prefix + "This module has an empty order table, so there is nothing to play.");
  // The order names patterns 0 and 1 while pattern 0 alone is stored, and the 64 sample bytes
  // behind it are too few to be taken for a second pattern of 1024 bytes.
  auto cut = modFile("M.K.", 4, {0, 1}, {}, 1);
  EXPECT_EQ(refusal([&] { importProTracker(cut, "x"); }), prefix + "This module names more patterns than the file contains; it is truncated.");
  // The length is sufficient for a header and a pattern, so it is the signature that refuses this
  // one.
  std::vector<std::uint8_t> noise(4000, 0xEE);
  EXPECT_EQ(refusal([&] { importProTracker(noise, "x"); }), prefix + "This is not a ProTracker module: it has no signature a module tracker writes.");
}

// Twelve cells cover the effects in one pattern. The last argument sets the restart byte to 1,
// which lies past the end of an order with one entry.
TEST(MusicProTrackerImport, EffectsAreCarriedOrNamed) {
  const auto f = modFile("M.K.", 4, {0},
                         {{0, 0, 1, 428, 0x0, 0x47},   // arpeggio
                          {0, 1, 1, 1712, 0xF, 0x03},  // speed 3, a period off the table
                          {0, 2, 1, 214, 0xC, 0x20},   // a volume on a note
                          {1, 0, 0, 0, 0x1, 0x12},     // slide up
                          {1, 1, 0, 0, 0x2, 0x08},     // slide down
                          {1, 2, 0, 0, 0x3, 0x10},     // tone portamento
                          {1, 3, 0, 0, 0x4, 0x26},     // vibrato
                          {2, 0, 0, 0, 0xE, 0xC0},     // note cut
                          {2, 1, 0, 0, 0xA, 0x0F},     // volume slide: dropped
                          {2, 2, 0, 0, 0xE, 0x93},     // retrigger: dropped
                          {3, 3, 1, 856, 0xF, 0x7D},   // tempo 125
                          {5, 0, 0, 0, 0xD, 0x00}},    // pattern break: six rows
                         1, 64, 1);
  const ImportResult r = importProTracker(f, "crafted");
  ASSERT_EQ(r.song.patterns.size(), 1u);
  const auto& rows = r.song.patterns[0].rows;
  // The break on row 5 ends the pattern after that row, so rows 0 to 5 remain and the 58 behind
  // them are cut off.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][0].note, "C-4");
  EXPECT_EQ(rows[0][0].period, 428);
  // The effect digit becomes a letter and the parameter stays in hexadecimal: 0 turns into A, 1
  // into U, 2 into D, 3 into P and 4 into V.
  EXPECT_EQ(rows[0][0].effect, "A47");
  EXPECT_EQ(rows[0][0].volume, 48);  // the sample's volume
  EXPECT_EQ(rows[0][0].instrument, 1);
  // Halving the period raises the note by an octave: 856 is C-3, 428 is C-4 and 214 is C-5. By the
  // same rule 1712, which is outside the standard table, is C-2.
  EXPECT_EQ(rows[0][1].note, "C-2");
  EXPECT_EQ(rows[0][1].effect, "S03");
  // The volume command's 0x20 is 32 and replaces the 48 that the note would take from its sample.
  EXPECT_EQ(rows[0][2].volume, 32);
  EXPECT_EQ(rows[0][2].note, "C-5");
  EXPECT_EQ(rows[1][0].effect, "U12");
  EXPECT_EQ(rows[1][1].effect, "D08");
  EXPECT_EQ(rows[1][2].effect, "P10");
  EXPECT_EQ(rows[1][3].effect, "V26");
  EXPECT_EQ(rows[1][0].instrument, 1);  // the channel keeps its sample
  // A cut at tick 0 silences the whole row, so it turns into a note off rather than an effect.
  EXPECT_EQ(rows[2][0].note, "OFF");
  // One command sets both timings. A parameter below 0x20 is a speed, as the S03 above, and one
  // from 0x20 up is a tempo: 0x7D is 125.
  EXPECT_EQ(rows[3][3].effect, "T7D");
  EXPECT_EQ(rows[3][3].note, "C-3");
  EXPECT_TRUE(has(r.warnings, "Effects with no equivalent here were dropped: Axy (volume slide), E9x (retrigger)."));
  EXPECT_TRUE(has(r.warnings, "Some notes sit outside the standard period table"));
  EXPECT_TRUE(has(r.warnings, "The module's own periods and channel volumes are carried on the notes"));
  EXPECT_TRUE(has(r.warnings, "The module's restart position (order 1) is not used") == false);  // restart past the end
  EXPECT_FALSE(has(r.warnings, "No speed or tempo command"));
  // One row at speed 3 tempo 125, then five more at speed 3 (the tempo was already 125).
  EXPECT_EQ(r.song.speed, 3);
  EXPECT_EQ(r.song.bpm, 125);
  ASSERT_EQ(r.song.amigaSamples.size(), 1u);
  // The fourth byte of the ramp is 3 * 5 = 15. An error in the size of the pattern data would
  // shift this value.
  EXPECT_EQ(sampleBytes(r.song.amigaSamples[0])[3], 15);

  // With three orders, position 1 exists, so this restart byte is a real request and must be
  // reported.
  const auto restart = modFile("M.K.", 4, {0, 0, 0}, {{0, 0, 1, 428, 0, 0}}, 1, 64, 1);
  EXPECT_TRUE(has(importProTracker(restart, "x").warnings, "The module's restart position (order 1) is not used; the whole song loops instead."));
}

TEST(MusicProTrackerImport, WideModulesKeepTheirFirstFourChannels) {
  const auto f = modFile("6CHN", 6, {0}, {{0, 0, 1, 428, 0, 0}, {0, 3, 1, 400, 0, 0}, {0, 4, 1, 380, 0, 0}, {0, 5, 1, 360, 0xF, 0x04}});
  const ImportResult r = importProTracker(f, "six");
  EXPECT_TRUE(has(r.warnings, "The module declares 6 channels; only the first four were converted, because Paula has four voices."));
  // The cells on channels 0 and 3 remain; those on channels 4 and 5 are dropped.
  EXPECT_EQ(songEvents(r.song).size(), 2u);
  EXPECT_EQ(r.song.speed, 4);  // timing commands on the dropped channels still count
  const auto two = modFile("2CHN", 2, {0}, {{0, 1, 1, 428, 0, 0}});
  const auto events = songEvents(importProTracker(two, "two").song);
  ASSERT_EQ(events.size(), 1u);
  // A module with fewer than four channels is accepted too, and its second channel goes straight
  // to lane 1.
  EXPECT_EQ(events[0].lane, 1);
}

// --- FamiTracker ----------------------------------------------------------------------------
TEST(MusicFamiTrackerImport, TheTextExportAndTheModuleGiveTheSameSong) {
  const fs::path dir = kMusic / "famitracker/famitone2-tools-emscripten";
  const ImportResult text = importSongFile("dummy_dpcm.txt", readFile(dir / "dummy_dpcm.txt"));
  const ImportResult module = importSongFile("dummy_dpcm.ftm", readFile(dir / "dummy_dpcm.ftm"));
  // The same song saved in two formats must give equal results, so a change in one reader that the
  // other does not follow fails here.
  EXPECT_EQ(text.song, module.song);
  EXPECT_EQ(text.warnings.front(), "Only the first FamiTracker track was imported.");
  EXPECT_EQ(module.warnings.front(), "This module contains 2 songs; only the first was imported.");
  // The first warning is worded differently in the two formats, so it is checked above and skipped
  // here. The front calls and the begin + 1 need at least one warning in each list.
  EXPECT_EQ(std::vector<std::string>(text.warnings.begin() + 1, text.warnings.end()),
            std::vector<std::string>(module.warnings.begin() + 1, module.warnings.end()));
  EXPECT_TRUE(has(text.warnings, "DPCM or expansion-chip data was not imported into the portable four-lane model."));
  EXPECT_TRUE(has(text.warnings, "The FamiTracker DPCM channel was ignored because Music Workshop currently has four portable lanes."));
  EXPECT_EQ(text.song.author, "Imported from FamiTracker");
  EXPECT_EQ(text.song.name, "dummy_dpcm");
  EXPECT_EQ(text.song.bpm, 150);
  EXPECT_EQ(songRows(text.song).size(), 64u);
  // The first row's C#4 on pulse 1 leads; note cuts become OFF.
  EXPECT_EQ(songRows(text.song)[0][kLead].note, "C#4");
  // At least one cut has to arrive as OFF, wherever it stands.
  bool off = false;
  for (const auto& row : songRows(text.song))
    for (const auto& c : row) off = off || c.note == "OFF";
  EXPECT_TRUE(off);
}

TEST(MusicFamiTrackerImport, RealModules) {
  const ImportResult victory = importSongFile("v.ftm", readFile(kMusic / "famitracker/nes-starter-kit/victoryloop.ftm"));
  EXPECT_EQ(victory.song.name, "VictoryLoop");
  EXPECT_EQ(victory.song.author, "Ted Kerr");
  EXPECT_EQ(victory.song.bpm, 180);
  EXPECT_EQ(victory.song.speed, 6);
  EXPECT_EQ(songRows(victory.song).size(), 640u);  // 10 frames of 64 rows
  EXPECT_TRUE(has(victory.warnings, "FamiTracker effect P was not reproduced in the portable tracker."));
  // This file holds a single song, so the warning about further songs must stay away.
  EXPECT_FALSE(has(victory.warnings, "songs; only the first"));
  // The names go into a set because neither the order of the instruments nor the presence of
  // others matters here.
  std::set<std::string> names;
  for (const auto& in : victory.song.instruments) names.insert(in.name);
  // Each name must belong to at least one instrument; several may share it.
  for (const char* n : {"bass", "lead", "drums", "piano"}) EXPECT_TRUE(names.count(n)) << n;

  const ImportResult gg = importSongFile("songs.ftm", readFile(kMusic / "famitracker/ggsound/songs.ftm"));
  EXPECT_TRUE(has(gg.warnings, "This module contains 12 songs; only the first was imported."));
  EXPECT_EQ(songRows(gg.song).size(), 256u);  // robot_adv: 4 frames of 64 rows
  EXPECT_EQ(gg.song.speed, 6);

  // The refusal must tell the user how to get a file that can be read, so the whole message is
  // compared and not a part.
  EXPECT_EQ(refusal([&] { importSongFile("sfx.ftm", readFile(kMusic / "famitracker/jeznes/sfx.ftm")); }),
            "Could not convert FamiTracker module: This FamiTracker module was saved by FamiTracker 0.5.0 beta or later, whose format "
            "this importer does not read. Re-save the module in FamiTracker 0.4.6, or use File → Export Text.");
  EXPECT_EQ(refusal([&] { importSongFile("invalid-file.txt", readFile(kMusic / "famitracker/famitracker_parser/invalid-file.txt")); }),
            "Could not convert FamiTracker text: This does not contain a readable FamiTracker text export. Use FamiTracker's Export Text "
            "command.");
}

// The text is written so that each approximation occurs: speed 20, tempo 400, an expansion chip, a
// used DPCM column, effects 3, G and B, and a falling volume macro. A second track is there to be
// left out.
TEST(MusicFamiTrackerImport, TextApproximationsWarnOnce) {
  const std::string text =
      "# FamiTracker text export 0.4.2\n"
      "TITLE \"Crafted\"\nAUTHOR \"\"\nEXPANSION 1\n"
      "MACRO 0 0 -1 -1 0 : 15 12 8 4\nMACRO 1 0 -1 -1 0 : 0 4 7\nMACRO 4 0 -1 -1 0 : 1\n"
      "INST2A03 0 0 0 -1 -1 0 \"Lead\"\n"
      "TRACK 32 20 400 \"One\"\nCOLUMNS : 1 1 1 1 1 1\nORDER 00 : 00 00 00 00 00 00\n"
      "PATTERN 00\n"
      "ROW 00 : C-4 00 . ... : E-4 00 . 302 : C-2 00 . G01 : 5-# 00 . ... : C-3 00 . ... : C-4 00 . ...\r\n"
      "ROW 01 : D-4 .. . 304 : F-4 .. . 310 : --- .. . ... : ... .. . B00 : ... .. . ... : ... .. . ...\n"
      "ROW 02 : ... .. . G01 : ... .. . G01 : ... .. . ... : ... .. . ... : ... .. . ... : ... .. . ...\n"
      "TRACK 16 6 150 \"Two\"\nCOLUMNS : 1 1 1 1 1 1\nORDER 00 : 00 00 00 00 00 00\n";
  const ImportResult r = importFamiTrackerText(text, "x");
  EXPECT_EQ(r.song.name, "Crafted");
  // Speed 20 is held to 16 and tempo 400 to 300, and both changes are reported in the warnings
  // below.
  EXPECT_EQ(r.song.speed, 16);
  EXPECT_EQ(r.song.bpm, 300);
  // Each warning must occur exactly once. Effect 3 stands in three cells, for example, and a
  // warning for each cell would bury the others.
  for (const char* w : {"Only the first FamiTracker track was imported.", "FamiTracker speed 20 was clamped to Music Workshop's maximum of 16.",
                        "FamiTracker tempo 400 was clamped to Music Workshop's 30–300 BPM range.",
                        "DPCM or expansion-chip data was not imported into the portable four-lane model.",
                        "Expansion-chip channels were ignored; only the native 2A03 pulse, triangle, and noise lanes were imported.",
                        "The FamiTracker DPCM channel was ignored because Music Workshop currently has four portable lanes.",
                        "FamiTracker portamento was approximated as a pitch slide.",
                        "FamiTracker effect G was not reproduced in the portable tracker.",
                        "FamiTracker effect B was not reproduced in the portable tracker.",
                        "FamiTracker volume envelopes were reduced to each instrument's starting level."})
    EXPECT_EQ(std::count(r.warnings.begin(), r.warnings.end(), w), 1) << w << "\n" << ::testing::PrintToString(r.warnings);
  // The B00 on row 1 ends the frame there.
  const auto rows = songRows(r.song);
  // Row 2 of the text lies behind the B00 and must not appear, although the track declares 32
  // rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][kLead].note, "C-4");
  EXPECT_EQ(rows[0][kHarmony].note, "E-4");
  EXPECT_EQ(rows[0][kBass].note, "C-2");
  EXPECT_TRUE(rows[0][kRhythm].note);
  // The three dashes in the triangle column are a note cut, which the song writes as OFF.
  EXPECT_EQ(rows[1][kBass].note, "OFF");
  EXPECT_EQ(rows[1][kLead].effect, "U04");    // portamento up to a higher note
  // F-4 lies above the E-4 before it, so the slide goes up, and the parameter 10 is kept as
  // written.
  EXPECT_EQ(rows[1][kHarmony].effect, "U10");
  const Instrument* lead = r.song.findInstrument(rows[0][kLead].instrument);
  ASSERT_TRUE(lead);
  EXPECT_EQ(lead->name, "Lead");
  EXPECT_EQ(lead->waveform, "pulse");
  // The volume macro starts at 15, the loudest of its 16 steps, which gives a level of 15 / 15 =
  // 1. The later steps 12, 8 and 4 are what the envelope warning is about.
  EXPECT_DOUBLE_EQ(lead->sustain, 1.0);
  // Duty setting 1 of the 2A03 pulse channels is a quarter wave.
  EXPECT_DOUBLE_EQ(lead->duty, 0.25);
  EXPECT_EQ(lead->arpeggio, (std::vector<int>{0, 4, 7}));
  // All three lanes use instrument 00 in the text, yet each finds one with its own waveform. The
  // importer therefore has to make separate instruments for one FamiTracker instrument when
  // different channel types play it.
  EXPECT_EQ(r.song.findInstrument(rows[0][kBass].instrument)->waveform, "triangle");
  EXPECT_EQ(r.song.findInstrument(rows[0][kRhythm].instrument)->waveform, "noise");
  // A right first line and a title are not enough; without a track there is nothing to import.
  EXPECT_EQ(refusal([&] { importFamiTrackerText("# FamiTracker text export 0.4.2\nTITLE \"x\"\n", "x"); }),
            "Could not convert FamiTracker text: This does not contain a readable FamiTracker text export. Use FamiTracker's Export Text "
            "command.");
}

namespace {

// One block of a module file. The data is written without any check, so a test can put a version
// or a content there that does not fit the name.
struct FtmBlock {
  std::string name;
  int version;
  std::vector<std::uint8_t> data;
};

// The signature of 18 characters and the 4-byte version put the first block at byte 22, an offset
// the refusal test relies on. A different signature would move it.
std::vector<std::uint8_t> ftm(const std::vector<FtmBlock>& blocks, std::uint32_t version = 0x0440, const std::string& sig = "FamiTracker Module") {
  std::vector<std::uint8_t> f;
  putText(f, sig);
  put32le(f, version);
  for (const auto& b : blocks) {
    std::string name = b.name;
    // Block names fill exactly 16 bytes: shorter ones are padded with zeros, longer ones cut.
    name.resize(16, '\0');
    putText(f, name);
    put32le(f, static_cast<std::uint32_t>(b.version));
    // The stated size is taken from the data, so blocks are consistent by default and a test that
    // wants a false size has to change the finished bytes.
    put32le(f, static_cast<std::uint32_t>(b.data.size()));
    f.insert(f.end(), b.data.begin(), b.data.end());
  }
  putText(f, "END");
  return f;
}

// The channel count comes first among the numbers. It should stay at 5 for a readable module,
// because the header and frames builders write entries for five channels.
FtmBlock params(int channels = 5) {
  FtmBlock b{"PARAMS", 6, {0}};
  for (int v : {channels, 0, 0, 1, 4, 16, 32}) put32le(b.data, static_cast<std::uint32_t>(v));
  return b;
}
// The text A with its closing zero comes before two bytes for each of the five channels.
FtmBlock header() {
  FtmBlock b{"HEADER", 3, {0, 'A', 0}};
  for (int ch = 0; ch < 5; ++ch) b.data.insert(b.data.end(), {static_cast<std::uint8_t>(ch), 0});
  return b;
}
FtmBlock instruments(int count, int type = 1) {
  FtmBlock b{"INSTRUMENTS", 6, {}};
  put32le(b.data, static_cast<std::uint32_t>(count));
  // At most two instruments are written whatever the count says. With a count of 65 the refusal
  // has to come from the number itself and not from running out of data.
  for (int i = 0; i < std::min(count, 2); ++i) {
    put32le(b.data, static_cast<std::uint32_t>(i));
    b.data.push_back(static_cast<std::uint8_t>(type));
    put32le(b.data, 5);
    for (int s = 0; s < 5; ++s) b.data.insert(b.data.end(), {0, 0});
    for (int k = 0; k < 96; ++k) b.data.insert(b.data.end(), {0, 0, 0xff});
    // The name is preceded by its length, so the 4 must change together with the text.
    put32le(b.data, 4);
    putText(b.data, "Inst");
  }
  return b;
}
// Each frame lists one pattern number for each of the five channels, all set to the same value
// here. The count and the number can both be pushed out of range to get a malformed order list.
FtmBlock frames(int count = 1, int pattern = 0) {
  FtmBlock b{"FRAMES", 3, {}};
  for (int v : {count, 6, 150, 64}) put32le(b.data, static_cast<std::uint32_t>(v));
  for (int f = 0; f < count; ++f)
    for (int ch = 0; ch < 5; ++ch) b.data.push_back(static_cast<std::uint8_t>(pattern));
  return b;
}
// The five numbers take 20 bytes, so the row is at offsets 16 to 19, where the refusal test
// changes it.
FtmBlock patterns(int version = 5) {
  FtmBlock b{"PATTERNS", version, {}};
  for (int v : {0, 0, 0, 1, 0}) put32le(b.data, static_cast<std::uint32_t>(v));  // track, channel, pattern, items, row
  b.data.insert(b.data.end(), {1, 4, 0, 0x10, 0, 0});                         // C-4, instrument 0, no volume, no effect
  return b;
}

}  // namespace

TEST(MusicFamiTrackerImport, ModuleRefusals) {
  const std::string prefix = "Could not convert FamiTracker module: ";
  // The unchanged module has to import first. That shows each refusal below comes from the one
  // thing altered and not from a mistake in the builders.
  const auto good = ftm({params(), header(), instruments(1), frames(), patterns()});
  const ImportResult r = importFamiTrackerModule(good, "crafted");
  EXPECT_EQ(songRows(r.song)[0][kLead].note, "C-4");
  EXPECT_EQ(r.song.findInstrument(songRows(r.song)[0][kLead].instrument)->name, "Inst");

  auto oversized = good;
  // The first block starts at 22, and its size follows 16 bytes of name and 4 of version, at 42 to
  // 45. Byte 45 is the highest of the four, so the claimed size jumps to about two thousand
  // million bytes.
  oversized[22 + 23] = 0x7f;  // the PARAMS size
  // 200 frames and pattern number 200 are out of range in different ways, but both are reported as
  // a malformed order list.
  std::vector<std::uint8_t> badOrder = ftm({params(), header(), instruments(1), frames(200), patterns()});
  std::vector<std::uint8_t> badPattern = ftm({params(), header(), instruments(1), frames(1, 200), patterns()});
  FtmBlock wrongRow = patterns();
  // The row is stored lowest byte first, so a 1 in its second byte means 256, beyond the 64 rows
  // of a pattern.
  wrongRow.data[17] = 0x01;  // row 256
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {std::vector<std::uint8_t>{'M', 'T', 'h', 'd'},
       "This is not a FamiTracker module: it does not begin with FamiTracker's signature. In FamiTracker, use File → Export Text and import "
       "that instead."},
      {ftm({}, 0x0100), "This FamiTracker module is older than version 0.2.0, which this importer does not read."},
      {ftm({}, 0x0450, "Dn-FamiTracker Module"),
       "This is a Dn-FamiTracker module, which saves a newer format than this importer reads. Re-save it in FamiTracker 0.4.6, or use File → "
       "Export Text."},
      {std::vector<std::uint8_t>(good.begin(), good.begin() + 20), "The FamiTracker module is truncated or malformed."},
      {std::vector<std::uint8_t>(good.begin(), good.end() - 3), "The FamiTracker module is truncated or malformed."},
      {oversized, "The FamiTracker module's PARAMS block claims to be larger than the file."},
      {ftm({params(), header(), instruments(65), frames(), patterns()}), "The FamiTracker module declares an impossible number of instruments."},
      {ftm({params(), header(), instruments(1, 2), frames(), patterns()}),
       "This FamiTracker module uses an instrument type (2) that this importer does not read."},
      {badOrder, "The FamiTracker module's order list is malformed."},
      {badPattern, "The FamiTracker module's order list is malformed."},
      {ftm({params(), header(), instruments(1), frames(), patterns(6)}),
       "This FamiTracker module's pattern data was saved in a newer format than this importer reads."},
      {ftm({params(), header(), instruments(1), frames(), wrongRow}), "The FamiTracker module's pattern data is malformed."},
      {ftm({params(), FtmBlock{"HEADER", 3, {0, 'A', 0, 0}}, frames(), patterns()}), "The FamiTracker module's HEADER block did not read cleanly."},
      {ftm({params(0)}), "The FamiTracker module declares no channels, so there is no music in it."},
      {ftm({params(), header(), instruments(1), frames()}), "The FamiTracker module contains no pattern data to import."},
  };
  // The refusals share one prefix, so the table holds just the text behind it. Where two cases
  // expect the same message, that message covers both kinds of damage.
  for (const auto& [bytes, message] : cases) EXPECT_EQ(refusal([&] { importFamiTrackerModule(bytes, "x"); }), prefix + message);
}

// --- samples --------------------------------------------------------------------------------
namespace {

// Writes a WAV file with the fields as given, even where they contradict each other. The two flags
// leave out the format or the data chunk, to test what is said when either is missing.
std::vector<std::uint8_t> wav(int tag, int channels, int rate, int bits, const std::vector<std::uint8_t>& data, bool withFmt = true,
                              bool withData = true) {
  std::vector<std::uint8_t> f;
  putText(f, "RIFF");
  // The size in the RIFF header stays 0, so the importer must not rely on it: files built this way
  // import in the tests below.
  put32le(f, 0);
  putText(f, "WAVE");
  if (withFmt) {
    putText(f, "fmt ");
    put32le(f, 16);
    put16le(f, static_cast<std::uint16_t>(tag));
    put16le(f, static_cast<std::uint16_t>(channels));
    put32le(f, static_cast<std::uint32_t>(rate));
    // Bits are rounded up to whole bytes: 12 bits count as 2, so the derived fields are consistent
    // and the depth itself is what gets refused.
    put32le(f, static_cast<std::uint32_t>(rate * channels * ((bits + 7) / 8)));
    put16le(f, static_cast<std::uint16_t>(channels * ((bits + 7) / 8)));
    put16le(f, static_cast<std::uint16_t>(bits));
  }
  if (withData) {
    putText(f, "data");
    put32le(f, static_cast<std::uint32_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
  }
  return f;
}

// Writes an IFF file with an optional VHDR and BODY chunk. As with the WAV builder, the size in
// the outer header stays 0.
std::vector<std::uint8_t> iff(const std::string& type, bool vhdr, bool body, int rate = 8000) {
  std::vector<std::uint8_t> f;
  putText(f, "FORM");
  put32be(f, 0);
  putText(f, type);
  if (vhdr) {
    putText(f, "VHDR");
    put32be(f, 20);
    // These three counts are 4 bytes each; with the rate, the octave and compression bytes and the
    // volume they make up the 20 bytes announced above. The compression byte is at offset 15 of
    // the chunk, which a later test sets.
    put32be(f, 4), put32be(f, 0), put32be(f, 0);
    put16be(f, static_cast<std::uint16_t>(rate));
    f.insert(f.end(), {1, 0});
    put32be(f, 0x10000);
  }
  if (body) {
    putText(f, "BODY");
    put32be(f, 4);
    // 8SVX samples are signed, so 0xC0 is -64. The body is four bytes long, as the size before it
    // says.
    f.insert(f.end(), {0, 64, 0, 0xC0});
  }
  return f;
}

// A sine that reaches `peak` of full scale, as 8-bit unsigned PCM.
std::vector<std::uint8_t> sine8(std::size_t frames, double peak) {
  std::vector<std::uint8_t> d(frames);
  // Unsigned 8-bit samples rest at 128. With a peak of 1 the values stay between 1 and 255 and
  // cannot wrap, while a larger peak would. A step of 0.3 radians gives about 21 samples to a
  // cycle.
  for (std::size_t i = 0; i < frames; ++i) d[i] = static_cast<std::uint8_t>(std::lround(128 + 127 * peak * std::sin(static_cast<double>(i) * 0.3)));
  return d;
}

}  // namespace

TEST(MusicSampleImport, RealRecordingsBecomeOneShotInstruments) {
  const fs::path dir = kMusic / "samples";
  // Each import starts from a new blank song, so the first Amiga sample in a result is the one
  // just imported.
  auto import = [&](const char* file) { return importSampleInstrument(blankSong(), file, readFile(dir / file), true); };
  const SampleImport u8 = import("speech-u8-mono-8363.wav");
  ASSERT_EQ(u8.song.amigaSamples.size(), 1u);
  const AmigaSample& s = u8.song.amigaSamples[0];
  EXPECT_EQ(s.lengthBytes, 14639);
  EXPECT_FALSE(s.loops());
  EXPECT_EQ(s.homePeriod, 424);  // 3546895 / 8363
  // The period is a whole number, so the rate changes slightly: 3546895 / 424 is about 8365 Hz,
  // hence the tolerance. Note 60 is middle C, the pitch the recording is tied to.
  EXPECT_NEAR(sampleRate(s, 60), 8363, 10);
  const Instrument* in = u8.song.findInstrument(u8.instrumentId);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->sample, u8.sampleId);
  EXPECT_EQ(in->name, "speech-u8-mono-8363");
  // The imported instrument is added to the four of the blank song and replaces none.
  EXPECT_EQ(u8.song.instruments.size(), 5u);
  // The duration is 14639 / 8363 = 1.75 s.
  EXPECT_TRUE(has(u8.notes, "Imported speech-u8-mono-8363: 14639 bytes, 1.75 s at 8363 Hz, one shot."));
  EXPECT_TRUE(has(u8.notes, "It plays at its recorded speed on middle C (period 424) and transposes from there; notes above A-5"));
  EXPECT_TRUE(has(u8.notes, "Normalised by"));
  const auto peak = sampleBytes(s);
  // Normalising brings the largest swing to full scale, which may be on either side. The check
  // therefore accepts a largest value of 127 or a smallest of -127.
  EXPECT_EQ(*std::max_element(peak.begin(), peak.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); }) == 127 ||
                *std::min_element(peak.begin(), peak.end()) == -127,
            true);

  // The same speech through sox's 8SVX writer and libsndfile's gives the same sample.
  for (const char* other : {"speech-mono-8363.8svx", "speech-s8-mono-8363-libsndfile.svx"}) {
    const auto b = sampleBytes(import(other).song.amigaSamples[0]);
    // The lengths must be equal before the loop below, which uses one index for both vectors.
    ASSERT_EQ(b.size(), peak.size()) << other;
    int worst = 0;
    // The files were written by different programs, so values may differ by up to 2 steps; the
    // worst difference over the whole sample counts.
    for (std::size_t i = 0; i < b.size(); ++i) worst = std::max(worst, std::abs(b[i] - peak[i]));
    EXPECT_LE(worst, 2) << other;
  }
  // Both 24-bit headers read the same samples.
  EXPECT_EQ(sampleBytes(import("tone-s24-mono-48000.wav").song.amigaSamples[0]),
            sampleBytes(import("tone-s24-mono-48000-pcmtag.wav").song.amigaSamples[0]));
  const SampleImport fast = import("sweep-u8-stereo-32000.wav");
  EXPECT_TRUE(has(fast.notes, "Resampled 32000 Hz down to 28604 Hz, the fastest Paula can fetch."));
  // The stereo sweep has 16000 frames, so 16000 * 28604 / 32000 = 14302 bytes are expected, with 2
  // to spare for rounding.
  EXPECT_NEAR(fast.song.amigaSamples[0].lengthBytes, 16000 * 28604 / 32000, 2);
  // 3546895 / 28604 is 124, the shortest period used here. Since middle C already takes it, any
  // higher note would need a shorter one, which the note below reports.
  EXPECT_EQ(fast.song.amigaSamples[0].homePeriod, 124);
  EXPECT_TRUE(has(fast.notes, "notes above C-4 would need a period Paula cannot fetch."));
  const SampleImport stereo = import("tone-stereo-16000.8svx");
  EXPECT_EQ(stereo.song.amigaSamples[0].lengthBytes, 8000);  // left then right, mixed
  EXPECT_EQ(import("speech-s16-mono-22050.wav").song.amigaSamples[0].lengthBytes, 38598);

  const std::pair<const char*, const char*> refused[] = {
      {"speech-imaadpcm-mono-22050.wav", "The WAV file is IMA ADPCM, which is compressed. Export it as uncompressed PCM and try again."},
      {"speech-ulaw-mono-22050.wav", "The WAV file is µ-law, which is compressed. Export it as uncompressed PCM and try again."},
      {"speech-s16-mono-22050.svx", "This is a 16SV file. Convert it to 8SVX or WAV and try again."},
  };
  for (const auto& [file, message] : refused)
    EXPECT_EQ(refusal([&] { import(file); }), std::string("Could not import ") + file + ": " + message);
}

// Each input breaks one rule, so the message shows which check stopped it. The long recording is
// 1000000 / 8000 = 125 s, and fitting it into 65534 bytes would leave about 65534 / 125 = 524 Hz.
TEST(MusicSampleImport, Refusals) {
  const Song song = blankSong();
  auto why = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    return refusal([&] { importSampleInstrument(song, name, bytes, true); });
  };
  const std::pair<std::pair<const char*, std::vector<std::uint8_t>>, std::string> cases[] = {
      {{"a.wav", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}}, "This is not a RIFF/WAVE file."},
      {{"a.wav", wav(1, 1, 8000, 8, {1, 2}, false)}, "The WAV file has no format chunk, so its samples cannot be read."},
      {{"a.wav", wav(1, 1, 8000, 8, {}, true, false)}, "The WAV file has no data chunk."},
      {{"a.wav", wav(2, 1, 8000, 4, {1, 2})}, "The WAV file is Microsoft ADPCM, which is compressed. Export it as uncompressed PCM and try again."},
      {{"a.wav", wav(1, 1, 8000, 12, {1, 2})}, "The WAV file declares 12-bit samples, which is not a whole number of bytes."},
      {{"a.wav", wav(1, 1, 8000, 40, {1, 2, 3, 4, 5})}, "The WAV file declares 40-bit samples, which this importer does not read."},
      {{"a.wav", wav(1, 1, 8000, 8, {})}, "a has no samples in it."},
      {{"a.8svx", {'F', 'O', 'R', 'X'}}, "This is not an IFF file."},
      {{"a.8svx", iff("AIFF", true, true)}, "This IFF file is AIFF, not an 8SVX sample."},
      {{"a.8svx", iff("8SVX", false, true)}, "The 8SVX file has no VHDR chunk, so its sample rate is unknown."},
      {{"a.8svx", iff("8SVX", true, false)}, "The 8SVX file has no BODY chunk."},
      {{"a.aiff", {1, 2, 3, 4, 5}}, "a.aiff is not a WAV or an IFF 8SVX sample, so it cannot be read as an Amiga instrument."},
      {{"long.wav", wav(1, 1, 8000, 8, sine8(1000000, 0.9))},
       "long is 125.0 s (1000000 bytes), and Paula can replay at most 65534 bytes in one pass - which would mean resampling it to 524 Hz. "
       "Trim it to a couple of seconds and import it again."},
  };
  for (const auto& [input, message] : cases) {
    const std::string file = input.first;
    // The message names the file without its folders. When there is no slash, the search result
    // plus one wraps to 0 and the whole name is used.
    EXPECT_EQ(why(input.first, input.second), "Could not import " + file.substr(file.find_last_of('/') + 1) + ": " + message) << message;
  }
  // The last argument says whether the project is for the Amiga. The file itself is readable, so
  // the refusal comes from that alone.
  EXPECT_EQ(refusal([&] { importSampleInstrument(song, "a.wav", wav(1, 1, 8000, 8, {1, 2}), false); }),
            "Could not import a.wav: this project is not an Amiga project.");
  Song bare = song;
  // A new instrument is based on one already in the song, so an empty list has to be refused
  // rather than read from.
  bare.instruments.clear();
  EXPECT_EQ(refusal([&] { importSampleInstrument(bare, "a.wav", wav(1, 1, 8000, 8, {1, 2}), true); }),
            "Could not import a.wav: This song has no instruments to base an imported one on.");
  // A decoded 8SVX body: the two values written are 64 and -64.
  const SampleImport ok = importSampleInstrument(song, "tiny.8svx", iff("8SVX", true, true), true);
  // Normalising makes the peak of 64 into 127 and treats the negative side alike, which gives -127
  // and not -128.
  EXPECT_EQ(sampleBytes(ok.song.amigaSamples[0]), (std::vector<std::int8_t>{0, 127, 0, -127}));
}

TEST(MusicSampleImport, LongAndQuietRecordingsAreFitted) {
  // 100000 samples at 8000 Hz last 12.5 s, too long for one pass but still worth resampling: 65534
  // / 12.5 is 5242.7, cut to 5242 Hz.
  const SampleImport r = importSampleInstrument(blankSong(), "long.wav", wav(1, 1, 8000, 8, sine8(100000, 0.5)), true);
  const AmigaSample& s = r.song.amigaSamples[0];
  EXPECT_LE(s.lengthBytes, kPaulaMaxPassBytes) << ::testing::PrintToString(r.notes);
  // The result may fall a little short of the limit, since 12.5 s at 5242 Hz are 65525 bytes. The
  // lower bound makes sure no more is thrown away than rounding costs.
  EXPECT_GE(s.lengthBytes, kPaulaMaxPassBytes - 16);
  EXPECT_TRUE(has(r.notes, "Resampled to 5242 Hz so the 12.5 s sample fits the 65534 bytes one Paula voice can replay."));
  // A half-scale sine: about 6 dB of headroom.
  EXPECT_TRUE(has(r.notes, "Normalised by 6.")) << ::testing::PrintToString(r.notes);
  EXPECT_NEAR(*s.homePeriod, 3546895.0 / 5242, 0.5);
  // A second import gets the next ids.
  const SampleImport again = importSampleInstrument(r.song, "b.wav", wav(1, 1, 8000, 8, sine8(100, 1)), true);
  EXPECT_EQ(again.sampleId, 2);
  EXPECT_EQ(again.instrumentId, 6);
  EXPECT_FALSE(has(again.notes, "Normalised"));
}

TEST(MusicImport, TheFileNameChoosesTheImporter) {
  EXPECT_TRUE(isImportableSong("A.MOD"));
  EXPECT_TRUE(isImportableSong("x.midi"));
  EXPECT_FALSE(isImportableSong("x.sng"));
  // The extension alone decides here: the bytes do not matter, and the message lists what could be
  // opened instead.
  EXPECT_EQ(refusal([&] { importSongFile("x.xm", {1, 2, 3}); }),
            "This is not a file the Music Workshop imports. Open a MIDI file (.mid), a FamiTracker text export (.txt) or module (.ftm), or a "
            "ProTracker module (.mod).");
  // An upper-case extension must reach the same importer as a lower-case one, not just pass the
  // check above.
  EXPECT_EQ(importSongFile("HISCREEN.MOD", readFile(kMusic / "mod/circuslinux/hiscreen.mod")).song.amigaSamples.size(), 1u);
}

TEST(MusicSampleImport, FloatWavAndDeltaCompressed8svxDecode) {
  std::vector<std::uint8_t> floats;
  for (float v : {0.5f, -0.25f, 0.0f}) {
    std::uint8_t b[4];
    // The bytes are copied in the machine's own order, which matches the WAV format on a
    // little-endian host.
    std::memcpy(b, &v, 4);
    floats.insert(floats.end(), b, b + 4);
  }
  const SampleImport f = importSampleInstrument(blankSong(), "f.wav", wav(3, 1, 8000, 32, floats), true);
  // The peak 0.5 is scaled to 127. The value -0.25 is half of it, so -63.5, which rounds away from
  // zero to -64.
  EXPECT_EQ(sampleBytes(f.song.amigaSamples[0]), (std::vector<std::int8_t>{127, -64, 0}));

  // Fibonacci-delta: a pad byte, the start value 0, then deltas +1, +21, -21, -1.
  std::vector<std::uint8_t> svx = iff("8SVX", true, false);
  // The file header takes 12 bytes and the chunk header 8, and the compression byte is at offset
  // 15 within VHDR. The body is left out above and added by hand, since its contents must be
  // compressed.
  svx[12 + 8 + 15] = 1;  // VHDR compression
  putText(svx, "BODY");
  put32be(svx, 4);
  // Each four-bit code picks a delta, high half first, so two data bytes hold four samples. 9F and
  // 17 give the running values 1, 22, 1 and 0, and normalising the peak of 22 to 127 makes 1 into
  // 5.77, rounded to 6.
  svx.insert(svx.end(), {0, 0, 0x9F, 0x17});
  const SampleImport d = importSampleInstrument(blankSong(), "d.8svx", svx, true);
  EXPECT_EQ(sampleBytes(d.song.amigaSamples[0]), (std::vector<std::int8_t>{6, 127, 6, 0}));
}
