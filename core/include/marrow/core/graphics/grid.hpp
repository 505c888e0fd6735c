// The grid every pixel workshop paints on, and the tools that act on it. The grid is only the
// document: a width, a height and one small value per cell. Each tool is a small unit that
// takes a grid and answers whether it changed anything, so a workshop's screen can skip an
// undo step for a stroke that touched nothing, and a new tool needs no change to the grid.
// What a value means (a colour index, a bit, a tile number) is the workshop's own business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace marrow::core::graphics {

using GridRow = std::vector<std::uint8_t>;
using GridRows = std::vector<GridRow>;

class Grid {
 public:
  Grid(std::size_t width, std::size_t height, std::uint8_t value = 0);
  // Rows of equal, non-zero length; throws std::invalid_argument for anything else.
  static Grid fromRows(const GridRows& rows);

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }
  bool contains(std::size_t row, std::size_t col) const { return row < height_ && col < width_; }
  std::uint8_t at(std::size_t row, std::size_t col) const { return cells_[row * width_ + col]; }
  // False when the cell is outside the grid or already holds the value.
  bool set(std::size_t row, std::size_t col, std::uint8_t value);
  GridRows rows() const;

  friend bool operator==(const Grid&, const Grid&) = default;

 private:
  std::size_t width_;
  std::size_t height_;
  std::vector<std::uint8_t> cells_;
};

struct GridPoint {
  std::size_t row = 0;
  std::size_t col = 0;
};

enum class ShiftDirection { Up, Down, Left, Right };

// The tools. Each answers whether any cell changed; cells outside the grid are ignored.
bool draw(Grid& grid, GridPoint at, std::uint8_t value);
// Every cell on the straight line between two points, both ends included: a pointer dragged
// faster than the screen reports its moves still leaves an unbroken line.
bool drawLine(Grid& grid, GridPoint from, GridPoint to, std::uint8_t value);
bool erase(Grid& grid, GridPoint at);
// The 4-connected region of cells equal to the one at `at` takes `value`.
bool fill(Grid& grid, GridPoint at, std::uint8_t value);
bool clear(Grid& grid, std::uint8_t value = 0);
// Each value v becomes `maxValue - v` (a 1-bit grid inverts with maxValue 1); values above
// `maxValue` are left alone rather than wrapped.
bool invert(Grid& grid, std::uint8_t maxValue);
bool flipHorizontal(Grid& grid);  // each row mirrored, left to right
bool flipVertical(Grid& grid);    // the rows in reverse order
// Moves every cell one place; what falls off one edge comes back at the other.
bool shift(Grid& grid, ShiftDirection direction);

// One tool call as the screens make it, so they all reach the tools through one door.
enum class GridTool { Draw, Erase, Fill, Clear, Invert, FlipHorizontal, FlipVertical, Shift };
struct GridToolCall {
  GridTool tool = GridTool::Draw;
  GridPoint at;
  std::optional<GridPoint> to;  // draw and erase: the far end of a dragged segment
  std::uint8_t value = 0;       // draw, fill, clear
  std::uint8_t maxValue = 1;    // invert
  ShiftDirection direction = ShiftDirection::Left;
};
std::optional<GridTool> gridToolNamed(std::string_view name);  // "draw", "flipHorizontal", …
std::optional<ShiftDirection> shiftDirectionNamed(std::string_view name);  // "up", "down", …
bool applyTool(Grid& grid, const GridToolCall& call);

}  // namespace marrow::core::graphics
