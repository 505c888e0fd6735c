/*
 * Checks portable shape sets: named 8 by 8 one-bit glyphs that are read from JSON, edited as bytes
 * and written out as BASIC include text. Documents from setDoc() go through readShapeSet(), which
 * trims names and refuses a broken file, and the text from writeShapeSet() must read back to the
 * same glyph. The byte field test turns typed text into eight row bytes and back into a glyph. The
 * last tests follow file and shape names into unique symbols, and those symbols into the include.
 */
#include "marrow/core/graphics/shapes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace marrow::core;
using namespace marrow::core::assets;

namespace {

Json blankGlyph() {
  Json g = Json::array();
  // The parentheses in (8, 0) mean eight zeros; braces would give the two numbers 8 and 0.
  for (int r = 0; r < 8; ++r) g.push_back(Json(std::vector<int>(8, 0)));
  return g;
}

// A set that reads without error, for tests to edit. The extra braces around the shape matter: a
// list of key and value pairs becomes an object, and the list around it an array holding that
// object. The spaces around the name are there to be trimmed.
Json setDoc() {
  return Json{{"format", "marrowstudio-portable-shapes"},
              {"version", 1},
              {"role", "tiles"},
              {"shapes", {{{"name", "  SHIP A "}, {"glyph", blankGlyph()}}}}};
}

}  // namespace

TEST(Shapes, ReadsWritesAndTrimsNames) {
  Json doc = setDoc();
  doc["shapes"][0]["glyph"][2][5] = 1;
  const ShapeSet set = readShapeSet(doc.dump());
  EXPECT_EQ(set.role, ShapeRole::Tiles);
  ASSERT_EQ(set.shapes.size(), 1u);
  EXPECT_EQ(set.shapes[0].name, "SHIP A");
  EXPECT_EQ(set.shapes[0].glyph[2][5], 1);
  const std::string text = writeShapeSet(set);
  // This key order is not alphabetical, since role would come before version, so the writer must
  // not sort its keys. The text ends in exactly one newline.
  EXPECT_TRUE(text.starts_with("{\n  \"format\": \"marrowstudio-portable-shapes\",\n  \"version\": 1,\n  \"role\": \"tiles\",\n"));
  EXPECT_TRUE(text.ends_with("}\n") && !text.ends_with("}\n\n"));
  const ShapeSet back = readShapeSet(text);
  EXPECT_EQ(back.shapes[0].glyph, set.shapes[0].glyph);
  EXPECT_EQ(newShapeSet(ShapeRole::Sprites).shapes[0].name, "SPRITE");
  EXPECT_EQ(newShapeSet(ShapeRole::Tiles).shapes[0].name, "TILE");
  EXPECT_EQ(newShape(3).name, "SHAPE_3");
}

TEST(Shapes, RefusesInvalidSets) {
  // Each edit is made to a fresh, good document. The JSON value true is listed because a loose
  // conversion would turn it into 1, a valid pixel.
  std::vector<std::pair<const char*, void (*)(Json&)>> edits = {
      {"format", [](Json& d) { d["format"] = "marrowstudio-c64-charset"; }},
      {"version", [](Json& d) { d["version"] = 2; }},
      {"role", [](Json& d) { d["role"] = "both"; }},
      {"no role", [](Json& d) { d.erase("role"); }},
      {"no shapes", [](Json& d) { d["shapes"] = Json::array(); }},
      {"blank name", [](Json& d) { d["shapes"][0]["name"] = "   "; }},
      {"name number", [](Json& d) { d["shapes"][0]["name"] = 3; }},
      {"seven rows", [](Json& d) { d["shapes"][0]["glyph"].erase(0); }},
      {"row of nine", [](Json& d) { d["shapes"][0]["glyph"][1].push_back(0); }},
      {"value 2", [](Json& d) { d["shapes"][0]["glyph"][1][1] = 2; }},
      {"value true", [](Json& d) { d["shapes"][0]["glyph"][1][1] = true; }},
      {"not an object", [](Json& d) { d = "shapes"; }},
  };
  for (const auto& [label, edit] : edits) {
    Json doc = setDoc();
    edit(doc);
    try {
      readShapeSet(doc.dump());
      ADD_FAILURE() << "accepted: " << label;
    } catch (const AssetError& e) {
      EXPECT_STREQ(e.what(), "Invalid portable shapes project file.") << label;
    }
  }
  // Text that is not JSON has to surface as AssetError too, not as the JSON library's own
  // exception.
  EXPECT_THROW(readShapeSet("{"), AssetError);
}

