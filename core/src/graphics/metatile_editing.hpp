// The metatile edits the C64 and NES tile maps make the same way: both keep metatiles in a list
// the layers' cells index into, so deleting one renumbers every layer, and both resize the same
// row-major cells. Each machine keeps its own limits and its own new metatile.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "marrow/core/graphics/tilemap_common.hpp"
#include "tilemap_json.hpp"

namespace marrow::core::graphics {

// The ids in list order: what a layer's cells are written as.
template <typename Items>
std::vector<std::string> idsOf(const Items& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

// The layers as the files hold them: name, size, and cells as ids (null for empty).
template <typename Layers>
Json layersJson(const Layers& layers, const std::vector<std::string>& ids) {
  Json out = Json::array();
  for (const auto& l : layers)
    out.push_back(
        Json{{"name", l.name}, {"width", l.grid.width}, {"height", l.grid.height}, {"cells", idCells(l.grid, ids)}});
  return out;
}

// The last metatile stays; cells that showed the deleted one become empty, later ones shift down.
template <typename Map>
std::optional<std::string> deleteMetatileAt(Map& map, std::size_t index) {
  if (map.metatiles.size() <= 1 || index >= map.metatiles.size()) return std::nullopt;
  const std::string name = map.metatiles[index].name;
  map.metatiles.erase(map.metatiles.begin() + static_cast<std::ptrdiff_t>(index));
  const int gone = static_cast<int>(index);
  for (auto& l : map.layers)
    for (int& c : l.grid.cells) {
      if (c == gone) c = -1;
      else if (c > gone) --c;
    }
  return "Deleted " + name;
}

template <typename Metatile>
void resizeMetatileCells(Metatile& m, int width, int height, int maxSide) {
  width = std::clamp(width, 1, maxSide);
  height = std::clamp(height, 1, maxSide);
  m.cells = resizeCells(m.cells, m.width, m.height, width, height);
  m.width = width;
  m.height = height;
}

// The edited (first) layer's grid resized from typed sizes, new cells empty.
template <typename Map>
std::string resizeFirstLayer(Map& map, double width, double height, int maxWidth, int maxHeight) {
  auto& grid = map.layers.front().grid;
  grid = resizeGrid(grid, clampSize(width, maxWidth), clampSize(height, maxHeight), maxWidth, maxHeight, -1);
  return "Resized map to " + std::to_string(grid.width) + " x " + std::to_string(grid.height);
}

}  // namespace marrow::core::graphics
