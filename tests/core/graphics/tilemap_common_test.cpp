/*
 * Checks row import, grid fill and resize, and Atari 7800 palette handling by calling the core
 * functions directly. An import takes two steps: planRowImport turns text into a plan or a list of
 * problems, and applyRowImport writes to a grid only when the plan applies. The palette tests
 * bring colour tables from a manifest or from assets into one table of rows, write it back, and
 * then look at colour labels and preview colours.
 */
#include "marrow/core/graphics/tilemap_common.hpp"

#include <gtest/gtest.h>

#include "marrow/core/graphics/atari7800_palettes.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

std::string rows(int n, const std::string& row) {
  std::string out;
  for (int i = 0; i < n; ++i) out += row + "\n";
  return out;
}

TEST(RowImport, ProblemsLandNothing) {
  const std::string r40(40, '.'), r39(39, '.');
  struct Case {
    std::string text;
    double start;
    std::vector<std::string> problems;
  };
  // Lines and columns in the messages count from 1, and past three bad lines the rest are only
  // counted. In the last case 24.5 is cut to row 24, so three rows need 24, 25 and 26, and one
  // falls past row 25.
  const Case cases[] = {
      {"", 1, {"Paste a block of map rows to import."}},
      {"  \n\t\n", 1, {"The paste has no rows of tiles in it."}},
      {r39 + "\n", 1, {"Line 1 is not 40 characters, so nothing was landed. Each row must be exactly 40."}},
      {r40 + "\n" + r39 + "\n" + r39, 1,
       {"Lines 2 and 3 are not 40 characters, so nothing was landed. Each row must be exactly 40."}},
      {rows(6, r39), 1,
       {"Lines 1, 2, 3 and 3 more are not 40 characters, so nothing was landed. Each row must be exactly 40."}},
      {r40 + "\n...#" + std::string(36, 'X'), 1,
       {"Line 2, column 4: \"#\" is neither the blank character \".\" nor the tile character \"X\"."}},
      {rows(3, r40), 24.5, {"1 row(s) would fall past row 25. Start lower, or paste fewer rows."}},
  };
  for (const auto& c : cases) {
    const RowImport plan = planRowImport(c.text, 40, 25, c.start, ".", "X");
    EXPECT_EQ(plan.problems, c.problems) << c.text;
    EXPECT_FALSE(plan.applies());
    EXPECT_EQ(rowImportPreview(plan), "nothing to place");
    // The 7s are neither the tile value 1 nor the blank value -1, so a partial write would show.
    CellGrid grid{40, 25, std::vector<int>(40 * 25, 7)};
    EXPECT_FALSE(applyRowImport(grid, plan, 1));
    EXPECT_EQ(grid.cells, std::vector<int>(40 * 25, 7)) << "nothing changes";
  }
}

TEST(RowImport, LandsRowsFromTheClampedStart) {
  // Windows line endings and blank lines between rows; a start past the bottom clamps to it.
  const std::string text = "\r\n#o#\r\n\r\n   \r\noo#\r\n";
  // The start counts from 1 and drops its fraction: 2.7 means row 2, which is grid index 1.
  RowImport plan = planRowImport(text, 3, 4, 2.7, "o", "#");
  ASSERT_TRUE(plan.applies()) << (plan.problems.empty() ? "" : plan.problems[0]);
  EXPECT_EQ(rowImportPreview(plan), "rows 2-3");
  CellGrid grid{3, 4, std::vector<int>(12, 5)};
  ASSERT_TRUE(applyRowImport(grid, plan, 9));
  // Blanks overwrite as well: "#o#" lands as 9, -1, 9 over the old 5s, while the first and last
  // rows keep theirs.
  EXPECT_EQ(grid.cells, (std::vector<int>{5, 5, 5, 9, -1, 9, -1, -1, 9, 5, 5, 5}));
  EXPECT_EQ(rowImportStatus(plan, "main"), "Imported 2 row(s) (rows 2-3) into main");
  // 99 clamps to row 4, index 3; -4 clamps to row 1, index 0.
  EXPECT_EQ(planRowImport("###", 3, 4, 99, ".", "#").firstRow, 3);
  EXPECT_EQ(planRowImport("###", 3, 4, -4, ".", "#").firstRow, 0);
  // Characters are counted as characters, not bytes.
  EXPECT_TRUE(planRowImport("\u2588\u00b7\u2588", 3, 1, 1, "\u00b7", "\u2588").applies());
}

