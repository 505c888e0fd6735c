// The Sound Editor's preview: the steps rendered back to back at 44100 Hz into one buffer that
// runs 1.2 s past their total, by each chip's own voice (the SID family through the SID
// engine's oscillator, envelope and filter), then encoded as the preview WAV.
#pragma once

#include <cstdint>
#include <vector>

#include "marrow/core/sound/sound.hpp"

namespace marrow::core::sound {

inline constexpr int kSoundRate = 44100;
inline constexpr double kTailSeconds = 1.2;

// Samples in -1..1, mono.
std::vector<float> renderSound(const Sound& sound);
// 16-bit stereo WAV of renderSound.
std::vector<std::uint8_t> renderSoundWav(const Sound& sound);

}  // namespace marrow::core::sound
