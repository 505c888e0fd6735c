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

 private:
  static constexpr int kTaps = 31;
  std::vector<float> curve_;
  std::array<double, kTaps> up_{};    // history of the zero-stuffed input
  std::array<double, kTaps> down_{};  // history of the shaped signal
  int upAt_ = 0, downAt_ = 0;
  std::array<double, kTaps> taps_{};
  std::array<int, kTaps> nonZero_{};  // a half-band filter's every other tap is zero
  int nonZeroCount_ = 0;
  double fir(std::array<double, kTaps>& history, int& at, double x);
};

}  // namespace marrow::core::sid