TEST(MapCells, FillAndResize) {
  CellGrid g{4, 3, {1, 1, 2, 1,  //
                    1, 2, 2, 1,  //
                    1, 1, 1, 1}};
  EXPECT_EQ(fillGrid(g, 0, 0, 3), 9u);
  EXPECT_EQ(g.at(2, 0), 2);
  EXPECT_EQ(g.at(3, 0), 3) << "reached round the 2s";
  // The start cell already holds 2, so there is nothing to change and the count is 0.
  EXPECT_EQ(fillGrid(g, 1, 1, 2), 0u);
  const CellGrid r = resizeGrid(g, 2, 5, 160, 100, -1);
  EXPECT_EQ(r.cells, (std::vector<int>{3, 3, 3, 2, 3, 3, -1, -1, -1, -1}));
}

TEST(MariaPalettes, ManifestTableOldFormAndAdoption) {
  Json old = Json::parse(R"({"name":"p","atari7800Palettes":[[1,2,3],[4,5,6]],"assets":{}})");
  auto ram = manifestColourRam(old);
  ASSERT_TRUE(ram);
  // The old form stores three colours per palette; the row gains a leading 0. Rows the old table
  // lacks come from the defaults.
  EXPECT_EQ((*ram)[0], (ColourRamRow{0, 1, 2, 3}));
  EXPECT_EQ((*ram)[1], (ColourRamRow{0, 4, 5, 6}));
  EXPECT_EQ((*ram)[2], defaultColourRam()[2]);
  setManifestColourRam(old, *ram);
  EXPECT_FALSE(old.contains("atari7800Palettes"));
  EXPECT_EQ(std::next(old.begin())->size(), 8u) << "the new table takes the old one's place";
  EXPECT_EQ(manifestColourRam(old), ram);
  EXPECT_FALSE(manifestColourRam(Json::parse(R"({"atari7800ColourRam":[[0,1,2]]})")));
  EXPECT_FALSE(manifestColourRam(Json::parse(R"({"name":"p"})")));

  const std::vector<MariaPalette> a{{10, 11, 12}, {13, 14, 15}}, b{{20, 21, 22}, {23, 24, 25}, {26, 27, 28}};
  EXPECT_FALSE(adoptColourRam({{std::nullopt, 1}}));
  // The first table, a, is the base, so row 1 stays 13, 14, 15. The assets using b select rows 2
  // and 0, so only those rows are taken from b; its row 1 is ignored. Row 3 is in neither table
  // and keeps its default.
  const auto adopted = adoptColourRam({{std::nullopt, std::nullopt}, {a, std::nullopt}, {b, 2}, {b, 0}});
  ASSERT_TRUE(adopted);
  EXPECT_EQ((*adopted)[0], (ColourRamRow{0, 20, 21, 22})) << "an asset that selects row 0 gives it from its table";
  EXPECT_EQ((*adopted)[1], (ColourRamRow{0, 13, 14, 15})) << "the first table is the base";
  EXPECT_EQ((*adopted)[2], (ColourRamRow{0, 26, 27, 28}));
  EXPECT_EQ((*adopted)[3], defaultColourRam()[3]);
  EXPECT_EQ(adoptedMessage("game.marrow.json"),
            "Adopted the Atari 7800 palette table from the project's assets into game.marrow.json.");
  const Json asset = withPalettes(Json{{"name", "x"}}, *adopted);
  EXPECT_EQ(assetPaletteTable(asset)->size(), 8u);
  EXPECT_EQ((*assetPaletteTable(asset))[0], (MariaPalette{20, 21, 22}));
}

TEST(MariaPalettes, ColourNamesAndPreview) {
  // The high hex digit picks the hue name and the low one is the luminance: $1A is hue 1, Gold, at
  // 10.
  EXPECT_EQ(mariaColourLabel(0x1A), "$1A \u00b7 Gold 10");
  EXPECT_EQ(mariaColourLabel(0x0E), "$0E \u00b7 Grey 14");
  EXPECT_EQ(mariaColourLabel(0xF0), "$F0 \u00b7 Light-Orange 0");
  // Greys are grey and brighten with luminance; coloured hues are not grey.
  for (int lum = 0; lum < 16; ++lum) {
    // Red is shifted down without a mask, so the comparisons below also require the bits above it
    // to be zero.
    const auto c = mariaPreviewRgb(static_cast<std::uint8_t>(lum));
    EXPECT_EQ(c >> 16, (c >> 8) & 0xFF);
    EXPECT_EQ(c >> 16, c & 0xFF);
    if (lum) EXPECT_GT(c & 0xFF, mariaPreviewRgb(static_cast<std::uint8_t>(lum - 1)) & 0xFF);
  }
  const auto gold = mariaPreviewRgb(0x18);
  EXPECT_GT(gold >> 16, gold & 0xFF) << "gold has more red than blue";
  const auto blue = mariaPreviewRgb(0x88);
  EXPECT_GT(blue & 0xFF, blue >> 16);
}

}  // namespace
