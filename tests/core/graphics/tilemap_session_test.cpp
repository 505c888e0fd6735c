// A map held in core and sent in parts (metatiles and layer shapes as JSON, cells and CHR pixels
// through the binary doors, painted cells as pairs) answers exactly what the same map sent whole
// answers: the check, the repair, the include, the written file and the structural edits.
#include "marrow/core/graphics/tilemap_session.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

Json call(std::string_view name, const Json& args) {
  const Json out = Json::parse(callApi(name, args.dump()));
  if (!out["ok"].get<bool>()) return Json{{"error", out["error"]}};
  return out["value"];
}

// The parts of a document as the editor sends them: everything but the CHR pixels and the cells.
Json partsOf(Json doc) {
  doc.erase("tiles");
  for (auto& l : doc["layers"]) l.erase("cells");
  return doc;
}

std::vector<std::int32_t> indices(const Json& cells, const Json& metatiles) {
  std::vector<std::int32_t> out;
  for (const auto& c : cells) {
    std::int32_t v = -1;
    for (std::size_t i = 0; i < metatiles.size(); ++i)
      if (!c.is_null() && metatiles[i]["id"] == c) v = static_cast<std::int32_t>(i);
    out.push_back(v);
  }
  return out;
}

// Opens a session the way the editor does: parts, then every layer's cells and the CHR pixels.
int openInParts(const std::string& machine, const Json& doc) {
  const int id = call("tilemapSessionOpen", Json{{"machine", machine}, {"parts", partsOf(doc)}}).get<int>();
  HeldTileMap& held = *tileMapSessions().find(id);
  for (std::size_t l = 0; l < doc["layers"].size(); ++l)
    EXPECT_TRUE(putLayer(held, l, indices(doc["layers"][l]["cells"], doc["metatiles"])));
  if (doc.contains("tiles")) {
    std::vector<std::uint8_t> pixels;
    for (const auto& t : doc["tiles"])
      for (const auto& row : t)
        for (const auto& v : row) pixels.push_back(v.get<std::uint8_t>());
    EXPECT_TRUE(putNesTiles(std::get<NesTileMap>(held), pixels));
  }
  return id;
}

// NES maps: a full 256 × 120 map in conflict everywhere, a small one with one conflict beside
// empty cells, one whose palettes and CHR differ from the blank's, and one already repaired.
std::vector<std::pair<std::string, Json>> nesMaps() {
  std::vector<std::pair<std::string, Json>> out;
  Json full = call("tilemapNesEdit", Json{{"map", call("tilemapNesNew", Json::object())}, {"edit", "resizeMap"}, {"width", 256}, {"height", 120}})["map"];
  const char* ids[] = {"solid", "edge", "corner"};
  for (std::size_t i = 0; i < full["layers"][0]["cells"].size(); ++i) full["layers"][0]["cells"][i] = ids[(i % 256 + i / 256) % 3];
  out.emplace_back("full map in conflict", full);
  Json small = call("tilemapNesNew", Json{{"name", "Sky"}});
  small["layers"][0]["cells"][0] = "edge";
  small["layers"][0]["cells"][1] = "corner";
  small["layers"][0]["cells"][32] = "edge";
  small["layers"][0]["cells"][99] = "solid";
  out.emplace_back("one conflict", small);
  Json coloured = small;
  coloured["palettes"][2] = Json::array({0x0F, 0x16, 0x27, 0x18});
  coloured["tiles"][3][4][5] = 3;
  coloured["tiles"][255][7][7] = 1;
  coloured["profile"]["chrCount"] = 256;
  out.emplace_back("own palettes and CHR", coloured);
  out.emplace_back("already repaired", call("tilemapNesRepair", Json{{"map", small}})["map"]);
  return out;
}

