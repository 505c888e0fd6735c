/*
 * Looks up tile and marker codes, resizes and fills cell grids, and turns pasted text into map
 * rows. Importing takes two steps: planRowImport checks the text and gathers either rows or
 * problems, and applyRowImport writes a plan that applies into a grid. The preview and status
 * texts are worded from the same plan. The tables are built on first use and shared by reference;
 * nothing else is kept between calls.
 */
#include "marrow/core/graphics/tilemap_common.hpp"

#include <algorithm>
#include <cmath>

#include "marrow/core/common/utf8.hpp"

namespace marrow::core::graphics {
namespace {

// The id must match exactly. An unknown one gives no value instead of 0, because 0 is a real code
// ("empty", "decoration").
template <typename T>
std::optional<int> codeIn(const std::vector<T>& table, std::string_view id) {
  for (const auto& k : table)
    if (k.id == id) return k.code;
  return std::nullopt;
}

// The text's characters, one code point each; an invalid byte stands alone.
std::vector<std::string_view> characters(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = validSequenceLength(line, i);
    // A length of zero marks a byte that starts no valid sequence; without this step of one the
    // loop would never move on.
    if (n == 0) n = 1;
    out.push_back(line.substr(i, n));
    i += n;
  }
  return out;
}

// Plain comparisons work for negative char values too, such as UTF-8 bytes where char is signed;
// std::isspace is undefined for those.
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Names at most three lines: {2, 5} gives "2 and 5", {2, 5, 7} gives "2, 5 and 7", and {2, 5, 7,
// 9, 11} gives "2, 5, 7 and 2 more".
std::string lineList(const std::vector<int>& lines) {
  std::string out;
  const std::size_t shown = std::min<std::size_t>(lines.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) out += (i + 1 == shown && lines.size() <= 3) ? " and " : ", ";
    out += std::to_string(lines[i]);
  }
  if (lines.size() > 3) out += " and " + std::to_string(lines.size() - 3) + " more";
  return out;
}

}  // namespace

const std::vector<TileKind>& collisionKinds() {
  static const std::vector<TileKind> k{
      {"empty", 0, "Empty"}, {"solid", 1, "Solid"}, {"one-way", 2, "One way"}, {"ladder", 3, "Ladder"}, {"hazard", 4, "Hazard"}};
  return k;
}

const std::vector<TileKind>& gameplayRoles() {
  static const std::vector<TileKind> k{{"decoration", 0, "Decoration"}, {"platform", 1, "Platform"},
                                       {"wall", 2, "Wall"},             {"floor", 3, "Floor"},
                                       {"ceiling", 4, "Ceiling"},       {"pickup", 5, "Pickup"},
                                       {"checkpoint", 6, "Checkpoint"}, {"spawn", 7, "Player start"},
                                       {"goal", 8, "Goal"},             {"enemy", 9, "Enemy start"}};
  return k;
}

// The codes match those of the same ids in gameplayRoles, so a change in one table has to be made
// in the other. Each letter is used once; P stands for the player start, so a pickup has U.
const std::vector<MarkerKind>& markerKinds() {
  static const std::vector<MarkerKind> k{{"spawn", 7, "Player start", 'P'},
                                         {"goal", 8, "Goal", 'G'},
                                         {"enemy", 9, "Enemy start", 'E'},
                                         {"pickup", 5, "Pickup", 'U'},
                                         {"checkpoint", 6, "Checkpoint", 'C'}};
  return k;
}

std::optional<int> collisionCode(std::string_view id) { return codeIn(collisionKinds(), id); }
std::optional<int> roleCode(std::string_view id) { return codeIn(gameplayRoles(), id); }
std::optional<int> markerCode(std::string_view id) { return codeIn(markerKinds(), id); }

// Each pair is width, then height: {4, 2} is four across and two down.
const std::vector<std::pair<int, int>>& metatileSizes() {
  static const std::vector<std::pair<int, int>> s{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}, {4, 2}};
  return s;
}

// Rounds down and limits to 1..max, so 3.9 gives 3 and 0.5 gives 1; NaN gives 1 and positive
// infinity gives max. The limits come before the cast because converting an out-of-range double to
// int is undefined.
int clampSize(double value, int max) {
  if (!std::isfinite(value)) return value > 0 ? max : 1;
  const double f = std::floor(value);
  if (f < 1) return 1;
  if (f > max) return max;
  return static_cast<int>(f);
}

// Cells keep their x and y. Going from 4x3 to 6x2 drops the bottom row and puts `fill` in the two
// new columns.
CellGrid resizeGrid(const CellGrid& grid, int width, int height, int maxWidth, int maxHeight, int fill) {
  CellGrid out;
  out.width = std::clamp(width, 1, maxWidth);
  out.height = std::clamp(height, 1, maxHeight);
  out.cells.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), fill);
  for (int y = 0; y < std::min(out.height, grid.height); ++y)
    for (int x = 0; x < std::min(out.width, grid.width); ++x) out.at(x, y) = grid.at(x, y);
  return out;
}

// Works on a bare list without clamping, so sizes must be positive and `cells` must hold width *
// height entries. New cells are 0.
std::vector<int> resizeCells(const std::vector<int>& cells, int width, int height, int newWidth, int newHeight) {
  std::vector<int> out(static_cast<std::size_t>(newWidth * newHeight), 0);
  for (int y = 0; y < std::min(height, newHeight); ++y)
    for (int x = 0; x < std::min(width, newWidth); ++x)
      out[static_cast<std::size_t>(y * newWidth + x)] = cells[static_cast<std::size_t>(y * width + x)];
  return out;
}

