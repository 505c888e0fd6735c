/*
 * Checks the sound project model from its JSON text to the numbers a sound chip is given. Reading
 * refuses wrong types and formats but repairs missing or out-of-range values, and writing must
 * give back an equal sound. Editing goes through functions that keep the step list, the current
 * step and the preset name in agreement. The hardware tests then turn a step's length, pitch and
 * volume into frame counts, register values and per-frame tables, which depend on the family and
 * its clock.
 */
#include "marrow/core/sound/sound.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "marrow/core/assets/asset_error.hpp"

using namespace marrow::core;
using namespace marrow::core::sound;

namespace {

// Supplies the format and version that readSound insists on, so a test states just the fields it
// is about; the comma is added when there are such fields, which keeps the JSON valid.
std::string file(const std::string& extra) {
  return R"({"format":"marrowstudio-sound","version":1)" + (extra.empty() ? "" : "," + extra) + "}";
}

}  // namespace

TEST(SoundFile, RefusesWhatIsNotASoundProject) {
  // The list goes from broken syntax through a wrong or missing header to fields of the wrong
  // type, the last one nested in a step. A wrong type refuses the whole file, unlike a number out
  // of range, which is clamped.
  const char* cases[] = {
      "not json at all",
      "[1, 2]",
      R"({"format":"marrowstudio-sid-music","version":1})",
      R"({"version":1})",
      R"({"format":"marrowstudio-sound","version":2})",
      R"({"format":"marrowstudio-sound"})",
      R"({"format":"marrowstudio-sound","version":1,"name":7})",
      R"({"format":"marrowstudio-sound","version":1,"channel":3})",
      R"({"format":"marrowstudio-sound","version":1,"steps":[{"channel":false}]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      readSound(text);
      // Without this line a text that was accepted would pass unnoticed, since the check on the
      // message runs only in the catch.
      ADD_FAILURE() << "read";
    } catch (const AssetError& e) {
      EXPECT_STREQ(e.what(), "Invalid sound project file.");
    }
  }
}

TEST(SoundFile, MissingFieldsTakeDefaultsAndTheSidRecordMergesFieldByField) {
  // The format with nes in its name is accepted as well as the plain one.
  const Sound s = readSound(R"({"format":"marrowstudio-nes-sound","version":1,
    "sid":{"voice":1,"filter":{"cutoff":900},"instrument":{"attack":3,"arpeggio":[],"waveform":"pulse+triangle"}},
    "amiga":{"voice":9,"masterVolume":99}})");
  EXPECT_EQ(s.name, "New SFX");
  EXPECT_EQ(s.preset, "Custom");
  EXPECT_EQ(s.sid.voice, 1);
  EXPECT_EQ(s.sid.model, 6581);
  EXPECT_EQ(s.sid.masterVolume, 15);
  EXPECT_EQ(s.sid.filter.mode, "off");
  EXPECT_EQ(s.sid.filter.cutoff, 900);
  EXPECT_EQ(s.sid.filter.resonance, 4);
  const auto& p = s.sid.instrument;
  EXPECT_EQ(p.name, "Arcade SFX patch");
  EXPECT_EQ(p.attack, 3);
  EXPECT_EQ(p.decay, 4);
  EXPECT_EQ(p.sustain, 8);
  EXPECT_EQ(p.gateTicks, 6);
  // The parts of a combined waveform are put into one fixed order, so the same mix compares equal
  // however the file spells it.
  EXPECT_EQ(p.waveform, "triangle+pulse");
  // An empty arpeggio becomes a single zero offset, so the list has an entry to play and the pitch
  // is unchanged.
  EXPECT_EQ(p.arpeggio, std::vector<int>{0});
  EXPECT_TRUE(p.waveTable.empty());
  EXPECT_TRUE(p.hardRestart);
  // Amiga values are held to voice 0 to 3 and volume 0 to 64: 9 becomes 3 and 99 becomes 64, and
  // negatives become 0.
  EXPECT_EQ(s.amiga.voice, 3);
  EXPECT_EQ(s.amiga.masterVolume, 64);
  EXPECT_EQ(readSound(file(R"("amiga":{"voice":-4,"masterVolume":-1})")).amiga.masterVolume, 0);
  EXPECT_EQ(readSound(file(R"("amiga":{"voice":-4})")).amiga.voice, 0);
}

