/*
 * Checks the grid drawing tools against small pictures written as digit strings. picture() turns
 * such text into a Grid and art() turns a Grid back, so an expected result can be read as a
 * drawing. The tools are called directly, through applyTool(), and last through callApi() with
 * JSON text. They change the grid in place and return whether any cell changed, and many checks
 * cover both.
 */
#include "marrow/core/graphics/grid.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

// A grid from a picture: one string per row, one digit per cell.
Grid picture(const std::vector<std::string>& art) {
  // Each character is one cell, so only values 0 to 9 can be written this way: '7' - '0' gives 7.
  GridRows rows;
  for (const auto& line : art) {
    GridRow row;
    for (char c : line) row.push_back(static_cast<std::uint8_t>(c - '0'));
    rows.push_back(row);
  }
  return Grid::fromRows(rows);
}

// The inverse of picture() for values 0 to 9, so a failed comparison prints rows of digits.
std::vector<std::string> art(const Grid& g) {
  std::vector<std::string> out;
  for (const auto& row : g.rows()) {
    std::string line;
    for (auto v : row) line.push_back(static_cast<char>('0' + v));
    out.push_back(line);
  }
  return out;
}

}  // namespace

TEST(Grid, RefusesRaggedOrEmptyRowsAndIgnoresCellsOutside) {
  EXPECT_THROW(Grid::fromRows({}), std::invalid_argument);
  EXPECT_THROW(Grid::fromRows({{}}), std::invalid_argument);
  EXPECT_THROW(Grid::fromRows({{1, 2}, {3}}), std::invalid_argument);
  // The constructor takes width, then height, while points are {row, col}. Rows run 0 to 1 and
  // columns 0 to 2 here, so {1, 2} is the last cell.
  Grid g(3, 2);
  EXPECT_FALSE(draw(g, {2, 0}, 1));  // one row too far
  EXPECT_FALSE(draw(g, {0, 3}, 1));  // one column too far
  EXPECT_FALSE(fill(g, {5, 5}, 1));
  // Comparing with a fresh grid shows that the refused calls wrote nothing, besides returning
  // false.
  EXPECT_EQ(g, Grid(3, 2));
  EXPECT_TRUE(draw(g, {1, 2}, 4));
  EXPECT_FALSE(draw(g, {1, 2}, 4));  // the same value again changes nothing
  EXPECT_EQ(art(g), (std::vector<std::string>{"000", "004"}));
}

// Each tool on the same small picture, with whether it reports a change.
TEST(Grid, ToolsActOnAPicture) {
  const std::vector<std::string> start{"1100", "1020", "0000"};
  // The call is filled by position: tool, start point, optional drag end, value, highest value for
  // invert, shift direction. Earlier fields have to be spelled out, as {} or std::nullopt, to
  // reach a later one.
  struct Case {
    const char* name;
    GridToolCall call;
    std::vector<std::string> after;
    bool changed;
  };
  // In the first fill, the seed (2,0) spreads along row 2, then up through (1,3) to the two zeros
  // at the right of row 0. Invert maps v to the highest value minus v: with 3, the row 1020
  // becomes 2313, while with 1 the cell holding 2 is out of range and stays.
  const Case cases[] = {
      {"draw", {GridTool::Draw, {2, 3}, std::nullopt, 3}, {"1100", "1020", "0003"}, true},
      {"erase", {GridTool::Erase, {0, 0}}, {"0100", "1020", "0000"}, true},
      {"erase blank", {GridTool::Erase, {2, 2}}, start, false},
      // The 0 at (1,1) joins the region through (2,1); the 2 stays an island.
      {"fill zeros", {GridTool::Fill, {2, 0}, std::nullopt, 5}, {"1155", "1525", "5555"}, true},
      {"fill ones stops at diagonals", {GridTool::Fill, {0, 0}, std::nullopt, 7}, {"7700", "7020", "0000"}, true},
      {"fill same value", {GridTool::Fill, {0, 0}, std::nullopt, 1}, start, false},
      {"clear", {GridTool::Clear}, {"0000", "0000", "0000"}, true},
      {"clear to a value", {GridTool::Clear, {}, std::nullopt, 2}, {"2222", "2222", "2222"}, true},
      {"invert 1 bit", {GridTool::Invert, {}, std::nullopt, 0, 1}, {"0011", "0121", "1111"}, true},
      {"invert 2 bits", {GridTool::Invert, {}, std::nullopt, 0, 3}, {"2233", "2313", "3333"}, true},
      {"flip horizontal", {GridTool::FlipHorizontal}, {"0011", "0201", "0000"}, true},
      {"flip vertical", {GridTool::FlipVertical}, {"0000", "1020", "1100"}, true},
      {"shift left wraps", {GridTool::Shift, {}, std::nullopt, 0, 1, ShiftDirection::Left}, {"1001", "0201", "0000"}, true},
      {"shift right wraps", {GridTool::Shift, {}, std::nullopt, 0, 1, ShiftDirection::Right}, {"0110", "0102", "0000"}, true},
      {"shift up wraps", {GridTool::Shift, {}, std::nullopt, 0, 1, ShiftDirection::Up}, {"1020", "0000", "1100"}, true},
      {"shift down wraps", {GridTool::Shift, {}, std::nullopt, 0, 1, ShiftDirection::Down}, {"0000", "1100", "1020"}, true},
  };
  for (const auto& c : cases) {
    // A fresh grid per case keeps one tool's result out of the next, so cases can be added or
    // reordered.
    Grid g = picture(start);
    EXPECT_EQ(applyTool(g, c.call), c.changed) << c.name;
    EXPECT_EQ(art(g), c.after) << c.name;
  }
}

