/*
 * Turns a named shape into eight harmonic strengths, and eight strengths into one cycle of signed
 * 8-bit samples. The two steps meet in the Harmonics array, where index 0 is the fundamental, so a
 * caller may edit the strengths in between. Both return an empty optional for input they don't
 * support.
 */
#include "marrow/core/music/wave_designer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrow::core::music {

std::optional<Harmonics> waveShapeHarmonics(std::string_view shape) {
  Harmonics h{};
  // Index n - 1 holds harmonic n. For the triangle, n = 3 gives 3 / 2 = 1, which is odd, hence
  // -1/9.
  for (int n = 1; n <= 8; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const bool odd = n % 2 == 1;
    if (shape == "sine") h[i] = n == 1 ? 1 : 0;
    else if (shape == "square") h[i] = odd ? 1.0 / n : 0;
    else if (shape == "saw") h[i] = 1.0 / n;
    // The triangle's odd harmonics fall with the square and alternate in sign.
    else if (shape == "triangle") h[i] = odd ? ((n / 2) % 2 ? -1.0 : 1.0) / (n * n) : 0;
    else if (shape == "pulse") h[i] = std::abs(std::sin(std::numbers::pi * n * 0.25)) / n;
    else return std::nullopt;
  }
  return h;
}

const std::vector<std::string_view>& waveShapeNames() {
  static const std::vector<std::string_view> names{"sine", "square", "saw", "triangle", "pulse"};
  return names;
}

std::optional<std::vector<std::int8_t>> designWave(const Harmonics& harmonics, int length) {
  if (length != 16 && length != 32 && length != 64) return std::nullopt;
  std::vector<double> wave(static_cast<std::size_t>(length), 0.0);
  for (int i = 0; i < length; ++i)
    for (int n = 1; n <= 8; ++n)
      wave[static_cast<std::size_t>(i)] += std::clamp(harmonics[static_cast<std::size_t>(n - 1)], -1.0, 1.0) *
                                           std::sin(2 * std::numbers::pi * n * i / length);
  double peak = 0;
  for (double v : wave) peak = std::max(peak, std::abs(v));
  std::vector<std::int8_t> out(static_cast<std::size_t>(length), 0);
  // A silent wave has no peak to divide by, so it stays all zeros.
  if (peak < 1e-9) return out;
  // Scaling by the peak puts the loudest sample at 127 or -127, so only the ratios between
  // harmonics matter.
  for (std::size_t i = 0; i < wave.size(); ++i) out[i] = static_cast<std::int8_t>(std::lround(wave[i] / peak * 127));
  return out;
}

}  // namespace marrow::core::music
