/*
 * Tests the tune model: note names and pitches, waveform and filter bits, the JSON project format,
 * row timing and the packed register stream. Loading is lenient: readTune repairs or drops bad
 * values and refuses only a file whose format, version or name is wrong. Two round trips anchor
 * the rest, writeTune with readTune and encodeStream with decodeStream, each compared as whole
 * values so that a field lost on the way shows up.
 */
#include "marrow/core/sid/tune.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace marrow::core::sid;

TEST(SidTune, NotesAndPitch) {
  EXPECT_EQ(noteNumber("C-4"), 60);
  EXPECT_EQ(noteNumber("A-4"), 69);
  EXPECT_EQ(noteNumber("C#4"), 61);
  EXPECT_EQ(noteNumber("OFF"), kNoteOff);
  EXPECT_FALSE(noteNumber("H-4"));
  // Twelve notes make an octave and C-4 is 60, so B-6 is 60 + 24 + 11 = 95.
  EXPECT_EQ(noteName(95), "B-6");
  EXPECT_EQ(normaliseNoteEntry("c4"), "C-4");
  EXPECT_EQ(normaliseNoteEntry("c#4"), "C#4");
  EXPECT_FALSE(normaliseNoteEntry("H-4"));
  EXPECT_FALSE(normaliseNoteEntry("C-44x"));
  // A-4 on PAL: 440 * 2^24 / 985248 = 7492.4
  EXPECT_EQ(frequencyRegister(notePitch(69), false), 7493);
  // The register value is inversely proportional to the chip clock, so the faster NTSC clock needs
  // a smaller number for the same pitch.
  EXPECT_EQ(frequencyRegister(notePitch(69), true), 7218);
  // 100 cents are one semitone, so the detuned note must land on its neighbour's register value.
  EXPECT_EQ(frequencyRegister(notePitch(69, 100), false), frequencyRegister(notePitch(70), false));
  // The register has 16 bits, so a pitch beyond its range is held at 65535 and does not wrap.
  EXPECT_EQ(frequencyRegister(1e9, false), 65535);
}

TEST(SidTune, WaveformsAndControlValue) {
  EXPECT_EQ(canonicalWaveform("pulse+triangle"), "triangle+pulse");
  EXPECT_EQ(waveformBits("pulse+triangle"), 0x50);
  EXPECT_EQ(waveformBits("silent"), 0);
  // One unknown part makes the whole name invalid. That empty result differs from "silent", which
  // is a valid name with no bits set.
  EXPECT_FALSE(waveformBits("pulse+square"));
  Patch p;
  p.waveform = "triangle";
  p.ringMod = true;
  p.sync = true;
  // Triangle 16, ring modulation 4, sync 2 and gate 1 add up to 23.
  EXPECT_EQ(p.controlValue(true), 16 + 4 + 2 + 1);
  // A notch is low-pass 16 plus high-pass 64; adding band-pass 32 gives the 112 below.
  EXPECT_EQ(filterModeValue("notch"), 80);
  EXPECT_EQ(filterModeName(112), "lowpass+bandpass+highpass");
  // The letter is read in either case and the two digits are hexadecimal, so F80 carries 128. An
  // unknown letter or a short text gives code 0.
  EXPECT_EQ(parseEffect("a47").code(), 1);
  EXPECT_EQ(parseEffect("F80").param(), 128);
  EXPECT_EQ(parseEffect("X12").code(), 0);
  EXPECT_EQ(parseEffect("A4").code(), 0);
}

TEST(SidTune, LoadingClampsAndDefaults) {
  Tune t = readTune(R"({"format":"marrowstudio-sid-music","version":1,"name":"T","bpm":10,"speed":99,
    "model":8580,"clock":"ntsc","filter":{"mode":"bogus","cutoff":5000},
    "instruments":[{"id":40,"waveform":"pulse+triangle","vibratoPhase":100,"arpeggio":[0,30,-40],
                    "ringMod":"yes","hardRestart":0,"waveTable":[{"tick":3,"waveform":"noise"},{"tick":"x"}]},{}],
    "patterns":[{"id":2,"rows":[[{"note":"C-4","instrument":0,"effect":"a47x"},{"note":"H-1"},5]]},{"id":2}],
    "order":[2,7,2],"patternEnabled":[2,2,9],"loop":0,"tuningCents":-300,
    "stream":{"data":"zz","frames":1}})");
  EXPECT_EQ(t.bpm, 30);
  EXPECT_EQ(t.speed, 16);
  EXPECT_EQ(t.model, 8580);
  EXPECT_EQ(t.clock, "ntsc");
  EXPECT_EQ(t.filter.mode, "off");
  EXPECT_EQ(t.filter.cutoff, 2047);
  ASSERT_EQ(t.instruments.size(), 2u);
  const Patch& p = t.instruments[0];
  EXPECT_EQ(p.id, 32);
  EXPECT_EQ(p.waveform, "triangle+pulse");
  EXPECT_EQ(p.vibratoPhase, 64);
  EXPECT_EQ(p.arpeggio, (std::vector<int>{0, 24, -24}));
  // A value of the wrong type is not converted: "yes" and 0 are no booleans, so ringMod falls back
  // to false and hardRestart to true.
  EXPECT_FALSE(p.ringMod);
  EXPECT_TRUE(p.hardRestart);
  ASSERT_EQ(p.waveTable.size(), 1u);
  EXPECT_EQ(t.instruments[1].id, 2);
  EXPECT_EQ(t.instruments[1].name, "Instrument 2");
  ASSERT_EQ(t.patterns.size(), 1u);
  // The default name comes from the position in the list and not from the id, which is 2 here.
  EXPECT_EQ(t.patterns[0].name, "Pattern 00");
  const Row& row = t.patterns[0].rows[0];
  EXPECT_EQ(row[0].instrument, 1);
  EXPECT_EQ(row[0].effect, "A47");
  EXPECT_FALSE(row[1].note);
  // Order entries without a pattern are dropped but repeats stay, as a song may play a pattern
  // twice. The enabled list below is a set, so there the repeat goes too.
  EXPECT_EQ(t.order, (std::vector<int>{2, 2}));
  EXPECT_EQ(t.patternEnabled, (std::vector<int>{2}));
  EXPECT_TRUE(t.loop);
  EXPECT_EQ(t.tuningCents, -100);
  EXPECT_FALSE(t.stream);
}

