/*
 * Checks the software SID behind the preview from the inside out: oscillator, filter, output stage
 * and envelope alone, then whole renders, the WAV bytes and the wording shown for long songs. The
 * part tests set state directly and compare with values worked out from 12-bit arithmetic or stage
 * times. The render tests build a tune, pass it through renderPreview() or a sliced
 * PreviewRenderer, and judge loudness, length or exact samples. Everything counts in samples at
 * 44100 a second.
 */
#include "marrow/core/sid/preview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace marrow::core::sid;

namespace {

// The note names instrument 1, which is instruments[0], so the waveform and routing set here are
// the ones heard. Routing belongs to the instrument, the filter mode to the whole tune.
Tune oneNote(const std::string& wave, bool routed, const std::string& mode) {
  Tune t = blankTune();
  t.instruments[0].waveform = wave;
  t.instruments[0].filter = routed;
  t.instruments[0].gateTicks = 32;
  t.filter.mode = mode;
  t.patterns[0].rows[0][0] = {"A-4", 1, ""};
  return t;
}

// Root mean square from index from onwards. The divisor is at least 1, so an empty render gives 0
// and not a division by zero.
double rms(const std::vector<float>& s, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < s.size(); ++i) sum += s[i] * s[i];
  return std::sqrt(sum / std::max<std::size_t>(1, s.size() - from));
}

}  // namespace

TEST(SidOscillator, TwelveBitGeneratorsAndTheirAnd) {
  Oscillator o, src;
  o.phase = 0.5;  // accumulator 2048
  EXPECT_DOUBLE_EQ(o.sample(kSawtooth, 0.5, false, src), 0);
  // At 2048 the top bit is set, so the lower 11 bits are inverted: 0 becomes 2047, doubled 4094,
  // just under full level. Without the fold the result would be -1.
  EXPECT_DOUBLE_EQ(o.sample(kTriangle, 0.5, false, src), ((2048 ^ 2047) & 2047) * 2 / 2048.0 - 1);
  // The edge itself counts as high: width 0.5 puts the threshold at 2048, exactly where the
  // accumulator stands.
  EXPECT_DOUBLE_EQ(o.sample(kPulse, 0.5, false, src), 4095 / 2048.0 - 1);
  EXPECT_DOUBLE_EQ(o.sample(kPulse, 0.6, false, src), 4095 / 2048.0 - 1);
  EXPECT_DOUBLE_EQ(o.sample(kPulse, 0.4, false, src), -1);  // high only from 4096 - 1638
  o.phase = 0.25;  // 1024: below the 0.5 threshold's edge at 2048
  EXPECT_DOUBLE_EQ(o.sample(kPulse, 0.5, false, src), -1);
  // Combined waveforms are ANDed as 12-bit values before scaling. The sawtooth gives 1024 and the
  // triangle 2048, which share no bit, so the result is 0 and the sample -1.
  EXPECT_DOUBLE_EQ(o.sample(kSawtooth | kTriangle, 0.5, false, src), (1024 & 2048) / 2048.0 - 1);
  EXPECT_DOUBLE_EQ(o.sample(0, 0.5, false, src), -1);
  // Ring: the fold follows whether the two top bits agree.
  o.phase = 0.25;
  src.phase = 0.75;
  EXPECT_DOUBLE_EQ(o.sample(kTriangle, 0.5, true, src), 0);  // top bits differ: no fold
  src.phase = 0.25;
  EXPECT_DOUBLE_EQ(o.sample(kTriangle, 0.5, true, src), ((1024 ^ 2047) & 2047) * 2 / 2048.0 - 1);
  // Noise shifts only on a wrap, taking bit 22 XOR bit 17.
  Oscillator n;
  n.advance(100, 44100);
  EXPECT_EQ(n.noise, 8388600u);
  n.phase = 0.999;
  // 441 / 44100 adds 0.01, taking the phase from 0.999 past 1, whereas the first advance added
  // only about 0.002 and left the noise register alone.
  n.advance(441, 44100);
  EXPECT_TRUE(n.wrapped);
  const std::uint32_t start = 8388600;
  // Bits 22 and 17 of the start value are both 1, so a 0 is shifted in; the mask keeps the
  // register at 23 bits.
  EXPECT_EQ(n.noise, ((start << 1) | (((start >> 22) ^ (start >> 17)) & 1)) & 0x7fffff);
}

