// Small readers the tile-map files share: each answers nothing when a value breaks its rule, so
// each format can refuse with its own sentence.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"
#include "marrow/core/graphics/tilemap_common.hpp"

namespace marrow::core::graphics {

std::optional<Json> parseJson(std::string_view text);
std::optional<std::string> stringOf(const Json& o, const char* key);
std::optional<std::string> nonEmptyString(const Json& o, const char* key);
std::optional<int> intOf(const Json& v, int lo, int hi);
std::optional<int> intIn(const Json& o, const char* key, int lo, int hi);
const Json* objectOf(const Json& o, const char* key);
const Json* arrayOf(const Json& o, const char* key);
// A flat list of exactly `count` integers in lo..hi.
std::optional<std::vector<int>> intList(const Json& o, const char* key, int lo, int hi, std::size_t count);
// `cells` of width × height ids (or null) looked up in `index`.
std::optional<CellGrid> idGrid(const Json& o, int width, int height, const std::map<std::string, int>& index);
// The grid's cells as ids, null for empty.
Json idCells(const CellGrid& grid, const std::vector<std::string>& ids);
// `base`, else `base-2`, `base-3`, … whichever is not taken.
std::string uniqueId(const std::string& base, const std::vector<std::string>& taken);
std::string decimalList(const std::vector<int>& values);
std::string hexByte(int value);  // "$0F"
std::string hexList(const std::vector<int>& values);

// A held map's parts as the screen reads them back: its metatiles (each by `metatileJson`) and
// its layers' names and sizes.
template <class Map, class MetatileJson>
Json tileMapParts(const Map& map, MetatileJson metatileJson) {
  Json metatiles = Json::array();
  for (const auto& m : map.metatiles) metatiles.push_back(metatileJson(m));
  Json layers = Json::array();
  for (const auto& l : map.layers) layers.push_back(Json{{"name", l.name}, {"width", l.grid.width}, {"height", l.grid.height}});
  return Json{{"metatiles", std::move(metatiles)}, {"layers", std::move(layers)}};
}

// Whether every cell of `layers` is empty or names one of `count` metatiles.
template <class Layers>
bool cellsWithin(const Layers& layers, std::size_t count) {
  for (const auto& l : layers)
    for (int c : l.grid.cells)
      if (c >= static_cast<int>(count)) return false;
  return true;
}

}  // namespace marrow::core::graphics