TEST(Grid, InvertLeavesValuesAboveTheRangeAndFlipsAndShiftsComeBack) {
  Grid g = picture({"0193"});
  invert(g, 1);
  EXPECT_EQ(art(g), (std::vector<std::string>{"1093"}));

  // Odd width and height give each flip a middle column or row that must stay in place.
  const Grid odd = picture({"12345", "67890", "13579"});
  for (auto tool : {GridTool::FlipHorizontal, GridTool::FlipVertical}) {
    Grid twice = odd;
    applyTool(twice, {tool});
    // Without this check, a flip that did nothing would pass the comparison two lines on.
    EXPECT_NE(twice, odd);
    applyTool(twice, {tool});
    EXPECT_EQ(twice, odd);
  }
  Grid round = odd;
  // The grid is five columns wide, so five wrapping shifts bring each column home.
  for (int i = 0; i < 5; ++i) shift(round, ShiftDirection::Right);
  EXPECT_EQ(round, odd);
  shift(round, ShiftDirection::Down);
  shift(round, ShiftDirection::Up);
  EXPECT_EQ(round, odd);
  Grid flat = picture({"7777"});
  EXPECT_FALSE(shift(flat, ShiftDirection::Left));  // nothing moves that looks different
}

TEST(Grid, DraggedLinesLeaveNoGapInAnyDirection) {
  const std::vector<std::string> straight[] = {{"11111", "00000", "00000"}, {"00100", "00100", "00100"}};
  // The across line runs right to left and the down line bottom to top, so drawing towards lower
  // coordinates is covered too.
  Grid across(5, 3), down(5, 3), dot(5, 3);
  EXPECT_TRUE(drawLine(across, {0, 4}, {0, 0}, 1));
  EXPECT_TRUE(drawLine(down, {2, 2}, {0, 2}, 1));
  EXPECT_TRUE(drawLine(dot, {1, 1}, {1, 1}, 1));
  EXPECT_EQ(art(across), straight[0]);
  EXPECT_EQ(art(down), straight[1]);
  EXPECT_EQ(art(dot), (std::vector<std::string>{"00000", "01000", "00000"}));

  // A slanted line, in each of its four directions, sets both ends and exactly one cell in
  // every column, each row next to the one before: no gap a drag could leave.
  const std::pair<GridPoint, GridPoint> slants[] = {
      {{0, 0}, {3, 7}}, {{3, 7}, {0, 0}}, {{3, 0}, {0, 7}}, {{0, 7}, {3, 0}}};
  for (const auto& [from, to] : slants) {
    // With eight columns and four rows each slant is longer across than down, which is why one
    // cell per column is expected. A steep line would need the check made by row.
    Grid g(8, 4);
    drawLine(g, from, to, 1);
    EXPECT_EQ(g.at(from.row, from.col), 1);
    EXPECT_EQ(g.at(to.row, to.col), 1);
    // -1 stands for no column seen yet. Rows are kept signed so that row - lastRow can go below
    // zero instead of wrapping.
    long long lastRow = -1;
    for (std::size_t c = 0; c < 8; ++c) {
      int set = 0;
      long long row = -1;
      for (std::size_t r = 0; r < 4; ++r)
        if (g.at(r, c)) ++set, row = static_cast<long long>(r);
      EXPECT_EQ(set, 1) << "column " << c;
      if (lastRow >= 0) {
        EXPECT_LE(std::llabs(row - lastRow), 1) << "column " << c;
      }
      lastRow = row;
    }
  }
  // An erase drag through core's door clears the same line.
  Grid g = picture({"11111"});
  applyTool(g, {GridTool::Erase, {0, 1}, GridPoint{0, 3}});
  EXPECT_EQ(art(g), (std::vector<std::string>{"10001"}));
}

TEST(Grid, FillOfALargeGridDoesNotRecurse) {
  // This is one region of 262144 cells. A fill that called itself for each neighbour could go that
  // deep and exhaust the stack.
  Grid g(512, 512);
  EXPECT_TRUE(fill(g, {0, 0}, 1));
  EXPECT_EQ(g, Grid(512, 512, 1));
}

TEST(Grid, ReachedThroughTheCallTable) {
  // Arguments and results cross this call as JSON text, with a result under "value" and a refusal
  // under "error".
  auto call = [](const Json& args) { return Json::parse(callApi("gridApply", args.dump())); };
  Json out = call({{"cells", {{0, 0}, {0, 1}}}, {"tool", "fill"}, {"row", 0}, {"col", 0}, {"value", 2}});
  EXPECT_EQ(out["value"]["cells"], Json({{2, 2}, {2, 1}}));
  EXPECT_EQ(out["value"]["changed"], true);
  out = call({{"cells", {{1, 0, 0}}}, {"tool", "draw"}, {"row", 0}, {"col", 0}, {"toRow", 0}, {"toCol", 2}, {"value", 1}});
  EXPECT_EQ(out["value"]["cells"], Json({{1, 1, 1}}));
  out = call({{"cells", {{1, 2}}}, {"tool", "shift"}, {"direction", "right"}});
  EXPECT_EQ(out["value"]["cells"], Json({{2, 1}}));
  // Refusals name what is wrong instead of painting something else.
  for (const Json& bad : {Json{{"cells", {{0}, {0, 0}}}, {"tool", "clear"}},
                          Json{{"cells", {{0}}}, {"tool", "spray"}},
                          Json{{"cells", {{0}}}, {"tool", "draw"}, {"row", 0}, {"col", 0}, {"value", 256}},
                          Json{{"cells", {{0}}}, {"tool", "shift"}, {"direction", "sideways"}}}) {
    // In the draw case, 256 is one more than a byte holds and would become 0 if narrowed, so it
    // has to be refused.
    EXPECT_TRUE(call(bad).contains("error")) << bad.dump();
  }
}
