/*
 * Keeps open tile maps under numbers and writes edits into their cells. open hands out an id, find
 * turns it into a pointer that the edit functions take, and close drops the map; tileMapSessions
 * gives the one shared set. Each edit checks its whole input before it writes, so an answer of
 * false leaves the map as it was.
 */
#include "marrow/core/graphics/tilemap_session.hpp"

#include <algorithm>

namespace marrow::core::graphics {
namespace {

template <typename F>
auto withMap(HeldTileMap& map, F&& f) {
  // f is compiled for each map type the variant can hold and must return the same type for all of
  // them.
  return std::visit([&](auto& m) { return f(m.layers, m.metatiles.size()); }, map);
}

// -1 stands for an empty cell. The count is made signed because -1 compared with an unsigned count
// would turn into a huge number.
bool valueOk(std::int32_t v, std::size_t metatiles) { return v >= -1 && v < static_cast<std::int64_t>(metatiles); }

}  // namespace

int TileMapSessions::open(HeldTileMap map) {
  const int id = next_++;
  held_.emplace(id, std::move(map));
  return id;
}

HeldTileMap* TileMapSessions::find(int id) {
  auto it = held_.find(id);
  return it == held_.end() ? nullptr : &it->second;
}

bool TileMapSessions::close(int id) { return held_.erase(id) > 0; }

TileMapSessions& tileMapSessions() {
  static TileMapSessions sessions;
  return sessions;
}

bool putCells(HeldTileMap& map, std::span<const std::int32_t> pairs) {
  if (pairs.size() % 2 != 0) return false;
  return withMap(map, [&](auto& layers, std::size_t metatiles) {
    if (layers.empty()) return false;
    auto& cells = layers.front().grid.cells;
    // A pair is a cell index and a metatile, for the first layer. With 4 cells and 2 metatiles,
    // (3, 1) is accepted, while (4, 0) and (0, 2) are refused.
    for (std::size_t i = 0; i < pairs.size(); i += 2)
      if (pairs[i] < 0 || static_cast<std::size_t>(pairs[i]) >= cells.size() || !valueOk(pairs[i + 1], metatiles))
        return false;
    for (std::size_t i = 0; i < pairs.size(); i += 2) cells[static_cast<std::size_t>(pairs[i])] = pairs[i + 1];
    return true;
  });
}

bool putLayer(HeldTileMap& map, std::size_t layer, std::span<const std::int32_t> values) {
  return withMap(map, [&](auto& layers, std::size_t metatiles) {
    if (layer >= layers.size()) return false;
    auto& cells = layers[layer].grid.cells;
    if (values.size() != cells.size()) return false;
    if (!std::all_of(values.begin(), values.end(), [&](std::int32_t v) { return valueOk(v, metatiles); })) return false;
    std::copy(values.begin(), values.end(), cells.begin());
    return true;
  });
}

const CellGrid* layerGrid(const HeldTileMap& map, std::size_t layer) {
  return std::visit(
      [&](const auto& m) -> const CellGrid* { return layer < m.layers.size() ? &m.layers[layer].grid : nullptr; }, map);
}

bool putNesTiles(NesTileMap& map, std::span<const std::uint8_t> pixels) {
  // The input is 256 tiles of 64 pixels, 16384 values of 0 to 3. Tile t begins at t * 64, so tile
  // 2 is read from offset 128.
  if (pixels.size() != 256 * 64 || std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v > 3; }))
    return false;
  map.tiles.resize(256);
  for (std::size_t t = 0; t < 256; ++t) std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(t * 64), 64, map.tiles[t].begin());
  return true;
}

}  // namespace marrow::core::graphics