TEST(SidFilter, CornersAndTheWebPlatformsBiquad) {
  EXPECT_DOUBLE_EQ(cornerFrequency(8580, 2047), 12030);
  EXPECT_DOUBLE_EQ(cornerFrequency(6581, 0), 90);
  EXPECT_DOUBLE_EQ(cornerFrequency(6581, 2047), 8290);
  EXPECT_DOUBLE_EQ(filterQ(15), 14);
  // In both combined modes the band-pass part gives way, since one biquad can have only one type.
  EXPECT_EQ(biquadTypeForMode("bandpass+highpass"), BiquadType::Highpass);
  EXPECT_EQ(biquadTypeForMode("lowpass+bandpass"), BiquadType::Lowpass);
  // The low-pass Q is in decibels: at the corner the gain is 10^(Q/20).
  auto gainAt = [](BiquadType type, double f, double q) {
    Biquad b;
    b.configure(type, 1000, q, 44100);
    double peak = 0;
    for (int i = 0; i < 44100; ++i) {
      double y = b.process(std::sin(2 * std::numbers::pi * f * i / 44100));
      // Peaks count only in the second half of the one-second run, once the filter's start-up
      // transient has died away.
      if (i > 22050) peak = std::max(peak, std::abs(y));
    }
    return peak;
  };
  EXPECT_NEAR(gainAt(BiquadType::Lowpass, 1000, 6), std::pow(10, 6 / 20.0), 0.02);
  EXPECT_NEAR(gainAt(BiquadType::Lowpass, 50, 0), 1, 0.01);
  EXPECT_LT(gainAt(BiquadType::Highpass, 50, 0), 0.01);
  EXPECT_NEAR(gainAt(BiquadType::Bandpass, 1000, 2), 1, 0.01);
  EXPECT_LT(gainAt(BiquadType::Notch, 1000, 2), 0.01);
  EXPECT_NEAR(gainAt(BiquadType::Peaking, 3000, 2), 1, 0.01);  // no gain set: flat, as on the web
}

TEST(SidOutputStage, CurveAndLookup) {
  auto curve = softClipCurve(6581);
  ASSERT_EQ(curve.size(), 1024u);
  EXPECT_FLOAT_EQ(curve.front(), -1);
  EXPECT_FLOAT_EQ(curve.back(), 1);
  const double x = 0.5;
  const double k = 0.5;
  EXPECT_NEAR(shapeSample(curve, x), (std::numbers::pi + k) * x / (std::numbers::pi + k * x), 1e-4);
  EXPECT_FLOAT_EQ(shapeSample(curve, 3), 1);
  EXPECT_FLOAT_EQ(shapeSample(curve, -3), -1);
  // Through the oversampled stage a slow signal comes out shaped, not lost.
  OutputStage stage(8580);
  double last = 0;
  // Holding the input steady for 200 samples lets the stage settle, so the last output can be
  // compared with the curve's value for 0.5.
  for (int i = 0; i < 200; ++i) last = stage.process(0.5);
  EXPECT_NEAR(last, (std::numbers::pi + 0.2) * 0.5 / (std::numbers::pi + 0.1), 0.01);
}

TEST(SidEnvelope, StagesFollowTheTables) {
  Envelope e;
  e.set(0, 0, 7, 0);  // attack 2 ms, decay 6 ms to 7/15, release 6 ms
  e.gateOn();
  // 2 ms is 88.2 samples, so step 88 is still in the attack and step 90 is past it. The 6 ms
  // stages take about 265 samples, which the loops of 441 and 300 below more than cover.
  for (int i = 0; i < 88; ++i) e.step(1 / 44100.0);
  EXPECT_EQ(e.stage, EnvelopeStage::Attack);
  for (int i = 0; i < 2; ++i) e.step(1 / 44100.0);
  EXPECT_EQ(e.stage, EnvelopeStage::Decay);
  for (int i = 0; i < 441; ++i) e.step(1 / 44100.0);
  EXPECT_EQ(e.stage, EnvelopeStage::Sustain);
  EXPECT_DOUBLE_EQ(e.level, 7 / 15.0);
  e.gateOff();
  for (int i = 0; i < 300; ++i) e.step(1 / 44100.0);
  EXPECT_EQ(e.stage, EnvelopeStage::Off);
  EXPECT_EQ(e.level, 0);
}

