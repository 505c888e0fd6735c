/*
 * Renders short sounds and measures the samples for level, pitch and timing, so no stored
 * reference audio is needed. Most tests build a one-step sound of known frequency and length,
 * change a few fields, call renderSound and pass a stretch of the result to the helpers. Stretches
 * are given in seconds and often sit just inside or outside an edge, so rounding there does not
 * matter.
 */
#include "marrow/core/sound/preview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace marrow::core::sound;

namespace {

Sound steady(Family f, double hz, double ms = 400) {
  Sound s = blankSound(f, "Tone");
  s.steps[0].startHz = s.steps[0].endHz = hz;
  s.steps[0].durationMs = ms;
  s.steps[0].volume = 1;
  return s;
}

std::size_t at(double seconds) { return static_cast<std::size_t>(seconds * kSoundRate); }

// The upper bound is clamped to the buffer, and a stretch starting past the end gives 0, so a
// silence check needs a start inside the buffer to mean anything.
double peak(const std::vector<float>& v, std::size_t from, std::size_t to) {
  double p = 0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, static_cast<double>(std::abs(v[i])));
  return p;
}

// Rising zero crossings a second over a stretch: the pitch of a steady tone.
double pitchOf(const std::vector<float>& v, std::size_t from, std::size_t to) {
  int rises = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (v[i - 1] < 0 && v[i] >= 0) ++rises;
  // One crossing more or less shifts the result by 1 / length: about 3.3 Hz over 0.3 s and 10 Hz
  // over 0.1 s. The end is not clamped, so it must lie within the buffer.
  return rises * static_cast<double>(kSoundRate) / (to - from);
}

}  // namespace

TEST(SoundPreview, TheBufferRunsOnePointTwoSecondsPastTheSteps) {
  for (Family f : {Family::C64, Family::Nes, Family::Atari7800, Family::Amiga}) {
    Sound s = blankSound(f);
    s.steps.push_back(s.steps[0]);
    s.steps[1].durationMs = 250;
    // A blank sound's step lasts 180 ms, so 180 + 250 = 430 ms gives the 0.43.
    EXPECT_EQ(renderSound(s).size(), static_cast<std::size_t>(std::ceil((0.43 + 1.2) * kSoundRate))) << familyId(f);
  }
}

TEST(SoundPreview, EachChipPlaysItsStepsPitch) {
  const std::pair<Family, const char*> cases[] = {
      {Family::Nes, "pulse1"}, {Family::Nes, "triangle"}, {Family::Atari7800, "pulse2"}, {Family::Amiga, "pulse1"}, {Family::C64, "pulse1"}};
  for (const auto& [family, channel] : cases) {
    SCOPED_TRACE(std::string(familyId(family)) + " " + channel);
    Sound s = steady(family, 330);
    s.steps[0].channel = channel;
    // 45 ticks of 20 ms are 900 ms, longer than the 400 ms step, so the gate stays open while the
    // pitch is measured.
    s.sid.instrument.gateTicks = 45;
    const auto v = renderSound(s);
    // The Paula tone is the period's pitch, a little off the asked-for frequency.
    const double expected = family == Family::Amiga ? amigaPeriodHz(amigaPeriod(330, false), false) : 330;
    EXPECT_NEAR(pitchOf(v, at(0.05), at(0.35)), expected, 8);
    EXPECT_GT(peak(v, at(0.05), at(0.35)), 0.05);
  }
}

TEST(SoundPreview, TheSweepMovesThePitchFromStartToEnd) {
  for (Family f : {Family::Nes, Family::Amiga, Family::C64}) {
    SCOPED_TRACE(std::string(familyId(f)));
    Sound s = steady(f, 200, 800);
    s.steps[0].endHz = 800;
    s.sid.instrument.gateTicks = 45;
    const auto v = renderSound(s);
    const double early = pitchOf(v, at(0.02), at(0.12));
    // The windows are centred on 70 ms and 730 ms of the 800 ms step, close enough to its ends for
    // the limits of 300 and 600 Hz to separate them.
    const double late = pitchOf(v, at(0.68), at(0.78));
    EXPECT_LT(early, 300);
    EXPECT_GT(late, 600);
  }
}

