// The graphics workshops' includes: sprites, character sets, tile maps and shapes.
#include "door.hpp"
#include "marrow/core/graphics/c64_sprite.hpp"

using namespace marrow::core;

namespace door {
namespace {

Generated c64Sprite(const std::string& path, const IncludeOptions&) {
  try {
    auto project = assets::readSpriteProject(readText(path));
    return {"sprites", "c64", assets::spriteInclude({{baseName(path), std::move(project)}})};
  } catch (const AssetError& e) {
    throw Failure{"Could not load sprite: " + std::string(e.what())};
  }
}

}  // namespace

std::vector<IncludeDoor> spriteIncludeDoors() {
  return {{{".c64sprite.json", ".c64sprite", ".sprite.json", ".sprite"}, "C64 sprite projects (.c64sprite.json)", c64Sprite}};
}

}  // namespace door
