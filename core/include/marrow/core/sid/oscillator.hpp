// One voice's oscillator: phase, the 23-bit noise register and the 12-bit waveform generators
// ANDed together, with hard sync and ring modulation taken from a source voice.
#pragma once

#include <cstdint>

namespace marrow::core::sid {

struct Oscillator {
  double phase = 0;        // 0-1
  bool wrapped = false;    // the phase wrapped on this sample
  std::uint32_t noise = 8388600;

  void advance(double hz, double sampleRate);
  void syncReset() { phase = 0; }
  int accumulator() const;  // floor(phase * 4096), at most 4095
  // waveform bits as in the control register; threshold the pulse width 0-1; ring selects the
  // source's top bit for the triangle's fold.
  double sample(int waveform, double threshold, bool ring, const Oscillator& source) const;
};

}  // namespace marrow::core::sid
