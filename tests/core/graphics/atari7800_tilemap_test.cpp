/*
 * Pins down how an Atari 7800 tile map is created, read, edited, costed and exported as include
 * text. Each test starts from newAtari7800TileMap and then breaks, edits or exports that map, so
 * the starter tiles, palettes and stamps checked first are what the later numbers rest on. Ids and
 * coordinates count from zero in the calls, while several of the messages count from one. Messages
 * and exported text are compared word for word, so a reworded string in the library fails here.
 */
#include "marrow/core/graphics/atari7800_tilemap.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/generated_include.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

// Turns the outcome of a read into a string, so one EXPECT_EQ covers both cases: the AssetError's
// message on refusal, "read" on success. Another exception type is not caught and fails the
// calling test.
std::string readError(const Json& d) {
  try {
    readAtari7800TileMapDocument(d);
  } catch (const AssetError& e) {
    return e.what();
  }
  return "read";
}

// The include's lines from the one that equals `first` up to (not including) the next empty one.
std::vector<std::string> block(const std::string& text, const std::string& first) {
  // The header line itself is element 0, so callers that index the result count from there. If no
  // line equals first, the result is empty and must not be indexed.
  std::istringstream in(text);
  std::vector<std::string> out;
  bool on = false;
  for (std::string line; std::getline(in, line);) {
    if (line == first) on = true;
    if (on && line.empty()) break;
    if (on) out.push_back(line);
  }
  return out;
}

