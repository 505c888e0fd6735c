// The Sound Editor's engines: the SFX player include of a saved sound, and its preview as WAV.
#include "door.hpp"
#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/sound/preview.hpp"
#include "marrow/core/sound/sfx_player.hpp"

using namespace marrow::core;

namespace door {
namespace {

// The family comes from the file: its suffix, and for the shared NES suffix its `apiTarget`.
sound::Sound loadSound(const std::string& path) {
  try {
    const std::string text = readText(path);
    sound::Sound s = sound::readSound(text);
    const auto bySuffix = sound::familyFromFileName(baseName(path));
    if (bySuffix && *bySuffix != sound::Family::Nes) s.family = *bySuffix;
    if (bySuffix == sound::Family::Nes && s.family != sound::Family::Atari7800) s.family = sound::Family::Nes;
    return s;
  } catch (const AssetError& e) {
    throw Failure{"Could not load sound: " + std::string(e.what())};
  }
}

Generated sfxInclude(const std::string& path, const IncludeOptions&) {
  const sound::Sound s = loadSound(path);
  try {
    // The SFX player is guarded by kind alone, as the editor's export is.
    return {"sfx", "", sound::sfxPlayer({s})};
  } catch (const AssetError& e) {
    throw Failure{"Could not generate SFX player: " + std::string(e.what())};
  }
}

int soundRender(const Args& a) {
  if (a.positional.size() != 1 || !a.option("-o"))
    throw Failure{"sound render needs a sound and an output: marrow-assets sound render <sound file> -o <file.wav>"};
  const auto wav = sound::renderSoundWav(loadSound(a.positional[0]));
  writeFile(*a.option("-o"), wav.data(), wav.size());
  return 0;
}

}  // namespace

std::vector<Command> soundCommands() {
  return {{{"sound", "render"},
           "<sound file> -o <file.wav>",
           "Render a Sound Editor sound (.c64sound.json, .nessound.json, .amigasound.json) with its\n"
           "chip's preview to a 16-bit stereo WAV.",
           {"-o"},
           soundRender}};
}

std::vector<IncludeDoor> soundIncludeDoors() {
  return {{{".c64sound.json", ".nessound.json", ".amigasound.json"},
           "Sound Editor sounds (.c64sound.json, .nessound.json, .amigasound.json)",
           sfxInclude}};
}

}  // namespace door
