// The linear ADSR of the preview: attack to full, decay to sustain, release to silence.
#pragma once

namespace marrow::core::sid {

enum class EnvelopeStage { Off, Attack, Decay, Sustain, Release };

struct Envelope {
  EnvelopeStage stage = EnvelopeStage::Off;
  double level = 0;
  double releaseStart = 0;
  double attack = 0.002, decay = 0.006, sustain = 1, release = 0.006;  // seconds; sustain 0-1

  void set(int attackIndex, int decayIndex, int sustainLevel, int releaseIndex);
  void gateOn() { stage = EnvelopeStage::Attack; }
  void gateOff() {
    if (stage == EnvelopeStage::Off || stage == EnvelopeStage::Release) return;
    stage = EnvelopeStage::Release;
    releaseStart = level;
  }
  double step(double dt);
};

}  // namespace marrow::core::sid
