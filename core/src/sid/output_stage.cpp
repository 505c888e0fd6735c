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

double shapeSample(const std::vector<float>& curve, double x) {
  const int n = static_cast<int>(curve.size());
  const double v = (n - 1) / 2.0 * (x + 1);
  if (v <= 0) return curve.front();
  if (v >= n - 1) return curve.back();
  const int k = static_cast<int>(std::floor(v));
  const double f = v - k;
  return (1 - f) * curve[k] + f * curve[k + 1];
}

OutputStage::OutputStage(int model) : curve_(softClipCurve(model)) {
  // A windowed-sinc half-band low-pass at a quarter of the doubled rate, for both the
  // interpolation and the decimation.
  const int mid = kTaps / 2;
  double sum = 0;
  for (int i = 0; i < kTaps; ++i) {
    int n = i - mid;
    double sinc = n == 0 ? 0.5 : std::sin(std::numbers::pi * n / 2) / (std::numbers::pi * n);
    double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (kTaps - 1)) + 0.08 * std::cos(4 * std::numbers::pi * i / (kTaps - 1));
    taps_[i] = sinc * window;
    sum += taps_[i];
  }
  for (double& t : taps_) t /= sum;
}

double OutputStage::fir(std::array<double, kTaps>& history, int& at, double x) {
  history[at] = x;
  double y = 0;
  int j = at;
  for (int i = 0; i < kTaps; ++i) {
    y += taps_[i] * history[j];
    j = j == 0 ? kTaps - 1 : j - 1;
  }
  at = (at + 1) % kTaps;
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
