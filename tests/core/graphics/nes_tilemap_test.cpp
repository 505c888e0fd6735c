/*
 * Checks NES background maps from creation through saving, palette repair and export to include
 * text. A map holds a tile sheet, palettes, metatiles that each name one palette, and a layer
 * whose cells are indices into the metatile list, with -1 for empty. Each 2 by 2 group of cells
 * shares one palette, so repair swaps cells to metatile variants until every group agrees. Export
 * runs that repair on a copy and writes the text that classify() has to recognise. The repair and
 * export tests build their maps with sized() and find metatiles with index().
 */
#include "marrow/core/graphics/nes_tilemap.hpp"

#include <gtest/gtest.h>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/generated_include.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

// A map of `w` × `h` cells; metatiles blank (palette 0), solid (0), edge (1), corner (2).
NesTileMap sized(int w, int h) {
  NesTileMap map = newNesTileMap("Level");
  resizeNesMap(map, w, h);
  // Emptying the cells after the resize means a test's groups and attribute bytes depend only on
  // the cells it places itself.
  std::fill(map.layers[0].grid.cells.begin(), map.layers[0].grid.cells.end(), -1);
  return map;
}

// Gives a metatile's position in the list, which is what a grid cell stores. The -1 for no match
// is also the empty cell's value, so pass only ids that exist.
int index(const NesTileMap& map, const std::string& id) {
  for (std::size_t i = 0; i < map.metatiles.size(); ++i)
    if (map.metatiles[i].id == id) return static_cast<int>(i);
  return -1;
}