TEST(SidPreview, FilterRoutingAndSilenceWhenTheModeIsOff) {
  auto loud = renderPreview(oneNote("sawtooth", false, "off"), {std::nullopt, 1.0, 0});
  EXPECT_GT(rms(loud), 0.02);
  auto muted = renderPreview(oneNote("sawtooth", true, "off"), {std::nullopt, 1.0, 0});
  // A routed voice reaches the output only through the filter, so with the mode off nothing is
  // heard.
  EXPECT_LT(rms(muted), 1e-6);
  // A low-pass at the lowest corner takes most of a bright sawtooth away.
  Tune dark = oneNote("sawtooth", true, "lowpass");
  dark.filter.cutoff = 0;
  EXPECT_LT(rms(renderPreview(dark, {std::nullopt, 1.0, 0})), rms(loud) * 0.5);
  Tune voiceOff = oneNote("sawtooth", false, "off");
  voiceOff.voiceEnabled[0] = false;
  EXPECT_LT(rms(renderPreview(voiceOff, {std::nullopt, 1.0, 0})), 1e-6);
}

TEST(SidPreview, SlicesGiveTheSameSamplesAsOneRender) {
  Tune t = demoTune();
  PreviewOptions opts{std::nullopt, 3.0, 0};
  auto whole = renderPreview(t, opts);
  EXPECT_EQ(whole.size(), static_cast<std::size_t>(std::ceil(3.0 * 44100)));
  PreviewRenderer r(t, opts);
  int slices = 0;
  while (!r.renderSlice(10000)) ++slices;
  // Only calls that return false are counted: 132300 samples are 13 slices of 10000, and a 14th
  // call renders the last 2300 and returns true.
  EXPECT_EQ(slices, 13);
  // Exact equality, not a tolerance: oscillator, envelope and filter state must carry over
  // unchanged from one slice to the next.
  EXPECT_EQ(r.samples(), whole);
  for (float s : whole) ASSERT_LE(std::abs(s), 1.0f);
}

TEST(SidPreview, NothingToPlayAndBufferFigures) {
  Tune t = blankTune();
  t.patterns[0].rows.clear();
  try {
    PreviewRenderer r(t);
    FAIL();
  } catch (const TuneError& e) {
    EXPECT_STREQ(e.what(), "Add an enabled pattern with rows before playing");
  }
  EXPECT_DOUBLE_EQ(previewBufferBytes(1), 44100 * 12);  // the "529 KB" a second
  Tune p = demoTune();
  // With a pattern chosen and no length given, the render lasts exactly that pattern's 32 rows.
  auto one = renderPreview(p, {1, std::nullopt, 0});
  EXPECT_EQ(one.size(), static_cast<std::size_t>(std::ceil(32 * timing(p).rowSeconds * 44100)));
}

TEST(SidWav, SixteenBitStereo) {
  auto wav = encodeWav({-1.0f, 1.0f, 0.5f, -2.0f});
  ASSERT_EQ(wav.size(), 44u + 16);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  EXPECT_EQ(wav[22], 2);                                   // channels
  EXPECT_EQ(wav[24] | wav[25] << 8, 44100);               // rate
  EXPECT_EQ(wav[34], 16);                                  // bits
  // i counts 16-bit values after the 44-byte header, left and right in turn, so input sample n
  // sits at 2n and 2n + 1.
  auto at = [&](int i) { return static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8); };
  EXPECT_EQ(at(0), -32768);
  EXPECT_EQ(at(1), -32768);  // both channels equal
  // Negative samples scale by 32768 and positive ones by 32767, so +1 does not overflow. 0.5 gives
  // 16383.5, cut to 16383.
  EXPECT_EQ(at(2), 32767);
  EXPECT_EQ(at(4), 16383);
  EXPECT_EQ(at(6), -32768);  // clamped
}