TEST(Atari7800TileMap, NewMapHasTheStarterTilesAndStamps) {
  const A78TileMap map = newAtari7800TileMap();
  ASSERT_EQ(map.tiles.size(), 5u);
  // Pixels lie row by row, eight to a row: index 31 ends row 3 and index 32 begins row 4.
  EXPECT_EQ(map.tiles[2].pixels[31], 0);
  EXPECT_EQ(map.tiles[2].pixels[32], 1) << "Surface lights its bottom four rows";
  EXPECT_EQ(map.tiles[3].pixels[0], 1);
  EXPECT_EQ(map.tiles[3].pixels[2], 0) << "checks two pixels wide";
  EXPECT_EQ(map.tiles[3].pixels[16], 0) << "and two rows high";
  EXPECT_EQ(map.tiles[3].palette, 1);
  EXPECT_EQ(map.tiles[4].palette, 2);
  ASSERT_EQ(map.stamps.size(), 3u);
  EXPECT_EQ(map.stamps[2].cells, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(map.palettes[1], (MariaPalette{0, 142, 14}));
  EXPECT_EQ(map.screens[0].name, "screen-1");
  // Compares written texts, not structures: writing, reading and writing again must give the same
  // file.
  const A78TileMap again = readAtari7800TileMap(writeAtari7800TileMap(map));
  EXPECT_EQ(writeAtari7800TileMap(again), writeAtari7800TileMap(map));
}

TEST(Atari7800TileMap, RefusesTextAndRuleBreaks) {
  // EXPECT_THROW checks only the type, so the inner handler checks the message first and rethrows
  // to let the macro see the exception.
  EXPECT_THROW(
      {
        try {
          readAtari7800TileMap("{");
        } catch (const AssetError& e) {
          EXPECT_STREQ(e.what(), "Invalid Atari 7800 tile map project file.");
          throw;
        }
      },
      AssetError);
  // One rule break per entry. The lambdas capture nothing, which is what lets them convert to a
  // plain function pointer.
  struct Case {
    const char* what;
    void (*change)(Json&);
  };
  // Several values sit just past a limit. With five tiles the highest cell id is 4, so cell 5 is
  // the first to be refused; columns 0 to 39 make a marker at x 40 the first outside.
  const Case cases[] = {
      {"tile 0 lit", [](Json& d) { d["tiles"][0]["pixels"][3][4] = 1; }},
      {"pixel value 2", [](Json& d) { d["tiles"][1]["pixels"][0][0] = 2; }},
      {"palette 8", [](Json& d) { d["tiles"][1]["palette"] = 8; }},
      {"seven palettes", [](Json& d) { d["palettes"].erase(7); }},
      {"colour 256", [](Json& d) { d["palettes"][0][1] = 256; }},
      {"41 columns", [](Json& d) { d["profile"]["columns"] = 41; }},
      {"screen 25 high", [](Json& d) { d["screens"][0]["height"] = 25; }},
      {"cell beyond the tiles", [](Json& d) { d["screens"][0]["cells"][0] = 5; }},
      {"stamp cell beyond the tiles", [](Json& d) { d["stamps"][0]["cells"][0] = 9; }},
      {"duplicate stamp id", [](Json& d) { d["stamps"][1]["id"] = "tile-1"; }},
      {"marker outside", [](Json& d) { d["screens"][0]["markers"].push_back(Json{{"x", 40}, {"y", 0}, {"kind", "goal"}}); }},
      {"unknown marker", [](Json& d) { d["screens"][0]["markers"].push_back(Json{{"x", 0}, {"y", 0}, {"kind", "boss"}}); }},
      {"no screens", [](Json& d) { d["screens"] = Json::array(); }},
      {"no tiles", [](Json& d) { d["tiles"] = Json::array(); }},
  };
  for (const auto& c : cases) {
    // The document is built anew for each case, so a refusal can come only from the change just
    // made.
    Json d = atari7800TileMapDocument(newAtari7800TileMap());
    c.change(d);
    EXPECT_EQ(readError(d), kA78RuleMessage) << c.what;
  }
  // Brackets the tile limit: 257 tiles are refused, and erasing index 256 leaves 256, which must
  // read. The second check also shows that the repeated copies of tile 1 did not cause the
  // refusal.
  Json many = atari7800TileMapDocument(newAtari7800TileMap());
  while (many["tiles"].size() < 257) many["tiles"].push_back(many["tiles"][1]);
  EXPECT_EQ(readError(many), kA78RuleMessage);
  many["tiles"].erase(256);
  EXPECT_EQ(readError(many), "read");
}

TEST(Atari7800TileMap, RowBudget) {
  A78TileMap map = newAtari7800TileMap();
  auto& s = map.screens[0];
  // Row 0: forty cells of one palette (tile 1 shares palette 0 with the empty cells).
  for (int x = 0; x < 40; ++x) s.grid.at(x, 0) = 1;
  // Row 1: palettes 1 and 2 alternating every cell.
  for (int x = 0; x < 40; ++x) s.grid.at(x, 1) = x % 2 ? 3 : 4;
  const auto bytes = rowBytes(map, s);
  // Row 0 is one palette run but costs 10 bytes, twice what a one-cell run on row 1 costs (200 /
  // 40 = 5). It leaves 16 of the row's 26 bytes, for which spriteRoom gives 4.
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(spriteRoom(bytes[0]), 4);
  EXPECT_EQ(bytes[1], 200);
  const A78Budget b = atari7800Budget(map, 0);
  EXPECT_FALSE(b.within);
  EXPECT_EQ(b.busiestRow, 1);
  // Headroom stops at zero instead of going down to 26 - 200 = -174.
  EXPECT_EQ(b.headroom, 0);
  EXPECT_EQ(b.mapBytes, 960);
  ASSERT_EQ(b.overRows.size(), 1u);
  // The budget text counts rows from one, so busiestRow 1 appears as Row 2. The warning further
  // down calls the same row "row 1", counted from zero.
  EXPECT_EQ(b.overRows[0], "Row 2 needs 200 of 26 display-list bytes for its palette runs; merge palettes or split the run.");
  // (5 − 1) × 8 pictures + 24 + 5 collision + 960 map + 4 × (24 − 1 + 40) runs.
  EXPECT_EQ(b.romBytes, 32 + 24 + 5 + 960 + 4 * 63);
  // Slot 0 counts toward the 5 active tiles but stores no picture, hence 4 x 8 = 32 bytes. The
  // total is 1273: row 1 has 40 runs and the other 23 rows one each, which makes 63 runs of 4
  // bytes.
  EXPECT_EQ(b.activeCount,
            "The program must set @OPTION TILE_ACTIVE_COUNT 5 before TILE_BEGIN 1, 1. Tile 0 is never written, so the 5 "
            "tile slots cost 32 bytes of the " + std::to_string(b.romBytes) + ".");
  const auto warnings = atari7800Warnings(map);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "screen-1 row 1 needs 200 display-list bytes for its palette runs, over the 26 a row has; merge palettes or "
            "split the row's tiles.");
  // A map with nothing to warn about yields one line saying so, not an empty list, so empty() is
  // no test for success.
  EXPECT_EQ(atari7800Warnings(newAtari7800TileMap()),
            std::vector<std::string>{"No warnings. Every screen fits its display-list rows."});
}

