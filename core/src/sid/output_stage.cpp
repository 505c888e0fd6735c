#include "marrow/core/sid/output_stage.hpp"

#include <algorithm>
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
  // Windowed sinc at a quarter of the doubled rate (Blackman window), normalised to unity gain.
  std::array<double, kTaps> taps{};
  const int mid = kTaps / 2;
  double sum = 0;
  for (int i = 0; i < kTaps; ++i) {
    const int n = i - mid;
    const double sinc = n == 0 ? 0.5 : n % 2 == 0 ? 0.0 : std::sin(std::numbers::pi * n / 2) / (std::numbers::pi * n);
    const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (kTaps - 1)) +
                          0.08 * std::cos(4 * std::numbers::pi * i / (kTaps - 1));
    taps[i] = sinc * window;
    sum += taps[i];
  }
  for (double& t : taps) t /= sum;
  for (int k = 0; k < kPhase; ++k) even_[k] = taps[2 * k];
  centre_ = taps[mid];
}

double OutputStage::process(double x) {
  head_ = head_ == 0 ? kPhase - 1 : head_ - 1;
  const double* in = in_.data() + head_;
  // Up by two: the zero-stuffed input (gain 2) through the half-band gives one phase from the
  // even taps and the other from the centre tap alone.
  in_[head_] = in_[head_ + kPhase] = 2 * x;
  double a = 0;
  for (int k = 0; k < kPhase; ++k) a += even_[k] * in[k];
  const double b = centre_ * in[7];
  shapedA_[head_] = shapedA_[head_ + kPhase] = shapeSample(curve_, a);
  shapedB_[head_] = shapedB_[head_ + kPhase] = shapeSample(curve_, b);
  // Down by two: the same filter, keeping every other output.
  const double* shapedA = shapedA_.data() + head_;
  double y = 0;
  for (int k = 0; k < kPhase; ++k) y += even_[k] * shapedA[k];
  return y + centre_ * shapedB_[head_ + 8];
}

}  // namespace marrow::core::sid
