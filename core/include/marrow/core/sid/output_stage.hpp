// What follows the mix: the soft clipper as a WaveShaperNode curve with two-times oversampling,
// then the master gain.
#pragma once

#include <array>
#include <vector>

namespace marrow::core::sid {

std::vector<float> softClipCurve(int model);  // 1024 points over -1 to 1
// The web platform's curve lookup: linear interpolation, ends held.
double shapeSample(const std::vector<float>& curve, double x);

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
  double fir(std::array<double, kTaps>& history, int& at, double x);
};

}  // namespace marrow::core::sid
