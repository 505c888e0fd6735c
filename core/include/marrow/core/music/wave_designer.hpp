// The Amiga waveform designer: a single cycle of 16, 32 or 64 signed bytes drawn from eight
// harmonic amplitudes, and the harmonics of the shapes it starts from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace marrow::core::music {

using Harmonics = std::array<double, 8>;

// sine, square, saw, triangle, pulse (a quarter-duty pulse); absent for another name.
std::optional<Harmonics> waveShapeHarmonics(std::string_view shape);
const std::vector<std::string_view>& waveShapeNames();

// One cycle: the sum of the harmonics (each clamped to -1..1) scaled so its peak is 127;
// silence when they are all 0. Absent for a length other than 16, 32 or 64.
std::optional<std::vector<std::int8_t>> designWave(const Harmonics& harmonics, int length);

}  // namespace marrow::core::music