TEST(SoundFile, AMissingOrEmptyStepListIsOneStepOfTheTopLevelFields) {
  for (const char* steps : {"", R"(,"steps":[])"}) {
    const Sound s = readSound(file(std::string(R"("durationMs":300,"channel":"noise","startHz":37,"noiseMode":"periodic")") + steps));
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0].durationMs, 300);
    EXPECT_EQ(s.steps[0].channel, "noise");
    EXPECT_EQ(s.steps[0].startHz, 37);
    EXPECT_EQ(s.steps[0].noiseMode, "periodic");
    // endHz was not in the file, so it takes its own default and does not follow the startHz of
    // 37.
    EXPECT_EQ(s.steps[0].endHz, 220);
  }
}

TEST(SoundFile, StepValuesOutsideTheEditorsRangesAreHeldToThem) {
  const Sound s = readSound(file(
      R"("steps":[{"durationMs":100000,"startHz":-5,"endHz":1e9,"volume":3,"duty":0,"channel":"bell","noiseMode":"pink"}])"));
  const Step& st = s.steps[0];
  // Numbers go to the nearest limit, so 100000 ms becomes 900 and a duty of 0 becomes 0.125, while
  // unknown words fall back to a default.
  EXPECT_EQ(st.durationMs, 900);
  EXPECT_EQ(st.startHz, 0);
  EXPECT_EQ(st.endHz, 1800);
  EXPECT_EQ(st.volume, 1);
  EXPECT_EQ(st.duty, 0.125);
  EXPECT_EQ(st.channel, "pulse1");
  EXPECT_EQ(st.noiseMode, "white");
}

TEST(SoundFile, WritesWhatItReadsAndTheFamilyComesFromTheFileOrTheEditor) {
  Sound s = blankSound(Family::Atari7800, "Laser Zap");
  applyPreset(s, "bomb");
  // The preset leaves one step, so this makes two and the round trip covers a list; the lines
  // below move other nested fields off their defaults, so one lost in writing would show up in the
  // comparison.
  addStep(s, 0);
  s.sid.filter.mode = "bandpass";
  s.sid.instrument.waveTable = {{0, "noise"}, {3, "sawtooth"}};
  s.amiga.clock = "ntsc";
  const std::string text = writeSound(s);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("\n  \"format\": \"marrowstudio-sound\""), std::string::npos);
  EXPECT_EQ(readSound(text), s);
  EXPECT_EQ(readSound(text).family, Family::Atari7800);
  // A family passed by the caller wins over the one in the file, and with neither the result is
  // Nes.
  EXPECT_EQ(readSound(text, Family::Nes).family, Family::Nes);
  EXPECT_EQ(readSound(file("")).family, Family::Nes);
}

TEST(SoundFamily, TargetsSuffixesAndNames) {
  const std::pair<const char*, Family> targets[] = {{"c64", Family::C64},       {"c128", Family::C64},
                                                    {"plus4", Family::C64},     {"amiga", Family::Amiga},
                                                    {"atari7800", Family::Atari7800}, {"nes", Family::Nes},
                                                    {"zxspectrum", Family::Nes}};
  for (const auto& [t, f] : targets) EXPECT_EQ(familyForTarget(t), f) << t;
  EXPECT_EQ(familyFromFileName("sound/zap.C64SOUND.json"), Family::C64);
  EXPECT_EQ(familyFromFileName("a.amigasound.json"), Family::Amiga);
  EXPECT_EQ(familyFromFileName("a.nessound.json"), Family::Nes);
  // A plain .sfx name counts as a sound file but does not tell which family it belongs to.
  EXPECT_FALSE(familyFromFileName("a.sfx"));
  EXPECT_TRUE(isSoundFileName("a.sfx"));
  EXPECT_TRUE(isSoundFileName("a.sound"));
  EXPECT_TRUE(isSoundFileName("a.c64sound"));
  EXPECT_FALSE(isEditableSoundFileName("a.c64sound"));
  EXPECT_FALSE(isSoundFileName("a.json"));
}