TEST(SoundPreview, ApuAndPaulaStepsEndWithTheStepWhileTheSidReleases) {
  Sound nes = steady(Family::Nes, 440, 200);
  auto v = renderSound(nes);
  EXPECT_LT(peak(v, at(0.199), at(0.2)), 0.01);  // the fall reaches 0.001 at the end
  EXPECT_EQ(peak(v, at(0.21), v.size()), 0);

  Sound amiga = steady(Family::Amiga, 440, 200);
  amiga.amiga.masterVolume = 32;
  amiga.steps[0].volume = 0.5;
  v = renderSound(amiga);
  // Master volume out of 64, step volume and a fixed scale multiply: 0.5 * 0.5 * 0.32 = 0.08.
  EXPECT_NEAR(peak(v, 0, at(0.2)), 32 / 64.0 * 0.5 * 0.32, 1e-6);
  EXPECT_EQ(peak(v, at(0.201), v.size()), 0);

  Sound sid = steady(Family::C64, 440, 200);
  sid.sid.instrument.release = 9;  // 750 ms
  sid.sid.instrument.gateTicks = 45;
  v = renderSound(sid);
  EXPECT_GT(peak(v, at(0.25), at(0.3)), 0.05);
  EXPECT_GT(peak(v, at(0.8), at(0.9)), 0);
  // The end of the 200 ms step starts the release although the gate would last 900 ms; 200 + 750 =
  // 950 ms, so 960 ms onward is exactly silent.
  EXPECT_EQ(peak(v, at(0.96), v.size()), 0);
  sid.sid.masterVolume = 0;
  EXPECT_EQ(peak(renderSound(sid), 0, v.size()), 0);
}

TEST(SoundPreview, TheSidGateClosesAfterItsTicks) {
  Sound s = steady(Family::C64, 440, 600);
  auto& p = s.sid.instrument;
  p.attack = 0, p.decay = 0, p.sustain = 15, p.release = 0;  // 6 ms release
  p.gateTicks = 5;                                            // 100 ms
  const auto v = renderSound(s);
  EXPECT_GT(peak(v, at(0.05), at(0.09)), 0.2);
  // The 100 ms gate and 6 ms release end at 106 ms, although the step runs on to 600 ms.
  EXPECT_EQ(peak(v, at(0.11), v.size()), 0);
}

TEST(SoundPreview, TheFilterShapesOnlyARoutedPatch) {
  auto energyAbove = [](const std::vector<float>& v) {  // first difference: the highs
    double e = 0;
    for (std::size_t i = at(0.05); i < at(0.35); ++i) e += std::pow(v[i] - v[i - 1], 2);
    return e;
  };
  Sound s = steady(Family::C64, 220, 400);
  s.sid.instrument.waveform = "sawtooth";
  s.sid.instrument.gateTicks = 45;
  s.sid.filter = {"lowpass", 100, 0};
  const double dry = energyAbove(renderSound(s));
  s.sid.instrument.filter = true;
  const double wet = energyAbove(renderSound(s));
  EXPECT_LT(wet, dry / 10);
  s.sid.filter.mode = "off";
  // Mode off bypasses the filter though the patch is still routed; the dry render had the lowpass
  // set but was not routed.
  EXPECT_DOUBLE_EQ(energyAbove(renderSound(s)), dry);
}

TEST(SoundPreview, NoiseIsBroadbandAndTheWavIsStereoSixteenBit) {
  Sound s = steady(Family::Nes, 440, 300);
  s.steps[0].channel = "noise";
  const auto v = renderSound(s);
  EXPECT_GT(pitchOf(v, at(0.05), at(0.25)), 3000);  // no pitch: crossings everywhere
  const auto wav = renderSoundWav(s);
  ASSERT_EQ(wav.size(), 44 + v.size() * 4);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVE", 4), 0);
  EXPECT_EQ(wav[22], 2);  // channels
  EXPECT_EQ(renderSound(s), v);  // the same sound renders the same samples
}