TEST(TileMapSession, NesHeldMapAnswersAsTheMapSentWhole) {
  for (const auto& [label, doc] : nesMaps()) {
    SCOPED_TRACE(label);
    const int id = openInParts("nes", doc);
    const Json s{{"session", id}};
    const Json m{{"map", doc}};
    EXPECT_EQ(call("tilemapNesWrite", s), call("tilemapNesWrite", m));
    EXPECT_EQ(call("tilemapNesCheck", s), call("tilemapNesCheck", m));
    EXPECT_EQ(call("tilemapNesExport", s), call("tilemapNesExport", m));
    // The repair replaces the held map: its file is the one-shot repair's map, byte for byte.
    const Json whole = call("tilemapNesRepair", m);
    const Json held = call("tilemapNesRepair", s);
    EXPECT_EQ(held["status"], whole["status"]);
    EXPECT_EQ(call("tilemapNesWrite", s), call("tilemapNesWrite", Json{{"map", whole["map"]}}));
    EXPECT_EQ(held["metatiles"].is_null(), whole["map"]["metatiles"] == doc["metatiles"]);
    if (!held["metatiles"].is_null()) EXPECT_EQ(held["metatiles"], whole["map"]["metatiles"]);
    EXPECT_EQ(call("tilemapNesExport", s), call("tilemapNesExport", Json{{"map", whole["map"]}}));
    EXPECT_TRUE(call("tilemapSessionClose", s).get<bool>());
  }
}

TEST(TileMapSession, C64HeldMapAnswersAsTheMapSentWhole) {
  Json full = call("tilemapC64Edit", Json{{"map", call("tilemapC64New", Json{{"charset", "charsets/font.c64charset.json"}})}, {"edit", "resizeMap"}, {"width", 160}, {"height", 100}})["map"];
  const char* ids[] = {"empty", "solid", "pickup"};
  for (std::size_t i = 0; i < full["layers"][0]["cells"].size(); ++i)
    if (i % 7) full["layers"][0]["cells"][i] = ids[i % 3];
  Json layered = call("tilemapC64New", Json{{"name", "Two"}});
  layered["layers"].push_back(Json{{"name", "decor"}, {"width", 3}, {"height", 2}, {"cells", {"solid", nullptr, nullptr, "pickup", nullptr, "empty"}}});
  for (const auto& [label, doc] : std::vector<std::pair<std::string, Json>>{{"full map", full}, {"two layers", layered}}) {
    SCOPED_TRACE(label);
    const int id = openInParts("c64", doc);
    EXPECT_EQ(call("tilemapC64Write", Json{{"session", id}}), call("tilemapC64Write", Json{{"map", doc}}));
    EXPECT_EQ(call("tilemapC64Include", Json{{"session", id}}), call("tilemapC64Include", Json{{"map", doc}}));
    call("tilemapSessionClose", Json{{"session", id}});
  }
}

