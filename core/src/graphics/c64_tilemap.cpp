/*
 * Creates, reads, edits and exports C64 tile maps. A map is a list of metatiles, small blocks of
 * character codes, and layers whose cells hold a position in that list, or -1 where nothing is
 * placed. Project files name metatiles by id instead, so reading a whole document takes the
 * metatiles first and then turns each layer's ids into positions. An open map can also take a few
 * parts at a time, which are applied together or not at all. The include export flattens the first
 * layer and the metatiles into numeric tables.
 */
#include "marrow/core/graphics/c64_tilemap.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "metatile_editing.hpp"
#include "tilemap_json.hpp"

namespace marrow::core::graphics {
namespace {

Json metatileJson(const C64Metatile& m) {
  return Json{{"id", m.id},       {"name", m.name}, {"width", m.width}, {"height", m.height}, {"cells", m.cells},
              {"collision", m.collision}, {"role", m.role}};
}

constexpr const char* kInvalid = "Invalid C64 tile map project file.";

// Being noreturn, it lets the code after a failed check dereference the optionals that the check
// covered.
[[noreturn]] void invalid() { throw AssetError(kInvalid); }

C64Metatile metatileOf(const Json& m) {
  if (!m.is_object()) invalid();
  C64Metatile out;
  auto id = nonEmptyString(m, "id");
  auto name = nonEmptyString(m, "name");
  auto w = intIn(m, "width", 1, kC64MetatileMaxSide);
  auto h = intIn(m, "height", 1, kC64MetatileMaxSide);
  auto collision = stringOf(m, "collision");
  auto role = stringOf(m, "role");
  // An unknown collision or role name is refused here, and c64TileMapInclude relies on that when
  // it dereferences both codes without a test.
  if (!id || !name || !w || !h || !collision || !role || !collisionCode(*collision) || !roleCode(*role)) invalid();
  // The sides must be known first, as they fix the length of the list: a 2 by 3 metatile needs
  // exactly six character codes.
  auto cells = intList(m, "cells", 0, 255, static_cast<std::size_t>(*w * *h));
  if (!cells) invalid();
  out.id = *id;
  out.name = *name;
  out.width = *w;
  out.height = *h;
  out.cells = std::move(*cells);
  out.collision = *collision;
  out.role = *role;
  return out;
}

}  // namespace

C64TileMap newC64TileMap(std::string name, std::optional<std::string> charset) {
  C64TileMap map;
  map.name = std::move(name);
  map.sourcePath = std::move(charset);
  // The order counts: the export writes unplaced cells as 0, so the metatile at position 0 should
  // be the one that means nothing is there.
  map.metatiles = {{"empty", "Empty", 1, 1, {0}, "empty", "decoration"},
                   {"solid", "Solid", 1, 1, {0}, "solid", "platform"},
                   {"pickup", "Pickup", 1, 1, {42}, "empty", "pickup"}};
  // 40 by 25 is the C64 text screen, one cell per character, and -1 leaves each of them unplaced.
  C64Layer layer{"main", {40, 25, std::vector<int>(40 * 25, -1)}};
  map.layers.push_back(std::move(layer));
  return map;
}

namespace {

// The file's parts, each read by the file's rules: the whole document reads them all, and the
// resident session door reads those it is sent.
void readName(const Json& d, C64TileMap& map) {
  auto name = stringOf(d, "name");
  if (!name) invalid();
  map.name = *name;
}

void readSource(const Json& d, C64TileMap& map) {
  // Cleared first, so a source that is missing or null, or a charset without a path, leaves the
  // map with no charset and not with its former one.
  map.sourcePath.reset();
  if (auto it = d.find("source"); it != d.end() && !it->is_null()) {
    if (!it->is_object() || stringOf(*it, "kind") != "charset") invalid();
    auto p = it->find("path");
    if (p != it->end() && !p->is_null()) {
      if (!p->is_string()) invalid();
      map.sourcePath = p->get<std::string>();
    }
  }
}

// Stores nothing, since the map has no field for it: the only profile accepted is character mode
// with 8 by 8 tiles, and c64TileMapDocument writes those same fixed values.
void readProfile(const Json* profile) {
  if (!profile || stringOf(*profile, "mode") != "character" || intIn(*profile, "tileWidth", 8, 8) != 8 ||
      intIn(*profile, "tileHeight", 8, 8) != 8)
    invalid();
}

std::map<std::string, int> readMetatiles(const Json* metatiles, C64TileMap& map) {
  if (!metatiles || metatiles->empty()) invalid();
  std::vector<C64Metatile> list;
  list.reserve(metatiles->size());
  std::map<std::string, int> index;
  for (const Json& m : *metatiles) {
    list.push_back(metatileOf(m));
    // Ids must be unique, as a layer cell could not tell two equal ones apart; emplace reports a
    // repeat through its second value. The index gives each id its place in the list, the first
    // being 0.
    if (!index.emplace(list.back().id, static_cast<int>(list.size() - 1)).second) invalid();
  }
  map.metatiles = std::move(list);
  return index;
}

// With `index` the layers' cells are read as ids; without, the layers come empty of their size
// and their cells follow through the session's cell door.
void readLayers(const Json* layers, const std::map<std::string, int>* index, C64TileMap& map) {
  if (!layers || layers->empty()) invalid();
  std::vector<C64Layer> out;
  for (const Json& l : *layers) {
    if (!l.is_object()) invalid();
    auto lname = stringOf(l, "name");
    auto w = intIn(l, "width", 1, kC64FileMaxSide);
    auto h = intIn(l, "height", 1, kC64FileMaxSide);
    if (!lname || !w || !h) invalid();
    if (index) {
      auto grid = idGrid(l, *w, *h, *index);
      if (!grid) invalid();
      out.push_back({*lname, std::move(*grid)});
    } else {
      // The sides are widened before they are multiplied, so the product is not worked out in int.
      out.push_back({*lname, {*w, *h, std::vector<int>(static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h), -1)}});
    }
  }
  map.layers = std::move(out);
}

}  // namespace