std::size_t fillGrid(CellGrid& grid, int x, int y, int value) {
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return 0;
  const int from = grid.at(x, y);
  // Without this test painted cells would still match `from`, and the loop would never end.
  if (from == value) return 0;
  std::size_t changed = 0;
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    auto [cx, cy] = stack.back();
    stack.pop_back();
    // Neighbours are pushed unchecked, some off the edge or twice, and sorted out here. The bounds
    // come first so that at() is never called outside the grid.
    if (cx < 0 || cy < 0 || cx >= grid.width || cy >= grid.height || grid.at(cx, cy) != from) continue;
    grid.at(cx, cy) = value;
    ++changed;
    stack.push_back({cx + 1, cy});
    stack.push_back({cx - 1, cy});
    stack.push_back({cx, cy + 1});
    stack.push_back({cx, cy - 1});
  }
  return changed;
}

RowImport planRowImport(std::string_view text, int width, int height, double startRow, std::string_view blank,
                        std::string_view tile) {
  RowImport plan;
  if (text.empty()) {
    plan.problems.push_back("Paste a block of map rows to import.");
    return plan;
  }
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Lines of nothing but white space are dropped, and the line numbers in the messages count
    // only those kept.
    if (std::any_of(line.begin(), line.end(), [](char c) { return !isWhite(c); })) lines.push_back(line);
    if (end == text.size()) break;
    // A "\r\n" pair is one break: in "ab\r\ncd" the break is at 2 and the next line starts at 4.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  if (lines.empty()) {
    plan.problems.push_back("The paste has no rows of tiles in it.");
    return plan;
  }
  // Turns the one-based start into a zero-based row inside the map. The max with 1 keeps a height
  // of 0 from giving row -1.
  const int first = clampSize(startRow, std::max(height, 1)) - 1;
  plan.firstRow = first;
  std::vector<int> widthLines;
  std::vector<std::string> charProblems;
  int beyond = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int row = first + static_cast<int>(k);
    const auto chars = characters(lines[k]);
    // Rows below the map are only counted: with height 10 and startRow 9, four lines leave two
    // beyond.
    if (row >= height) {
      ++beyond;
    } else if (static_cast<int>(chars.size()) != width) {
      widthLines.push_back(static_cast<int>(k) + 1);
    } else {
      std::vector<bool> cells;
      bool bad = false;
      for (std::size_t c = 0; c < chars.size(); ++c) {
        if (chars[c] == tile) cells.push_back(true);
        else if (chars[c] == blank) cells.push_back(false);
        else {
          charProblems.push_back("Line " + std::to_string(k + 1) + ", column " + std::to_string(c + 1) + ": \"" +
                                 std::string(chars[c]) + "\" is neither the blank character \"" + std::string(blank) +
                                 "\" nor the tile character \"" + std::string(tile) + "\".");
          bad = true;
          break;
        }
      }
      // Skipped lines leave gaps in the rows, but each of them also adds a problem, and any
      // problem empties the rows at the end.
      if (!bad) plan.rows.push_back(std::move(cells));
    }
  }
  if (!widthLines.empty()) {
    const std::string w = std::to_string(width);
    plan.problems.push_back((widthLines.size() == 1 ? "Line " : "Lines ") + lineList(widthLines) +
                            (widthLines.size() == 1 ? " is not " : " are not ") + w +
                            " characters, so nothing was landed. Each row must be exactly " + w + ".");
  }
  for (auto& p : charProblems) plan.problems.push_back(std::move(p));
  if (beyond > 0)
    plan.problems.push_back(std::to_string(beyond) + " row(s) would fall past row " + std::to_string(height) +
                            ". Start lower, or paste fewer rows.");
  if (plan.problems.empty()) plan.rowCount = static_cast<int>(plan.rows.size());
  else plan.rows.clear();
  return plan;
}

std::string rowImportPreview(const RowImport& plan) {
  if (!plan.applies()) return "nothing to place";
  return "rows " + std::to_string(plan.firstRow + 1) + "-" + std::to_string(plan.firstRow + plan.rowCount);
}

bool applyRowImport(CellGrid& grid, const RowImport& plan, int value) {
  // The height is tested again because the grid given here need not be the size the plan was made
  // for.
  if (!plan.applies() || plan.firstRow + plan.rowCount > grid.height) return false;
  for (int r = 0; r < plan.rowCount; ++r) {
    const auto& row = plan.rows[static_cast<std::size_t>(r)];
    if (static_cast<int>(row.size()) != grid.width) return false;
  }
  // Writing starts only after every row's width has passed, so a false result leaves the grid
  // unchanged. Blanks write -1 over what was there.
  for (int r = 0; r < plan.rowCount; ++r) {
    const auto& row = plan.rows[static_cast<std::size_t>(r)];
    for (int x = 0; x < grid.width; ++x) grid.at(x, plan.firstRow + r) = row[static_cast<std::size_t>(x)] ? value : -1;
  }
  return true;
}

std::string rowImportStatus(const RowImport& plan, std::string_view name) {
  return "Imported " + std::to_string(plan.rowCount) + " row(s) (" + rowImportPreview(plan) + ") into " +
         std::string(name);
}

}  // namespace marrow::core::graphics
