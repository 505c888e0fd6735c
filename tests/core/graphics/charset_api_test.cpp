/*
 * Drives the charset and shapes editors' operations through callApi, which takes a call name with
 * JSON text and returns JSON text. A successful reply carries its result under "value", and a
 * refusal carries a sentence under "error". Project state lives in the caller's JSON, so each test
 * passes the result of one call into the next. Byte text that can't be parsed gives a null value
 * rather than an error.
 */
#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;

namespace {

// Serialises the arguments and parses the reply, so values cross the same text boundary in both
// directions.
Json call(std::string_view name, const Json& args) { return Json::parse(callApi(name, args.dump())); }

}  // namespace

// The editors' round trip through the calls: a new project in the file's shape, a glyph set from
// Byte data, converted to multicolour and back, and exported; refusals come back as the user's
// sentence.
TEST(CharsetApi, EditorRoundTrip) {
  Json project = call("charsetNew", {{"side", "c64"}})["value"];
  ASSERT_EQ(project["glyphs"].size(), 256u);
  // Hex with $ or 0x and plain decimal may be mixed in one list. $3C is 00111100, which gives the
  // first row checked below.
  const Json glyph = call("charsetParseBytes", {{"text", "$3C 0x42 129 255 0 0 0 0"}, {"mode", "standard"}})["value"];
  EXPECT_EQ(glyph[0], Json({0, 0, 1, 1, 1, 1, 0, 0}));
  project["glyphs"][64] = glyph;
  const Json multi = call("charsetConvertMode", {{"glyphs", project["glyphs"]}, {"from", "standard"}, {"to", "multicolor"}});
  ASSERT_TRUE(multi["ok"]) << multi.dump();
  // Each pair of pixels becomes one cell: 00 11 11 00 turns into 0, 1, 1, 0.
  EXPECT_EQ(multi["value"][64][0], Json({0, 1, 1, 0}));
  // Mode and glyphs change together because multicolour rows have four cells, not eight.
  project["mode"] = "multicolor";
  project["glyphs"] = multi["value"];
  const Json text = call("charsetInclude", {{"project", project}, {"includeName", "art.mbi"}, {"fileName", "art.c64charset.json"},
                                            {"first", 64}, {"last", 64}});
  ASSERT_TRUE(text["ok"]) << text.dump();
  // Cells take two bits each: 0, 1, 1, 0 packs to 00010100, or $14. $42 has one lit pixel in its
  // first and last pairs, so it becomes 1, 0, 0, 1 and packs to $41.
  EXPECT_NE(text["value"].get<std::string>().find("CONST C64_CHARSET_ART(7) AS U8 = $14, $41, $41, $55, $00, $00, $00, $00\n"), std::string::npos);

  EXPECT_EQ(call("charsetParseBytes", {{"text", "1 2 3 4 5 6 7"}, {"mode", "standard"}})["value"], nullptr);
  EXPECT_EQ(call("charsetRead", {{"text", "{}"}})["error"], "Invalid charset project file.");
  // Two address bytes and one data byte fall short of the eight a glyph needs.
  EXPECT_EQ(call("charsetReadDump", {{"bytes", {0, 0x30, 1}}, {"mode", "standard"}})["error"],
            "C64 charset files must contain a two-byte load address and at least one glyph.");
  const Json dump = call("charsetReadDump", {{"bytes", {0, 0x30, 1, 2, 3, 4, 5, 6, 7, 8}}, {"mode", "standard"}});
  EXPECT_EQ(dump["value"]["count"], 1);
  // The load address is stored low byte first, so 0 then 0x30 reads as 0x3000.
  EXPECT_EQ(dump["value"]["loadAddress"], 0x3000);
  // The install line gives a start and a count: 16 glyphs from 32 end at 47.
  EXPECT_EQ(call("charsetIncludeRange", {{"text", "\tCHARSET_INSTALL_RANGE 32, 16, ADDR X"}})["value"],
            Json({{"first", 32}, {"last", 47}}));
  // 300 is limited to 255, and the last glyph is then raised so that it isn't below the first.
  EXPECT_EQ(call("charsetClampRange", {{"first", 300}, {"last", -4}})["value"], Json({{"first", 255}, {"last", 255}}));
  EXPECT_EQ(call("charsetExportDefaults", {{"side", "atari8"}, {"fileName", "tiles/Level One.atari8tiles.json"}})["value"],
            Json({{"includeName", "level-one.mbi"}, {"range", {{"first", 0}, {"last", 15}}}}));
}

TEST(CharsetApi, ShapeEditorRoundTrip) {
  Json set = call("shapesNew", {{"role", "tiles"}})["value"];
  EXPECT_EQ(set["shapes"][0]["name"], "TILE");
  const Json added = call("shapesNewShape", {{"position", 2}})["value"];
  EXPECT_EQ(added["name"], "SHAPE_2");
  set["shapes"].push_back(added);
  // Shape bytes without a prefix are read as hex only when they contain a hex letter: 3c is 60,
  // but 66 stays decimal 66, or 01000010. Rows not given are filled with zeros.
  const Json rows = call("shapesParseBytes", {{"text", "3c 66"}})["value"];
  EXPECT_EQ(rows[1], Json({0, 1, 0, 0, 0, 0, 1, 0}));
  set["shapes"][0]["glyph"] = rows;
  EXPECT_EQ(call("shapesByteText", {{"glyph", rows}})["value"], "60, 66, 0, 0, 0, 0, 0, 0");
  // Each symbol joins the file's stem and the shape's own name.
  EXPECT_EQ(call("shapesSymbols", {{"set", set}, {"fileName", "art.shapes.json"}})["value"],
            Json({"SHAPES_ART_TILE", "SHAPES_ART_SHAPE_2"}));
  EXPECT_EQ(call("shapesParseBytes", {{"text", "1,2,x"}})["value"], nullptr);
  // A name of only spaces counts as empty, and writing checks the set as well.
  set["shapes"][0]["name"] = " ";
  EXPECT_EQ(call("shapesWrite", {{"set", set}})["error"], "Invalid portable shapes project file.");
}