TEST(NesTileMap, NewMapPatternsAndRoundTrip) {
  const NesTileMap map = newNesTileMap();
  EXPECT_EQ(map.name, "Scrolling Background");
  EXPECT_EQ(map.chrCount, 64);
  // Bytes 0 to 7 are the low bit plane, one byte per row, and bytes 8 to 15 the high plane. Tile 1
  // is all value 1, so the low plane is full; the high plane's zeros come from the array entries
  // left out here.
  EXPECT_EQ(nesChrBytes(map.tiles[1]), (std::array<std::uint8_t, 16>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Tile 2: value 1 on even rows and in column 0.
  EXPECT_EQ(nesChrBytes(map.tiles[2]),
            (std::array<std::uint8_t, 16>{0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80}));
  // Tile 3: value 2 (high plane) on row 0 and column 0.
  EXPECT_EQ(nesChrBytes(map.tiles[3]), (std::array<std::uint8_t, 16>{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x80, 0x80, 0x80,
                                                                       0x80, 0x80, 0x80, 0x80}));
  EXPECT_EQ(map.layers[0].grid.width, 32);
  EXPECT_EQ(map.layers[0].grid.height, 30);

  NesTileMap painted = newNesTileMap();
  // 16 + 64 stays within 256, so this start is valid and it is the writer that resets it. Tile 200
  // lies beyond the 64 counted by chrCount, which shows that the whole sheet is saved.
  painted.chrStart = 16;
  painted.layers[0].grid.at(5, 5) = 3;
  painted.tiles[200][7] = 3;
  const NesTileMap again = readNesTileMap(writeNesTileMap(painted));
  EXPECT_EQ(again.chrStart, 0) << "saving writes chrStart 0";
  EXPECT_EQ(again.chrCount, 64);
  EXPECT_EQ(again.layers[0].grid.cells, painted.layers[0].grid.cells);
  EXPECT_EQ(again.tiles, painted.tiles);
}

TEST(NesTileMap, RefusesFilesThatBreakARule) {
  struct Case {
    const char* what;
    void (*change)(Json&);
  };
  // Each entry makes one edit to a document that reads well, so the refusal comes from that edit.
  // With chrCount at 64, a chrStart of 200 reaches 264. Documents store cells by metatile id, so
  // an unknown name such as ghost has no index to become.
  const Case cases[] = {
      {"255 tiles", [](Json& d) { d["tiles"].erase(255); }},
      {"pixel value 4", [](Json& d) { d["tiles"][3][2][1] = 4; }},
      {"chrStart + chrCount over 256", [](Json& d) { d["profile"]["chrStart"] = 200; }},
      {"chrCount 0", [](Json& d) { d["profile"]["chrCount"] = 0; }},
      {"colour 64", [](Json& d) { d["palettes"][1][2] = 64; }},
      {"three palettes", [](Json& d) { d["palettes"].erase(3); }},
      {"metatile 5 wide", [](Json& d) { d["metatiles"][0]["width"] = 5; }},
      {"metatile palette 4", [](Json& d) { d["metatiles"][0]["palette"] = 4; }},
      {"duplicate id", [](Json& d) { d["metatiles"][1]["id"] = "blank"; }},
      {"layer 257 wide", [](Json& d) { d["layers"][0]["width"] = 257; }},
      {"layer 121 high", [](Json& d) { d["layers"][0]["height"] = 121; }},
      {"missing metatile", [](Json& d) { d["layers"][0]["cells"][10] = "ghost"; }},
      {"empty name", [](Json& d) { d["name"] = ""; }},
  };
  for (const auto& c : cases) {
    Json d = nesTileMapDocument(newNesTileMap());
    c.change(d);
    try {
      readNesTileMapDocument(d);
      // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where FAIL
      // would leave the test.
      ADD_FAILURE() << c.what << " was read";
    } catch (const AssetError& e) {
      EXPECT_STREQ(e.what(), "Invalid NES tile map project file.") << c.what;
    }
  }
  // Leaving the palettes out altogether is allowed and gives the defaults, while a list of three
  // is refused above.
  Json d = nesTileMapDocument(newNesTileMap());
  d.erase("palettes");
  EXPECT_EQ(readNesTileMapDocument(d).palettes, defaultNesPalettes());
}

TEST(NesTileMap, ResizeClampsTo256By120) {
  NesTileMap map = newNesTileMap();
  // The message reports the size that was applied, not the one asked for.
  EXPECT_EQ(resizeNesMap(map, 300, 300), "Resized map to 256 x 120");
}

TEST(NesTileMap, RepairTakesTheMajorityAndBreaksTiesByTheFirstCell) {
  NesTileMap map = sized(4, 2);
  // This grid's at() takes column, then row, so (3, 1) is the lower right cell of the 4 by 2 map.
  auto& g = map.layers[0].grid;
  const int edge = index(map, "edge"), corner = index(map, "corner");
  // Group 0: palettes 1, 1, 2 (one cell empty) → 1. Group 1: 2 then 1 → a tie, the top-left's 2.
  g.at(0, 0) = edge;
  g.at(1, 0) = corner;
  g.at(0, 1) = edge;
  g.at(2, 0) = corner;
  g.at(3, 1) = edge;
  EXPECT_EQ(nesConflictCount(map), 2u);
  const NesRepair r = repairNesPalettes(map);
  // The grid is looked up afresh after the repair, so the checks hold even if the repair replaced
  // the layer.
  auto& after = map.layers[0].grid;
  EXPECT_EQ(r.groups, 2u);
  EXPECT_EQ(r.variants, 2u);
  EXPECT_EQ(nesRepairStatus(r), "Fixed 2 NES palette groups \u00b7 2 palette variant(s) added");
  // The corner at (1, 0) was outvoted and moves to a palette 1 copy that still draws tile 3. The
  // edge at (3, 1) lost the tie and moves to a palette 2 copy, while the corner at (2, 0) keeps
  // its id.
  const auto& c1 = map.metatiles[after.at(1, 0)];
  EXPECT_EQ(c1.id, "corner-palette-1");
  EXPECT_EQ(c1.name, "Corner (P1)");
  EXPECT_EQ(c1.palette, 1);
  EXPECT_EQ(c1.cells, std::vector<int>{3});
  EXPECT_EQ(map.metatiles[after.at(2, 0)].id, "corner");
  EXPECT_EQ(map.metatiles[after.at(3, 1)].id, "edge-palette-2");
  EXPECT_EQ(after.at(1, 1), -1) << "empty cells stay empty";
  EXPECT_EQ(nesConflictCount(map), 0u);
  // A second conflict of the same kind reuses the variant instead of adding another.
  after.at(1, 1) = corner;
  // Group 0 now holds palettes 1, 1, 1 and 2, so the new corner needs the palette 1 variant that
  // already exists.
  const NesRepair again = repairNesPalettes(map);
  EXPECT_EQ(again.variants, 0u);
  EXPECT_EQ(map.metatiles[map.layers[0].grid.at(1, 1)].id, "corner-palette-1");
}

TEST(NesTileMap, RepairNamesVariantsApartFromTakenIds) {
  NesTileMap map = sized(2, 1);
  // This metatile holds the id the repair would pick, but has another tile and palette, so it
  // can't serve as the variant. The new one gets the suffix -2.
  map.metatiles.push_back({"corner-palette-1", "Someone else's", 1, 1, {9}, 3});
  auto& g = map.layers[0].grid;
  g.at(0, 0) = index(map, "edge");
  g.at(1, 0) = index(map, "corner");
  // 1 vs 2: the tie goes to the first cell's palette 1.
  repairNesPalettes(map);
  EXPECT_EQ(map.metatiles[map.layers[0].grid.at(1, 0)].id, "corner-palette-1-2");
}

TEST(NesTileMap, RepairBeyond256MetatilesFailsAndLeavesTheMap) {
  // 250 metatiles and ten variants would make 260, where only six more fit. The pairs sit four
  // columns apart, so each has a group of its own, and its two edges outvote the one palette 0
  // cell.
  NesTileMap map = sized(256, 2);
  while (map.metatiles.size() < 250) addNesMetatile(map);
  auto& g = map.layers[0].grid;
  // Ten groups each pairing a palette-0 metatile with a palette-1 one: ten palette-1 variants.
  for (int k = 0; k < 10; ++k) {
    map.metatiles[10 + k].palette = 0;
    g.at(4 * k, 0) = index(map, "edge");
    g.at(4 * k, 1) = index(map, "edge");
    g.at(4 * k + 1, 0) = 10 + k;
  }
  // Kept for comparison after the throw: a failed repair must leave neither extra metatiles nor a
  // half-changed grid.
  const NesTileMap before = map;
  try {
    repairNesPalettes(map);
    FAIL() << "repaired past 256";
  } catch (const AssetError& e) {
    EXPECT_STREQ(e.what(), "This map needs more than 256 metatiles after NES palette repair.");
  }
  EXPECT_EQ(map.metatiles.size(), before.metatiles.size());
  EXPECT_EQ(map.layers[0].grid.cells, before.layers[0].grid.cells);
  try {
    // The export hits the same limit and passes the repair's message on behind its own prefix.
    nesTileMapExport(map);
    FAIL() << "exported past 256";
  } catch (const AssetError& e) {
    EXPECT_STREQ(e.what(),
                 "Could not prepare a NES-compatible export: This map needs more than 256 metatiles after NES palette "
                 "repair.");
  }
}

TEST(NesTileMap, AttributeBytesPerFourByFourBlock) {
  struct Case {
    int w, h;
    std::size_t bytes;
  };
  // Both sides round up to blocks of four: 5 by 5 gives 2 times 2 bytes, and 32 by 30 gives 8
  // times 8.
  for (auto c : {Case{4, 4, 1}, Case{5, 5, 4}, Case{1, 1, 1}, Case{32, 30, 64}}) {
    EXPECT_EQ(nesAttributeBytes(sized(c.w, c.h)).size(), c.bytes) << c.w << "x" << c.h;
  }
  NesTileMap map = sized(5, 5);
  auto& g = map.layers[0].grid;
  g.at(2, 0) = index(map, "edge");    // block 0, quadrant 1 → palette 1
  g.at(1, 3) = index(map, "corner");  // block 0, quadrant 2 → palette 2 (not the top-left cell)
  g.at(4, 4) = index(map, "corner");  // block 3, quadrant 0 → palette 2
  // Each quadrant takes two bits, from the lowest up: top left, top right, bottom left, bottom
  // right. Block 0 is therefore 4 + 32 = 36. The corner at (1, 3) sets its quadrant although the
  // group's first cell, (0, 2), is empty.
  EXPECT_EQ(nesAttributeBytes(map), (std::vector<std::uint8_t>{(1 << 2) | (2 << 4), 0, 0, 2}));
}

TEST(NesTileMap, ExportRepairsACopyAndWritesTheInclude) {
  NesTileMap map = sized(2, 2);
  // Two tiles of 16 bytes make 32 bytes of CHR data. The generated arrays are declared by their
  // last index, hence CHR_DATA(31).
  map.chrCount = 2;
  auto& g = map.layers[0].grid;
  g.at(0, 0) = index(map, "edge");
  g.at(1, 0) = index(map, "solid");
  // The tie between edge and solid goes to edge's palette 1, so the export adds solid-palette-1 as
  // metatile 4, drawing the same tile 1 as solid. The map becomes 2, 4 and then 0, 0 for the empty
  // cells, and the single attribute byte is 1.
  const NesExport e = nesTileMapExport(map);
  EXPECT_EQ(e.repairedGroups, 1u);
  EXPECT_EQ(map.metatiles.size(), 4u) << "the editor's map is left alone";
  EXPECT_EQ(e.text,
            "' MarrowStudio NES background tile map generated from Level.\n"
            "' 2bpp CHR patterns, nametable cells, and attribute bytes are exported together.\n"
            "CONST NES_TILEMAP_LEVEL_WIDTH = 2\n"
            "CONST NES_TILEMAP_LEVEL_HEIGHT = 2\n"
            "CONST NES_TILEMAP_LEVEL_METATILE_COUNT = 5\n"
            "CONST NES_TILEMAP_LEVEL_CHR_START = $00\n"
            "CONST NES_TILEMAP_LEVEL_CHR_COUNT = 2\n"
            "CONST NES_TILEMAP_LEVEL_PALETTE_COUNT = 4\n"
            "CONST NES_TILEMAP_LEVEL_PALETTE_DATA(15) AS U8 = $0F, $11, $21, $30, $0F, $06, $16, $30, $0F, $1A, $2A, "
            "$30, $0F, $19, $29, $30\n"
            "CONST NES_TILEMAP_LEVEL_CHR_DATA(31) AS U8 = $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, "
            "$00, $00, $00, $00, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $00, $00, $00, $00, $00, $00, $00, $00\n"
            "CONST NES_TILEMAP_LEVEL_METATILE_CHR_DATA(4) AS U8 = 0, 1, 2, 3, 1\n"
            "CONST NES_TILEMAP_LEVEL_MAP(3) AS U8 = 2, 4, 0, 0\n"
            "CONST NES_TILEMAP_LEVEL_ATTR_WIDTH = 1\n"
            "CONST NES_TILEMAP_LEVEL_ATTR_HEIGHT = 1\n"
            "CONST NES_TILEMAP_LEVEL_ATTR(0) AS U8 = 1\n"
            "PROC LOAD_NES_TILEMAP_LEVEL_CHR\n"
            "    CHR_UPLOAD NES_TILEMAP_LEVEL_CHR_START, ADDR NES_TILEMAP_LEVEL_CHR_DATA, NES_TILEMAP_LEVEL_CHR_COUNT\n"
            "ENDPROC\n"
            "\n"
            "' Metatile order:\n"
            "' 0: blank (1x1) palette 0\n"
            "' 1: solid (1x1) palette 0\n"
            "' 2: edge (1x1) palette 1\n"
            "' 3: corner (1x1) palette 2\n"
            "' 4: solid-palette-1 (1x1) palette 1\n"
            "\n"
            "' MAP values address metatiles; METATILE_CHR_DATA resolves each metatile to its CHR tile.\n");
}

TEST(NesTileMap, GuardKnowsTheNesIncludeByItsFirstLine) {
  using namespace marrow::core::assets;
  // Recognition depends on the header being the first line: the same text below a hand-written
  // comment counts as unmarked. After the text come the asset kind and an optional target, and a
  // difference in each has its own result.
  const std::string nes = nesTileMapExport(newNesTileMap()).text;
  EXPECT_EQ(classify(nes, "tilemap"), OverwriteState::Safe);
  EXPECT_EQ(classify(nes, "sprites"), OverwriteState::Mismatch);
  EXPECT_EQ(classify(nes, "tilemap", "atari7800"), OverwriteState::TargetMismatch);
  EXPECT_EQ(classify("' a hand-written map\n" + nes, "tilemap"), OverwriteState::Unmarked);
  EXPECT_EQ(classify("CONST X = 1\n", "tilemap"), OverwriteState::Unmarked);
}

TEST(NesTileMap, ColourTableLabels) {
  // A label is the two-digit hex index, a middle dot and the colour's name, while the RGB value is
  // one packed number.
  EXPECT_EQ(nesColourLabel(0x0D), "$0D \u00b7 Black (unstable on NTSC)");
  EXPECT_EQ(nesColourLabel(0x2A), "$2A \u00b7 Light green");
  EXPECT_EQ(nesColourRgb(0x30), 0xFCFCFCu);
  EXPECT_EQ(nesColourRgb(0x21), 0x3CBCFCu);
}

}  // namespace