TEST(Shapes, ByteField) {
  struct Case {
    const char* text;
    std::optional<std::array<std::uint8_t, 8>> bytes;
  };
  // Plain digits are decimal, while a hex letter or 0x makes a token hex: 66 stays 66, but 1e is
  // 30. Values wrap at 256, so 257 gives 1. Missing bytes are 0, and the ninth and tenth numbers
  // of the second case are dropped. One bad token, or no token at all, refuses the whole text.
  const std::vector<Case> cases = {
      {"3c 66", std::array<std::uint8_t, 8>{0x3C, 66, 0, 0, 0, 0, 0, 0}},
      {"0x10,0XfF 257, 1 2 3 4 5 6 7", std::array<std::uint8_t, 8>{0x10, 0xFF, 1, 1, 2, 3, 4, 5}},
      {"1e", std::array<std::uint8_t, 8>{0x1E, 0, 0, 0, 0, 0, 0, 0}},
      {"1,2,x", std::nullopt},
      {"", std::nullopt},
      {" , ,", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseShapeByteText(c.text), c.bytes) << c.text;
  }
  // A long decimal keeps only its value modulo 256: 10^23 is a multiple of 256, so 10^23 - 1 is 255.
  const auto big = parseShapeByteText("99999999999999999999999");
  // Stops the test if parsing failed, since the next line dereferences the result.
  ASSERT_TRUE(big);
  EXPECT_EQ((*big)[0], 255);
  ShapeGlyph g{};
  // The leftmost pixel is the highest bit, so this row is 128 + 1 = 129.
  g[0] = {1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(shapeByteText(g), "129, 0, 0, 0, 0, 0, 0, 0");
  EXPECT_EQ(shapeFromBytes(*parseShapeByteText(shapeByteText(g))), g);
  EXPECT_EQ(invertShape(g)[0], (std::array<std::uint8_t, 8>{0, 1, 1, 1, 1, 1, 1, 0}));
}

TEST(Shapes, Symbols) {
  ShapeSet set = newShapeSet(ShapeRole::Sprites);
  // The first three names all reduce to SHIP_A, so the later two take _2 and _3. A name with no
  // letter or digit falls back to SHAPES. The leading digit of 9LIVES is harmless because the base
  // stands before it.
  set.shapes = {{"SHIP_A", {}}, {"ship a", {}}, {"ship-a", {}}, {"!!", {}}, {"9lives", {}}};
  EXPECT_EQ(shapeSymbols(set, "shapes/art.shapes.json"),
            (std::vector<std::string>{"SHAPES_ART_SHIP_A", "SHAPES_ART_SHIP_A_2", "SHAPES_ART_SHIP_A_3",
                                      "SHAPES_ART_SHAPES", "SHAPES_ART_9LIVES"}));
  // The base drops the folder and the suffix, whatever the suffix's letter case. A file name with
  // nothing usable left falls back to SHAPES.
  const std::vector<std::pair<std::string, std::string>> bases = {
      {"art.shapes.json", "SHAPES_ART"}, {"shapes/My Ships!.SHAPES.JSON", "SHAPES_MY_SHIPS"},
      {".shapes.json", "SHAPES_SHAPES"}, {"--.shapes.json", "SHAPES_SHAPES"}};
  for (const auto& [file, base] : bases) EXPECT_EQ(shapeSetBase(file), base) << file;
  EXPECT_EQ(defaultShapesIncludeName(""), "art.mbi");
  EXPECT_EQ(defaultShapesIncludeName("shapes/ships.shapes.json"), "ships.mbi");
}

TEST(Shapes, IncludeText) {
  ShapeSet set = newShapeSet(ShapeRole::Sprites);
  // The names clash, so the second symbol takes a suffix, while the comment above each array keeps
  // the name as typed. The bound [7] is the last index of eight rows.
  set.shapes = {{"SHIP_A", {}}, {"ship a", {}}};
  set.shapes[0].glyph[0] = {0, 0, 0, 1, 1, 0, 0, 0};
  set.shapes[1].glyph[7] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(shapesInclude(set, "shapes/art.shapes.json"),
            "' @marrow-asset kind=shapes name=art target=portable\n"
            "' Generated by MarrowStudio Portable Shapes editor from art.\n"
            "' 2 shapes, 8x8, one bit per pixel, most significant bit leftmost.\n"
            "' Plain CONST arrays with no machine code, so this include compiles on every target.\n"
            "\n"
            "CONST SHAPES_ART_COUNT = 2\n"
            "CONST SHAPES_ART_BYTES_PER_SHAPE = 8\n"
            "\n"
            "' SHIP_A\n"
            "CONST SHAPES_ART_SHIP_A[7] AS U8 = %\n"
            "\t...XX...\n\t........\n\t........\n\t........\n\t........\n\t........\n\t........\n\t........\n"
            "END%\n"
            "\n"
            "' ship a\n"
            "CONST SHAPES_ART_SHIP_A_2[7] AS U8 = %\n"
            "\t........\n\t........\n\t........\n\t........\n\t........\n\t........\n\t........\n\tXXXXXXXX\n"
            "END%\n");
  set.shapes.resize(1);
  // The name is printed in a comment of the generated program. A line break kept there would end
  // the comment and leave POKE 1, 2 as a statement.
  set.shapes[0].name = "one\nPOKE 1, 2";
  const std::string one = shapesInclude(set, "art.shapes.json");
  EXPECT_NE(one.find("' 1 shape, 8x8"), std::string::npos);
  EXPECT_EQ(one.find("\nPOKE"), std::string::npos);
}
