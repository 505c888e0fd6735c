/*
 * Maps SID-style filter settings to a biquad: a mode name to a filter type, a cutoff number to
 * hertz and a resonance to Q. configure turns these into coefficients.
 */
#include "marrow/core/sid/filter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrow::core::sid {

// Unlisted names, such as "lowpass+bandpass", fall through to lowpass.
BiquadType biquadTypeForMode(std::string_view mode) {
  if (mode == "bandpass") return BiquadType::Bandpass;
  if (mode == "highpass" || mode == "bandpass+highpass") return BiquadType::Highpass;
  if (mode == "notch") return BiquadType::Notch;
  if (mode == "lowpass+bandpass+highpass") return BiquadType::Peaking;
  return BiquadType::Lowpass;
}

// Cutoff is held to 0..2047. Model 8580 rises linearly from 30 to 12030 Hz; other models follow a
// power curve from 90 to 8290 Hz.
double cornerFrequency(int model, int cutoff) {
  double c = std::clamp(cutoff, 0, 2047) / 2047.0;
  return model == 8580 ? 30 + c * 12000 : 90 + std::pow(c, 1.7) * 8200;
}

double filterQ(int resonance) { return 0.5 + 0.9 * resonance; }

void Biquad::configure(BiquadType type, double frequency, double q, double sampleRate, double gainDb) {
  const double nyquist = sampleRate / 2;
  const double f = std::clamp(frequency, 0.0, nyquist) / nyquist;  // normalised as the web platform does
  const double w0 = std::numbers::pi * f;
  const double cosw = std::cos(w0), sinw = std::sin(w0);
  const double A = std::pow(10.0, gainDb / 40);
  double b0, b1, b2, a0, a1, a2;
  switch (type) {
    case BiquadType::Lowpass:
    case BiquadType::Highpass: {
      // Here q is in decibels; the other types divide by it directly, so for them it must not be
      // zero.
      const double alpha = sinw / (2 * std::pow(10.0, q / 20));
      // The sign folds two formulas into one: b1 is 1 - cosw for lowpass and -(1 + cosw) for
      // highpass.
      const double sign = type == BiquadType::Lowpass ? 1 : -1;
      b0 = (1 - sign * cosw) / 2;
      b1 = sign * (1 - sign * cosw);
      b2 = b0;
      a0 = 1 + alpha, a1 = -2 * cosw, a2 = 1 - alpha;
      break;
    }
    case BiquadType::Bandpass: {
      const double alpha = sinw / (2 * q);
      b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * cosw, a2 = 1 - alpha;
      break;
    }
    case BiquadType::Notch: {
      const double alpha = sinw / (2 * q);
      b0 = 1, b1 = -2 * cosw, b2 = 1, a0 = 1 + alpha, a1 = -2 * cosw, a2 = 1 - alpha;
      break;
    }
    case BiquadType::Peaking:
    default: {
      const double alpha = sinw / (2 * q);
      b0 = 1 + alpha * A, b1 = -2 * cosw, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * cosw, a2 = 1 - alpha / A;
      break;
    }
  }
  // Dividing by a0 makes the leading feedback coefficient 1, so it need not be stored.
  b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = a1 / a0, a2_ = a2 / a0;
}

}  // namespace marrow::core::sid
