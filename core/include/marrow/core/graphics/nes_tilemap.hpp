// The NES background tile map: its own 256 CHR patterns and four background palettes,
// metatiles of CHR tiles with one palette each, a map of up to 256 × 120 cells, the attribute
// check and repair (one palette per 2 × 2 group), and the include with its CHR loader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/common/json_args.hpp"
#include "marrow/core/graphics/tilemap_common.hpp"

namespace marrow::core::graphics {

constexpr int kNesMapMaxWidth = 256;
constexpr int kNesMapMaxHeight = 120;
constexpr int kNesMetatileMaxSide = 4;
constexpr std::size_t kNesMaxMetatiles = 256;

using NesPattern = std::array<std::uint8_t, 64>;  // 8 × 8 pixel values 0–3, row-major
using NesPalettes = std::array<std::array<std::uint8_t, 4>, 4>;

struct NesMetatile {
  std::string id;
  std::string name;
  int width = 1;
  int height = 1;
  std::vector<int> cells;  // CHR tile numbers, row-major
  int palette = 0;
  bool operator==(const NesMetatile&) const = default;
};

struct NesLayer {
  std::string name;
  CellGrid grid;  // metatile indices, -1 empty
  bool operator==(const NesLayer&) const = default;
};

struct NesTileMap {
  std::string name;
  int chrStart = 0;
  int chrCount = 64;
  NesPalettes palettes{};
  std::vector<NesPattern> tiles;  // always 256
  std::vector<NesMetatile> metatiles;
  std::vector<NesLayer> layers;
};

NesPalettes defaultNesPalettes();
NesTileMap newNesTileMap(std::string name = "Scrolling Background");
// Throws AssetError "Invalid NES tile map project file.".
NesTileMap readNesTileMap(std::string_view text);
NesTileMap readNesTileMapDocument(const Json& document);
Json nesTileMapDocument(const NesTileMap& map);  // writes chrStart 0
// The parts of a document a resident map is sent apart from its bulk (`name`, `profile`,
// `palettes`, `metatiles`, `layers` as name, width and height), each read by the file's rules
// and present only when it changed; new layers come empty. Throws AssetError (the map
// untouched) as the reader does, also when a cell kept names no metatile any more.
void readNesTileMapParts(const Json& parts, NesTileMap& map);
// The parts an edit may change: `metatiles`, and `layers` without their cells.
Json nesTileMapParts(const NesTileMap& map);
std::string writeNesTileMap(const NesTileMap& map);

std::string addNesMetatile(NesTileMap& map);  // 2 × 2 of tile 0, palette 0
std::optional<std::string> deleteNesMetatile(NesTileMap& map, std::size_t index);
void resizeNesMetatile(NesMetatile& metatile, int width, int height);
std::string resizeNesMap(NesTileMap& map, double width, double height);

// The palette a cell asks for; an empty cell asks for none.
std::optional<int> nesCellPalette(const NesTileMap& map, int x, int y);
// The 2 × 2 groups (partial ones at the edges included) whose painted cells use more than one
// palette. An empty cell shows metatile 0 in whatever palette its group has, so it never
// conflicts and never votes.
std::size_t nesConflictCount(const NesTileMap& map);
// The palette each group's attribute bits select: its painted cells' palette after repair (the
// first painted cell's, scanning left to right and top to bottom), 0 when it has none.
int nesGroupPalette(const NesTileMap& map, int groupX, int groupY);

struct NesRepair {
  std::size_t groups = 0;    // groups changed
  std::size_t variants = 0;  // metatiles added
};
// Majority palette per group, ties to the palette met first; off-palette cells move to a
// `<id>-palette-<p>` variant. Throws AssetError (the map untouched) when more than 256
// metatiles would result.
NesRepair repairNesPalettes(NesTileMap& map);
std::string nesRepairStatus(const NesRepair& repair);  // "Fixed <n> NES palette groups · <k> …"

std::vector<std::uint8_t> nesAttributeBytes(const NesTileMap& map);
std::array<std::uint8_t, 16> nesChrBytes(const NesPattern& pattern);
// The include of the map as it stands (the caller repairs first).
std::string nesTileMapInclude(const NesTileMap& map);
// The export: a repaired copy when conflicts exist. `repairedGroups` for the status line.
struct NesExport {
  std::string text;
  std::size_t repairedGroups = 0;
};
NesExport nesTileMapExport(const NesTileMap& map);

// The first line of every NES tile-map include: how the overwrite guard knows one.
inline constexpr std::string_view kNesIncludeHead = assets::kNesTileMapIncludeHead;

// NES PPU colour table: 0xRRGGBB and name of index 0–63; labels "$HH · <name>".
std::uint32_t nesColourRgb(int index);
std::string nesColourName(int index);
std::string nesColourLabel(int index);

}  // namespace marrow::core::graphics