TEST(Atari7800TileMap, StampsMarkersAndTileDeletion) {
  A78TileMap map = newAtari7800TileMap();
  auto& s = map.screens[0];
  // The 2 x 2 stamp hangs over the bottom-right corner of the 40 x 24 screen, so only its top-left
  // cell lands. The message still gives the full size and counts column and row from one.
  EXPECT_EQ(stampA78(s, map.stamps[2], 39, 23), "Stamped 2 x 2 solid at column 40, row 24");
  EXPECT_EQ(s.grid.at(39, 23), 1);
  EXPECT_EQ(paintA78(s, map, 0, 0, 4), "Painted tile 4 Brick");
  // Prepares the deletion below: a grid cell and a stamp cell now both refer to tile 2.
  s.grid.at(1, 0) = 2;
  map.stamps[0].cells = {2};

  // Toggling an empty cell adds a marker, toggling with another kind replaces the one there, and
  // toggling with the same kind removes it.
  EXPECT_EQ(toggleA78Marker(s, 3, 4, "goal"), "Goal at column 4, row 5");
  toggleA78Marker(s, 3, 4, "enemy");
  ASSERT_EQ(s.markers.size(), 1u);
  EXPECT_EQ(s.markers[0].kind, "enemy");
  toggleA78Marker(s, 3, 4, "enemy");
  EXPECT_TRUE(s.markers.empty());
  // Without an index placeA78Marker adds a marker; with one it moves that marker. Index 0 is the
  // spawn at (1, 1), which takes the place of the goal at (2, 2).
  placeA78Marker(s, std::nullopt, 1, 1, "spawn");
  placeA78Marker(s, std::nullopt, 2, 2, "goal");
  placeA78Marker(s, 0, 2, 2, "spawn");
  ASSERT_EQ(s.markers.size(), 1u) << "moving onto an occupied cell replaces that marker";
  EXPECT_EQ(s.markers[0].kind, "spawn");

  EXPECT_FALSE(deleteA78Tile(map, 0));
  EXPECT_TRUE(a78TileInUse(map, 2));
  EXPECT_EQ(deleteA78Tile(map, 2), "Deleted tile 2");
  // A grid cell that used the deleted tile becomes -1, the empty cell, while a stamp cell becomes
  // 0, the blank tile.
  EXPECT_EQ(s.grid.at(1, 0), -1);
  EXPECT_EQ(s.grid.at(0, 0), 3) << "higher ids move down";
  EXPECT_EQ(map.stamps[0].cells, std::vector<int>{0});
  EXPECT_EQ(map.tiles.size(), 4u);

  // Growing map.screens may leave s dangling, so the lines from here on index the map again. The
  // plain name "screen" is free for the first new screen; the second gets the suffix -2.
  addA78Screen(map);
  addA78Screen(map);
  EXPECT_EQ(map.screens[1].name, "screen");
  EXPECT_EQ(map.screens[2].name, "screen-2");
  // The copy goes in directly after its source, at index 1. Renaming it to an empty string then
  // gives it the default name.
  duplicateA78Screen(map, 0);
  EXPECT_EQ(map.screens[1].name, "screen-1-2");
  renameA78Screen(map, 1, "");
  EXPECT_EQ(map.screens[1].name, "screen");
  map.screens[0].markers = {{39, 0, "goal"}, {2, 2, "spawn"}};
  // The height of 99 is cut to the limit of 24. A width of 20 keeps columns 0 to 19, so the goal
  // at x 39 goes and the spawn at (2, 2) stays.
  resizeA78Screen(map.screens[0], 20, 99);
  EXPECT_EQ(map.screens[0].grid.width, 20);
  EXPECT_EQ(map.screens[0].grid.height, 24);
  EXPECT_EQ(map.screens[0].markers.size(), 1u) << "markers outside are dropped";
}

