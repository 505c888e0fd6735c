// What the three tile-map editors share: collision kinds, gameplay roles and marker kinds with
// their codes, the metatile sizes offered, map-cell editing (resize, fill), and the text-row
// import that lands rows pasted from a map block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marrow::core::graphics {

// The id, the export code (the position in the table) and the label of one entry.
struct TileKind {
  std::string_view id;
  int code;
  std::string_view label;
};

const std::vector<TileKind>& collisionKinds();  // empty 0 … hazard 4
const std::vector<TileKind>& gameplayRoles();   // decoration 0 … enemy 9
// The 7800 markers: spawn 7, goal 8, enemy 9, pickup 5, checkpoint 6 with their map letters.
struct MarkerKind {
  std::string_view id;
  int code;
  std::string_view label;
  char letter;
};
const std::vector<MarkerKind>& markerKinds();

// The code of a kind id, absent when the id is unknown.
std::optional<int> collisionCode(std::string_view id);
std::optional<int> roleCode(std::string_view id);
std::optional<int> markerCode(std::string_view id);

// 1×1, 2×1, 1×2, 2×2, 3×2, 2×3, 4×2 (width, height).
const std::vector<std::pair<int, int>>& metatileSizes();

// A row-major grid of cells; a cell is an index (into metatiles or tiles) or -1 for empty.
struct CellGrid {
  int width = 0;
  int height = 0;
  std::vector<int> cells;
  int at(int x, int y) const { return cells[static_cast<std::size_t>(y * width + x)]; }
  int& at(int x, int y) { return cells[static_cast<std::size_t>(y * width + x)]; }
  bool operator==(const CellGrid&) const = default;
};

// The overlapping cells kept, new ones `fill`. Width and height clamped to 1..maxW / 1..maxH.
CellGrid resizeGrid(const CellGrid& grid, int width, int height, int maxWidth, int maxHeight, int fill);
// Row-major values of one metatile resized the same way (new cells 0).
std::vector<int> resizeCells(const std::vector<int>& cells, int width, int height, int newWidth, int newHeight);
// 4-connected region of equal cells from (x, y) set to `value`; answers the cells changed.
std::size_t fillGrid(CellGrid& grid, int x, int y, int value);

// Text-row import: rows of blank and tile characters placed from a starting row.
struct RowImport {
  std::vector<std::string> problems;  // the dialog's lines; nothing lands when any
  int firstRow = 0;                   // 0-based rows that would be written
  int rowCount = 0;
  // Per landed row, per column: true for the tile character.
  std::vector<std::vector<bool>> rows;
  bool applies() const { return problems.empty() && rowCount > 0; }
};
// `blank` and `tile` are single characters (UTF-8); `startRow` is 1-based.
RowImport planRowImport(std::string_view text, int width, int height, double startRow, std::string_view blank,
                        std::string_view tile);
// "rows <a>-<b>" or "nothing to place".
std::string rowImportPreview(const RowImport& plan);
// Writes the plan into the grid (tile → value, blank → empty) when it applies; answers whether.
bool applyRowImport(CellGrid& grid, const RowImport& plan, int value);
// "Imported <n> row(s) (rows <a>-<b>) into <name>".
std::string rowImportStatus(const RowImport& plan, std::string_view name);

// The clamp of a typed size: floor, then 1..max.
int clampSize(double value, int max);

}  // namespace marrow::core::graphics
