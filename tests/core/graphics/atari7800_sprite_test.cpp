// The Atari 7800 sprite file, its geometry and MARIA packing, and the include text.
#include "marrow/core/graphics/atari7800_sprite.hpp"

#include <gtest/gtest.h>

#include "marrow/core/assets/asset_error.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

// Turns the outcome of a read into text that a table can compare. An exception that is not an
// AssetError passes through and fails the test, so malformed JSON must also arrive as an
// AssetError.
std::string errorOf(const std::string& text) {
  try {
    readAtari7800Sprite(text);
  } catch (const AssetError& e) {
    return e.what();
  }
  return "(no error)";
}

// A frame list of `frames` blank frames w × h as JSON.
std::string blank(int w, int h, int frames = 1) {
  // Each level puts a comma before every item but the first: blank(2, 1, 2) gives
  // [[[0,0]],[[0,0]]].
  std::string row = "[";
  for (int x = 0; x < w; ++x) row += x ? ",0" : "0";
  row += "]";
  std::string frame = "[";
  for (int y = 0; y < h; ++y) frame += (y ? "," : "") + row;
  frame += "]";
  std::string out = "[";
  for (int f = 0; f < frames; ++f) out += (f ? "," : "") + frame;
  return out + "]";
}

// The extra fields are pasted in after the version, so they must begin with their own comma. The
// default sheet is one 8 x 8 frame, which suits the api output; a row with a larger cell grid
// passes frames of that size so that the later rules are reached.
std::string file(const std::string& fields, const std::string& frames = blank(8, 8)) {
  return R"({"format":"marrowstudio-atari7800-sprite","version":2)" + fields + R"(,"frames":)" + frames + "}";
}

}  // namespace

