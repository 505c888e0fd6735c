// The song file's reading rules, its writer, the events the players are built from, the sample
// bank and Paula's periods.
#include "marrow/core/music/song.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "marrow/core/common/json_args.hpp"

using namespace marrow::core::music;
using marrow::core::Json;

namespace {

// A file with the three required keys and whatever else the case adds.
Song readWith(const Json& extra) {
  Json j{{"format", "marrowstudio-music"}, {"version", 1}, {"name", "Tune"}};
  // The extra keys are assigned after the required ones, so a case can also replace a required key
  // by giving the same name.
  for (auto& [k, v] : extra.items()) j[k] = v;
  return readSong(j.dump());
}

// The note is a Json value and not a string, so a case can pass nullptr for an empty cell as well
// as a name such as "C-4".
Json cell(Json note, int instrument = 1, std::string effect = "") {
  return Json{{"note", note}, {"instrument", instrument}, {"effect", effect}};
}

}  // namespace

// The three header keys are checked strictly, with no defaults: a version of "1" as a string is
// refused just like version 2 or a missing one. Each refusal has the same message, whether the
// text is empty, not JSON or of another format.
TEST(MusicSong, RefusesFilesThatAreNotProjects) {
  const char* cases[] = {
      "",
      "[]",
      "not json",
      R"({"version":1,"name":"x"})",
      R"({"format":"marrowstudio-sid-music","version":1,"name":"x"})",
      R"({"format":"marrowstudio-music","version":2,"name":"x"})",
      R"({"format":"marrowstudio-music","version":"1","name":"x"})",
      R"({"format":"marrowstudio-music","name":"x"})",
      R"({"format":"marrowstudio-music","version":1,"name":7})",
      R"({"format":"marrowstudio-music","version":1})",
  };
  for (const char* text : cases) {
    try {
      readSong(text);
      // This line is reached only when readSong returns normally. An exception of another type is
      // not caught here and fails the test by itself.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const SongError& e) {
      EXPECT_STREQ(e.what(), "Invalid Music Workshop project file.") << text;
    }
  }
}

TEST(MusicSong, AMinimalFileGetsEveryDefault) {
  const Song s = readWith(Json::object());
  EXPECT_EQ(s.name, "Tune");
  EXPECT_EQ(s.author, "");
  EXPECT_EQ(s.bpm, 125);
  EXPECT_EQ(s.speed, 6);
  EXPECT_EQ(s.rowsPerBeat, 4);
  EXPECT_TRUE(s.loop);
  EXPECT_EQ(s.tracks, defaultTracks());
  EXPECT_EQ(s.tracks[0].name, "Lead");
  EXPECT_EQ(s.tracks[3].color, "purple");
  ASSERT_EQ(s.instruments.size(), 4u);
  EXPECT_EQ(s.instruments, defaultInstruments());
  ASSERT_EQ(s.patterns.size(), 1u);
  EXPECT_EQ(s.patterns[0].rows.size(), 32u);
  EXPECT_EQ(s.patterns[0].name, "Pattern 00");
  EXPECT_EQ(s.order, std::vector<int>{0});
  EXPECT_TRUE(s.amigaSamples.empty());
  // Comparing against a whole blank song also covers the fields not named above. Only the name has
  // to be set first, since the file must supply one.
  Song blank = blankSong();
  blank.name = "Tune";
  EXPECT_EQ(s, blank);
}

TEST(MusicSong, DefaultInstrumentsAreTheFourNamedPatches) {
  const auto d = defaultInstruments();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].name, "Warm bass");
  EXPECT_EQ(d[0].waveform, "triangle");
  EXPECT_DOUBLE_EQ(d[0].sustain, 0.72);
  EXPECT_DOUBLE_EQ(d[0].gate, 0.7);
  EXPECT_DOUBLE_EQ(d[0].decay, 4);
  EXPECT_EQ(d[1].name, "Bright lead");
  EXPECT_EQ(d[1].waveform, "sawtooth");
  EXPECT_DOUBLE_EQ(d[1].attack, 0.01);
  EXPECT_DOUBLE_EQ(d[1].release, 0.18);
  EXPECT_DOUBLE_EQ(d[1].vibratoDepth, 0.025);
  EXPECT_DOUBLE_EQ(d[1].vibratoDelay, 3);
  EXPECT_EQ(d[2].name, "Chord pulse");
  EXPECT_DOUBLE_EQ(d[2].duty, 0.35);
  EXPECT_EQ(d[2].arpeggio, (std::vector<int>{0, 4, 7}));
  EXPECT_DOUBLE_EQ(d[2].gate, 0.58);
  EXPECT_EQ(d[3].name, "Noise hit");
  EXPECT_EQ(d[3].waveform, "noise");
  EXPECT_DOUBLE_EQ(d[3].decay, 0.04);
  EXPECT_DOUBLE_EQ(d[3].gate, 0.3);
  // Instrument ids start at 1, so the id is one more than the index.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i].id, i + 1);
}

