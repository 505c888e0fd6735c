// A read map must survive its own save and export: the saved text reads back to the same file.
#include <cstdlib>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/c64_tilemap.hpp"

using namespace marrow::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  graphics::C64TileMap map;
  try {
    map = graphics::readC64TileMap(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const AssetError&) {
    return 0;
  }
  const std::string saved = graphics::writeC64TileMap(map);
  if (graphics::writeC64TileMap(graphics::readC64TileMap(saved)) != saved) std::abort();
  try {
    (void)graphics::c64TileMapInclude(map);
  } catch (const AssetError&) {
  }
  graphics::resizeC64Map(map, 200, 3);
  return 0;
}
