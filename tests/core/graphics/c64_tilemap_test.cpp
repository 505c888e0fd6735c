/*
 * Exercises the C64 tile map model from creation through editing, saving and export. A map holds a
 * list of metatiles, and its layer grids refer to them by index, with -1 for an unpainted cell.
 * Saved documents name metatiles by id instead, so reading has to turn ids back into indexes and
 * refuse names it can't match. The editing tests check that deleting, adding and resizing keep
 * those indexes and ids consistent. The export tests pin the include text, where the map becomes
 * one byte per cell.
 */
#include "marrow/core/graphics/c64_tilemap.hpp"

#include <gtest/gtest.h>

#include "marrow/core/assets/asset_error.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

// Builds a fresh valid document on each call, so a test can spoil one field without affecting the
// next case.
Json newDocument() { return c64TileMapDocument(newC64TileMap("Level", "charsets/font.c64charset.json")); }

TEST(C64TileMap, NewMapMatchesTheBlankAssetAndRoundTrips) {
  const C64TileMap map = newC64TileMap();
  EXPECT_EQ(map.name, "Platform Level");
  ASSERT_EQ(map.metatiles.size(), 3u);
  // The third default metatile is a single cell showing glyph 42; the include test below finds the
  // same 42 in its cell table.
  EXPECT_EQ(map.metatiles[2].cells, std::vector<int>{42});
  EXPECT_EQ(map.metatiles[1].collision, "solid");
  EXPECT_EQ(map.metatiles[1].role, "platform");
  EXPECT_EQ(map.layers[0].name, "main");
  EXPECT_EQ(map.layers[0].grid.width, 40);
  EXPECT_EQ(map.layers[0].grid.height, 25);

  C64TileMap painted = newC64TileMap("Level", "charsets/a.c64charset.json");
  // Paints with index 2, which the saved text must carry as an id and bring back as 2.
  painted.layers[0].grid.at(3, 2) = 2;
  const std::string text = writeC64TileMap(painted);
  EXPECT_EQ(text.back(), '\n');
  const C64TileMap again = readC64TileMap(text);
  EXPECT_EQ(again.layers[0].grid.cells, painted.layers[0].grid.cells);
  EXPECT_EQ(again.sourcePath, painted.sourcePath);
  // Writing what was read must give the same text, so opening and saving an unchanged map leaves
  // its file as it was.
  EXPECT_EQ(writeC64TileMap(again), text);
}

TEST(C64TileMap, RefusesFilesThatBreakARule) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Json&);
  };
  const Case cases[] = {
      {"layer names a missing metatile", [](Json& d) { d["layers"][0]["cells"][0] = "ghost"; }},
      {"duplicate metatile id", [](Json& d) { d["metatiles"][1]["id"] = "empty"; }},
      {"metatile wider than 8", [](Json& d) { d["metatiles"][0]["width"] = 9; }},
      {"metatile cells short", [](Json& d) { d["metatiles"][0]["cells"] = Json::array(); }},
      {"glyph above 255", [](Json& d) { d["metatiles"][0]["cells"][0] = 256; }},
      {"unknown role", [](Json& d) { d["metatiles"][0]["role"] = "boss"; }},
      {"unknown collision", [](Json& d) { d["metatiles"][0]["collision"] = "lava"; }},
      {"empty metatile name", [](Json& d) { d["metatiles"][0]["name"] = ""; }},
      {"no metatiles", [](Json& d) { d["metatiles"] = Json::array(); }},
      {"layer over 512", [](Json& d) { d["layers"][0]["width"] = 513; }},
      {"layer cells do not match its size", [](Json& d) { d["layers"][0]["height"] = 24; }},
      {"no layers", [](Json& d) { d["layers"] = Json::array(); }},
      {"wrong format", [](Json& d) { d["format"] = "marrowstudio-nes-tilemap"; }},
      {"wrong profile", [](Json& d) { d["profile"]["tileWidth"] = 16; }},
      {"source of another kind", [](Json& d) { d["source"] = Json{{"kind", "sprites"}, {"path", "x"}}; }},
  };
  // Each case must end in the same AssetError text. Any other exception type isn't caught here and
  // would fail the test.
  for (const auto& c : cases) {
    Json d = newDocument();
    c.change(d);
    try {
      readC64TileMapDocument(d);
      ADD_FAILURE() << c.what << " was read";
    } catch (const AssetError& e) {
      EXPECT_STREQ(e.what(), "Invalid C64 tile map project file.") << c.what;
    }
  }
  EXPECT_THROW(readC64TileMap("not json"), AssetError);
  Json ok = newDocument();
  // A null source is valid and means no charset is chosen, so the path comes back empty.
  ok["source"] = nullptr;
  EXPECT_FALSE(readC64TileMapDocument(ok).sourcePath);
}

TEST(C64TileMap, DeletingAMetatileClearsItsCellsAndKeepsTheOthersPointingRight) {
  C64TileMap map = newC64TileMap();
  auto& g = map.layers[0].grid;
  g.at(0, 0) = 1;  // solid
  g.at(1, 0) = 2;  // pickup
  g.at(2, 0) = 1;
  // Removing index 1 clears the cells that held 1 and moves later metatiles down one place. The
  // pickup cell therefore has to change from 2 to 1 to keep naming the pickup.
  EXPECT_EQ(deleteC64Metatile(map, 1), "Deleted Solid");
  EXPECT_EQ(g.at(0, 0), -1);
  EXPECT_EQ(g.at(2, 0), -1);
  EXPECT_EQ(map.metatiles[g.at(1, 0)].id, "pickup");
  // With two metatiles left, deleting index 0 still works. The next call is refused with an empty
  // result, which keeps the list from becoming empty.
  EXPECT_TRUE(deleteC64Metatile(map, 0));
  EXPECT_FALSE(deleteC64Metatile(map, 0)) << "the last metatile stays";
  EXPECT_EQ(map.metatiles.size(), 1u);
}

