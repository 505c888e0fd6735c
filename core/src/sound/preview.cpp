#include "marrow/core/sound/preview.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "marrow/core/sid/envelope.hpp"
#include "marrow/core/sid/filter.hpp"
#include "marrow/core/sid/oscillator.hpp"
#include "marrow/core/sid/preview.hpp"

namespace marrow::core::sound {
namespace {

constexpr double kDt = 1.0 / kSoundRate;

std::size_t sampleAt(double ms) { return static_cast<std::size_t>(std::llround(ms * kSoundRate / 1000)); }

// Noise that is the same on every render, so a preview can be compared with the last one.
struct Noise {
  std::uint32_t state = 0x9e3779b9u;
  double next() {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state / 2147483648.0 - 1;
  }
};

// sin and cos of a phase that grows by a fixed step a sample, kept by rotating them.
struct Rotation {
  double sin = 0, cos = 1;
  double stepSin, stepCos;
  explicit Rotation(double step) : stepSin(std::sin(step)), stepCos(std::cos(step)) {}
  void advance() {
    const double s = sin * stepCos + cos * stepSin;
    cos = cos * stepCos - sin * stepSin;
    sin = s;
  }
};

// NES and 7800: a pulse, triangle or noise voice under a short exponential swell and an
// exponential fall to silence at the step's end.
void renderApuStep(const Step& step, std::vector<float>& out, std::size_t from, Noise& noise) {
  const double dur = step.durationMs / 1000;
  const std::size_t n = sampleAt(step.durationMs);
  const double peak = std::max(0.01, step.volume);
  const double rise = std::min(0.025, 0.2 * dur);
  const double fall = std::max(kDt, dur - rise);
  const double start = std::max(20.0, step.startHz), ratio = std::max(20.0, step.endHz) / start;
  const bool isNoise = step.channel == "noise", isTriangle = step.channel == "triangle";
  // The exponential ramps and the sweep advance by one factor a sample.
  const double riseStep = std::pow(peak / 0.001, kDt / rise), fallStep = std::pow(0.001 / peak, kDt / fall);
  const double sweepStep = std::pow(ratio, kDt / dur);
  double gain = 0.001, hz = start, phase = 0;
  bool falling = false;
  for (std::size_t i = 0; i < n && from + i < out.size(); ++i) {
    const double t = i * kDt;
    if (!falling && t >= rise) {
      falling = true;
      gain = peak * std::pow(0.001 / peak, (t - rise) / fall);
    }
    double wave;
    if (isNoise) {
      wave = noise.next();
    } else {
      phase += hz * kDt;
      phase -= std::floor(phase);
      wave = isTriangle ? 1 - 4 * std::abs(phase - 0.5) : (phase < step.duty ? 1.0 : -1.0);
      hz *= sweepStep;
    }
    out[from + i] += static_cast<float>(wave * gain);
    gain *= falling ? fallStep : riseStep;
  }
}

// Paula: a half-duty square stepping once a frame through the period table's pitches.
void renderPaulaStep(const Sound& s, const Step& step, std::vector<float>& out, std::size_t from) {
  const std::vector<int> periods = amigaPeriodTable(s, step);
  const double frame = frameMs(s);
  const double amplitude = s.amiga.masterVolume / 64.0 * step.volume * 0.32;
  const std::size_t n = sampleAt(step.durationMs);
  double phase = 0;
  for (std::size_t i = 0; i < n && from + i < out.size(); ++i) {
    const double ms = i * kDt * 1000;
    const std::size_t f = std::min(periods.size() - 1, static_cast<std::size_t>(ms / frame));
    phase += amplitude == 0 ? 0 : amigaPeriodHz(periods[f], s.amiga.ntsc()) * kDt;
    phase -= std::floor(phase);
    out[from + i] += static_cast<float>((phase < 0.5 ? 1.0 : -1.0) * amplitude);
  }
}

// The SID: one voice of the preview model with the sound's sweep, arpeggio, vibrato, wave
// program and pulse motion, a fixed 130.81 Hz modulator for ring and sync, a linear envelope,
// and the chip filter when the patch routes through it. Runs past the step by its release.
void renderSidStep(const Sound& s, const Step& step, std::vector<float>& out, std::size_t from) {
  const sid::Patch& p = s.sid.instrument;
  const double frame = frameMs(s);
  const double releaseSeconds = std::min(sid::kDecayReleaseMs[p.release & 15] / 1000.0, kTailSeconds);
  const double gateSeconds = std::min(step.durationMs, p.gateTicks * frame) / 1000;
  const std::size_t n = sampleAt(step.durationMs + releaseSeconds * 1000);
  sid::Envelope env;
  env.set(p.attack, p.decay, p.sustain, p.release);
  env.release = std::max(0.001, releaseSeconds);
  env.gateOn();
  const bool filtered = p.filter && s.sid.filter.mode != "off";
  sid::Biquad biquad;
  if (filtered)
    biquad.configure(sid::biquadTypeForMode(s.sid.filter.mode), sid::cornerFrequency(s.sid.model, s.sid.filter.cutoff),
                     sid::filterQ(s.sid.filter.resonance), kSoundRate);
  const auto& arp = p.arpeggio.empty() ? std::vector<int>{0} : p.arpeggio;
  const double ratio = std::max(20.0, step.endHz) / std::max(20.0, step.startHz);
  const double scale = step.volume * s.sid.masterVolume / 15.0 * 0.32;
  // The sweep, the vibrato's and the pulse motion's sines advance by a factor and a rotation a
  // sample; what changes only by frame (arpeggio, wave program) is worked out once a frame.
  const double sweepStep = std::pow(ratio, kDt * 1000 / step.durationMs);
  double sweep = 1;
  Rotation vibrato(2 * std::numbers::pi * p.vibratoSpeed * kDt);
  Rotation motion(2 * std::numbers::pi * p.pulseModSpeed * kDt);
  int lastFrame = -1, waveform = 0;
  double arpFactor = 1;
  sid::Oscillator osc, modulator;
  bool gate = true;
  for (std::size_t i = 0; i < n && from + i < out.size(); ++i) {
    const double t = i * kDt;
    const double ms = t * 1000;
    const int o = static_cast<int>(ms / frame);
    if (o != lastFrame) {
      lastFrame = o;
      waveform = waveformAt(p, o);
      arpFactor = std::exp2(arp[static_cast<std::size_t>(o / std::max(1, p.arpeggioRate)) % arp.size()] / 12.0);
    }
    double pitch = step.startHz * (ms >= step.durationMs ? ratio : sweep) * arpFactor;
    if (p.vibratoDepth > 0 && o >= p.vibratoDelay) pitch *= std::exp2(vibrato.sin * p.vibratoDepth / 1200);
    sweep *= sweepStep;
    vibrato.advance();
    modulator.advance(130.81, kSoundRate);
    osc.advance(std::max(0.0, pitch), kSoundRate);
    if (p.sync && modulator.wrapped) osc.syncReset();
    const double threshold = std::clamp((p.pulseWidth + motion.sin * p.pulseModDepth) / 4095.0, 0.02, 0.98);
    motion.advance();
    const double wave = osc.sample(waveform, threshold, p.ringMod, modulator);
    if (gate && t >= gateSeconds) {
      gate = false;
      env.gateOff();
    }
    double x = wave * env.step(kDt) * scale;
    if (filtered) x = biquad.process(x);
    out[from + i] += static_cast<float>(x);
  }
}

}  // namespace

std::vector<float> renderSound(const Sound& s) {
  double totalMs = 0;
  for (const auto& step : s.steps) totalMs += step.durationMs;
  std::vector<float> out(static_cast<std::size_t>(std::ceil((totalMs / 1000 + kTailSeconds) * kSoundRate)), 0.0f);
  Noise noise;
  double at = 0;
  for (const auto& step : s.steps) {
    const std::size_t from = sampleAt(at);
    switch (s.family) {
      case Family::C64: renderSidStep(s, step, out, from); break;
      case Family::Amiga: renderPaulaStep(s, step, out, from); break;
      default: renderApuStep(step, out, from, noise); break;
    }
    at += step.durationMs;
  }
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
  return out;
}

std::vector<std::uint8_t> renderSoundWav(const Sound& s) { return sid::encodeWav(renderSound(s), kSoundRate); }

}  // namespace marrow::core::sound
