// Tile maps held in core between calls. The editor's map is large (a full NES map is 30,720
// cells and 256 CHR patterns), so it crosses into core once, when the editor first needs it;
// afterwards only what changed is sent (painted cells, one CHR pattern, the metatile list), and
// the check, repair, export and writing work on the map held here. Bulky parts (cells, CHR
// pixels) travel as plain integers, never as JSON. One set of sessions per core instance.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <variant>

#include "marrow/core/graphics/c64_tilemap.hpp"
#include "marrow/core/graphics/nes_tilemap.hpp"

namespace marrow::core::graphics {

using HeldTileMap = std::variant<C64TileMap, NesTileMap>;

class TileMapSessions {
 public:
  int open(HeldTileMap map);
  // Null when no session has that id (never opened, or closed).
  HeldTileMap* find(int id);
  bool close(int id);
  std::size_t size() const { return held_.size(); }

 private:
  std::map<int, HeldTileMap> held_;
  int next_ = 1;
};

// The sessions of this process (in core.wasm: of this module instance).
TileMapSessions& tileMapSessions();

// Painted cells of the first layer as (cell index, value) pairs, value -1 for empty. Refuses
// the whole batch, changing nothing, when an index lies outside the layer or a value names no
// metatile.
bool putCells(HeldTileMap& map, std::span<const std::int32_t> pairs);
// Every cell of layer `layer`, row-major; refused unless the count is the layer's size and every
// value is -1 or a metatile.
bool putLayer(HeldTileMap& map, std::size_t layer, std::span<const std::int32_t> cells);
// The cells of layer `layer`; null when there is no such layer.
const CellGrid* layerGrid(const HeldTileMap& map, std::size_t layer);
// The 256 CHR patterns as 256 × 64 pixel values 0–3; refused (nothing changed) otherwise.
bool putNesTiles(NesTileMap& map, std::span<const std::uint8_t> pixels);

}  // namespace marrow::core::graphics
