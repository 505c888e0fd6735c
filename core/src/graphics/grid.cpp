/*
 * Holds a rectangle of byte cells in one flat array, row after row, and carries out the editing
 * tools on it. The tools write through `Grid::set`, which ignores points outside the grid and
 * tells whether the cell really changed; that is how each tool knows whether it changed anything.
 * Flips and shifts share `remap`, which reads from a copy while it writes. The name lookups turn
 * text into enum values, and `applyTool` passes a filled-in call to the matching tool.
 */
#include "marrow/core/graphics/grid.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace marrow::core::graphics {

Grid::Grid(std::size_t width, std::size_t height, std::uint8_t value)
    : width_(width), height_(height), cells_(width * height, value) {}

// The first row sets the width, so it must exist and hold a cell before `front().size()` is used.
Grid Grid::fromRows(const GridRows& rows) {
  if (rows.empty() || rows.front().empty()) throw std::invalid_argument("a grid needs at least one cell");
  Grid grid(rows.front().size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Tested before the copy, because a longer row would spill into the next one or past the end
    // of the array. With width 8, row 2 starts at cell 16.
    if (rows[r].size() != grid.width_) throw std::invalid_argument("every row of a grid has the same width");
    std::copy(rows[r].begin(), rows[r].end(), grid.cells_.begin() + static_cast<std::ptrdiff_t>(r * grid.width_));
  }
  return grid;
}

bool Grid::set(std::size_t row, std::size_t col, std::uint8_t value) {
  if (!contains(row, col)) return false;
  std::uint8_t& cell = cells_[row * width_ + col];
  // Writing the value a cell already has counts as no change, so drawing over the same colour
  // reports false.
  if (cell == value) return false;
  cell = value;
  return true;
}

GridRows Grid::rows() const {
  GridRows out;
  out.reserve(height_);
  for (std::size_t r = 0; r < height_; ++r) {
    auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(r * width_);
    out.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(width_));
  }
  return out;
}

bool draw(Grid& grid, GridPoint at, std::uint8_t value) { return grid.set(at.row, at.col, value); }

bool drawLine(Grid& grid, GridPoint from, GridPoint to, std::uint8_t value) {
  // Bresenham over signed coordinates, so a line may run in any of the eight directions.
  auto r = static_cast<long long>(from.row), c = static_cast<long long>(from.col);
  const auto r1 = static_cast<long long>(to.row), c1 = static_cast<long long>(to.col);
  const long long dr = std::llabs(r1 - r), dc = std::llabs(c1 - c);
  const long long sr = r < r1 ? 1 : -1, sc = c < c1 ? 1 : -1;
  // From (0,0) to (1,3), `dr` is 1, `dc` is 3 and `err` starts at 2. The loop sets (0,0), (0,1),
  // (1,2) and (1,3), moving down a row on the second step.
  long long err = dc - dr;
  bool changed = false;
  for (;;) {
    // Both ends are drawn, and equal ends give a single cell. Points outside the grid are skipped
    // by `set`, while the walk goes on to the end point.
    changed |= grid.set(static_cast<std::size_t>(r), static_cast<std::size_t>(c), value);
    if (r == r1 && c == c1) break;
    // Taken once, before either test changes `err`. Both tests may pass in the same round, which
    // makes a diagonal step.
    const long long twice = 2 * err;
    if (twice > -dr) err -= dr, c += sc;
    if (twice < dc) err += dc, r += sr;
  }
  return changed;
}

bool erase(Grid& grid, GridPoint at) { return grid.set(at.row, at.col, 0); }

bool fill(Grid& grid, GridPoint at, std::uint8_t value) {
  if (!grid.contains(at.row, at.col)) return false;
  const std::uint8_t from = grid.at(at.row, at.col);
  // Needed for the loop to end: if the new value equalled the old, filled cells would still match
  // `from` and be pushed again and again.
  if (from == value) return false;
  // An explicit stack: a recursive fill of a large map would run out of the wasm stack.
  std::vector<GridPoint> stack{at};
  while (!stack.empty()) {
    const GridPoint p = stack.back();
    stack.pop_back();
    // A cell can be pushed by several neighbours, and the pushes below and to the right may lie
    // past the edge. Both cases are dropped here.
    if (!grid.contains(p.row, p.col) || grid.at(p.row, p.col) != from) continue;
    grid.set(p.row, p.col, value);
    stack.push_back({p.row + 1, p.col});
    stack.push_back({p.row, p.col + 1});
    // Coordinates are unsigned, so row 0 minus 1 would wrap to a huge number. Only the four side
    // neighbours are pushed; a fill does not pass through a diagonal gap.
    if (p.row) stack.push_back({p.row - 1, p.col});
    if (p.col) stack.push_back({p.row, p.col - 1});
  }
  return true;
}