// Each case sets one key and checks all three numbers, which shows that the other two keep 125, 6
// and 4. Values are rounded and held to their range: bpm 140.6 becomes 141, bpm 1000 becomes 300,
// and 2.5 rows per beat rounds up to 3. A value that is not a number falls back to the default, so
// "fast" gives 125.
TEST(MusicSong, NumbersAreRoundedAndClamped) {
  struct Case {
    const char* key;
    Json value;
    int bpm, speed, rowsPerBeat;
  } cases[] = {
      {"bpm", 10, 30, 6, 4},     {"bpm", 1000, 300, 6, 4},   {"bpm", 140.6, 141, 6, 4}, {"bpm", "fast", 125, 6, 4},
      {"speed", 0, 125, 1, 4},   {"speed", 40, 125, 16, 4},  {"speed", 3.4, 125, 3, 4}, {"rowsPerBeat", 0, 125, 6, 1},
      {"rowsPerBeat", 9, 125, 6, 8}, {"rowsPerBeat", 2.5, 125, 6, 3},
  };
  for (const auto& c : cases) {
    const Song s = readWith(Json{{c.key, c.value}});
    EXPECT_EQ(s.bpm, c.bpm) << c.key << " " << c.value.dump();
    EXPECT_EQ(s.speed, c.speed) << c.key << " " << c.value.dump();
    EXPECT_EQ(s.rowsPerBeat, c.rowsPerBeat) << c.key << " " << c.value.dump();
  }
  EXPECT_FALSE(readWith(Json{{"loop", false}}).loop);
  // The number 0 is not a boolean, so it does not switch looping off and the default stays.
  EXPECT_TRUE(readWith(Json{{"loop", 0}}).loop);
}

TEST(MusicSong, TracksMergeByPositionOverTheDefaults) {
  // Entries are matched by position and not by id, and the keys an entry leaves out keep that
  // position's default. The 5 is not an object but still takes up the third place, so the red
  // colour lands on the fourth track.
  const Song s = readWith(Json{{"tracks", Json::array({Json{{"name", "Melody"}}, Json{{"enabled", false}}, 5,
                                                        Json{{"color", "red"}}, Json{{"name", "Fifth"}}})}});
  EXPECT_EQ(s.tracks[0].name, "Melody");
  EXPECT_EQ(s.tracks[0].id, "lead");
  EXPECT_EQ(s.tracks[0].color, "amber");
  EXPECT_FALSE(s.tracks[1].enabled);
  EXPECT_EQ(s.tracks[1].name, "Bass");
  EXPECT_EQ(s.tracks[2], defaultTracks()[2]);
  EXPECT_EQ(s.tracks[3].color, "red");
  EXPECT_EQ(s.tracks[3].name, "Rhythm");
}

