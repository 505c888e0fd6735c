// What follows the mix: the soft clipper as a WaveShaperNode curve with two-times oversampling,
// then the master gain.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace marrow::core::sid {

std::vector<float> softClipCurve(int model);  // 1024 points over -1 to 1
// The web platform's curve lookup: linear interpolation, ends held.
inline double shapeSample(const std::vector<float>& curve, double x) {
  const int n = static_cast<int>(curve.size());
  const double v = (n - 1) / 2.0 * (x + 1);
  if (v <= 0) return curve.front();
  if (v >= n - 1) return curve.back();
  const int k = static_cast<int>(v);
  const double f = v - k;
  return (1 - f) * curve[k] + f * curve[k + 1];
}

class OutputStage {
 public:
  explicit OutputStage(int model);
  double process(double x);  // one sample in, one out, at the outer rate
  // A block of samples, the same as process() on each in turn; the samples' sums do not wait on
  // one another, so a block runs several times faster than as many single calls.
  void processBlock(const double* in, double* out, std::size_t count);

 private:
  // A 31-tap half-band low-pass: its centre tap is 1/2 and every other tap is zero, so the
  // interpolation and decimation each reduce to 16 products on one phase plus a delayed copy.
  static constexpr int kTaps = 31;
  static constexpr int kPhase = 16;  // the taps at even indices
  std::vector<float> curve_;
  std::array<double, kPhase> even_{};
  // Histories, oldest first: the last kPhase - 1 inputs (doubled), shaped even samples and
  // shaped odd samples, followed while a block runs by the block's own.
  std::vector<double> in_, shapedA_, shapedB_;
  double centre_ = 0.5;
};

}  // namespace marrow::core::sid
