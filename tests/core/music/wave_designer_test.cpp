#include "marrow/core/music/wave_designer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace marrow::core::music;

TEST(MusicWaveDesigner, StartingShapesDrawTheirWaveforms) {
  const auto sine = designWave(*waveShapeHarmonics("sine"), 16);
  ASSERT_TRUE(sine);
  EXPECT_EQ(*sine, (std::vector<std::int8_t>{0, 49, 90, 117, 127, 117, 90, 49, 0, -49, -90, -117, -127, -117, -90, -49}));
  // A square's odd harmonics give a flat top and bottom: every byte of each half has one sign.
  const auto square = *designWave(*waveShapeHarmonics("square"), 32);
  EXPECT_TRUE(std::all_of(square.begin() + 1, square.begin() + 16, [](int v) { return v > 40; }));
  EXPECT_TRUE(std::all_of(square.begin() + 17, square.end(), [](int v) { return v < -40; }));
  // A saw rises through the cycle and drops once.
  const auto saw = *designWave(*waveShapeHarmonics("saw"), 64);
  int drops = 0;
  for (std::size_t i = 1; i < saw.size(); ++i) drops += saw[i] < saw[i - 1] - 60;
  EXPECT_LE(drops, 2);
  for (auto name : waveShapeNames()) {
    int peak = 0;
    // Held in a local: a range-for over *optional would outlive the optional it points into.
    const auto wave = designWave(*waveShapeHarmonics(name), 32);
    for (int v : *wave) peak = std::max(peak, std::abs(v));
    EXPECT_EQ(peak, 127) << name;  // every shape uses the whole 8-bit range
  }
  EXPECT_FALSE(waveShapeHarmonics("wobble"));
}

TEST(MusicWaveDesigner, LengthsAndSilence) {
  const Harmonics none{};
  EXPECT_EQ(*designWave(none, 16), std::vector<std::int8_t>(16, 0));
  for (int bad : {0, 8, 24, 128}) EXPECT_FALSE(designWave(none, bad)) << bad;
  Harmonics loud{};
  loud[1] = 5;  // clamped to 1: the same wave as 1
  Harmonics one{};
  one[1] = 1;
  EXPECT_EQ(*designWave(loud, 32), *designWave(one, 32));
}
