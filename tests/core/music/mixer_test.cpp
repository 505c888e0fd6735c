/*
 * Renders small songs through the mixer and measures the float samples that come back: peak level,
 * zero-crossing frequency, exact silence. The helpers build a one-pattern song, place notes in its
 * cells and read a window given in seconds. The level and pitch tests compare such windows with
 * values worked out by hand at 0.12 s per row; the last two tests cover progress, cancelling, WAV
 * output and stepping a mix job by hand.
 */
#include "marrow/core/music/mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace marrow::core::music;

namespace {

// A song of one pattern, the rows given as lane → note per row.
Song songWith(int rows) {
  Song s = blankSong();
  s.patterns[0].rows.assign(static_cast<std::size_t>(rows), Row{});
  return s;
}

// Row and lane are unchecked indexes from 0, while instruments count from 1: the default matches
// the number square() gives.
void put(Song& s, int row, int lane, const char* note, int instrument = 1) {
  Cell& c = s.patterns[0].rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(lane)];
  c.note = note;
  c.instrument = instrument;
}

// Only the end is clamped to the buffer, so a window past the end gives 0, the same as silence.
double peak(const std::vector<float>& x, double from, double to) {
  double p = 0;
  for (auto i = static_cast<std::size_t>(from * play::kMixRate); i < std::min(x.size(), static_cast<std::size_t>(to * play::kMixRate)); ++i)
    p = std::max(p, std::abs(static_cast<double>(x[i])));
  return p;
}

// Rising zero crossings per second over a window: the fundamental of a plain wave.
double frequency(const std::vector<float>& x, double from, double to) {
  int crossings = 0;
  const auto a = static_cast<std::size_t>(from * play::kMixRate), b = static_cast<std::size_t>(to * play::kMixRate);
  for (std::size_t i = a + 1; i < b && i < x.size(); ++i)
    if (x[i - 1] < 0 && x[i] >= 0) ++crossings;
  // One crossing is worth 1 / (to - from) Hz: 1.7 Hz over 0.6 s but 25 Hz over 0.04 s, so short
  // windows need wide tolerances.
  return crossings / (to - from);
}

Instrument square(double sustain) {
  Instrument i = baseInstrument(1, "square");
  i.waveform = "pulse";
  i.sustain = sustain;
  i.gate = 0.8;
  return i;
}

}  // namespace

TEST(MusicMixer, ASquareNoteHasItsPitchLevelAndDecay) {
  Song s = songWith(16);  // 16 rows of 0.12 s
  s.instruments = {square(0.5)};
  put(s, 0, 0, "A-4");
  put(s, 8, 0, "OFF");  // the note lasts 8 rows: 0.96 s, gate at 0.768 s
  const auto mix = mixSong(s);
  ASSERT_FALSE(mix.cancelled);
  EXPECT_EQ(mix.samples.size(), static_cast<std::size_t>(16 * 0.12 * play::kMixRate));
  EXPECT_NEAR(peak(mix.samples, 0.1, 0.7), 0.15, 1e-4);  // min(0.24, max(0.02, 0.5 × 0.3))
  EXPECT_NEAR(frequency(mix.samples, 0.1, 0.7), 440, 4);
  EXPECT_LT(peak(mix.samples, 0, 0.004), 0.15);  // the 5 ms rise
  // Exponential towards 0.0001 over the rest of the note plus the release (0.192 + 0.12 s).
  const double mid = peak(mix.samples, 0.9, 0.93);
  // The fade runs from 0.768 to 1.08 s, so 0.9 s is 42% through it: 0.15 × (0.0001 / 0.15)^0.42 ≈
  // 0.007, between the two bounds.
  EXPECT_LT(mid, 0.05);
  EXPECT_GT(mid, 0.005);
  EXPECT_LT(peak(mix.samples, 1.07, 1.2), 0.0015);
  EXPECT_EQ(peak(mix.samples, 1.2, 1.92), 0.0);
}

TEST(MusicMixer, LevelsAreClampedAndDisabledLanesAreSilent) {
  const struct {
    double sustain, peak;
  } cases[] = {{1.0, 0.24}, {0.02, 0.02}, {0.4, 0.12}};
  // Times 0.3, the sustains give 0.3, 0.006 and 0.12: the first is cut to the ceiling, the second
  // lifted to the floor, the third kept.
  for (const auto& c : cases) {
    Song s = songWith(8);
    s.instruments = {square(c.sustain)};
    put(s, 0, 1, "C-4");
    EXPECT_NEAR(peak(mixSong(s).samples, 0.1, 0.5), c.peak, 1e-4) << c.sustain;
    // Lane 1 holds the only note, so turning its track off must leave exact zeros.
    s.tracks[1].enabled = false;
    EXPECT_EQ(peak(mixSong(s).samples, 0, 0.96), 0.0) << c.sustain;
  }
}

