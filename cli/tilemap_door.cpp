// The tile-map editors' includes: C64, NES and Atari 7800 maps, exported as each editor's
// default export writes them.
#include <iostream>

#include "door.hpp"
#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/atari7800_tilemap.hpp"
#include "marrow/core/graphics/c64_tilemap.hpp"
#include "marrow/core/graphics/nes_tilemap.hpp"

using namespace marrow::core;

namespace door {
namespace {

// The C64 and NES exports classify by kind alone, so they name no machine to the guard.
Generated c64(const std::string& path, const IncludeOptions&) {
  try {
    return {"tilemap", "", graphics::c64TileMapInclude(graphics::readC64TileMap(readText(path)))};
  } catch (const AssetError& e) {
    throw Failure{"Could not load tile map: " + std::string(e.what())};
  }
}

// Reading and exporting have separate try blocks: a reading error is prefixed with "Could not load
// tile map: ", while an export error keeps its own sentence. The map is declared outside so that
// both blocks reach it. The unnamed namespace keeps this nes apart from the one in
// sprites_door.cpp.
Generated nes(const std::string& path, const IncludeOptions&) {
  graphics::NesTileMap map;
  try {
    map = graphics::readNesTileMap(readText(path));
  } catch (const AssetError& e) {
    throw Failure{"Could not load tile map: " + std::string(e.what())};
  }
  try {
    const auto exported = graphics::nesTileMapExport(map);
    // A repair does not stop the export; it is only noted on standard error, and a count of zero
    // prints nothing.
    if (exported.repairedGroups)
      std::cerr << "Exported " << map.name << " \u00b7 repaired " << exported.repairedGroups << " NES palette groups\n";
    return {"tilemap", "", exported.text};
  } catch (const AssetError& e) {
    throw Failure{e.what()};
  }
}

Generated atari7800(const std::string& path, const IncludeOptions& opts) {
  // One try covers reading and exporting, so an AssetError from either gets the prefix below. This
  // exporter also takes the include's name, which the other two do not.
  try {
    const auto map = graphics::readAtari7800TileMap(readText(path));
    return {"tilemap", "atari7800", graphics::atari7800TileMapInclude(map, opts.includeName)};
  } catch (const AssetError& e) {
    throw Failure{"Could not load Atari 7800 tile map: " + std::string(e.what())};
  }
}

}  // namespace

std::vector<IncludeDoor> tilemapIncludeDoors() {
  return {{{".c64tilemap.json", ".c64tilemap"}, "C64 tile maps (.c64tilemap.json)", c64},
          {{".nestilemap.json", ".nestilemap"}, "NES tile maps (.nestilemap.json)", nes},
          {{".atari7800tilemap.json", ".atari7800tilemap"}, "Atari 7800 tile maps (.atari7800tilemap.json)", atari7800}};
}

}  // namespace door