bool clear(Grid& grid, std::uint8_t value) {
  bool changed = false;
  for (std::size_t r = 0; r < grid.height(); ++r)
    for (std::size_t c = 0; c < grid.width(); ++c) changed |= grid.set(r, c, value);
  return changed;
}

bool invert(Grid& grid, std::uint8_t maxValue) {
  bool changed = false;
  for (std::size_t r = 0; r < grid.height(); ++r)
    for (std::size_t c = 0; c < grid.width(); ++c) {
      const std::uint8_t v = grid.at(r, c);
      // Cells above the maximum stay as they are, since the subtraction would go below zero. With
      // a maximum of 3, 0 becomes 3 and 1 becomes 2; with 2, a cell of 1 stays 1 and counts as
      // unchanged.
      if (v <= maxValue) changed |= grid.set(r, c, static_cast<std::uint8_t>(maxValue - v));
    }
  return changed;
}

namespace {

// Rebuilds the grid with each cell taken from `source(row, col)`.
template <typename Source>
bool remap(Grid& grid, Source source) {
  // The copy keeps the sources intact. Flipping 1 2 3 in place would read the 3 already written at
  // the front and end as 3 2 3.
  const Grid before = grid;
  bool changed = false;
  for (std::size_t r = 0; r < grid.height(); ++r)
    for (std::size_t c = 0; c < grid.width(); ++c) {
      const auto [sr, sc] = source(r, c);
      changed |= grid.set(r, c, before.at(sr, sc));
    }
  return changed;
}

}  // namespace

bool flipHorizontal(Grid& grid) {
  const std::size_t w = grid.width();
  return remap(grid, [w](std::size_t r, std::size_t c) { return std::pair{r, w - 1 - c}; });
}

bool flipVertical(Grid& grid) {
  const std::size_t h = grid.height();
  return remap(grid, [h](std::size_t r, std::size_t c) { return std::pair{h - 1 - r, c}; });
}

bool shift(Grid& grid, ShiftDirection direction) {
  const std::size_t w = grid.width(), h = grid.height();
  // The cell that lands on (r, c) comes from one place against the direction, wrapping.
  switch (direction) {
    case ShiftDirection::Up:
      return remap(grid, [h](std::size_t r, std::size_t c) { return std::pair{(r + 1) % h, c}; });
    case ShiftDirection::Down:
      // Adding `h` before taking 1 keeps the unsigned sum from wrapping: with height 8, row 0
      // takes from row 7. An empty grid never reaches the remainder by zero, as `remap` then has
      // no cells to visit.
      return remap(grid, [h](std::size_t r, std::size_t c) { return std::pair{(r + h - 1) % h, c}; });
    case ShiftDirection::Left:
      return remap(grid, [w](std::size_t r, std::size_t c) { return std::pair{r, (c + 1) % w}; });
    case ShiftDirection::Right:
      return remap(grid, [w](std::size_t r, std::size_t c) { return std::pair{r, (c + w - 1) % w}; });
  }
  return false;
}

// Names must match exactly, including capitals; an unknown one gives an empty result for the
// caller to report.
std::optional<GridTool> gridToolNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, GridTool> kNames[] = {
      {"draw", GridTool::Draw},
      {"erase", GridTool::Erase},
      {"fill", GridTool::Fill},
      {"clear", GridTool::Clear},
      {"invert", GridTool::Invert},
      {"flipHorizontal", GridTool::FlipHorizontal},
      {"flipVertical", GridTool::FlipVertical},
      {"shift", GridTool::Shift},
  };
  for (const auto& [n, tool] : kNames)
    if (n == name) return tool;
  return std::nullopt;
}

std::optional<ShiftDirection> shiftDirectionNamed(std::string_view name) {
  if (name == "up") return ShiftDirection::Up;
  if (name == "down") return ShiftDirection::Down;
  if (name == "left") return ShiftDirection::Left;
  if (name == "right") return ShiftDirection::Right;
  return std::nullopt;
}

bool applyTool(Grid& grid, const GridToolCall& call) {
  switch (call.tool) {
    // An end point turns a single cell into a line. Erasing along a line is drawing it with 0.
    case GridTool::Draw: return call.to ? drawLine(grid, call.at, *call.to, call.value) : draw(grid, call.at, call.value);
    case GridTool::Erase: return call.to ? drawLine(grid, call.at, *call.to, 0) : erase(grid, call.at);
    case GridTool::Fill: return fill(grid, call.at, call.value);
    case GridTool::Clear: return clear(grid, call.value);
    case GridTool::Invert: return invert(grid, call.maxValue);
    case GridTool::FlipHorizontal: return flipHorizontal(grid);
    case GridTool::FlipVertical: return flipVertical(grid);
    case GridTool::Shift: return shift(grid, call.direction);
  }
  return false;
}

}  // namespace marrow::core::graphics
