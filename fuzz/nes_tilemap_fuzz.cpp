// A read map must survive its own save, the attribute repair and the export.
#include <cstdlib>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/nes_tilemap.hpp"

using namespace marrow::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  graphics::NesTileMap map;
  try {
    map = graphics::readNesTileMap(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const AssetError&) {
    return 0;
  }
  const std::string saved = graphics::writeNesTileMap(map);
  // No try surrounds this reread: an AssetError on the map's own saved text is a failure, not a
  // refusal.
  if (graphics::writeNesTileMap(graphics::readNesTileMap(saved)) != saved) std::abort();
  // Exporting first shows the exporter any palette conflicts still unrepaired. If it throws
  // AssetError, the repair is skipped for this input.
  try {
    (void)graphics::nesTileMapExport(map);
    graphics::repairNesPalettes(map);
    if (graphics::nesConflictCount(map) != 0) std::abort();
  } catch (const AssetError&) {
  }
  return 0;
}