TEST(Atari7800Sprite, EveryRuleRefusesWithItsOwnSentence) {
  // 1e400 is well-formed JSON but too large for a double, and counts as an invalid file. Version 3
  // is refused before the absent frames are noticed. cellRows 3 passes the 1 to 8 rule and fails
  // later, because 3 x 8 is 24 lines against a limit of 16. Where two animations are incomplete,
  // entry 0 is the one reported. The last row is a valid file and shows that its settings are
  // accepted together.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"{", "Invalid Atari 7800 sprite project file."},
      {R"({"version":1e400})", "Invalid Atari 7800 sprite project file."},
      {"[1]", "Atari 7800 sprite projects must be a JSON object."},
      {R"({"format":"marrowstudio-nes-sprite"})", "This file is not a MarrowStudio Atari 7800 sprite project."},
      {R"({"format":"marrowstudio-atari7800-sprite","version":3})",
       "Atari 7800 sprite project version must be 1 or 2, not 3."},
      {file(R"(,"output":"raw")"), "Atari 7800 sprite output must be \"api\" or \"kernel\", not \"raw\"."},
      {file(R"(,"depth":4)"), "Atari 7800 sprite depth must be 1 or 2, not 4."},
      {file(R"(,"mode":"160C")"),
       "Atari 7800 sprite mode must be one of 160A, 160B, 320A, 320B, 320C, 320D, not \"160C\"."},
      {file(R"(,"output":"kernel","cellCols":9)"),
       "Atari 7800 sprite cellCols must be a whole number of cells from 1 to 8, not 9."},
      {file(R"(,"output":"kernel","cellRows":1.5)"),
       "Atari 7800 sprite cellRows must be a whole number of cells from 1 to 8, not 1.5."},
      {file(R"(,"cellCols":2)", blank(16, 8)),
       "Atari 7800 sprites with output \"api\" must be 8 x 8 at depth 1; this one is 16 x 8 at depth 1. Use output "
       "\"kernel\" for a cell grid at depth 2."},
      {file(R"(,"output":"kernel","mode":"320A","depth":2)"),
       "Atari 7800 sprite mode 320A reads one bit per pixel, so it cannot carry depth-2 art. Store depth 1, or choose "
       "a two-bit mode (160A, 160B, 320B, 320D)."},
      {file(R"(,"output":"kernel","cellRows":3)", blank(8, 24)),
       "Atari 7800 sprite is 24 scanlines tall; a zone may be 1 to 16 lines."},
      {file(R"(,"palette":8)"), "Atari 7800 sprite palette must be an index from 0 to 7, not 8."},
      {file(R"(,"palettes":[[1,2,3],[4,5]])"),
       "Atari 7800 sprite palettes must be up to eight rows of three MARIA colour bytes."},
      {file(R"(,"palettes":[[1,2,256]])"),
       "Atari 7800 sprite palettes must be up to eight rows of three MARIA colour bytes."},
      {file("", "[]"), "Atari 7800 sprite projects must have at least one frame."},
      {file(R"(,"animations":{})"), "Atari 7800 sprite animations must be a list of named frame sequences."},
      {file(R"(,"animations":[{"name":"a","frames":[0]},{"name":"b"}])"),
       "Atari 7800 sprite animation 0 must be an object with a name, frames and fps."},
      {file(R"(,"animations":[{"name":"","frames":[0],"fps":1}])"),
       "Atari 7800 sprite animation 0 must have a non-empty name."},
      {file(R"(,"animations":[{"name":"walk","frames":[0],"fps":0}])"),
       "Atari 7800 sprite animation \"walk\" must have an fps greater than 0, not 0."},
      {file(R"(,"animations":[{"name":"walk","frames":[],"fps":8}])"),
       "Atari 7800 sprite animation \"walk\" must list at least one frame."},
      {file(R"(,"animations":[{"name":"walk","frames":[0,2],"fps":8}])", blank(8, 8, 2)),
       "Atari 7800 sprite animation \"walk\" refers to frame 2, but the sheet has 2 frame(s) (0-1)."},
      // First failure wins: the output rule is met before the depth rule.
      {file(R"(,"output":"x","depth":9)"), "Atari 7800 sprite output must be \"api\" or \"kernel\", not \"x\"."},
      {file(R"(,"output":"kernel","cellCols":2,"cellRows":2,"depth":2,"mode":"160B","palette":7,"palettes":[[1,2,3]],"animations":[{"name":"walk","frames":[0],"fps":7.5}])",
            blank(16, 16)),
       "(no error)"},
  };
  // The sheets make the input long, so a failure prints just the first 160 characters.
  for (const auto& [text, message] : cases) EXPECT_EQ(errorOf(text), message) << text.substr(0, 160);
}

TEST(Atari7800Sprite, ReadsDefaultsAndWritesBackTheSame) {
  // 2 x 2 cells make 16 x 16 pixels, and depth 2 is allowed because 160B is a two-bit mode.
  const Atari7800Sprite s = readAtari7800Sprite(
      file(R"(,"output":"kernel","cellCols":2,"cellRows":2,"depth":2,"mode":"160B","palette":7,"palettes":[[1,2,3]],"animations":[{"name":"walk","frames":[0],"fps":7.5}])",
           blank(16, 16)));
  EXPECT_EQ(s.palettes[0], (MariaPalette{1, 2, 3}));
  // The file gives one palette row; those it leaves out come from the default colour RAM and not
  // from zeros.
  EXPECT_EQ(s.palettes[1], palettesOf(defaultColourRam())[1]);
  const std::string written = writeAtari7800Sprite(s);
  EXPECT_EQ(readAtari7800Sprite(written), s);
  // The layout is fixed too: an animation stays on one line and its fractional fps is not rounded.
  EXPECT_NE(written.find("\"animations\": [\n    {\"name\": \"walk\", \"frames\": [0], \"fps\": 7.5}\n  ]"),
            std::string::npos);
  // Version 1 with neither output nor mode reads as an api sprite and is marked for the older
  // pixel numbering.
  const Atari7800Sprite older =
      readAtari7800Sprite(R"({"format":"marrowstudio-atari7800-sprite","version":1,"frames":)" + blank(8, 8) + "}");
  EXPECT_FALSE(older.kernel);
  EXPECT_TRUE(older.olderNumbering);
  const std::string rewritten = writeAtari7800Sprite(older);
  // No mode is written for a sprite that still has the older numbering, though the version is
  // raised to 2. Reading the result must give the same sprite again.
  EXPECT_EQ(rewritten.find("\"mode\""), std::string::npos);
  EXPECT_NE(rewritten.find("\"version\": 2"), std::string::npos);
  EXPECT_EQ(readAtari7800Sprite(rewritten), older);
}

