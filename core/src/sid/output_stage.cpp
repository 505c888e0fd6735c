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
  in_.assign(kPhase - 1, 0.0);
  shapedA_.assign(kPhase - 1, 0.0);
  shapedB_.assign(kPhase - 1, 0.0);
}

double OutputStage::process(double x) {
  double y;
  processBlock(&x, &y, 1);
  return y;
}

void OutputStage::processBlock(const double* x, double* y, std::size_t count) {
  constexpr std::size_t kHistory = kPhase - 1;
  if (!count) return;
  in_.resize(kHistory + count);
  shapedA_.resize(kHistory + count);
  shapedB_.resize(kHistory + count);
  // Up by two: the zero-stuffed input (gain 2) through the half-band gives one phase from the
  // even taps and the other from the centre tap alone.
  for (std::size_t i = 0; i < count; ++i) in_[kHistory + i] = 2 * x[i];
  for (std::size_t i = 0; i < count; ++i) {
    const double* newest = in_.data() + kHistory + i;
    double a = 0;
    for (int k = 0; k < kPhase; ++k) a += even_[k] * newest[-k];
    shapedA_[kHistory + i] = shapeSample(curve_, a);
    shapedB_[kHistory + i] = shapeSample(curve_, centre_ * newest[-7]);
  }
  // Down by two: the same filter, keeping every other output.
  for (std::size_t i = 0; i < count; ++i) {
    const double* newest = shapedA_.data() + kHistory + i;
    double sum = 0;
    for (int k = 0; k < kPhase; ++k) sum += even_[k] * newest[-k];
    y[i] = sum + centre_ * shapedB_[kHistory + i - 8];
  }
  for (auto* h : {&in_, &shapedA_, &shapedB_}) {
    std::copy(h->end() - kHistory, h->end(), h->begin());
    h->resize(kHistory);
  }
}

}  // namespace marrow::core::sid