// Each edit through the session leaves the held map as the one-shot edit's answer, and answers
// only the parts it changed.
TEST(TileMapSession, EditsOfAHeldMapMatchTheOneShotEdits) {
  struct Case {
    std::string machine, edit;
    Json args;
    bool metatiles, layers;
  };
  const std::vector<Case> cases{
      {"nes", "addMetatile", Json::object(), true, false},
      {"nes", "deleteMetatile", Json{{"index", 2}}, true, true},
      {"nes", "resizeMap", Json{{"width", 40.7}, {"height", 500}}, false, true},
      {"nes", "resizeMetatile", Json{{"index", 1}, {"width", 2}, {"height", 3}}, true, false},
      {"c64", "addMetatile", Json::object(), true, false},
      {"c64", "deleteMetatile", Json{{"index", 0}}, true, true},
      {"c64", "clear", Json::object(), false, true},
      {"c64", "resizeMap", Json{{"width", 12}, {"height", 3}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine + " " + c.edit);
    const std::string M = c.machine == "nes" ? "Nes" : "C64";
    Json doc = call("tilemap" + M + "New", Json::object());
    doc["layers"][0]["cells"][0] = doc["metatiles"][2]["id"];
    doc["layers"][0]["cells"][5] = doc["metatiles"][1]["id"];
    const int id = openInParts(c.machine, doc);
    Json args = c.args;
    args["edit"] = c.edit;
    Json whole = args, held = args;
    whole["map"] = doc;
    held["session"] = id;
    const Json expected = call("tilemap" + M + "Edit", whole);
    const Json answer = call("tilemap" + M + "Edit", held);
    EXPECT_EQ(answer["status"], expected["status"]);
    EXPECT_EQ(!answer["metatiles"].is_null(), c.metatiles);
    EXPECT_EQ(!answer["layers"].is_null(), c.layers);
    if (c.metatiles) EXPECT_EQ(answer["metatiles"], expected["map"]["metatiles"]);
    EXPECT_EQ(call("tilemap" + M + "Write", Json{{"session", id}}), call("tilemap" + M + "Write", Json{{"map", expected["map"]}}));
    call("tilemapSessionClose", Json{{"session", id}});
  }
}

// Painted cells change only the cells named; a batch with one bad pair, parts that break a
// file rule, and parts whose metatiles no longer cover the cells kept change nothing.
TEST(TileMapSession, SmallEditsAndRefusalsLeaveTheHeldMapWhole) {
  Json doc = call("tilemapNesNew", Json::object());
  const int id = openInParts("nes", doc);
  HeldTileMap& held = *tileMapSessions().find(id);
  const auto written = [&] { return call("tilemapNesWrite", Json{{"session", id}}); };

  ASSERT_TRUE(putCells(held, std::vector<std::int32_t>{0, 2, 33, 3, 959, 1}));
  doc["layers"][0]["cells"][0] = "edge";
  doc["layers"][0]["cells"][33] = "corner";
  doc["layers"][0]["cells"][959] = "solid";
  EXPECT_EQ(written(), call("tilemapNesWrite", Json{{"map", doc}}));

  const Json before = written();
  const std::vector<std::pair<std::string, std::function<bool()>>> refused{
      {"cell past the layer", [&] { return putCells(held, std::vector<std::int32_t>{1, 1, 960, 1}); }},
      {"value naming no metatile", [&] { return putCells(held, std::vector<std::int32_t>{1, 1, 2, 4}); }},
      {"odd pair list", [&] { return putCells(held, std::vector<std::int32_t>{1, 1, 2}); }},
      {"layer of the wrong size", [&] { return putLayer(held, 0, std::vector<std::int32_t>(959, -1)); }},
      {"no such layer", [&] { return putLayer(held, 1, std::vector<std::int32_t>(960, -1)); }},
      {"pixel value 4", [&] { return putNesTiles(std::get<NesTileMap>(held), std::vector<std::uint8_t>(256 * 64, 4)); }},
      {"short CHR", [&] { return putNesTiles(std::get<NesTileMap>(held), std::vector<std::uint8_t>(64, 0)); }},
      {"metatile of five columns",
       [&] {
         Json m = doc["metatiles"];
         m[0]["width"] = 5;
         return call("tilemapSessionUpdate", Json{{"session", id}, {"parts", {{"metatiles", m}}}}).is_null();
       }},
      {"metatiles dropped under painted cells",
       [&] {
         return call("tilemapSessionUpdate", Json{{"session", id}, {"parts", {{"metatiles", Json::array({doc["metatiles"][0]})}}}}).is_null();
       }},
  };
  for (const auto& [label, attempt] : refused) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(attempt());
    EXPECT_EQ(written(), before);
  }
  EXPECT_EQ(call("tilemapSessionUpdate", Json{{"session", id}, {"parts", {{"palettes", {1, 2}}}}})["error"], "Invalid NES tile map project file.");
  EXPECT_EQ(call("tilemapC64Write", Json{{"session", id}})["error"], "invalid arguments for `tilemapC64Write`: another machine's tile map is held in `session`");
  call("tilemapSessionClose", Json{{"session", id}});
  EXPECT_NE(call("tilemapNesCheck", Json{{"session", id}})["error"].get<std::string>().find("no tile map session is open for `session`"), std::string::npos);
}

}  // namespace
