#include "marrow/core/sid/output_stage.hpp"

#include <cmath>
#include <numbers>

namespace marrow::core::sid {

std::vector<float> softClipCurve(int model) {
  const double k = model == 8580 ? 0.2 : 0.5;
  std::vector<float> curve(1024);
  for (int i = 0; i < 1024; ++i) {
    double x = i * 2.0 / 1023 - 1;
    curve[i] = static_cast<float>((std::numbers::pi + k) * x / (std::numbers::pi + k * std::abs(x)));
  }
  return curve;
}

OutputStage::OutputStage(int model) : curve_(softClipCurve(model)) {
  // A windowed-sinc half-band low-pass at a quarter of the doubled rate, for both the
  // interpolation and the decimation.
  const int mid = kTaps / 2;
  double sum = 0;
  for (int i = 0; i < kTaps; ++i) {
    int n = i - mid;
    double sinc = n == 0 ? 0.5 : n % 2 == 0 ? 0.0 : std::sin(std::numbers::pi * n / 2) / (std::numbers::pi * n);
    double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (kTaps - 1)) + 0.08 * std::cos(4 * std::numbers::pi * i / (kTaps - 1));
    taps_[i] = sinc * window;
    sum += taps_[i];
  }
  for (double& t : taps_) t /= sum;
  for (int i = 0; i < kTaps; ++i)
    if (taps_[i] != 0) nonZero_[nonZeroCount_++] = i;
}

double OutputStage::fir(std::array<double, kTaps>& history, int& at, double x) {
  history[at] = x;
  double y = 0;
  for (int n = 0; n < nonZeroCount_; ++n) {
    const int i = nonZero_[n];
    int j = at - i;
    if (j < 0) j += kTaps;
    y += taps_[i] * history[j];
  }
  at = at + 1 == kTaps ? 0 : at + 1;
  return y;
}

double OutputStage::process(double x) {
  // Up by two (zero stuffing, gain 2), shape both, filter, keep one of two.
  double a = fir(up_, upAt_, 2 * x);
  double b = fir(up_, upAt_, 0);
  double out = fir(down_, downAt_, shapeSample(curve_, a));
  fir(down_, downAt_, shapeSample(curve_, b));
  return out;
}

}  // namespace marrow::core::sid