TEST(MusicSong, InstrumentsMergeOverTheDefaultAtTheirPosition) {
  const Song s = readWith(Json{
      {"instruments", Json::array({Json{{"name", "Mine"}, {"decay", 1.5}}, Json{{"id", 9}, {"waveform", "organ"}},
                                   Json{{"arpeggio", Json::array()}}, Json{{"sustain", 3}, {"duty", -1}},
                                   Json{{"name", "Extra"}}, "nonsense"})}});
  ASSERT_EQ(s.instruments.size(), 6u);
  EXPECT_EQ(s.instruments[0].name, "Mine");
  EXPECT_EQ(s.instruments[0].waveform, "triangle");  // from Warm bass
  EXPECT_DOUBLE_EQ(s.instruments[0].decay, 1.5);
  EXPECT_DOUBLE_EQ(s.instruments[0].gate, 0.7);
  EXPECT_EQ(s.instruments[1].id, 9);
  EXPECT_EQ(s.instruments[1].waveform, "sawtooth");  // an unknown waveform keeps the default
  // An empty arpeggio becomes a single step of 0. It does not fall back to the 0, 4, 7 of the
  // default at this position.
  EXPECT_EQ(s.instruments[2].arpeggio, std::vector<int>{0});
  // Sustain and duty are held between 0 and 1, so 3 becomes 1 and -1 becomes 0.
  EXPECT_DOUBLE_EQ(s.instruments[3].sustain, 1);
  EXPECT_DOUBLE_EQ(s.instruments[3].duty, 0);
  // Past the defaults, the last one is the base.
  EXPECT_EQ(s.instruments[4].id, 5);
  EXPECT_EQ(s.instruments[4].name, "Extra");
  EXPECT_EQ(s.instruments[4].waveform, "noise");
  // The string is not dropped: it takes the sixth place and yields the base instrument unchanged,
  // with its position as the id.
  EXPECT_EQ(s.instruments[5].id, 6);
  EXPECT_EQ(s.instruments[5].name, "Noise hit");
  // An empty list is kept empty: the song has no instruments.
  EXPECT_TRUE(readWith(Json{{"instruments", Json::array()}}).instruments.empty());
}

TEST(MusicSong, EnvelopesAreValidated) {
  // The envelope is read through a whole song file, on the first instrument, so these cases test
  // the reader as well as the envelope rules. The result is an optional that is empty when the
  // instrument has no envelope.
  auto envelopeOf = [](Json e) { return readWith(Json{{"instruments", Json::array({Json{{"envelope", e}}})}}).instruments[0].envelope; };
  auto pluck = envelopeOf(Json{{"levels", {64, 48, 20, 0}}, {"rates", {0, 10, 25, 45}}, {"sustain", -1}});
  ASSERT_TRUE(pluck);
  EXPECT_EQ(*pluck, *envelopePreset("pluck"));
  // Numbers out of range are repaired and do not cost the envelope: level 99 becomes 64, -3
  // becomes 0, 20.4 rounds to 20, and sustain 7 becomes 3, the last of the four stages.
  auto clamped = envelopeOf(Json{{"levels", {99, -3, 20.4, 0}}, {"rates", {0, 10, 25, 45}}, {"sustain", 7}});
  ASSERT_TRUE(clamped);
  EXPECT_EQ(clamped->levels, (std::array<int, 4>{64, 0, 20, 0}));
  EXPECT_EQ(clamped->sustain, 3);
  EXPECT_FALSE(envelopeOf(Json{{"levels", {64, 64, 64, 64}}, {"rates", {0, 0, 0, 0}}}));  // counts as none
  // A wrong shape drops the whole envelope. Three levels, a level that is text, or a preset's name
  // in place of the object each leave none.
  EXPECT_FALSE(envelopeOf(Json{{"levels", {64, 48, 20}}, {"rates", {0, 10, 25, 45}}}));
  EXPECT_FALSE(envelopeOf(Json{{"levels", {64, 48, "x", 0}}, {"rates", {0, 10, 25, 45}}}));
  EXPECT_FALSE(envelopeOf("pluck"));
}

TEST(MusicSong, EnvelopePresets) {
  // "organ" is a known preset whose envelope counts as none, while the unknown "bell" gives an
  // empty optional. Callers have to keep the two apart.
  EXPECT_TRUE(envelopePreset("organ")->isNone());
  const auto swell = envelopePreset("swell");
  EXPECT_EQ(swell->levels, (std::array<int, 4>{28, 64, 64, 0}));
  EXPECT_EQ(swell->rates, (std::array<int, 4>{35, 25, 30, 60}));
  EXPECT_EQ(swell->sustain, 2);
  EXPECT_EQ(envelopePreset("fade")->rates, (std::array<int, 4>{0, 60, 120, 200}));
  EXPECT_EQ(envelopePreset("perc")->levels, (std::array<int, 4>{64, 24, 0, 0}));
  EXPECT_FALSE(envelopePreset("bell"));
  EXPECT_EQ(envelopePresetNames().size(), 5u);
}

