/*
 * Runs an envelope with straight-line slopes: set turns four 4-bit settings into seconds and a
 * sustain level, and step advances the level by dt seconds and changes stage at each limit.
 */
#include "marrow/core/sid/envelope.hpp"

#include <algorithm>

#include "marrow/core/sid/tune.hpp"

namespace marrow::core::sid {

void Envelope::set(int a, int d, int s, int r) {
  // The 1 ms floor keeps step from dividing by zero.
  attack = std::max(0.001, kAttackMs[a & 15] / 1000.0);
  decay = std::max(0.001, kDecayReleaseMs[d & 15] / 1000.0);
  sustain = (s & 15) / 15.0;
  release = std::max(0.001, kDecayReleaseMs[r & 15] / 1000.0);
}

double Envelope::step(double dt) {
  switch (stage) {
    case EnvelopeStage::Attack:
      level += dt / attack;
      if (level >= 1) level = 1, stage = EnvelopeStage::Decay;
      break;
    case EnvelopeStage::Decay:
      level -= dt * (1 - sustain) / decay;
      if (level <= sustain) level = sustain, stage = EnvelopeStage::Sustain;
      break;
    case EnvelopeStage::Sustain:
      level = sustain;
      break;
    case EnvelopeStage::Release:
      // Falling from releaseStart to 0 takes release seconds, whatever the starting level.
      level -= dt * releaseStart / release;
      if (level <= 0) level = 0, stage = EnvelopeStage::Off;
      break;
    case EnvelopeStage::Off:
      break;
  }
  return level;
}

}  // namespace marrow::core::sid