C64TileMap readC64TileMapDocument(const Json& d) {
  if (!d.is_object()) invalid();
  // A missing field reads as an empty optional, which is unequal to any value, so absent and wrong
  // entries fail alike.
  if (stringOf(d, "format") != "marrowstudio-c64-tilemap" || intIn(d, "version", 1, 1) != 1 ||
      stringOf(d, "target") != "c64")
    invalid();
  C64TileMap map;
  readName(d, map);
  readSource(d, map);
  readProfile(objectOf(d, "profile"));
  // Must come before the layers, whose cells can be resolved only through this index.
  const auto index = readMetatiles(arrayOf(d, "metatiles"), map);
  readLayers(arrayOf(d, "layers"), &index, map);
  return map;
}

void readC64TileMapParts(const Json& parts, C64TileMap& map) {
  if (!parts.is_object()) invalid();
  // All parts are read into a copy, and the map is replaced at the very end, so a part that fails
  // leaves the caller's map as it was.
  C64TileMap next = map;
  if (parts.contains("name")) readName(parts, next);
  if (parts.contains("source")) readSource(parts, next);
  if (parts.contains("profile")) readProfile(objectOf(parts, "profile"));
  // Kept cells hold positions and not ids, so they are not renumbered: if the sent list has
  // another order, the same cell shows another metatile. With four metatiles sent, a kept cell of
  // 4 makes the call fail below.
  if (parts.contains("metatiles")) readMetatiles(arrayOf(parts, "metatiles"), next);
  if (parts.contains("layers")) readLayers(arrayOf(parts, "layers"), nullptr, next);
  // Cells kept from before must still name a metatile.
  if (!cellsWithin(next.layers, next.metatiles.size())) invalid();
  map = std::move(next);
}

Json c64TileMapParts(const C64TileMap& map) { return tileMapParts(map, metatileJson); }

C64TileMap readC64TileMap(std::string_view text) {
  auto d = parseJson(text);
  if (!d) invalid();
  return readC64TileMapDocument(*d);
}

Json c64TileMapDocument(const C64TileMap& map) {
  Json metatiles = Json::array();
  for (const auto& m : map.metatiles)
    metatiles.push_back(metatileJson(m));
  Json layers = layersJson(map.layers, idsOf(map.metatiles));
  // A map without a charset gets an explicit null, which readSource takes as no charset.
  Json source = map.sourcePath ? Json{{"kind", "charset"}, {"path", *map.sourcePath}} : Json(nullptr);
  return Json{{"format", "marrowstudio-c64-tilemap"},
              {"version", 1},
              {"target", "c64"},
              {"name", map.name},
              {"source", std::move(source)},
              {"profile", Json{{"mode", "character"}, {"tileWidth", 8}, {"tileHeight", 8}}},
              {"metatiles", std::move(metatiles)},
              {"layers", std::move(layers)}};
}

std::string writeC64TileMap(const C64TileMap& map) { return c64TileMapDocument(map).dump(2) + "\n"; }

