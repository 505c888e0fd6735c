// One voice's oscillator: phase, the 23-bit noise register and the 12-bit waveform generators
// ANDed together, with hard sync and ring modulation taken from a source voice.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace marrow::core::sid {

struct Oscillator {
  double phase = 0;        // 0-1
  bool wrapped = false;    // the phase wrapped on this sample
  std::uint32_t noise = 8388600;

  void advance(double hz, double sampleRate) {
    phase += hz / sampleRate;
    wrapped = phase >= 1 || phase < 0;
    if (wrapped) {
      phase -= std::floor(phase);
      noise = ((noise << 1) | (((noise >> 22) ^ (noise >> 17)) & 1)) & 0x7fffff;
    }
  }
  void syncReset() { phase = 0; }
  int accumulator() const { return std::min(4095, static_cast<int>(phase * 4096)); }  // phase is never negative
  // waveform bits as in the control register; threshold the pulse width 0-1; ring selects the
  // source's top bit for the triangle's fold.
  double sample(int waveform, double threshold, bool ring, const Oscillator& source) const;
};

}  // namespace marrow::core::sid
