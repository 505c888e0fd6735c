// What the Sound Editor writes as marrowBASIC: the read-only generated sequence of one sound,
// and the `sfx` include, an SFX player with a trigger procedure per sound and per-frame tables.
#pragma once

#include <string>
#include <vector>

#include "marrow/core/sound/sound.hpp"

namespace marrow::core::sound {

// The calls that play one sound, as the editor's "GENERATED SEQUENCE" panel shows them.
std::string generatedSequence(const Sound& sound);

// The symbol part of each sound's SFX_PLAY_<SLUG>, in order: upper case, runs of other
// characters one `_`, `SOUND_<number>` when empty, `SOUND_` before a digit, `_2`… for repeats.
std::vector<std::string> sfxSlugs(const std::vector<Sound>& sounds);

// The player include. Throws AssetError for an empty list or a mix of families.
std::string sfxPlayer(const std::vector<Sound>& sounds);

}  // namespace marrow::core::sound