std::string addC64Metatile(C64TileMap& map) {
  // Appended at the end, so the positions held by placed cells stay right. The four zeros match
  // the 2 by 2 size, as metatileOf demands when the file is read back.
  map.metatiles.push_back({uniqueId("new-metatile", idsOf(map.metatiles)), "New Metatile", 2, 2, {0, 0, 0, 0}, "solid", "platform"});
  return "Created a new metatile";
}

std::optional<std::string> deleteC64Metatile(C64TileMap& map, std::size_t index) {
  return deleteMetatileAt(map, index);
}

void resizeC64Metatile(C64Metatile& m, int width, int height) {
  resizeMetatileCells(m, width, height, kC64MetatileMaxSide);
}

std::string resizeC64Map(C64TileMap& map, double width, double height) {
  return resizeFirstLayer(map, width, height, kC64MapMaxWidth, kC64MapMaxHeight);
}

// Works on the first layer alone and needs one to exist. Cells that were already -1 are not
// counted in the message.
std::string clearC64Map(C64TileMap& map) {
  auto& layer = map.layers.front();
  std::size_t placed = 0;
  for (int& c : layer.grid.cells) {
    if (c >= 0) ++placed;
    c = -1;
  }
  return "Cleared " + std::to_string(placed) + " placed cell(s) from " + layer.name;
}

std::string c64TileMapInclude(const C64TileMap& map) {
  // Exactly 256 still fit, since their positions run from 0 to 255.
  if (map.metatiles.size() > 256)
    throw AssetError("This map has more than 256 metatiles, so a map byte cannot name them all.");
  const std::string sym = "TILEMAP_" + assets::symbolBase(map.name, "TILEMAP", "MAP_");
  const auto& grid = map.layers.front().grid;
  const std::size_t n = map.metatiles.size();
  std::vector<int> cells(grid.cells.size());
  // The table holds unsigned bytes, so -1 cannot be written. Unplaced cells become 0 and so cannot
  // be told from cells that hold the first metatile.
  std::transform(grid.cells.begin(), grid.cells.end(), cells.begin(), [](int c) { return c < 0 ? 0 : c; });
  std::vector<int> collision, role, offsets, glyphs;
  for (const auto& m : map.metatiles) {
    collision.push_back(*collisionCode(m.collision));
    role.push_back(*roleCode(m.role));
    // Taken before this metatile's cells are added, so it marks where they start. Metatiles of 1,
    // 1 and 4 cells give offsets 0, 1, 2 and a cell table of 6.
    offsets.push_back(static_cast<int>(glyphs.size()));
    glyphs.insert(glyphs.end(), m.cells.begin(), m.cells.end());
  }
  std::string out = assets::writeMarker("tilemap", map.name, "c64");
  out += "' MarrowStudio C64 tile map generated from " + map.name + ".\n";
  out += "' Atomic graphics source: " + (map.sourcePath ? *map.sourcePath : std::string("not selected")) + ".\n";
  out += "CONST " + sym + "_WIDTH = " + std::to_string(grid.width) + "\n";
  out += "CONST " + sym + "_HEIGHT = " + std::to_string(grid.height) + "\n";
  out += "CONST " + sym + "_METATILE_COUNT = " + std::to_string(n) + "\n";
  // The bound is the last index, so a 40 by 25 map gives 999. This and the tables below need at
  // least one entry each, or the subtraction would wrap.
  out += "CONST " + sym + "_MAP(" + std::to_string(cells.size() - 1) + ") AS U8 = " + decimalList(cells) + "\n";
  out += "CONST " + sym + "_COLLISION(" + std::to_string(n - 1) + ") AS U8 = " + decimalList(collision) + "\n";
  out += "CONST " + sym + "_ROLE(" + std::to_string(n - 1) + ") AS U8 = " + decimalList(role) + "\n";
  // Offsets are wider than the other tables because the joined cells soon pass 255: 64 metatiles
  // of 2 by 2 already fill 256.
  out += "CONST " + sym + "_METATILE_OFFSETS(" + std::to_string(n - 1) + ") AS U16 = " + decimalList(offsets) + "\n";
  out += "CONST " + sym + "_METATILE_CELLS(" + std::to_string(glyphs.size() - 1) + ") AS U8 = " + decimalList(glyphs) +
         "\n";
  out += "\n' Metatile order and roles:\n";
  // Width and height of each metatile go out only in these comment lines, while the tables carry
  // just the cells and where they start.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& m = map.metatiles[i];
    out += "' " + std::to_string(i) + ": " + m.id + " (" + std::to_string(m.width) + "x" + std::to_string(m.height) +
           ") " + m.role + "\n";
  }
  out += "\n' Use the map values with your game engine's metatile renderer and collision table.\n";
  return out;
}

}  // namespace marrow::core::graphics