TEST(MusicSong, PatternsRowsAndCells) {
  Json rows = Json::array();
  // A hundred rows go in, more than a pattern may hold, and the next lines replace rows 1 to 3
  // with odd ones. Row 2 is junk but must still take its place, or the later rows would move up.
  for (int r = 0; r < 100; ++r) rows.push_back(Json::array({cell("C-4", 2, "A47"), cell(nullptr), cell("OFF"), cell("D#3")}));
  rows[1] = Json::array({Json{{"note", "E-5"}}});  // a short row, a cell with only a note
  rows[2] = "junk";
  // Period 430.4 rounds to 430 and volume 99 is cut to 64. In the second cell, period 0 and a
  // volume that is text are left unset, not stored as zero.
  rows[3] = Json::array({Json{{"note", "C-3"}, {"period", 430.4}, {"volume", 99}}, Json{{"note", "C-3"}, {"period", 0}, {"volume", "x"}}});
  const Song s = readWith(Json{{"patterns", Json::array({Json{{"id", 3}, {"rows", rows}}, Json{{"name", "Empty"}},
                                                         Json{{"id", 3}, {"name", "Duplicate"}}, Json{{"id", 11}, {"rows", Json::array()}}})}});
  // Four patterns go in and three come out: the second one with id 3 is dropped and the first
  // keeps its place.
  ASSERT_EQ(s.patterns.size(), 3u);
  const Pattern& p = s.patterns[0];
  EXPECT_EQ(p.id, 3);
  EXPECT_EQ(p.name, "Pattern 03");
  EXPECT_EQ(p.rows.size(), 64u);  // cut to 64
  EXPECT_EQ(p.rows[0][0], (Cell{"C-4", 2, "A47"}));
  EXPECT_EQ(p.rows[0][1], Cell{});
  EXPECT_EQ(p.rows[0][2].note, "OFF");
  // A cell with only a note gets instrument 1 and no effect.
  EXPECT_EQ(p.rows[1][0], (Cell{"E-5", 1, ""}));
  EXPECT_EQ(p.rows[1][3], Cell{});
  EXPECT_EQ(p.rows[2], Row{});
  EXPECT_EQ(p.rows[3][0].period, 430);
  EXPECT_EQ(p.rows[3][0].volume, 64);
  EXPECT_FALSE(p.rows[3][1].period);
  EXPECT_FALSE(p.rows[3][1].volume);
  EXPECT_FALSE(p.rows[0][0].period);
  EXPECT_EQ(s.patterns[1].id, 1);  // its position
  EXPECT_EQ(s.patterns[1].name, "Empty");
  EXPECT_EQ(s.patterns[1].rows.size(), 32u);
  // A pattern without a name is named after its id in two hex digits, so id 11 gives 0B.
  EXPECT_EQ(s.patterns[2].name, "Pattern 0B");
  EXPECT_EQ(s.patterns[2].rows.size(), 32u);
  // No order given: every pattern in turn.
  EXPECT_EQ(s.order, (std::vector<int>{3, 1, 11}));
}

TEST(MusicSong, OrderDropsUnknownPatterns) {
  const Json patterns = Json::array({Json{{"id", 0}}, Json{{"id", 5}}});
  // Of the six entries, 2 names no pattern, "5" is text and 5.5 is not whole, so 5, 0, 5 remain.
  // Repeats are kept, since a song may play a pattern more than once.
  EXPECT_EQ(readWith(Json{{"patterns", patterns}, {"order", {5, 2, 0, "5", 5.5, 5}}}).order, (std::vector<int>{5, 0, 5}));
  // An order that is present but empty stays empty. Only a missing order is filled in with the
  // patterns in turn.
  EXPECT_TRUE(readWith(Json{{"patterns", patterns}, {"order", Json::array()}}).order.empty());
}