TEST(SoundSteps, AddDuplicatesTheSelectedStepAndTheOnlyStepStays) {
  Sound s = blankSound(Family::Nes);
  s.steps[0].channel = "triangle";
  // A sound keeps at least one step, so removing the last one is refused and changes nothing.
  EXPECT_FALSE(removeStep(s, 0));
  EXPECT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(addStep(s, 0), 1u);
  ASSERT_EQ(s.steps.size(), 2u);
  EXPECT_EQ(s.steps[1].channel, "triangle");
  // The copy takes the channel but not the length: it lasts 120 ms after the first step's 180,
  // hence the total of 0.3 s below.
  EXPECT_EQ(s.steps[1].durationMs, 120);
  EXPECT_EQ(s.current, s.steps[1]);
  EXPECT_DOUBLE_EQ(totalSeconds(s), 0.3);
  EXPECT_EQ(stepLabel(s, 1), "Triangle · 120 ms");
  selectStep(s, 0);
  EXPECT_EQ(s.current.durationMs, 180);
  EXPECT_TRUE(removeStep(s, 0));
  EXPECT_EQ(s.steps.size(), 1u);
  s.family = Family::C64;
  // The step left is the 120 ms copy, and the same triangle channel is named as a SID voice once
  // the family is C64.
  EXPECT_EQ(stepLabel(s, 0), "Voice 3 · 120 ms");
}

TEST(SoundPresets, ReplaceTheStepsAndMergeThePatch) {
  Sound s = blankSound(Family::C64);
  // These two values and the extra step are set beforehand to show what a preset replaces and what
  // it leaves alone.
  s.sid.instrument.pulseModDepth = 300;
  s.sid.instrument.vibratoDepth = 20;
  addStep(s, 0);
  applyPreset(s, "womp");
  ASSERT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(s.steps[0].channel, "triangle");
  EXPECT_EQ(s.steps[0].durationMs, 190);
  EXPECT_EQ(s.steps[0].startHz, 92);
  EXPECT_EQ(s.steps[0].endHz, 72);
  EXPECT_EQ(s.steps[0].volume, 0.62);
  EXPECT_EQ(s.current, s.steps[0]);
  EXPECT_EQ(s.preset, "Invader movement");
  const auto& p = s.sid.instrument;
  EXPECT_EQ(p.name, "Invader womp");
  EXPECT_EQ(p.waveform, "triangle");
  EXPECT_EQ((std::vector<int>{p.attack, p.decay, p.sustain, p.release, p.gateTicks}), (std::vector<int>{0, 4, 8, 2, 7}));
  EXPECT_EQ(p.arpeggio, (std::vector<int>{0, -5}));
  EXPECT_EQ(p.pulseModDepth, 300);  // not part of the preset's patch
  EXPECT_EQ(p.vibratoDepth, 20);
  applyPreset(s, "explosion");
  EXPECT_TRUE(s.sid.instrument.filter);
  EXPECT_EQ(s.sid.instrument.waveform, "noise");
  EXPECT_EQ(s.steps[0].channel, "noise");
  EXPECT_EQ(presets().size(), 5u);
  EXPECT_THROW(applyPreset(s, "nope"), AssetError);
}

