// The C64 tile map: metatiles made of a charset project's glyph numbers, painted on a map of up
// to 160 × 100 cells, with a collision kind and a gameplay role each. The `.c64tilemap.json`
// file with its reading rules, the edits the editor makes, and the `tilemap` include.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"
#include "marrow/core/graphics/tilemap_common.hpp"

namespace marrow::core::graphics {

constexpr int kC64MapMaxWidth = 160;
constexpr int kC64MapMaxHeight = 100;
constexpr int kC64FileMaxSide = 512;
constexpr int kC64MetatileMaxSide = 8;

struct C64Metatile {
  std::string id;
  std::string name;
  int width = 1;
  int height = 1;
  std::vector<int> cells;  // glyph numbers 0–255, row-major
  std::string collision = "empty";
  std::string role = "decoration";
  bool operator==(const C64Metatile&) const = default;
};

struct C64Layer {
  std::string name;
  CellGrid grid;  // metatile indices, -1 empty
  bool operator==(const C64Layer&) const = default;
};

struct C64TileMap {
  std::string name;
  std::optional<std::string> sourcePath;  // the charset project, project-relative
  std::vector<C64Metatile> metatiles;
  std::vector<C64Layer> layers;  // only the first is edited and exported
};

// `name` is the map's name (the file stem for a new file); `charset` the first in the manifest.
C64TileMap newC64TileMap(std::string name = "Platform Level", std::optional<std::string> charset = std::nullopt);
// Throws AssetError "Invalid C64 tile map project file.".
C64TileMap readC64TileMap(std::string_view text);
C64TileMap readC64TileMapDocument(const Json& document);
Json c64TileMapDocument(const C64TileMap& map);
// The parts of a document a resident map is sent apart from its cells (`name`, `source`,
// `profile`, `metatiles`, `layers` as name, width and height), each read by the file's rules
// and present only when it changed; new layers come empty. Throws AssetError (the map
// untouched) as the reader does, also when a cell kept names no metatile any more.
void readC64TileMapParts(const Json& parts, C64TileMap& map);
// The parts an edit may change: `metatiles`, and `layers` without their cells.
Json c64TileMapParts(const C64TileMap& map);
std::string writeC64TileMap(const C64TileMap& map);  // two-space JSON, final line feed

// Edits. Each answers the status line it reports.
std::string addC64Metatile(C64TileMap& map);  // "Created a new metatile"
// Refuses (answers nothing) the last metatile; clears the cells that used it.
std::optional<std::string> deleteC64Metatile(C64TileMap& map, std::size_t index);
void resizeC64Metatile(C64Metatile& metatile, int width, int height);
std::string resizeC64Map(C64TileMap& map, double width, double height);  // "Resized map to <w> x <h>"
// "Cleared <n> placed cell(s) from <layer>".
std::string clearC64Map(C64TileMap& map);

// Throws AssetError when more metatiles exist than one map byte can name.
std::string c64TileMapInclude(const C64TileMap& map);

}  // namespace marrow::core::graphics