TEST(MusicSong, AmigaSamplesNeedDataAndALength) {
  // Three of the five entries are dropped: one has a number as its data, one has length 0 and one
  // has no data. The first holds the bytes 0, 1, 2 and 255, and the last asks for six bytes but
  // supplies only three.
  const Song s = readWith(Json{{"amigaSamples", Json::array({
                                                    Json{{"data", "AAEC/w=="}, {"lengthBytes", 4}, {"volume", 80}, {"finetune", -12},
                                                         {"loopStartBytes", 1}, {"loopLengthBytes", 9}},
                                                    Json{{"data", 5}, {"lengthBytes", 4}},
                                                    Json{{"data", "AAEC"}, {"lengthBytes", 0}},
                                                    Json{{"lengthBytes", 4}},
                                                    Json{{"id", 7}, {"name", "Wave"}, {"data", "AAEC"}, {"lengthBytes", 6}, {"designed", true}},
                                                })}});
  ASSERT_EQ(s.amigaSamples.size(), 2u);
  const AmigaSample& a = s.amigaSamples[0];
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.name, "Sample 1");
  EXPECT_EQ(a.volume, 64);
  EXPECT_EQ(a.finetune, -8);
  EXPECT_EQ(a.loopStartBytes, 1);
  // The loop starts at byte 1 of 4, so the length of 9 is cut to the 3 bytes that remain.
  EXPECT_EQ(a.loopLengthBytes, 3);  // inside the sample
  EXPECT_TRUE(a.loops());
  // Sample bytes are signed, so the stored 255 comes back as -1.
  EXPECT_EQ(sampleBytes(a), (std::vector<std::int8_t>{0, 1, 2, -1}));
  const AmigaSample& w = s.amigaSamples[1];
  EXPECT_EQ(w.id, 7);
  // A designed sample has a full set of eight harmonics even when the file gives none.
  EXPECT_EQ(w.harmonics.size(), 8u);
  EXPECT_EQ(sampleBytes(w), (std::vector<std::int8_t>{0, 1, 2, 0, 0, 0}));  // padded with silence
}

// The song moves many fields away from their defaults, because a value the writer forgot would
// otherwise be hidden when the reader fills in the default. A new field in the song needs a
// changed value here too.
TEST(MusicSong, WriterRoundTripsEverything) {
  Song s = blankSong();
  s.name = "Round trip ✓";
  s.author = "Me";
  s.bpm = 140;
  s.speed = 3;
  s.rowsPerBeat = 8;
  s.loop = false;
  s.tracks[2].enabled = false;
  s.tracks[1].color = "teal";
  s.instruments[1].envelope = envelopePreset("swell");
  s.instruments[1].sample = 2;
  s.instruments[0].arpeggio = {0, -12, 7};
  s.instruments[3].duty = 0.125;
  s.patterns[0].rows[0] = {Cell{"C-4", 2, "V26"}, Cell{"OFF", 1, ""}, Cell{}, Cell{"A#6", 4, "T24"}};
  s.patterns.push_back(Pattern{7, "Second", std::vector<Row>(64)});
  // This cell also sets the optional period and volume, which the cells above leave empty.
  s.patterns[1].rows[5][2] = Cell{"E-3", 3, "", 340, 48};
  s.order = {0, 7, 0};
  AmigaSample smp = makeSample(2, "Kick", {1, -2, 3});
  smp.homePeriod = 214.5;
  smp.volume = 40;
  smp.finetune = -3;
  s.amigaSamples.push_back(smp);
  const std::string text = writeSong(s);
  EXPECT_EQ(readSong(text), s);
  // Writing the song that was read back gives the same text again, so saving an unchanged file
  // does not alter it.
  EXPECT_EQ(writeSong(readSong(text)), text);
  EXPECT_EQ(text.substr(0, 40), "{\n  \"format\": \"marrowstudio-music\",\n  \"v");
  EXPECT_EQ(text.back(), '\n');
  // A blank song writes no sample bank at all.
  EXPECT_EQ(writeSong(blankSong()).find("amigaSamples"), std::string::npos);
  // The list compares the keys in the order they stand in the file, which relies on Json keeping
  // that order. A JSON type that sorts its keys would put amigaSamples first.
  const Json j = Json::parse(text);
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "name", "author", "bpm", "speed", "rowsPerBeat", "loop", "tracks",
                                            "instruments", "patterns", "order", "amigaSamples"}));
}