namespace {

// FNV-1a over the samples' bits: any change to a single sample changes it.
std::uint64_t fingerprint(const std::vector<float>& samples) {
  std::uint64_t h = 1469598103934665603ull;
  for (float f : samples) {
    // Copies the float's bits without breaking aliasing rules. They are then hashed low byte first
    // by shifting, so the machine's byte order does not matter.
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
  }
  return h;
}

}  // namespace

// Pins the rendered samples of two songs, so that making the renderer faster provably leaves
// every sample as it was.
TEST(SidPreview, RenderedSongsKeepEverySample) {
  const Tune demo = demoTune();
  Tune busy = demoTune();
  busy.model = 8580;
  busy.filter.mode = "notch";
  for (auto& p : busy.instruments) {
    p.pulseModDepth = 600;
    p.pulseModSpeed = 3.5;
    p.filter = true;
  }
  busy.instruments[0].sync = true;
  busy.instruments[1].ringMod = true;
  // Ring modulation acts on the triangle's fold, so this instrument needs a triangle for it to be
  // heard.
  busy.instruments[1].waveform = "triangle";
  const auto a = renderPreview(demo, {std::nullopt, 12.0, 0});
  const auto b = renderPreview(busy, {std::nullopt, 12.0, 0});
  ASSERT_EQ(a.size(), 12u * 44100);
  // Keeps the fingerprints below from pinning a silent render.
  EXPECT_GT(rms(a), 0.01);
  EXPECT_GT(rms(b), 0.01);
  // Even a reordered floating-point sum that rounds differently changes this value. Replace it
  // only when the sound is meant to change.
  EXPECT_EQ(fingerprint(a), 0x3e3a9e223e582755ull);
  EXPECT_EQ(fingerprint(b), 0x2a6c0313bbf3cb08ull);
}

TEST(SidPreviewWording, LongSongsAndTheRenderStatus) {
  // 64 MB of buffers is 126.8 s; 32 MB is 63.4 s.
  struct Case {
    double seconds;
    bool isLong;
    const char* status;  // with no percent yet
  };
  // Minutes appear from 60 s and are rounded up, so 63.4 s reads 2 min. The limits are on bytes at
  // 529200 a second, with an MB of 1048576: 126.8 s is just under 64 MB, 126.9 s just over.
  const Case cases[] = {
      {59.9, false, "Rendering SID preview… This may take a moment."},
      {60, false, "Rendering SID preview… 1 min This may take a moment."},
      {63.4, false, "Rendering SID preview… 2 min This may take a moment."},
      {63.5, false, "Rendering SID preview… 2 min · ~32 MB audio buffers This may take a moment."},
      {126.8, false, "Rendering SID preview… 3 min · ~64 MB audio buffers This may take a moment."},
      {126.9, true, "Rendering SID preview… 3 min · ~64 MB audio buffers This may take a moment."},
      {180, true, "Rendering SID preview… 3 min · ~91 MB audio buffers This may take a moment."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(previewPlan(c.seconds).isLong, c.isLong);
    EXPECT_EQ(renderStatus(c.seconds, std::nullopt), c.status);
  }
  EXPECT_EQ(renderStatus(120, 37), "Rendering SID preview… 37% 2 min · ~61 MB audio buffers This may take a moment.");
  EXPECT_EQ(renderStatus(3.84, 52), "Rendering SID preview… 52% This may take a moment.");

  const PreviewPlan three = previewPlan(182.4);
  EXPECT_EQ(three.dialogText, "The song is 3:02 long, and the preview holds it as about 92 MB of sample buffers.");
  EXPECT_EQ(three.longStatus, "This song is 3.0 minutes long - about 92 MB of preview buffers. It can play the first 2 minutes.");
  EXPECT_EQ(three.cappedStatus, "Playing the first 2 minutes of 3.0 minutes - the rest of the song is not rendered.");
  for (const char* figure : {"44,100", "three voices", "four bytes a sample", "529 KB"}) EXPECT_NE(three.explanation.find(figure), std::string::npos) << figure;
  // 125 s is over two minutes but under 64 MB, so there is no dialog.
  EXPECT_EQ(previewPlan(125).dialogText, "");
}