TEST(SidTune, RefusesOnlyFormatVersionAndName) {
  for (const char* bad : {R"({"format":"x","version":1,"name":"a"})",
                          R"({"format":"marrowstudio-sid-music","version":2,"name":"a"})",
                          R"({"format":"marrowstudio-sid-music","version":1,"name":3})", "not json", "[]"}) {
    try {
      // Text that is not JSON must end in the same TuneError as a wrong header, so callers have
      // one failure to handle.
      readTune(bad);
      FAIL() << bad;
    } catch (const TuneError& e) {
      EXPECT_STREQ(e.what(), "Invalid SID music project file.");
    }
  }
  Tune minimal = readTune(R"({"format":"marrowstudio-sid-music","version":1,"name":"a"})");
  EXPECT_EQ(minimal.instruments.size(), 8u);  // the demo patches
  EXPECT_EQ(minimal.patterns.size(), 20u);
}

TEST(SidTune, WritesTwoSpaceJsonThatReadsBackTheSame) {
  Tune t = demoTune();
  t.tuningCents = 12.5;
  t.stream = RegisterStream{"00ff", 10, 50, 0, 2, 8, "pairs"};
  std::string text = writeTune(t);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.substr(0, 14), "{\n  \"format\": ");
  EXPECT_EQ(readTune(text), t);
  Tune blank = blankTune();
  std::string blankText = writeTune(blank);
  // The tuning key is left out for a blank tune, and reading the file back must still give an
  // equal tune.
  EXPECT_EQ(blankText.find("tuningCents"), std::string::npos);
  EXPECT_EQ(readTune(blankText), blank);
}

TEST(SidTune, TimingAndSongRows) {
  Tune t = blankTune();  // 125 bpm, speed 6, PAL: 50 * 2.5 * 6 / 125 = 6 ticks a row
  EXPECT_EQ(timing(t).hardwareSpeed, 6);
  EXPECT_DOUBLE_EQ(timing(t).rowSeconds, 0.12);
  t.bpm = 150;
  t.clock = "ntsc";
  // 60 * 2.5 * 6 / 150 is again 6 ticks, now counted at the NTSC rate.
  EXPECT_EQ(timing(t).hardwareSpeed, 6);
  t.instruments[0].gateTicks = 32;
  EXPECT_EQ(machineGateTicks(t, t.instruments[0]), 32);
  t.patterns.push_back({1, "B", std::vector<Row>(4)});
  t.order = {0, 1, 0};
  t.patternEnabled = {1};
  // Only pattern 1 is enabled, so both visits to pattern 0 are skipped and its 4 rows remain.
  EXPECT_EQ(songRows(t).size(), 4u);
}

TEST(SidTune, StreamRoundTripsWithLongWaitsAndBothEncodings) {
  std::vector<Snapshot> frames(400);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i][24] = 15;
    frames[i][0] = i < 50 ? 1 : (i < 350 ? 2 : 3);  // a 300-frame gap with no change
  }
  for (const char* enc : {"mask", "pairs"}) {
    auto data = encodeStream(frames, {enc, {true, true, true}, 1});
    EXPECT_EQ(decodeStream(data, 400, enc), frames) << enc;
  }
  auto data = encodeStream(frames);
  // first record: mask + 25 values + wait 49; second: mask + 1 value + escape 255 + 299
  ASSERT_GE(data.size(), 30u + 4 + 1 + 3);
  // The second record starts at byte 30 with a 4-byte mask and one value, so its wait is at offset
  // 5. 255 announces a 16-bit wait, low byte first: the change at frame 50 plus 299 more frames
  // reaches the next change at 350.
  EXPECT_EQ(data[30 + 5], 255);
  EXPECT_EQ(data[30 + 6] | data[30 + 7] << 8, 299);
  std::vector<Snapshot> voiceOnly(3);
  voiceOnly[1][2] = 9;  // a change on an excluded voice records nothing
  // 30 bytes are the first record alone: 4 of mask, 25 values and one wait.
  EXPECT_EQ(encodeStream(voiceOnly, {"mask", {false, true, true}, 1}).size(), 30u);
  EXPECT_THROW(decodeStream({1, 2}, 3, "mask"), TuneError);
}

TEST(SidTune, NamesThatAreNotUtf8AreWrittenWithReplacementCharacters) {
  Tune t = blankTune();
  // A lone 0xFF byte is never valid UTF-8. Writing must succeed all the same, so the name comes
  // back changed.
  t.name = "bad \xff name";
  Tune back = readTune(writeTune(t));
  EXPECT_EQ(back.name, "bad \xEF\xBF\xBD name");
}
