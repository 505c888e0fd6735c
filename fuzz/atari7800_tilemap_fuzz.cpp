// A read map must survive its own save, the budget and the export.
#include <cstdlib>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/atari7800_tilemap.hpp"

using namespace marrow::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  graphics::A78TileMap map;
  try {
    map = graphics::readAtari7800TileMap(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const AssetError&) {
    return 0;
  }
  const std::string saved = graphics::writeAtari7800TileMap(map);
  // The reread sits outside the try, so a refusal of the map's own saved text escapes and ends the
  // run as a failure, just as a differing second save does.
  if (graphics::writeAtari7800TileMap(graphics::readAtari7800TileMap(saved)) != saved) std::abort();
  for (std::size_t s = 0; s < map.screens.size(); ++s) (void)graphics::atari7800Budget(map, s);
  (void)graphics::atari7800Warnings(map);
  (void)graphics::atari7800TileMapInclude(map, "fuzz.mbi");
  // Index 1 exists only with two or more tiles. Deleting comes last so the calls above work on the
  // map as it was read.
  if (map.tiles.size() > 1) graphics::deleteA78Tile(map, 1);
  return 0;
}