TEST(Atari7800TileMap, TileFillLightsTheUnlitRegion) {
  A78TileMap map = newAtari7800TileMap();
  EXPECT_FALSE(fillA78Tile(map, 0, 0, 0)) << "tile 0 takes no art";
  // Brick row 1 is X..X..X.: filling at (1, 1) lights the region bounded by the lit mortar.
  EXPECT_TRUE(fillA78Tile(map, 4, 1, 1));
  // Pixel (x, y) is at y * 8 + x. Column 4 of row 1 lies between the lit columns 3 and 6, cut off
  // from the start pixel, and must stay dark.
  const auto& px = map.tiles[4].pixels;
  EXPECT_EQ(px[1 * 8 + 1], 1);
  EXPECT_EQ(px[2 * 8 + 2], 1);
  EXPECT_EQ(px[1 * 8 + 4], 0) << "beyond the mortar";
  EXPECT_FALSE(fillA78Tile(map, 4, 0, 0)) << "a lit pixel starts no fill";
}

TEST(Atari7800TileMap, IncludeText) {
  A78TileMap map = newAtari7800TileMap("Level");
  map.tiles.resize(2);
  map.stamps.clear();
  auto& s = map.screens[0];
  resizeA78Screen(s, 3, 2);
  s.name = "2nd room";
  // Here -1 is an empty cell; the exported map table writes it as 0, so this grid becomes 1, 0, 1,
  // 0, 0, 1.
  s.grid.cells = {1, -1, 1, -1, -1, 1};
  s.markers = {{1, 0, "goal"}};
  // Empty cells count as palette 0, so palette 5 breaks the runs between them and tile 1. A run is
  // exported as row, column, length, palette: the first row gives 0, 0, 1, 5, then 0, 1, 1, 0,
  // then 0, 2, 1, 5.
  map.tiles[1].palette = 5;
  A78Screen second{"2nd-room", {1, 1, {-1}}, {}};
  map.screens.push_back(second);
  // The symbol prefix LEVEL_MAP comes from the include name, not from the map's own name, "Level".
  const std::string text = atari7800TileMapInclude(map, "level-map.mbi");
  EXPECT_EQ(text.substr(0, text.find("CONST LEVEL_MAP_TILE_1")),
            "' @marrow-asset kind=tilemap name=level-map.mbi target=atari7800\n"
            "' Atari 7800 tile map generated by MarrowStudio Atari 7800 Tilemap Editor.\n"
            "' 2 screen(s), 2 tiles, 40 x 24 in MARIA_320A.\n"
            "' Tile IDs are 0 based and tile 0 is blank, which is what an empty cell means.\n"
            "'\n"
            "' Set @OPTION TILE_ACTIVE_COUNT 2 in the program, then TILE_BEGIN 1, 1.\n"
            "' Call LEVEL_MAP_INSTALL once: the palettes are chip-wide. Draw a screen with\n"
            "' LEVEL_MAP_<SCREEN>_SHOW. A 320A tile shows entry 2 of its palette - the middle\n"
            "' colour - so a tile's colour is the second byte of the palette it selects.\n"
            "\n"
            "CONST LEVEL_MAP_TILE_COUNT = 2\n"
            "CONST LEVEL_MAP_COLUMNS = 40\n"
            "CONST LEVEL_MAP_ROWS = 24\n"
            "CONST LEVEL_MAP_SCREEN_COUNT = 2\n"
            "\n"
            "' Marker kinds. A screen's marker table is x, y, kind triples in tile coordinates.\n"
            "CONST LEVEL_MAP_MARKER_SPAWN = 7\n"
            "CONST LEVEL_MAP_MARKER_GOAL = 8\n"
            "CONST LEVEL_MAP_MARKER_ENEMY = 9\n"
            "CONST LEVEL_MAP_MARKER_PICKUP = 5\n"
            "CONST LEVEL_MAP_MARKER_CHECKPOINT = 6\n"
            "\n"
            "' Tile pictures. Tile 0 is deliberately not defined: an undefined bank slot\n"
            "' reads as background, which is what makes the blank tile blank.\n");
  EXPECT_EQ(block(text, "CONST LEVEL_MAP_TILE_1(7) AS U8 = %"),
            (std::vector<std::string>{"CONST LEVEL_MAP_TILE_1(7) AS U8 = %", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX",
                                      "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "END%"}));
  // The number in parentheses is the highest index, not the length: (1) declares two entries.
  EXPECT_EQ(block(text, "' Collision: 0 = empty, 1 = solid, 2 = one-way, 3 = ladder, 4 = hazard."),
            (std::vector<std::string>{"' Collision: 0 = empty, 1 = solid, 2 = one-way, 3 = ladder, 4 = hazard.",
                                      "CONST LEVEL_MAP_COLLISION(1) AS U8 = 0, 1"}));
  // Element 2 is the data line, after the count and the array header. Palette 1, {0, 142, 14}, is
  // the second triple: $00, $8E, $0E.
  EXPECT_EQ(block(text, "CONST LEVEL_MAP_PALETTE_COUNT = 8")[2],
            "    $00, $24, $0E, $00, $8E, $0E, $00, $1E, $0E, $00, $CE, $0E, $00, $4E, $0E, $00, $0E, $0E, $00, $34, "
            "$0E, $00, $0A, $0E");
  // Row 0: 1 (palette 5), empty (palette 0), 1; row 1: empty, empty, 1.
  EXPECT_EQ(block(text, "' 2nd room"),
            (std::vector<std::string>{"' 2nd room", "CONST LEVEL_MAP_SCREEN_2ND_ROOM_WIDTH = 3",
                                      "CONST LEVEL_MAP_SCREEN_2ND_ROOM_HEIGHT = 2",
                                      "CONST LEVEL_MAP_SCREEN_2ND_ROOM_SPAN_COUNT = 5",
                                      "CONST LEVEL_MAP_SCREEN_2ND_ROOM_SPAN_DATA(19) AS U8 =",
                                      "    0, 0, 1, 5, 0, 1, 1, 0, 0, 2, 1, 5, 1, 0, 2, 0, 1, 2, 1, 5",
                                      "CONST LEVEL_MAP_SCREEN_2ND_ROOM_MARKER_COUNT = 1",
                                      "CONST LEVEL_MAP_SCREEN_2ND_ROOM_MARKERS(2) AS U8 = 1, 0, 8",
                                      "CONST LEVEL_MAP_SCREEN_2ND_ROOM_MAP(5) AS U8 =", "    1, 0, 1, 0, 0, 1"}));
  // Names that differ only in punctuation still get symbols of their own.
  EXPECT_EQ(block(text, "' 2nd-room")[1], "CONST LEVEL_MAP_SCREEN_2ND_ROOM_2_WIDTH = 1");
  // A screen without markers still gets a table holding a single 0, so the symbol exists; users
  // must go by the marker count.
  EXPECT_EQ(block(text, "' 2nd-room")[7], "CONST LEVEL_MAP_SCREEN_2ND_ROOM_2_MARKERS(0) AS U8 = 0");
  // Compares up to the very end of the text, which fixes the order of the procedures and the
  // single newline after the last ENDPROC.
  const std::string tail = text.substr(text.find("PROC LEVEL_MAP_INSTALL"));
  EXPECT_EQ(tail,
            "PROC LEVEL_MAP_INSTALL\n"
            "\tI AS U8\n"
            "\n"
            "\tTILE_DEFINE 1, ADDR LEVEL_MAP_TILE_1\n"
            "\n"
            "\tI = 0\n"
            "\tWHILE I < LEVEL_MAP_PALETTE_COUNT\n"
            "\t\tSET_PALETTE I, LEVEL_MAP_PALETTE_DATA[I * 3], LEVEL_MAP_PALETTE_DATA[I * 3 + 1], "
            "LEVEL_MAP_PALETTE_DATA[I * 3 + 2]\n"
            "\t\tI = I + 1\n"
            "\tENDWHILE\n"
            "ENDPROC\n"
            "\n"
            "PROC LEVEL_MAP_SCREEN_2ND_ROOM_SHOW\n"
            "\tI AS U8\n"
            "\n"
            "\tI = 0\n"
            "\tWHILE I < LEVEL_MAP_SCREEN_2ND_ROOM_SPAN_COUNT\n"
            "\t\tTILE_SPAN_PALETTE LEVEL_MAP_SCREEN_2ND_ROOM_SPAN_DATA[I], LEVEL_MAP_SCREEN_2ND_ROOM_SPAN_DATA[I + 1], "
            "LEVEL_MAP_SCREEN_2ND_ROOM_SPAN_DATA[I + 2], LEVEL_MAP_SCREEN_2ND_ROOM_SPAN_DATA[I + 3]\n"
            "\t\tI = I + 4\n"
            "\tENDWHILE\n"
            "\n"
            "\tTILE_BLIT ADDR LEVEL_MAP_SCREEN_2ND_ROOM_MAP, 0, 0, LEVEL_MAP_SCREEN_2ND_ROOM_WIDTH, "
            "LEVEL_MAP_SCREEN_2ND_ROOM_HEIGHT\n"
            "ENDPROC\n"
            "\n"
            "PROC LEVEL_MAP_SCREEN_2ND_ROOM_2_SHOW\n"
            "\tI AS U8\n"
            "\n"
            "\tI = 0\n"
            "\tWHILE I < LEVEL_MAP_SCREEN_2ND_ROOM_2_SPAN_COUNT\n"
            "\t\tTILE_SPAN_PALETTE LEVEL_MAP_SCREEN_2ND_ROOM_2_SPAN_DATA[I], LEVEL_MAP_SCREEN_2ND_ROOM_2_SPAN_DATA[I + "
            "1], LEVEL_MAP_SCREEN_2ND_ROOM_2_SPAN_DATA[I + 2], LEVEL_MAP_SCREEN_2ND_ROOM_2_SPAN_DATA[I + 3]\n"
            "\t\tI = I + 4\n"
            "\tENDWHILE\n"
            "\n"
            "\tTILE_BLIT ADDR LEVEL_MAP_SCREEN_2ND_ROOM_2_MAP, 0, 0, LEVEL_MAP_SCREEN_2ND_ROOM_2_WIDTH, "
            "LEVEL_MAP_SCREEN_2ND_ROOM_2_HEIGHT\n"
            "ENDPROC\n");
  EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
  // Map lines hold forty values; every line but the last ends in a comma.
  const std::string full = atari7800TileMapInclude(newAtari7800TileMap(), "1.mbi");
  // The 24 x 40 = 960 cells give the highest index 959. An include name that starts with a digit
  // gets INCLUDE_ in front.
  const auto mapLines = block(full, "CONST INCLUDE_1_SCREEN_1_MAP(959) AS U8 =");
  ASSERT_EQ(mapLines.size(), 25u);
  EXPECT_EQ(mapLines[1].back(), ',');
  EXPECT_EQ(std::count(mapLines[1].begin(), mapLines[1].end(), '0'), 40);
  EXPECT_NE(mapLines[24].back(), ',');
  // A name with nothing before its extension falls back to ATARI7800_TILEMAP. The leading newline
  // in the search text ties the match to the start of a line.
  EXPECT_NE(atari7800TileMapInclude(newAtari7800TileMap(), ".mbi").find("\nCONST ATARI7800_TILEMAP_TILE_COUNT = 5\n"),
            std::string::npos);
  EXPECT_NE(atari7800TileMapInclude(newAtari7800TileMap(), "cave.atari7800tilemap.json").find("\nCONST CAVE_ROWS = 24\n"),
            std::string::npos);
}

}  // namespace
