/*
 * Turns the oscillator's current position into a level from -1 to just under 1, combining the
 * selected generators by bitwise AND instead of adding them.
 */
#include "marrow/core/sid/oscillator.hpp"

#include <algorithm>
#include <cmath>

#include "marrow/core/sid/tune.hpp"

namespace marrow::core::sid {

double Oscillator::sample(int waveform, double threshold, bool ring, const Oscillator& source) const {
  if (!(waveform & 0xf0)) return -1 + 0.0;  // no generator gives 0, which reads as -1 after centring
  const int a = accumulator();
  int out = 4095;
  if (waveform & kTriangle) {
    bool fold = (a & 2048) != 0;
    if (ring) fold = ((a & 2048) != 0) == ((source.accumulator() & 2048) != 0);
    if (waveform & kSawtooth) fold = false;
    out &= ((fold ? a ^ 2047 : a) & 2047) * 2;
  }
  if (waveform & kSawtooth) out &= a;
  // A threshold of 0.25 gives 1024, so the pulse is high from position 3072 upwards.
  if (waveform & kPulse) out &= a >= 4096 - static_cast<int>(std::lround(threshold * 4096)) ? 4095 : 0;
  if (waveform & kNoise) out &= static_cast<int>(noise & 4095);
  return out / 2048.0 - 1;
}

}  // namespace marrow::core::sid