// Numbers count twelve per octave from C-0 at 12, so C-4 is 60 and B-8, the highest, is 119.
// Constants cover only C2 to B6, so C-7 is held at NOTE_B6 and C-0 at NOTE_C2. A name that is no
// note has no number but still gets NOTE_C4, so the constant alone cannot show that a name was
// valid. Lower case is accepted.
TEST(MusicSong, NoteNamesAndConstants) {
  struct Case {
    const char* name;
    std::optional<int> number;
    const char* constant;
  } cases[] = {
      {"C-4", 60, "NOTE_C4"}, {"C#4", 61, "NOTE_CS4"}, {"B-6", 95, "NOTE_B6"}, {"C-7", 96, "NOTE_B6"},
      {"C-0", 12, "NOTE_C2"}, {"a-3", 57, "NOTE_A3"},  {"B-8", 119, "NOTE_B6"}, {"C-9", std::nullopt, "NOTE_C4"},
      {"OFF", std::nullopt, "NOTE_C4"}, {"H-4", std::nullopt, "NOTE_C4"}, {"", std::nullopt, "NOTE_C4"}, {"G#2", 44, "NOTE_GS2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(noteNumber(c.name), c.number) << c.name;
    EXPECT_EQ(noteConstant(c.name), c.constant) << c.name;
  }
  // The range is each number that has a name, and every name must read back as the number it came
  // from.
  for (int n = 12; n < 120; ++n) EXPECT_EQ(noteNumber(noteName(n)), n);
}

TEST(MusicSong, EventsSkipDisabledLanesOffAndEmptyCells) {
  Song s = blankSong();
  // Four rows are enough here, and they make the row numbers below easy to follow.
  s.patterns[0].rows.resize(4);
  auto& r = s.patterns[0].rows;
  r[0] = {Cell{"C-4", 2, ""}, Cell{"C-3", 1, ""}, Cell{"E-4", 3, ""}, Cell{"C-5", 4, ""}};
  r[1] = {Cell{"OFF", 1, ""}, Cell{}, Cell{"G-4", 3, ""}, Cell{"C-8", 77, ""}};
  s.patterns.push_back(Pattern{1, "B", {Row{Cell{"D-4", 1, ""}}}});
  // The one-row pattern plays before and after the four-row one, so the song has 1 + 4 + 1 = 6
  // rows. Event rows count through the whole song: pattern 0 covers rows 1 to 4, and the second
  // D-4 falls on row 5.
  s.order = {1, 0, 1};
  // This drops the E-4 and the G-4 in the third column. The other lanes keep their own numbers, so
  // the noise lane is still 3.
  s.tracks[kHarmony].enabled = false;
  const auto events = songEvents(s);
  // It is an ASSERT because the loop below indexes the events by the expected list's six
  // positions.
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(songRows(s).size(), 6u);
  struct Expect {
    int row, lane;
    const char* note;
    int shape, volume;
  } expected[] = {
      {0, 0, "NOTE_D4", kShapeTriangle, 11}, {1, 0, "NOTE_C4", kShapeSaw, 12},  {1, 1, "NOTE_C3", kShapeTriangle, 11},
      {1, 3, "NOTE_C5", kShapeNoise, 3},     {2, 3, "NOTE_B6", kShapeTriangle, 11},  // unknown 77: the first instrument
      {5, 0, "NOTE_D4", kShapeTriangle, 11},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = events[i];
    EXPECT_EQ(e.row, expected[i].row) << i;
    EXPECT_EQ(e.lane, expected[i].lane) << i;
    EXPECT_EQ(e.noteConstant, expected[i].note) << i;
    EXPECT_EQ(e.shape, expected[i].shape) << i;
    EXPECT_EQ(e.volume, expected[i].volume) << i;
  }
  EXPECT_EQ(shapeConstant(kShapeSaw), "SOUND_SHAPE_SAW");
  EXPECT_EQ(shapeConstant(kShapeNoise), "SOUND_SHAPE_NOISE");
  EXPECT_EQ(shapeConstant(kShapeTriangle), "SOUND_SHAPE_TRIANGLE");
  EXPECT_EQ(shapeConstant(kShapePulse), "SOUND_SHAPE_PULSE");
}

TEST(MusicSong, PaulaPeriodsAndSampleRates) {
  EXPECT_DOUBLE_EQ(paulaPeriod(48), 856);
  EXPECT_DOUBLE_EQ(paulaPeriod(60), 428);
  EXPECT_DOUBLE_EQ(paulaPeriod(80), 135);
  EXPECT_DOUBLE_EQ(paulaPeriod(83), 124);  // 113 is faster than Paula fetches
  EXPECT_NEAR(paulaPeriod(36), 1712, 1e-9);  // an octave below the table
  // Note 30 lies 18 semitones below 48, where the table starts at 856, and each semitone down
  // multiplies the period by the twelfth root of 2. That gives about 2421.
  EXPECT_NEAR(paulaPeriod(30), 856 * std::pow(2.0, 18 / 12.0), 1e-9);
  EXPECT_DOUBLE_EQ(paulaPeriod(119), 124);  // clamped to the fastest fetch
  // A finetune step is an eighth of a semitone, so 8 steps make a whole one. Raising the pitch
  // shortens the period: 428 becomes about 404 at +8 and about 453 at -8.
  EXPECT_NEAR(paulaPeriod(60, 8), 428 * std::pow(2.0, -1 / 12.0), 1e-9);
  EXPECT_NEAR(paulaPeriod(60, -8), 428 * std::pow(2.0, 1 / 12.0), 1e-9);
  AmigaSample home = makeSample(1, "r", std::vector<std::int8_t>(100));
  // With a home period, note 60 plays the sample at the rate of that period, and not at the
  // table's 428. Other notes move from there, so note 72, an octave up, doubles the rate.
  home.homePeriod = 424;
  EXPECT_NEAR(sampleRate(home, 60), kPaulaClock / 424, 1e-6);
  EXPECT_NEAR(sampleRate(home, 72), 2 * kPaulaClock / 424, 1e-6);
  AmigaSample wave = makeSample(2, "w", std::vector<std::int8_t>(32));
  // A designed sample holds one cycle of the wave, so its rate is the note's frequency times its
  // length. Note 69 is 440 Hz, and 440 times 32 bytes gives 14080 bytes a second.
  wave.designed = true;
  EXPECT_NEAR(sampleRate(wave, 69), 440.0 * 32, 1e-6);
}

TEST(MusicSong, SampleBankPadsToEvenLengthsInIdOrder) {
  Song s = blankSong();
  // The samples are listed out of id order on purpose, and the bank must still begin with id 2.
  // Its three bytes are padded to four, so the length counts the pad and id 5 starts at offset 4.
  // Sample 5 is already even and gets nothing added.
  s.amigaSamples = {makeSample(5, "b", {9, 9}), makeSample(2, "a", {1, 2, 3})};
  const SampleBank bank = sampleBank(s);
  EXPECT_EQ(bank.bytes, (std::vector<std::int8_t>{1, 2, 3, 0, 9, 9}));
  ASSERT_EQ(bank.entries.size(), 2u);
  EXPECT_EQ(bank.entries[0].id, 2);
  EXPECT_EQ(bank.entries[0].length, 4u);
  EXPECT_EQ(bank.entries[1].offset, 4u);
}

TEST(MusicSong, Base64RoundTripsAnyBytes) {
  // Lengths 0 to 39 cover the empty input and each remainder of three, which decides whether there
  // are two, one or no padding signs. The byte pattern also goes above 127.
  for (std::size_t n = 0; n < 40; ++n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    EXPECT_EQ(decodeBase64(encodeBase64(bytes.data(), bytes.size())), bytes) << n;
  }
  EXPECT_EQ(encodeBase64(reinterpret_cast<const std::uint8_t*>("Man"), 3), "TWFu");
  EXPECT_EQ(encodeBase64(reinterpret_cast<const std::uint8_t*>("Ma"), 2), "TWE=");
  EXPECT_EQ(encodeBase64(reinterpret_cast<const std::uint8_t*>("M"), 1), "TQ==");
  // These three bytes split into the six-bit values 63, 63, 59 and 61, which reach the slash at
  // the very end of the alphabet.
  EXPECT_EQ(encodeBase64(reinterpret_cast<const std::uint8_t*>("\xff\xfe\xfd"), 3), "//79");
  // The line break inside the text is skipped and does not end the decoding.
  EXPECT_EQ(decodeBase64("TW\nE="), (std::vector<std::uint8_t>{'M', 'a'}));
}