TEST(SoundHardware, FramesFollowTheMachinesRefresh) {
  Sound s = blankSound(Family::C64);
  Step step;
  step.durationMs = 180;
  // 180 ms at 50 frames a second is 9 frames; at about 60 it is 10.8, rounded to 11.
  EXPECT_EQ(stepFrames(s, step), 9);
  s.sid.clock = "ntsc";
  EXPECT_EQ(stepFrames(s, step), 11);
  s.family = Family::Nes;
  EXPECT_EQ(stepFrames(s, step), 11);
  s.family = Family::Amiga;
  // The SID clock is still ntsc here, but the Amiga does not follow it and gets 9 frames again.
  EXPECT_EQ(stepFrames(s, step), 9);
  step.durationMs = 5;
  // 5 ms is a quarter of a frame, yet a step lasts at least one.
  EXPECT_EQ(stepFrames(s, step), 1);
}

TEST(SoundHardware, ChipValues) {
  auto step = [](const char* channel, double hz, double duty = 0.5, const char* mode = "white") {
    Step s;
    s.channel = channel, s.startHz = hz, s.duty = duty, s.noiseMode = mode;
    return s;
  };
  // Noise does not use the tone formula, which for 37 Hz would run past 2047 and be held there.
  EXPECT_EQ(nesTimerOrPeriod(step("noise", 37)), 5);
  EXPECT_EQ(nesTimerOrPeriod(step("pulse1", 440)), 253);   // round(1789773 / 7040) - 1
  EXPECT_EQ(nesTimerOrPeriod(step("triangle", 440)), 126);  // round(1789773 / 14080) - 1
  // 1789773 / 320 is about 5593, beyond the 11-bit timer, so it is held at 2047; 0 Hz gives the
  // same limit.
  EXPECT_EQ(nesTimerOrPeriod(step("pulse2", 20)), 2047);
  EXPECT_EQ(nesTimerOrPeriod(step("pulse2", 0)), 2047);
  // The nearest of 0.125, 0.25, 0.5 and 0.75 is chosen and a tie goes to the lower one: 0.1875 is
  // midway and gives 0, while 0.2 gives 1.
  const std::pair<double, int> duties[] = {{0.125, 0}, {0.1875, 0}, {0.2, 1}, {0.375, 1}, {0.5, 2}, {0.625, 2}, {0.75, 3}};
  for (auto [d, i] : duties) EXPECT_EQ(nesDutyOrMode(step("pulse1", 440, d)), i) << d;
  EXPECT_EQ(nesDutyOrMode(step("triangle", 440, 0.75)), 0);
  EXPECT_EQ(nesDutyOrMode(step("noise", 4, 0.75, "periodic")), 1);
  EXPECT_EQ(nesDutyOrMode(step("noise", 4, 0.75, "white")), 0);
  EXPECT_EQ(nesChannel("noise"), 3);
  EXPECT_EQ(volume15(0.72), 11);
  EXPECT_EQ(atariVoice("pulse2"), 1);
  EXPECT_EQ(atariVoice("noise"), 1);
  EXPECT_EQ(atariVoice("triangle"), 0);
  EXPECT_EQ(atariNote(440), 69);
  EXPECT_EQ(atariNote(880), 81);
  // 440 Hz is note 69 with 12 notes to the octave. 100 Hz would be about 43 and is raised to the
  // lowest note, 60, which 0 Hz also gets.
  EXPECT_EQ(atariNote(100), 60);
  EXPECT_EQ(atariNote(1800), 93);
  EXPECT_EQ(atariNote(0), 60);
  EXPECT_EQ(atariShape("noise"), 8);
  EXPECT_EQ(atariShape("pulse1"), 4);
  // 3546895 / (2 * 440) is 4030.6, rounded to 4031; the faster NTSC clock, 3579545, gives 4068.
  EXPECT_EQ(amigaPeriod(440, false), 4031);
  EXPECT_EQ(amigaPeriod(440, true), 4068);
  EXPECT_EQ(amigaPeriod(20000, false), 124);
  EXPECT_EQ(amigaPeriod(0, false), 65535);
  EXPECT_EQ(amigaLevel(64, 0.72), 46);
  EXPECT_EQ(amigaLevel(10, 1), 10);
  EXPECT_EQ(sidRegister(440, false), 7493);
}