TEST(C64TileMap, ResizeClampsToTheMachineAndKeepsOverlap) {
  C64TileMap map = newC64TileMap();
  map.layers[0].grid.at(39, 24) = 1;
  // Sizes are limited to 160 x 100, four 40 x 25 screens each way. Cells in the overlap keep their
  // value and the added ones start at -1.
  EXPECT_EQ(resizeC64Map(map, 200, 200), "Resized map to 160 x 100");
  EXPECT_EQ(map.layers[0].grid.at(39, 24), 1);
  EXPECT_EQ(map.layers[0].grid.at(159, 99), -1);
  // Zero and negative sizes become 1, so a grid has at least one cell.
  EXPECT_EQ(resizeC64Map(map, 0, -5), "Resized map to 1 x 1");
  EXPECT_EQ(map.layers[0].grid.cells, std::vector<int>{-1});

  // The three default metatiles fill indexes 0 to 2, so these land at 3 and 4. The second gets a
  // suffix because ids must be unique for layers to name them.
  addC64Metatile(map);
  addC64Metatile(map);
  EXPECT_EQ(map.metatiles[3].id, "new-metatile");
  EXPECT_EQ(map.metatiles[4].id, "new-metatile-2");
  // Taken after both additions, since growing the list may move its elements.
  auto& m = map.metatiles[3];
  m.cells = {1, 2, 3, 4};
  // The new metatile is two cells wide, so its rows are 1 2 and 3 4. Going to 3 x 1 keeps 1 2,
  // fills the new column with 0 and drops the second row.
  resizeC64Metatile(m, 3, 1);
  EXPECT_EQ(m.cells, (std::vector<int>{1, 2, 0}));
}

TEST(C64TileMap, IncludeText) {
  C64TileMap map = newC64TileMap("Cave 2", std::nullopt);
  resizeC64Map(map, 3, 2);
  // A two-cell metatile makes the offset table matter: its cells begin at offset 3, after three
  // one-cell metatiles, and bring the cell table to five values.
  map.metatiles.push_back({"brick", "Brick", 2, 1, {7, 8}, "hazard", "enemy"});
  auto& g = map.layers[0].grid;
  g.at(0, 0) = 3;
  g.at(2, 1) = 2;
  // The number in parentheses is the last index, not the count: MAP(5) holds the six cells of a 3
  // x 2 map, row by row. Unpainted cells are -1 in the grid but 0 in the export, the same byte as
  // metatile 0.
  EXPECT_EQ(c64TileMapInclude(map),
            "' @marrow-asset kind=tilemap name=\"Cave 2\" target=c64\n"
            "' MarrowStudio C64 tile map generated from Cave 2.\n"
            "' Atomic graphics source: not selected.\n"
            "CONST TILEMAP_CAVE_2_WIDTH = 3\n"
            "CONST TILEMAP_CAVE_2_HEIGHT = 2\n"
            "CONST TILEMAP_CAVE_2_METATILE_COUNT = 4\n"
            "CONST TILEMAP_CAVE_2_MAP(5) AS U8 = 3, 0, 0, 0, 0, 2\n"
            "CONST TILEMAP_CAVE_2_COLLISION(3) AS U8 = 0, 1, 0, 4\n"
            "CONST TILEMAP_CAVE_2_ROLE(3) AS U8 = 0, 1, 5, 9\n"
            "CONST TILEMAP_CAVE_2_METATILE_OFFSETS(3) AS U16 = 0, 1, 2, 3\n"
            "CONST TILEMAP_CAVE_2_METATILE_CELLS(4) AS U8 = 0, 0, 42, 7, 8\n"
            "\n"
            "' Metatile order and roles:\n"
            "' 0: empty (1x1) decoration\n"
            "' 1: solid (1x1) platform\n"
            "' 2: pickup (1x1) pickup\n"
            "' 3: brick (2x1) enemy\n"
            "\n"
            "' Use the map values with your game engine's metatile renderer and collision table.\n");
  // A name starting with a digit gets MAP_ in front of it in the symbol.
  map.name = "1st";
  map.sourcePath = "charsets/font.c64charset.json";
  const std::string text = c64TileMapInclude(map);
  EXPECT_NE(text.find("CONST TILEMAP_MAP_1ST_WIDTH = 3\n"), std::string::npos);
  EXPECT_NE(text.find("' Atomic graphics source: charsets/font.c64charset.json.\n"), std::string::npos);
}

TEST(C64TileMap, ExportRefusesMoreMetatilesThanAMapByteNames) {
  C64TileMap map = newC64TileMap();
  while (map.metatiles.size() < 257) addC64Metatile(map);
  // Map entries are U8, so 256 metatiles use indexes 0 to 255 and a 257th would need 256. The
  // limit is enforced on export, not when metatiles are added.
  EXPECT_THROW(c64TileMapInclude(map), AssetError);
  map.metatiles.pop_back();
  EXPECT_NO_THROW(c64TileMapInclude(map));
}

}  // namespace
