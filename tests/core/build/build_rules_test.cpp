/*
 * Checks the fixed rules around a build and the packing of C64 artwork into bytes. The first tests
 * cover names, the mirroring bits of an iNES header, and targets declared in source text. The
 * later ones feed JSON projects to the glyph and sprite packers, compare the bytes or the error
 * message, and end with the BASIC text made from packed data. The tests share no state; the
 * artwork tests build their pixel matrices with one helper and then alter single cells.
 */
#include "marrow/core/build/build_rules.hpp"

#include <gtest/gtest.h>

#include "marrow/core/graphics/c64_packing.hpp"
#include "marrow/core/common/json_args.hpp"

namespace marrow::core {
namespace {

TEST(BuildRules, Vocabulary) {
  EXPECT_TRUE(isArtifactExtension("PRG"));
  EXPECT_TRUE(isArtifactExtension("nabu"));
  EXPECT_FALSE(isArtifactExtension("asm"));
  EXPECT_TRUE(isOutputFolderName("dist"));
  EXPECT_FALSE(isOutputFolderName("Build"));
  EXPECT_TRUE(isNeverMovedExtension("MBS"));
  EXPECT_FALSE(isNeverMovedExtension("prg"));
  // The folder is the trimmed target cut at the first dot, hyphen, slash or backslash. " .pal" has
  // nothing left before its dot, so it gets "build", as an empty target does.
  const std::vector<std::pair<std::string, std::string>> folders = {
      {"c64", "c64"}, {" atari5200.ntsc", "atari5200"}, {"zx-48k", "zx"}, {"a/b", "a"},
      {"x\\y", "x"},  {"", "build"},                   {" .pal", "build"}};
  for (const auto& [target, folder] : folders) EXPECT_EQ(productFolderName(target), folder) << target;
}

TEST(BuildRules, NesMirroringChangesOnlyBitsZeroAndThree) {
  EXPECT_EQ(nesMirroringValue("vertical"), 1);
  EXPECT_EQ(nesMirroringValue("horizontal"), 0);
  EXPECT_EQ(nesMirroringValue("four-screen"), 8);
  EXPECT_EQ(nesMirroringValue("Vertical"), std::nullopt);
  EXPECT_EQ(nesMirroringValue(""), std::nullopt);
  // The explicit length 8 keeps the final zero byte, which would otherwise end the string. The
  // 0x55 filler makes a write outside byte 6 visible.
  std::string image("NES\x1A\x02\x01\xFF\x00", 8);
  image.resize(16, '\x55');
  ASSERT_TRUE(isInesImage(image));
  // Clearing bits 0 and 3 of 0xFF gives 0xF6, and setting bit 0 next gives 0xF7.
  applyNesMirroring(image, 0);
  EXPECT_EQ(static_cast<unsigned char>(image[6]), 0xF6);
  applyNesMirroring(image, 1);
  EXPECT_EQ(static_cast<unsigned char>(image[6]), 0xF7);
  image[6] = '\x01';
  // Going from 0x01 to 8 must also clear bit 0; merely adding the new bit would leave 0x09.
  applyNesMirroring(image, 8);
  EXPECT_EQ(static_cast<unsigned char>(image[6]), 0x08);
  EXPECT_EQ(image.substr(7), std::string(8, '\x55').insert(0, 1, '\x00'));
  // Ten bytes are too few even with the right signature, and sixteen bytes without the signature
  // fail as well.
  EXPECT_FALSE(isInesImage(std::string("NES\x1A", 4) + "123456"));
  EXPECT_FALSE(isInesImage(std::string(16, 'N')));
}

TEST(BuildRules, SourceDeclarations) {
  // Leading blanks and either case are accepted, and SYSTEM means the same as TARGET. A comment
  // mark before the option stops it from counting.
  EXPECT_TRUE(declaresApple2("REM\n   @OPTION TARGET APPLE2E\n"));
  EXPECT_TRUE(declaresApple2("@option system apple2"));
  EXPECT_FALSE(declaresApple2("' @option target apple2"));
  // The first declaration wins, in lower case and without its trailing blanks; text after the
  // first word is ignored.
  EXPECT_EQ(declaredTarget("REM x\n@OPTION TARGET NES  \n@option target c64"), "nes");
  EXPECT_EQ(declaredTarget("  @Option System\tVIC20 extra"), "vic20");
  // The keyword needs white space and then a value, so neither line declares a target.
  EXPECT_EQ(declaredTarget("@option targetnes\n@option target"), std::nullopt);
  EXPECT_EQ(declaredTarget(""), std::nullopt);
}

TEST(BuildRules, CheckNames) {
  EXPECT_EQ(checkStem("main.mbs"), "main");
  EXPECT_EQ(checkStem("main"), "main");
  // Just the last extension is removed, so inner dots stay.
  EXPECT_EQ(checkStem("a.b.mbs"), "a.b");
  EXPECT_EQ(checkStem(""), "source");
  // The byte 0xFF cannot occur in valid UTF-8, so this name falls back to "source" like an empty
  // one.
  EXPECT_EQ(checkStem("\xff.mbs"), "source");
  // The prefix with its final hyphen is enough on its own. Without that hyphen, or with invalid
  // UTF-8 after it, the name is refused.
  EXPECT_TRUE(isCheckTransientName(".marrowstudio-check-"));
  EXPECT_TRUE(isCheckTransientName(".marrowstudio-check-main-1.prg"));
  EXPECT_FALSE(isCheckTransientName(".marrowstudio-check"));
  EXPECT_FALSE(isCheckTransientName(".marrowstudio-check-\xff"));
}

// Each row is a separate copy, so a test can change one cell without touching the other rows.
Json grid(std::size_t rows, std::size_t cols, int value) {
  Json g = Json::array();
  for (std::size_t r = 0; r < rows; ++r) g.push_back(Json(std::vector<int>(cols, value)));
  return g;
}

TEST(C64Assets, GlyphBytes) {
  Json glyph = grid(8, 8, 0);
  // The leftmost pixel is bit 7 and a non-zero value counts as lit, so the 2 at the end sets bit 0
  // and the row packs to 0x81.
  glyph[0] = {1, 0, 0, 0, 0, 0, 0, 2};
  glyph[7] = {0, 1, 1, 1, 1, 1, 1, 0};
  const Json project = {{"glyphs", {grid(8, 8, 0), glyph}}};
  EXPECT_EQ(charsetGlyphBytes("c.json", project.dump(), 1),
            (std::vector<std::uint8_t>{0x81, 0, 0, 0, 0, 0, 0, 0x7E}));
}

TEST(C64Assets, SpriteBytesStandardAndMulticolour) {
  Json frame = grid(21, 24, 0);
  // The two opposite corners land in the top bit of byte 0 and the lowest bit of byte 62; 21 rows
  // of 3 bytes make 63.
  frame[0][0] = 1;
  frame[20][23] = 255;
  Json project = {{"frames", {frame}}};
  auto bytes = spriteProjectBytes("s.json", project.dump());
  ASSERT_EQ(bytes.size(), 63u);
  EXPECT_EQ(bytes[0], 0x80);
  EXPECT_EQ(bytes[62], 0x01);
  Json multi = grid(21, 12, 0);
  // Multicolour pixels take two bits each: 3 gives 11 and 6 is masked to 10, so byte 0 is 1110
  // 0000, or 0xE0. Pixel 11 fills the lowest two bits of byte 2.
  multi[0][0] = 3;
  multi[0][1] = 6;  // only the low two bits count
  multi[0][11] = 1;
  // The second frame is not a grid, and the call still succeeds because the first frame alone is
  // packed.
  project = {{"mode", "multicolor"}, {"frames", {multi, "ignored"}}};
  bytes = spriteProjectBytes("s.json", project.dump());
  ASSERT_EQ(bytes.size(), 63u);
  EXPECT_EQ(bytes[0], 0xE0);
  EXPECT_EQ(bytes[2], 0x01);
}

TEST(C64Assets, Messages) {
  struct Case {
    std::string json;
    bool sprite;
    std::string message;
  };
  Json badValue = grid(8, 8, 0);
  badValue[3][3] = 256;
  Json floatValue = grid(21, 24, 0);
  floatValue[1][1] = 1.5;
  // A second glyph that is absent or not an array is "missing", while a grid of the wrong size is
  // "invalid". A multicolour frame 24 pixels wide fails the shape check although it has 21 rows.
  const std::vector<Case> cases = {
      {"{", false, "Could not parse p.json: "},
      {R"({"glyphs":[[]]})", false, "p.json is missing glyph $01."},
      {R"({"glyphs":[[],"x"]})", false, "p.json is missing glyph $01."},
      {R"({"glyph":[[],[]]})", false, "p.json is missing glyph $01."},
      {Json{{"glyphs", {0, grid(7, 8, 0)}}}.dump(), false, "p.json contains an invalid glyph $01."},
      {Json{{"glyphs", {0, grid(8, 9, 0)}}}.dump(), false, "p.json contains an invalid glyph $01."},
      {Json{{"glyphs", {0, badValue}}}.dump(), false, "Invalid byte in charset pixel."},
      {R"({"frames":[]})", true, "p.json has no sprite frame."},
      {R"({"mode":"standard"})", true, "p.json has no sprite frame."},
      {Json{{"frames", {grid(20, 24, 0)}}}.dump(), true, "p.json does not contain a 21-row C64 sprite frame."},
      {Json{{"mode", "multicolor"}, {"frames", {grid(21, 24, 0)}}}.dump(), true,
       "p.json does not contain a 21-row C64 sprite frame."},
      {Json{{"frames", {floatValue}}}.dump(), true, "Invalid byte in sprite pixel."},
      {Json{{"frames", {grid(21, 24, -1)}}}.dump(), true, "Invalid byte in sprite pixel."},
  };
  for (const auto& c : cases) {
    try {
      if (c.sprite) {
        spriteProjectBytes("p.json", c.json);
      } else {
        charsetGlyphBytes("p.json", c.json, 1);
      }
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const AssetError& e) {
      // Comparing just the start leaves the JSON parser's own detail after "Could not parse" free
      // to vary.
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
  }
}

TEST(C64Assets, IncludeText) {
  ExampleAssets a;
  a.alienGlyphA = {0x00, 0x3C, 0x7E};
  a.alienGlyphB = {0xFF};
  a.explosionGlyph = {0x0A};
  a.player = {1};
  a.bullet = {2};
  a.bomb = {3};
  // The array bounds are fixed text, so three bytes still stand under [7]. Values are written as
  // two-digit upper-case hex.
  EXPECT_EQ(exampleAssetInclude(a),
            "' Generated by Marrow Studio from the editable C64 asset projects.\n"
            "DIM ALIEN_GLYPH_A[7] AS U8 = $00, $3C, $7E\n"
            "DIM ALIEN_GLYPH_B[7] AS U8 = $FF\n"
            "DIM EXPLOSION_GLYPH[7] AS U8 = $0A\n"
            "DIM PLAYER_SHAPE[SPRITE_DATA_BYTES - 1] AS U8 = $01\n"
            "DIM BULLET_SHAPE[SPRITE_DATA_BYTES - 1] AS U8 = $02\n"
            "DIM BOMB_SHAPE[SPRITE_DATA_BYTES - 1] AS U8 = $03\n");
}

}  // namespace
}  // namespace marrow::core