TEST(SoundHardware, PerFrameTables) {
  Sound s = blankSound(Family::C64);
  Step step;
  step.durationMs = 200;
  step.startHz = 400, step.endHz = 100;
  auto& p = s.sid.instrument;
  auto freq = sidFrequencyTable(s, step);
  ASSERT_EQ(freq.size(), 10u);
  EXPECT_EQ(freq.front(), sidRegister(400, false));
  for (std::size_t i = 1; i < freq.size(); ++i) EXPECT_LT(freq[i], freq[i - 1]);
  // Frame 9 of 10 is 180 of 200 ms along the exponential sweep.
  EXPECT_EQ(freq.back(), sidRegister(400 * std::pow(0.25, 0.9), false));

  p.arpeggio = {0, 12};
  p.arpeggioRate = 2;
  freq = sidFrequencyTable(s, step);
  EXPECT_EQ(freq[0], sidRegister(400, false));
  // Each offset holds for two frames, so frames 2 and 3 sound an octave up, a factor of 2, while
  // the sweep carries on beneath.
  EXPECT_EQ(freq[2], sidRegister(400 * std::pow(0.25, 0.2) * 2, false));
  EXPECT_EQ(freq[3], sidRegister(400 * std::pow(0.25, 0.3) * 2, false));
  EXPECT_EQ(freq[4], sidRegister(400 * std::pow(0.25, 0.4), false));

  p.arpeggio = {0};
  p.vibratoDepth = 100, p.vibratoSpeed = 12.5, p.vibratoDelay = 3;  // a quarter turn a frame
  freq = sidFrequencyTable(s, step);
  EXPECT_EQ(freq[1], sidRegister(400 * std::pow(0.25, 0.1), false));  // before the delay
  // 12.5 turns a second over 50 frames is 0.25 a frame. Counted from frame 0, frame 5 is 1.25
  // turns in, the top of the sine, so the full 100 cents, one semitone, is added.
  EXPECT_EQ(freq[5], sidRegister(400 * std::pow(0.25, 0.5) * std::exp2(1.0 / 12), false));

  p.pulseWidth = 2000, p.pulseModDepth = 1000, p.pulseModSpeed = 12.5;
  const auto pw = sidPulseTable(s, step);
  EXPECT_EQ(pw[0], 2000);
  EXPECT_EQ(pw[1], 3000);
  EXPECT_EQ(pw[2], 2000);
  EXPECT_EQ(pw[3], 1000);
  p.pulseWidth = 3800;
  // 3800 + 1000 = 4800 is more than the 12-bit pulse width holds, so it stops at 4095.
  EXPECT_EQ(sidPulseTable(s, step)[1], 4095);

  s.family = Family::Amiga;
  const auto periods = amigaPeriodTable(s, step);
  ASSERT_EQ(periods.size(), 10u);
  EXPECT_EQ(periods.front(), amigaPeriod(400, false));
  // The Amiga table reaches the end pitch in its last frame, whereas the SID table stops one frame
  // short of it.
  EXPECT_EQ(periods.back(), amigaPeriod(100, false));
  step.durationMs = 20;
  EXPECT_EQ(amigaPeriodTable(s, step), std::vector<int>{amigaPeriod(400, false)});
}

TEST(SoundHardware, TheWaveProgramByFrame) {
  sid::Patch p = arcadePatch();
  p.waveTable = {{0, "noise"}, {3, "sawtooth"}, {2, "triangle"}};
  EXPECT_EQ(waveformAt(p, 0), sid::kNoise);
  EXPECT_EQ(waveformAt(p, 2), sid::kNoise);  // the steps run in order: tick 3 comes first
  // The entry for tick 2 waits behind the one for tick 3; at frame 3 both are due and the later in
  // the list wins.
  EXPECT_EQ(waveformAt(p, 3), sid::kTriangle);
  p.waveTable = {{4, "sawtooth"}};
  // Before the first entry is due, the patch's own waveform sounds.
  EXPECT_EQ(waveformAt(p, 3), sid::kPulse);
  EXPECT_EQ(waveformAt(p, 4), sid::kSawtooth);
}
