/*
 * Drives the NES, Atari 7800 and row import calls through callApi, with JSON text in both
 * directions. A map travels whole in the arguments, and a repair or edit hands back a changed map
 * that the test reads or passes on.
 */
#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;

namespace {

// A refused call becomes an object holding only the error, so the same helper serves tests of
// results and of refusals.
Json call(std::string_view name, const Json& args) {
  const Json out = Json::parse(callApi(name, args.dump()));
  if (!out["ok"].get<bool>()) return Json{{"error", out["error"]}};
  return out["value"];
}

TEST(TilemapApi, MapsTravelAsTheirFileShapeAndAreCheckedOnTheWayIn) {
  Json map = call("tilemapNesNew", Json{{"name", "Sky"}});
  // Two edges and one corner make a single conflict; the repair settles it by moving the corner to
  // a new palette variant.
  map["layers"][0]["cells"][0] = "edge";
  map["layers"][0]["cells"][1] = "corner";
  map["layers"][0]["cells"][32] = "edge";
  EXPECT_EQ(call("tilemapNesCheck", Json{{"map", map}})["conflicts"], 1);
  const Json repaired = call("tilemapNesRepair", Json{{"map", map}});
  EXPECT_EQ(repaired["status"], "Fixed 1 NES palette groups \u00b7 1 palette variant(s) added");
  EXPECT_EQ(repaired["map"]["layers"][0]["cells"][1], "corner-palette-1");
  EXPECT_EQ(call("tilemapNesCheck", Json{{"map", repaired["map"]}})["conflicts"], 0);

  map["layers"][0]["cells"][2] = "ghost";
  EXPECT_EQ(call("tilemapNesCheck", Json{{"map", map}})["error"], "Invalid NES tile map project file.");

  Json a78 = call("tilemapA78New", Json{{"name", "Hall"}});
  const Json budget = call("tilemapA78Budget", Json{{"map", a78}, {"screen", 0}});
  EXPECT_EQ(budget["rowBytes"][0], 10);
  EXPECT_EQ(budget["warnings"][0], "No warnings. Every screen fits its display-list rows.");
  const Json stamped = call("tilemapA78Edit", Json{{"map", a78}, {"edit", "stamp"}, {"screen", 0}, {"index", 2}, {"x", 0}, {"y", 0}});
  EXPECT_EQ(stamped["map"]["screens"][0]["cells"][41], 1);
  // get throws when there is no error string, so an edit that was accepted would fail here too.
  EXPECT_NE(call("tilemapA78Edit", Json{{"map", a78}, {"edit", "melt"}})["error"].get<std::string>().find("is not an Atari 7800 tile map edit"), std::string::npos);
}

TEST(TilemapApi, RowImportPlan) {
  const Json plan = call("tilemapRowImport", Json{{"text", "X.X\n..X\n"}, {"width", 3}, {"height", 5}, {"startRow", 2},
                                                  {"blank", "."}, {"tile", "X"}, {"name", "main"}});
  EXPECT_EQ(plan["applies"], true);
  EXPECT_EQ(plan["preview"], "rows 2-3");
  EXPECT_EQ(plan["status"], "Imported 2 row(s) (rows 2-3) into main");
  // True marks a tile and false a blank, so the second line, "..X", gives false, false, true.
  EXPECT_EQ(plan["rows"][1], Json::array({false, false, true}));
}

}  // namespace