TEST(Atari7800Sprite, GeometryFollowsTheMode) {
  struct Case {
    // Here cols counts cells of eight pixels, bytes is the size of one scanline, and screen is the
    // width in screen pixels.
    MariaMode mode;
    int cols, bytes, screen;
  };
  // The screen width is cols x 8 in each row, but the bytes depend on the mode: one per cell in
  // 160A, 320A and 320D, two in 160B, 320B and 320C. Three cells of 320B are therefore 6 bytes and
  // 24 pixels.
  for (const Case& c : std::vector<Case>{{MariaMode::M160A, 2, 2, 16},
                                         {MariaMode::M160B, 2, 4, 16},
                                         {MariaMode::M320A, 1, 1, 8},
                                         {MariaMode::M320B, 3, 6, 24},
                                         {MariaMode::M320C, 8, 16, 64},
                                         {MariaMode::M320D, 8, 8, 64}}) {
    Atari7800Sprite s = newAtari7800Sprite(true);
    // Set directly and not through withMode, since no pixel values matter for a width.
    s.mode = c.mode;
    s.cellCols = c.cols;
    EXPECT_EQ(bytesPerRow(s), c.bytes) << mariaMode(c.mode).name;
    EXPECT_EQ(screenWidth(s), c.screen) << mariaMode(c.mode).name;
  }
}