TEST(MusicMixer, ArpeggioStepsEveryFortyMillisecondsAndVibratoWaitsForItsDelay) {
  Song s = songWith(16);
  Instrument arp = square(0.5);
  arp.arpeggio = {0, 12};
  s.instruments = {arp};
  put(s, 0, 0, "A-3");  // 220 Hz, then 440 Hz
  const auto mix = mixSong(s).samples;
  EXPECT_NEAR(frequency(mix, 0.0, 0.04), 220, 30);
  EXPECT_NEAR(frequency(mix, 0.04, 0.08), 440, 30);
  EXPECT_NEAR(frequency(mix, 0.08, 0.12), 220, 30);

  Song v = songWith(16);
  Instrument vib = square(0.5);
  vib.vibratoDepth = 4;  // 96 cents
  vib.vibratoSpeed = 2;
  vib.vibratoDelay = 10;  // 200 ms
  v.instruments = {vib};
  put(v, 0, 0, "A-4");
  const auto wobble = mixSong(v).samples;
  EXPECT_NEAR(frequency(wobble, 0.0, 0.2), 440, 6);
  // A quarter cycle after the delay the pitch is near its top, 440 × 2^(96/1200).
  EXPECT_GT(frequency(wobble, 0.26, 0.39), 455);
}

TEST(MusicMixer, SampledNotesLoopAtTheirPeriodAndFollowTheirEnvelope) {
  Song s = songWith(16);
  s.instruments = {square(1.0)};
  s.instruments[0].sample = 7;
  std::vector<std::int8_t> cycle(16);
  // Eight high bytes then eight low ones make one rising crossing per loop, so the measured
  // frequency is the byte rate divided by 16.
  for (int i = 0; i < 16; ++i) cycle[static_cast<std::size_t>(i)] = i < 8 ? 100 : -100;
  AmigaSample sample = makeSample(7, "cycle", cycle);
  sample.loopStartBytes = 0;
  sample.loopLengthBytes = 16;
  s.amigaSamples = {sample};
  put(s, 0, 0, "C-4");
  Cell& c = s.patterns[0].rows[0][0];
  c.period = 400;  // a module's own period: 3546895 / 400 / 16 bytes ≈ 554 Hz
  const auto mix = mixSong(s).samples;
  EXPECT_NEAR(frequency(mix, 0.1, 1.0), 3546895.0 / 400 / 16, 6);
  EXPECT_NEAR(peak(mix, 0.1, 1.0), 0.3 * 100 / 128.0, 0.01);  // min(0.3, level × 0.4)
  EXPECT_GT(peak(mix, 1.85, 1.92), 0.0);                        // loops to the end of the song

  s.instruments[0].envelope = envelopePreset("perc");  // 64, 24, 0, 0 over 0, 4, 8, 0 ticks
  const auto perc = mixSong(s).samples;
  const double top = peak(perc, 0.0, 0.01);
  EXPECT_NEAR(top, 0.3 * 100 / 128.0, 0.01);
  // A tick is 20 ms here, so the envelope reaches 24 at 80 ms and 0 at 240 ms; from then on the
  // note is silent although its sample loops.
  EXPECT_NEAR(peak(perc, 0.078, 0.082) / top, 24 / 64.0, 0.05);
  EXPECT_EQ(peak(perc, 0.25, 1.92), 0.0);
}

TEST(MusicMixer, ProgressCanCancelAndTheWavCarriesTheMix) {
  Song s = songWith(64);
  for (int r = 0; r < 64; ++r) put(s, r, r % 4, "C-4", 1 + r % 4);
  std::vector<double> seen;
  const auto done = mixSong(s, [&](double f) {
    seen.push_back(f);
    return true;
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Returning false stops the mix, here at the first report of 0.5 or more, and no partial samples
  // are handed back.
  const auto stopped = mixSong(s, [](double f) { return f < 0.5; });
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_TRUE(stopped.samples.empty());
  const auto wav = play::mixWav(done);
  // A plain WAV header takes 44 bytes, so anything longer carries sample data.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(play::mixStatus(64), "Mixing 64 rows…");
  EXPECT_EQ(play::mixStatus(64, 50), "Mixing 64 rows… 50%");
}

TEST(MusicMixer, TheOpeningMixedAloneIsTheFullMixsOpening) {
  Song s = songWith(32);
  for (int r = 0; r < 32; r += 3) put(s, r, r % 4, r % 2 ? "E-4" : "C-3", 1 + r % 4);
  const auto full = mixSong(s).samples;
  play::MixJob head(playView(s), 1.0);
  // step returns true once the job is finished, so the samples are read only after this loop.
  while (!head.step(4)) {
  }
  ASSERT_EQ(head.samples().size(), static_cast<std::size_t>(play::kMixRate));
  ASSERT_GT(full.size(), head.samples().size());
  // Compared exactly, without tolerance: the time limit may shorten the mix but not alter a
  // sample. The size checks above keep both indexes in range.
  for (std::size_t i = 0; i < head.samples().size(); ++i) ASSERT_EQ(head.samples()[i], full[i]) << i;
}
