// The chip filter as the preview hears it: a biquad with the web platform's BiquadFilterNode
// coefficients (the low- and high-pass Q is in decibels there), and the corner frequencies of
// the two chip models.
#pragma once

#include <string_view>

namespace marrow::core::sid {

enum class BiquadType { Lowpass, Highpass, Bandpass, Notch, Peaking };

BiquadType biquadTypeForMode(std::string_view mode);
double cornerFrequency(int model, int cutoff);  // cutoff 0-2047
double filterQ(int resonance);

class Biquad {
 public:
  void configure(BiquadType type, double frequency, double q, double sampleRate, double gainDb = 0);
  double process(double x) {
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace marrow::core::sid
