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
  // Called for every voice and sample, hence here where it can be inlined.
  double sample(int waveform, double threshold, bool ring, const Oscillator& source) const {
    if (!(waveform & 0xf0)) return -1 + 0.0;  // no generator gives 0, which reads as -1 after centring
    const int a = accumulator();
    int out = 4095;
    if (waveform & 0x10) {  // triangle
      bool fold = (a & 2048) != 0;
      if (ring) fold = ((a & 2048) != 0) == ((source.accumulator() & 2048) != 0);
      if (waveform & 0x20) fold = false;
      out &= ((fold ? a ^ 2047 : a) & 2047) * 2;
    }
    if (waveform & 0x20) out &= a;  // sawtooth
    if (waveform & 0x40) out &= a >= 4096 - static_cast<int>(std::lround(threshold * 4096)) ? 4095 : 0;  // pulse
    if (waveform & 0x80) out &= static_cast<int>(noise & 4095);  // noise
    return out / 2048.0 - 1;
  }
};

}  // namespace marrow::core::sid