TEST(Atari7800Sprite, PacksEachModesBytes) {
  struct Case {
    MariaMode mode;
    int depth;
    std::vector<std::uint8_t> row;  // the first 8 pixels of a 16-pixel row; the rest blank
    // The first scanline over its full 16 pixels; the vector's size also serves as the expected
    // bytes per row.
    std::vector<std::uint8_t> bytes;
  };
  // At depth 2 the 160A pairs give 1, 2, 3, 0, or 01 10 11 00, which is 0x6C. At depth 1 they give
  // 2, 0, 2, 2, which is 0x8A. 160B puts 3 and 1 in the high nibble as 11 01 and leaves the low
  // nibble zero, so 0xD0; 320C does the same with the pixels 1011, so 0xB0. 320D packs the pairs
  // 3, 1, 2, 0 as 0xD8. 320B turns the pairs 1, 3, 2, 0 into the nibbles 6, 11, 9, 0, so 0x6B and
  // 0x90.
  const std::vector<Case> cases{
      // 160A: four cells of pixel pairs, the larger value, bits 7-6 first.
      {MariaMode::M160A, 2, {1, 0, 0, 2, 3, 1, 0, 0}, {0x6C, 0x00}},
      // At depth 1 a lit pair is the value 2.
      {MariaMode::M160A, 1, {1, 0, 0, 0, 0, 1, 1, 1}, {0x8A, 0x00}},
      // 160B: two cells a byte.
      {MariaMode::M160B, 2, {3, 0, 0, 1, 2, 2, 0, 0}, {0xD0, 0x80, 0x00, 0x00}},
      // 320A: eight pixels a byte, bit 7 leftmost.
      {MariaMode::M320A, 1, {1, 0, 0, 0, 0, 0, 0, 1}, {0x81, 0x00}},
      // 320C: four pixels a byte.
      {MariaMode::M320C, 1, {1, 0, 1, 1, 0, 0, 0, 1}, {0xB0, 0x10, 0x00, 0x00}},
      // 320D at depth 2 (write mode 0): bit pairs.
      {MariaMode::M320D, 2, {3, 0, 1, 1, 0, 2, 0, 0}, {0xD8, 0x00}},
      // 320B at depth 2 (write mode 1): the nibbles 0, 6, 9, 11.
      {MariaMode::M320B, 2, {1, 0, 3, 2, 0, 2, 0, 0}, {0x6B, 0x90, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    Atari7800Sprite s = newAtari7800Sprite(true);
    // One cell row makes a frame of 8 scanlines, the factor 8 in the size check below.
    s.cellRows = 1;
    s.mode = c.mode;
    s.depth = c.depth;
    CellFrame f = blankCells(16, 8);
    std::copy(c.row.begin(), c.row.end(), f[0].begin());
    const auto bytes = pack7800Frame(s, f);
    // Has to stop the test on a wrong size, because the next check steps c.bytes.size() bytes into
    // the result.
    ASSERT_EQ(bytes.size(), c.bytes.size() * 8) << mariaMode(c.mode).name;
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.bytes.size()), c.bytes)
        << mariaMode(c.mode).name << " depth " << c.depth;
  }
  // An older file packs v as (v + 3) AND 3; choosing a mode renumbers so the bytes stay.
  Atari7800Sprite older = newAtari7800Sprite(true);
  older.cellRows = 1;
  older.olderNumbering = true;
  older.frames = {blankCells(16, 8)};
  // A stored 1 becomes 0, 2 becomes 1, 3 becomes 2 and 0 becomes 3, so the first four pairs pack
  // as 00 01 10 11. A stored 0 is therefore not blank in an older file.
  older.frames[0][0] = {1, 1, 2, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(pack7800Frame(older, older.frames[0])[0], 0x1B);  // 0, 1, 2, 3 after renumbering
  // The stored values and the flag must change together: clearing the flag alone would shift the
  // packed values, and leaving it set would renumber them twice.
  const Atari7800Sprite chosen = withMode(older, MariaMode::M160A);
  EXPECT_FALSE(chosen.olderNumbering);
  EXPECT_EQ(pack7800Frame(chosen, chosen.frames[0]), pack7800Frame(older, older.frames[0]));
  // API shapes: one byte a row, lit when non-zero.
  Atari7800Sprite api = newAtari7800Sprite();
  // This row is 10000011, so 0x83 has to be the third byte.
  api.frames[0][2] = {1, 0, 0, 0, 0, 0, 1, 1};
  EXPECT_EQ(pack7800Frame(api, api.frames[0]), (std::vector<std::uint8_t>{0, 0, 0x83, 0, 0, 0, 0, 0}));
}

TEST(Atari7800Sprite, IncludeForAnApiShapeAlone) {
  Atari7800Sprite s = newAtari7800Sprite();
  // Fixes the sheet at one frame, so the data is 8 bytes with the last index 7.
  s.frames.resize(1);
  // The top left pixel is bit 7 of the first byte, the $80 in the expected data.
  s.frames[0][0][0] = 1;
  s.palette = 3;
  const std::string text = atari7800SpriteInclude({{"ship.atari7800sprite.json", s}}, "atari7800-sprites.mbi");
  // A backward search from position 0 can match there and nowhere else, so this tests how the text
  // begins.
  EXPECT_EQ(text.rfind("' @marrow-asset kind=sprites name=ship target=atari7800\n"
                       "' Atari 7800 MARIA sprite data generated by MarrowStudio Atari 7800 Sprite Workshop.\n"
                       "' 1 selected 7800 sprite(s). Each frame is 8 bytes: 8 x 8, one bit per pixel, bit 7 leftmost.\n"
                       "'\n' A sprite's own colour is not in this file. A shape selects one of the eight\n",
                       0),
            0u);
  // Array bounds are last indexes: eight palettes of three colours are 24 bytes, hence 23. The
  // prefix ATARI7800_SPRITES is made from the output file name.
  EXPECT_NE(text.find("' carried because they are real palette state - a 160 mode uses them.\n'\n"
                      "' Call ATARI7800_SPRITES_SET_PALETTES once before moving any sprite.\n\n"
                      "' Sprite palettes: ATARI7800_SPRITES (from ship)\n"
                      "' Call this once before moving any sprite: the palettes are chip-wide.\n"
                      "CONST ATARI7800_SPRITES_PALETTE_COUNT = 8\n"
                      "CONST ATARI7800_SPRITES_PALETTE_DATA(23) AS U8 =\n"
                      "    $00, $24, $0E, $00, $8E, $0E, $00, $1E, $0E, $00, $CE, $0E, $00, $4E, $0E, $00, $0E, $0E, "
                      "$00, $34, $0E, $00, $0A, $0E\n"
                      "PROC ATARI7800_SPRITES_SET_PALETTES\n"
                      "\tSPRITE_PALETTE_SET 0, $00, $24, $0E\n"),
            std::string::npos)
      << text;
  // The loader for a shape installs its data and selects a palette number, but sets no colours.
  // Those come from the routine named in the "Palettes:" line, which has to run first.
  EXPECT_NE(text.find("\tSPRITE_PALETTE_SET 7, $00, $0A, $0E\nENDPROC\n\n"
                      "' ship\n"
                      "' SPRITE_DATA_8X8 ID, ADDR ATARI7800_SPRITE_SHIP_DATA + FRAME * 8, then the palette the shape "
                      "uses.\n"
                      "CONST ATARI7800_SPRITE_SHIP_PALETTE = 3\n"
                      "CONST ATARI7800_SPRITE_SHIP_FRAME_COUNT = 1\n"
                      "CONST ATARI7800_SPRITE_SHIP_DATA(7) AS U8 =\n"
                      "    $80, $00, $00, $00, $00, $00, $00, $00\n\n"
                      "' Palettes: ATARI7800_SPRITES_SET_PALETTES\n"
                      "PROC LOAD_ATARI7800_SPRITE_SHIP(ID AS U8, FRAME AS U8)\n"
                      "\tSPRITE_DATA_8X8 ID, ADDR ATARI7800_SPRITE_SHIP_DATA + FRAME * 8\n"
                      "\tSPRITE_PALETTE ID, ATARI7800_SPRITE_SHIP_PALETTE\n"
                      "ENDPROC\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.substr(text.size() - 9), "\nENDPROC\n");
}

TEST(Atari7800Sprite, IncludeWithAKernelObjectAndTwoPaletteGroups) {
  // Keeps the default palettes and so forms the first palette group.
  Atari7800Sprite api = newAtari7800Sprite();
  Atari7800Sprite k = newAtari7800Sprite(true);
  k.cellRows = 1;
  // At two bits a pixel pair, a line of 16 pixels is 2 bytes and a frame 16, so two frames are 32
  // bytes and the data bound is 31.
  k.frames = {blankCells(16, 8), blankCells(16, 8)};
  // The last pixel of the last frame; with its blank neighbour it makes a pair of value 3 in the
  // lowest bits, the closing $03.
  k.frames[1][7][15] = 3;
  // One different palette out of eight is enough to put this sprite in a second group with its own
  // loader.
  k.palettes[5] = {1, 2, 3};
  // Both names reduce to WALK_LEFT once case and punctuation are gone, so the second gets the
  // ending _2. Its fps shows that a fraction is written out as it is.
  k.animations = Json::parse(R"([{"name":"walk left","frames":[0,1],"fps":8},{"name":"Walk-Left!","frames":[1],"fps":2.5}])");
  // The output name loses its folder and extension, and as 2_LEVEL would begin with a digit it
  // gets the prefix INCLUDE_.
  const std::string text =
      atari7800SpriteInclude({{"ship.atari7800sprite.json", api}, {"boss.atari7800sprite", k}}, "sub/2-level.mbi");
  EXPECT_NE(text.find("' 2 selected 7800 sprite(s): 1 base-api 8 x 8 one-bit shape(s) and 1 custom MARIA kernel "
                      "asset(s).\n"
                      "' A base-api shape is 8 bytes per frame, one byte per row, bit 7 leftmost, installed with "
                      "SPRITE_DATA_8X8.\n"
                      "' boss: mode 160A, 2 byte(s) across (the header width field) x 8 scanline(s) = 16 x 8 screen "
                      "pixels; 2 bit(s) per pixel.\n"),
            std::string::npos)
      << text;
  // The palettes are chip-wide, so running one loader replaces what the other has set. The warning
  // names both so that the programmer can pick one.
  EXPECT_NE(text.find("' Call INCLUDE_2_LEVEL_SET_PALETTES once before moving any sprite.\n\n"
                      "' WARNING: the selected sprites disagree about the shared sprite palettes.\n"
                      "' Only one palette loader belongs in a program. Loaders: INCLUDE_2_LEVEL_SET_PALETTES, "
                      "INCLUDE_2_LEVEL_2_SET_PALETTES.\n\n"
                      "' Sprite palettes: INCLUDE_2_LEVEL (from ship)\n"),
            std::string::npos);
  EXPECT_NE(text.find("' Sprite palettes: INCLUDE_2_LEVEL_2 (from boss)\n"), std::string::npos);
  // The match stops at the dash, which leaves the wording of the mode's description open.
  EXPECT_NE(text.find("' boss\n' Custom MARIA object: mode 160A - "), std::string::npos);
  // CELLS_W and CELLS_H count cells, while W and H count pixels, eight to a cell. An animation's
  // bound is its count minus one, so a single frame gives (0). The data puts one scanline on each
  // line of text.
  EXPECT_NE(text.find("' 2 byte(s) across (the header's width field), 8 scanline(s) down, 16 x 8 screen pixels, 2 "
                      "bit(s) per pixel.\n"
                      "CONST ATARI7800_SPRITE_BOSS_MODE = \"160A\"\n"
                      "CONST ATARI7800_SPRITE_BOSS_CELLS_W = 2\n"
                      "CONST ATARI7800_SPRITE_BOSS_CELLS_H = 1\n"
                      "CONST ATARI7800_SPRITE_BOSS_W = 16\n"
                      "CONST ATARI7800_SPRITE_BOSS_H = 8\n"
                      "CONST ATARI7800_SPRITE_BOSS_BYTES_PER_ROW = 2\n"
                      "CONST ATARI7800_SPRITE_BOSS_SCANLINES = 8\n"
                      "CONST ATARI7800_SPRITE_BOSS_SCREEN_W = 16\n"
                      "CONST ATARI7800_SPRITE_BOSS_SCREEN_H = 8\n"
                      "CONST ATARI7800_SPRITE_BOSS_ROW_BYTES = 2\n"
                      "CONST ATARI7800_SPRITE_BOSS_FRAME_BYTES = 16\n"
                      "CONST ATARI7800_SPRITE_BOSS_FRAME_COUNT = 2\n"
                      "CONST ATARI7800_SPRITE_BOSS_DEPTH = 2\n"
                      "CONST ATARI7800_SPRITE_BOSS_PALETTE = 0\n"
                      "CONST ATARI7800_SPRITE_BOSS_ANIM_COUNT = 2\n"
                      "CONST ATARI7800_SPRITE_BOSS_ANIM_WALK_LEFT_COUNT = 2\n"
                      "CONST ATARI7800_SPRITE_BOSS_ANIM_WALK_LEFT_FPS = 8\n"
                      "CONST ATARI7800_SPRITE_BOSS_ANIM_WALK_LEFT(1) AS U8 = 0, 1\n"
                      "CONST ATARI7800_SPRITE_BOSS_ANIM_WALK_LEFT_2_COUNT = 1\n"
                      "CONST ATARI7800_SPRITE_BOSS_ANIM_WALK_LEFT_2_FPS = 2.5\n"
                      "CONST ATARI7800_SPRITE_BOSS_ANIM_WALK_LEFT_2(0) AS U8 = 1\n\n"
                      "' Palettes: INCLUDE_2_LEVEL_2_SET_PALETTES\n"
                      "CONST ATARI7800_SPRITE_BOSS_DATA(31) AS U8 =\n"
                      "    $00, $00,\n"),
            std::string::npos)
      << text;
  // The text ends with the kernel data; no LOAD_ routine follows it, as one does for an api shape.
  EXPECT_EQ(text.substr(text.size() - 18), "$00,\n    $00, $03\n");
}
