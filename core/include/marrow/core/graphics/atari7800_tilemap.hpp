// The Atari 7800 tile map: MARIA 320A character screens of at most 40 × 24 one-bit tiles,
// several named screens per asset, a palette per tile, reusable stamps, object markers, the
// display-list budget each row's palette runs cost, and the include with its install and show
// procedures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"
#include "marrow/core/graphics/atari7800_palettes.hpp"
#include "marrow/core/graphics/tilemap_common.hpp"

namespace marrow::core::graphics {

constexpr int kA78MaxColumns = 40;
constexpr int kA78MaxRows = 24;
constexpr std::size_t kA78MaxTiles = 256;
constexpr int kA78StampMaxSide = 8;
constexpr int kA78RowBytes = 26;

struct A78Tile {
  std::string name;
  std::array<std::uint8_t, 64> pixels{};  // 0 or 1, row-major
  int palette = 0;
  std::string collision = "empty";
};

struct A78Stamp {
  std::string id;
  std::string name;
  int width = 1;
  int height = 1;
  std::vector<int> cells;  // tile ids
};

struct A78Marker {
  int x = 0;
  int y = 0;
  std::string kind;  // a marker kind id
};

struct A78Screen {
  std::string name;
  CellGrid grid;  // tile ids, -1 empty
  std::vector<A78Marker> markers;
};

struct A78TileMap {
  std::string name;
  int columns = kA78MaxColumns;
  int rows = kA78MaxRows;
  MariaPalettes palettes{};
  std::vector<A78Tile> tiles;
  std::vector<A78Stamp> stamps;
  std::vector<A78Screen> screens;
};

A78TileMap newAtari7800TileMap(std::string name = "Tile Map", const ColourRam& palettes = defaultColourRam());
// Throws AssetError: "Invalid Atari 7800 tile map project file." for text that is not JSON, the
// long rule sentence for JSON that breaks a rule.
A78TileMap readAtari7800TileMap(std::string_view text);
A78TileMap readAtari7800TileMapDocument(const Json& document);
Json atari7800TileMapDocument(const A78TileMap& map);
std::string writeAtari7800TileMap(const A78TileMap& map);
extern const char* const kA78RuleMessage;

// Painting. Each answers the status line.
std::string paintA78(A78Screen& screen, const A78TileMap& map, int x, int y, int tile);
std::string stampA78(A78Screen& screen, const A78Stamp& stamp, int x, int y);
// The marker tool: the same kind there is removed, another kind replaced.
std::string toggleA78Marker(A78Screen& screen, int x, int y, const std::string& kind);
// Places or moves marker `index` (or a new one when absent) onto a cell; a marker already there
// is replaced.
void placeA78Marker(A78Screen& screen, std::optional<std::size_t> index, int x, int y, const std::string& kind);

// The tile bank.
std::optional<std::string> addA78Tile(A78TileMap& map, std::size_t selected);  // absent at 256
bool a78TileInUse(const A78TileMap& map, std::size_t tile);
// Refuses tile 0; clears map cells, turns stamp cells to 0 and moves higher ids down.
std::optional<std::string> deleteA78Tile(A78TileMap& map, std::size_t tile);
// 4-connected unlit region from (x, y) lit; nothing for tile 0.
bool fillA78Tile(A78TileMap& map, std::size_t tile, int x, int y);

// Stamps.
std::string addA78Stamp(A78TileMap& map, int selectedTile);
void resizeA78Stamp(A78Stamp& stamp, int width, int height);

// Screens.
std::string uniqueScreenName(const A78TileMap& map, const std::string& base);
void addA78Screen(A78TileMap& map);
void duplicateA78Screen(A78TileMap& map, std::size_t screen);
bool deleteA78Screen(A78TileMap& map, std::size_t screen);
void renameA78Screen(A78TileMap& map, std::size_t screen, const std::string& name);
void resizeA78Screen(A78Screen& screen, double width, double height);  // markers outside dropped

// Display lists.
struct PaletteRun {
  int row, start, count, palette;
};
std::vector<PaletteRun> paletteRuns(const A78TileMap& map, const A78Screen& screen);
int runBytes(int count);  // 5 per 32 columns or part of them
std::vector<int> rowBytes(const A78TileMap& map, const A78Screen& screen);
int spriteRoom(int bytes);

struct A78Budget {
  bool within = true;
  int mapBytes = 0;
  int busiestRow = 0;
  int busiestBytes = 0;
  int headroom = 0;
  int tileBytes = 0;  // (tiles − 1) × 8
  int romBytes = 0;
  std::vector<std::string> overRows;  // "Row <r> needs <b> of 26 …"
  std::string activeCount;            // "The program must set @OPTION TILE_ACTIVE_COUNT …"
};
A78Budget atari7800Budget(const A78TileMap& map, std::size_t screen);
// The warnings list, or the single "No warnings. …" line.
std::vector<std::string> atari7800Warnings(const A78TileMap& map);

// The include for `includeName` (the file's name under src/, e.g. "level-map.mbi").
std::string atari7800TileMapInclude(const A78TileMap& map, std::string_view includeName);

}  // namespace marrow::core::graphics
