// The NES, Atari 8-bit and Apple II sprite files, packings, picture imports and include texts.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/apple2_graphics.hpp"
#include "marrow/core/graphics/atari8_sprite.hpp"
#include "marrow/core/graphics/nes_sprite.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

// An ASCII picture as RGBA pixels, each cell `scale` × `scale` pixels; '.' is black.
std::vector<std::uint8_t> render(const std::vector<std::string>& art, std::size_t scale,
                                 const std::map<char, Rgb>& colours, std::size_t* w, std::size_t* h) {
  *w = art[0].size() * scale;
  *h = art.size() * scale;
  // The width was taken from the first row, so all rows of the art must be equally long. Each
  // pixel needs four bytes: red, green, blue and alpha.
  std::vector<std::uint8_t> px(*w * *h * 4);
  for (std::size_t y = 0; y < *h; ++y)
    for (std::size_t x = 0; x < *w; ++x) {
      // Integer division maps a block of pixels to one cell: at scale 4, pixels 4 to 7 all read
      // column 1.
      const char c = art[y / scale][x / scale];
      // at() throws for a character missing from the colour map, so a slip in the art ends the
      // test instead of drawing a wrong colour.
      const Rgb rgb = c == '.' ? Rgb{} : colours.at(c);
      std::uint8_t* p = &px[(y * *w + x) * 4];
      // Alpha is fully opaque, so black cells are tested as a colour and not as transparency.
      p[0] = rgb.r, p[1] = rgb.g, p[2] = rgb.b, p[3] = 255;
    }
  return px;
}

// Runs f and gives the AssetError message as text, so one table can hold both refused and accepted
// input. Any other exception type passes through and fails the test, which shows up a JSON library
// error that escaped a reader.
std::string errorOf(auto&& f) {
  try {
    f();
  } catch (const AssetError& e) {
    return e.what();
  }
  return "(no error)";
}

std::vector<int> dataBytes(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    $", 0) != 0) continue;
    for (std::size_t i = line.find('$'); i != std::string::npos; i = line.find('$', i + 1))
      out.push_back(std::stoi(line.substr(i + 1, 2), nullptr, 16));
  }
  return out;
}

// Both arguments are raw JSON, which lets a case carry values that a valid sprite can't hold. rest
// is pasted in just before the closing brace, so it has to begin with its own comma.
std::string nesFile(const std::string& frames, const std::string& rest) {
  return R"({"format":"marrowstudio-nes-sprite","version":1,"frames":)" + frames + rest + "}";
}
// The substr(0, 0) keeps nothing of the middle piece, so the text is an opening bracket followed
// by the eight rows below. Row 0 has value 1 at the left edge and 2 at the right, and row 7 is all
// 3s, so both planes and both ends of a byte are used.
const std::string kNesFrame = "[" + std::string("[0,0,0,0,0,0,0,0],").append(7 * 18, ' ').substr(0, 0) +
                              "[1,0,0,0,0,0,0,2],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],"
                              "[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0],[3,3,3,3,3,3,3,3]]";

}  // namespace

TEST(NesSprite, ReadingRulesAndRefusals) {
  // No palettes are given here, so the reader has to fill in the default set. The palette number
  // only picks one of the four.
  const NesSprite s = readNesSprite(nesFile("[" + kNesFrame + "]", R"(,"palette":2,"tileIndex":17)"));
  EXPECT_EQ(s.palettes, defaultNesSpritePalettes());
  EXPECT_EQ(s.palette, 2);
  EXPECT_EQ(s.tileIndex, 17);
  EXPECT_EQ(readNesSprite(writeNesSprite(s)), s);

  // The required metadata is kept apart from the optional palettes, so a case can break one and
  // leave the other good.
  const std::string meta = R"(,"palette":0,"tileIndex":0)";
  const std::string goodPalettes = R"(,"palettes":[[1,2,3],[4,5,6],[7,8,9],[10,11,12]])";
  // The message depends on the rule broken: bad JSON, a wrong version and an empty frame list
  // share one, while pixels, metadata and palettes each have their own. The case cut with rfind()
  // loses its last row and has seven left. A palette of 0.5 must be refused, not rounded to a
  // valid slot.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"not json", "Invalid NES sprite project file."},
      // A number too large for any integer is not JSON the reader can hold.
      {R"({"format":1e99999})", "Invalid NES sprite project file."},
      {R"({"format":"marrowstudio-nes-sprite","version":2,"frames":[)" + kNesFrame + R"(],"palette":0,"tileIndex":0})",
       "Invalid NES sprite project file."},
      {nesFile("[]", meta), "Invalid NES sprite project file."},
      {nesFile("[[[0,0,0,0,0,0,0,4]]]", meta), "NES sprite pixels must be 8 × 8 values from 0 to 3."},
      {nesFile("[" + kNesFrame.substr(0, kNesFrame.rfind(",[")) + "]]", meta),
       "NES sprite pixels must be 8 × 8 values from 0 to 3."},
      {nesFile("[" + kNesFrame + "]", R"(,"palette":4,"tileIndex":0)"), "Invalid NES sprite metadata."},
      {nesFile("[" + kNesFrame + "]", R"(,"palette":0,"tileIndex":256)"), "Invalid NES sprite metadata."},
      {nesFile("[" + kNesFrame + "]", R"(,"palette":0.5,"tileIndex":0)"), "Invalid NES sprite metadata."},
      {nesFile("[" + kNesFrame + "]", meta + R"(,"palettes":[[1,2,3],[4,5,6],[7,8,9],[10,11,64]])"),
       "NES sprite palettes must be four sets of three PPU colour indices from 0 to 63."},
      {nesFile("[" + kNesFrame + "]", meta + R"(,"palettes":[[1,2,3],[4,5,6],[7,8,9]])"),
       "NES sprite palettes must be four sets of three PPU colour indices from 0 to 63."},
      {nesFile("[" + kNesFrame + "]", meta + goodPalettes), "(no error)"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(errorOf([&] { readNesSprite(text); }), message) << text;
  std::string many = "[" + kNesFrame;
  // One frame and 256 more make 257, one above the number of tile indices from 0 to 255.
  for (int i = 0; i < 256; ++i) many += "," + kNesFrame;
  EXPECT_EQ(errorOf([&] { readNesSprite(nesFile(many + "]", meta)); }), "Invalid NES sprite project file.");
}

TEST(NesSprite, PacksTwoBitplanesAndRoundTrips) {
  const NesSprite s = readNesSprite(nesFile("[" + kNesFrame + "]", R"(,"palette":0,"tileIndex":0)"));
  // Bytes 0 to 7 hold the low bit of each pixel, one byte per row, and bytes 8 to 15 the high bit.
  const auto tile = packNesTile(s.frames[0]);
  // Row 0: value 1 at x 0 sets bit 7 of the low plane; value 2 at x 7 sets bit 0 of the high plane.
  EXPECT_EQ(tile[0], 0x80);
  EXPECT_EQ(tile[8], 0x01);
  // Value 3 has both bits set, so row 7 fills both planes, while the blank row 1 leaves both at
  // zero.
  EXPECT_EQ(tile[7], 0xFF);
  EXPECT_EQ(tile[15], 0xFF);
  EXPECT_EQ(tile[1], 0x00);
  EXPECT_EQ(tile[9], 0x00);
  // The unpacker gets a bare pointer and no length, so the caller has to supply a whole 16-byte
  // tile.
  EXPECT_EQ(unpackNesTile(tile.data()), s.frames[0]);
}

TEST(NesSprite, IncludeGroupsPalettesAndWarnsWhenTheyDisagree) {
  NesSprite a = newNesSprite();
  a.frames.resize(1);
  // Value 3 in the top left pixel sets bit 7 in both planes, which gives the $80 at bytes 0 and 8
  // of the expected data.
  a.frames[0][0][0] = 3;
  a.tileIndex = 0x2A;
  // b differs from a only in the slot it uses, and c only in the colours of one palette. Only c is
  // a disagreement: a and b can share a loader, because a loader sets all four palettes whichever
  // slot a sprite uses.
  NesSprite b = a;
  b.palette = 1;
  NesSprite c = a;
  c.palettes[3] = {0x0F, 0x16, 0x26};
  const std::string one = nesSpriteInclude({{"ship.nessprite.json", a}});
  EXPECT_EQ(one.substr(0, one.find("\n' Sprite palettes are")),
            "' @marrow-asset kind=sprites name=ship target=nes\n"
            "' NES sprite tile data generated by MarrowStudio NES Sprite Workshop.\n"
            "' 1 selected NES sprite(s). Each frame occupies 16 bytes: 8 low-plane bytes followed by 8 high-plane "
            "bytes.");
  // Four palettes of three colours make 12 values, so the array's last index is 11. In the same
  // way, one frame of 16 bytes gives DATA(15).
  EXPECT_NE(one.find("' Sprite palettes: ship\n"
                     "' Feed these to SPRITE_PALETTE_SET, or call LOAD_NES_SPRITE_SHIP_PALETTES.\n"
                     "CONST NES_SPRITE_SHIP_PALETTE_COUNT = 4\n"
                     "CONST NES_SPRITE_SHIP_PALETTE_DATA(11) AS U8 =\n"
                     "    $21, $11, $30, $15, $25, $30, $17, $27, $30, $19, $29, $30\n"
                     "PROC LOAD_NES_SPRITE_SHIP_PALETTES\n"
                     "    SPRITE_PALETTE_SET 0, $21, $11, $30\n"
                     "    SPRITE_PALETTE_SET 1, $15, $25, $30\n"
                     "    SPRITE_PALETTE_SET 2, $17, $27, $30\n"
                     "    SPRITE_PALETTE_SET 3, $19, $29, $30\n"
                     "ENDPROC\n\n"
                     "' ship.nessprite.json\n"
                     "' CHR_UPLOAD NES_SPRITE_SHIP_TILE_INDEX, ADDR NES_SPRITE_SHIP_DATA, NES_SPRITE_SHIP_FRAME_COUNT\n"
                     "' Uses sprite palette slot 0; palettes: LOAD_NES_SPRITE_SHIP_PALETTES\n"
                     "CONST NES_SPRITE_SHIP_TILE_INDEX = $2A\n"
                     "CONST NES_SPRITE_SHIP_PALETTE = 0\n"
                     "CONST NES_SPRITE_SHIP_FRAME_COUNT = 1\n"
                     "CONST NES_SPRITE_SHIP_DATA(15) AS U8 =\n"
                     "    $80, $00, $00, $00, $00, $00, $00, $00, $80, $00, $00, $00, $00, $00, $00, $00\n"),
            std::string::npos)
      << one;
  EXPECT_EQ(one.find("WARNING"), std::string::npos);
  // The text ends in one newline, without a blank line after it.
  EXPECT_EQ(one.back(), '\n');
  EXPECT_NE(one[one.size() - 2], '\n');

  // Two entries share a file name, so the second becomes SHIP_2. 1up comes out as SPRITE_1UP after
  // the NES_SPRITE_ prefix, an extra word that ship does not get. With several sprites the header
  // name is a count, quoted because it contains a space.
  const std::string three =
      nesSpriteInclude({{"ship.nessprite.json", a}, {"1up.nessprite", b}, {"ship.nessprite.json", c}});
  EXPECT_EQ(three.rfind("' @marrow-asset kind=sprites name=\"3 sprites\" target=nes\n", 0), 0u);
  // The warning lists one loader for each distinct set of palettes: 1up has the same colours as
  // the first ship and adds none.
  EXPECT_NE(three.find("' WARNING: the selected sprites disagree about the shared sprite palettes.\n"
                       "' Only one palette loader belongs in a program. Loaders: LOAD_NES_SPRITE_SHIP_PALETTES, "
                       "LOAD_NES_SPRITE_SHIP_2_PALETTES.\n\n"),
            std::string::npos);
  EXPECT_NE(three.find("' Sprite palettes: ship (also used by 1up)\n"), std::string::npos);
  EXPECT_NE(three.find("' Sprite palettes: ship\n' Feed these to SPRITE_PALETTE_SET, or call LOAD_NES_SPRITE_SHIP_2_PALETTES.\n"), std::string::npos);
  EXPECT_NE(three.find("CONST NES_SPRITE_SPRITE_1UP_PALETTE = 1\n"), std::string::npos);
  EXPECT_NE(three.find("' Uses sprite palette slot 0; palettes: LOAD_NES_SPRITE_SHIP_2_PALETTES\n"),
            std::string::npos);
}

TEST(NesSprite, PictureTakesTheNearestSubPaletteColour) {
  NesSprite s = newNesSprite();
  s.palette = 1;  // $15 pink red, $25 rose, $30 white
  std::size_t w, h;
  // Eight by eight cells at scale 4 make a 32 by 32 picture, so the import also has to bring it
  // down to tile size.
  const auto px = render({"PPPPPPPP", "P......W", "P..RR..W", "P..RR..W", "P......W", "P......W", "P......W",
                          "WWWWWWWW"},
                         4, {{'P', nesPpuColour(0x15)}, {'R', nesPpuColour(0x25)}, {'W', {255, 255, 255}}}, &w, &h);
  // Frame values are positions in the chosen sub-palette, counted from 1, so P, R and W become 1,
  // 2 and 3. Black becomes 0.
  const CellFrame f = nesPictureToFrame(px.data(), px.size(), w, h, s);
  EXPECT_EQ(f[0], (CellRow{1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(f[2], (CellRow{1, 0, 0, 2, 2, 0, 0, 3}));
  EXPECT_EQ(f[7], (CellRow{3, 3, 3, 3, 3, 3, 3, 3}));
  const auto bytes = packNesTile(f);
  // Row 2 is 1 0 0 2 2 0 0 3. The odd values at both ends give 10000001, or 0x81, and the 2s and
  // the 3 give 00011001, or 0x19.
  EXPECT_EQ(bytes[2], 0x81);      // low plane: values 1 and 3
  EXPECT_EQ(bytes[8 + 2], 0x19);  // high plane: values 2 and 3
}

TEST(Pictures, RefuseWhatCannotBeAPicture) {
  // 16 bytes hold four RGBA pixels. A 3 by 2 picture would need 24, so the claimed size has to be
  // checked against the buffer before any pixel is read.
  std::vector<std::uint8_t> px(16, 255);
  for (auto [w, h] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {20000, 20000}, {3, 2}, {8193, 1}})
    EXPECT_EQ(errorOf([&] { atariPictureToFrame(px.data(), px.size(), w, h, 0); }), "Could not read those images.")
        << w << "x" << h;
  // A black picture is a valid import and gives an empty frame, not an error. The zeroed buffer
  // would also be transparent, so the loop sets every fourth byte, the alpha, to opaque.
  std::vector<std::uint8_t> black(64 * 4, 0);
  for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  EXPECT_EQ(atariPictureToFrame(black.data(), black.size(), 8, 8, 0), blankCells(8, 16));
}

// Colour, size and the fifth-player flag are fixed here, so the cases with a bad colour or size
// write out their JSON in full.
std::string atariFile(int id, const std::string& frames, const std::string& extra = "") {
  return R"({"format":"marrowstudio-atari8-sprite","version":1,"spriteId":)" + std::to_string(id) +
         R"(,"colour":42,"size":"double","fifthPlayer":true)" + extra + R"(,"frames":)" + frames + "}";
}

// Repeats one piece of JSON n times as a list. The default of 16 is the height of an Atari frame,
// and the Apple II cases use the same helper with single cells to build one row 280 wide.
std::string rows(const std::string& row, int n = 16) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + row;
  return out + "]";
}

TEST(AtariSprite, ReadingRulesAndRefusals) {
  // Object ids 0 to 3 are players and 4 to 7 missiles. A missile's frame has one cell per row
  // where a player's has eight.
  const AtariSprite missile = readAtariSprite(atariFile(5, "[" + rows("[1]") + "]"));
  EXPECT_TRUE(isMissile(missile.spriteId));
  EXPECT_EQ(missile.size, PmSize::Double);
  EXPECT_EQ(readAtariSprite(writeAtariSprite(missile)), missile);
  const std::string broken =
      "Atari sprite projects must be 8 × 16 (or 1 × 16 for a missile) one-bit frames with a PMG object id 0-7 and a "
      "GTIA colour byte.";
  // Text that does not parse gets the short message. Whatever parses but breaks a rule gets the
  // long one, even a list in place of an object. The row width has to suit the object, so eight
  // cells for missile 4 and one cell for player 0 are both refused.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"{", "Invalid Atari sprite project file."},
      {"[1e99999]", "Invalid Atari sprite project file."},
      {"[]", broken},
      {atariFile(8, "[" + rows("[1]") + "]"), broken},
      {atariFile(4, "[" + rows("[1,0,0,0,0,0,0,0]") + "]"), broken},
      {atariFile(0, "[" + rows("[1]") + "]"), broken},
      {atariFile(0, "[" + rows("[1,0,0,0,0,0,0,0]", 15) + "]"), broken},
      {atariFile(0, "[" + rows("[2,0,0,0,0,0,0,0]") + "]"), broken},
      {atariFile(0, "[]"), broken},
      {R"({"format":"marrowstudio-atari8-sprite","version":1,"spriteId":0,"colour":256,"size":"normal","fifthPlayer":false,"frames":[)" +
           rows("[0,0,0,0,0,0,0,0]") + "]}",
       broken},
      {R"({"format":"marrowstudio-atari8-sprite","version":1,"spriteId":0,"colour":1,"size":"huge","fifthPlayer":false,"frames":[)" +
           rows("[0,0,0,0,0,0,0,0]") + "]}",
       broken},
      {atariFile(0, "[" + rows("[1,0,0,0,0,0,0,1]") + "]"), "(no error)"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(errorOf([&] { readAtariSprite(text); }), message) << text;
}

TEST(AtariSprite, MissileRowsPackAsThreeAndReshapeIntoPlayers) {
  AtariSprite s = readAtariSprite(atariFile(4, "[" + rows("[0]") + "]"));
  s.frames[0][3][0] = 1;
  // A missile is two bits wide in the hardware and its single cell stands for both, so a lit row
  // packs as 3, not 1.
  EXPECT_EQ(packAtariFrame(s.frames[0], 4)[3], 0x03);
  EXPECT_EQ(packAtariFrame(s.frames[0], 4)[2], 0x00);
  // Changing the object reshapes the frames. The missile's lit cell becomes the two leftmost
  // player pixels, 11000000 or 0xC0, and turning the player back into a missile gives the frames
  // it started from.
  const AtariSprite player = withObject(s, 1);
  ASSERT_EQ(player.frames[0][3].size(), 8u);
  EXPECT_EQ(packAtariFrame(player.frames[0], 1)[3], 0xC0);
  EXPECT_EQ(withObject(player, 7).frames, s.frames);
  CellFrame f = blankCells(8, 16);
  f[0] = {1, 0, 0, 0, 0, 0, 0, 1};
  // The leftmost cell is the highest bit, so this row reads 01101010, which is 0x6A.
  f[15] = {0, 1, 1, 0, 1, 0, 1, 0};
  const auto bytes = packAtariFrame(f, 0);
  EXPECT_EQ(bytes[0], 0x81);
  EXPECT_EQ(bytes[15], 0x6A);
}

TEST(AtariSprite, IncludeTextForAPlayerAndAFifthPlayerMissile) {
  AtariSprite p = newAtariSprite();
  p.frames.resize(1);
  p.frames[0][0] = {1, 0, 0, 0, 0, 0, 0, 1};
  // Object 6 is missile 2, since missiles are numbered from 0 after the four players. The reshaped
  // frame keeps one cell per row, and the lit one in row 0 gives the $03 looked for below.
  AtariSprite m = withObject(p, 6);
  m.fifthPlayer = true;
  m.size = PmSize::Quad;
  m.colour = 0x94;
  const std::string text = atariSpriteInclude({{"hero.atari8sprite.json", p}, {"shot.atari8sprite", m}});
  EXPECT_EQ(text.rfind("' @marrow-asset kind=sprites name=\"2 sprites\" target=atari8\n"
                       "' Atari 8-bit Player/Missile sprite data generated by MarrowStudio Atari Sprite Workshop.\n"
                       "' 2 selected Atari sprite(s). Each frame is 16 bytes, one per scanline.\n'\n",
                       0),
            0u);
  // The missile alone brings this note, because the player's flag is off, as its FIFTH_PLAYER = 0
  // shows.
  EXPECT_NE(text.find("' One or more of these sprites expects fifth-player mode: call PMFIFTH_PLAYER 1\n"),
            std::string::npos);
  // The loader multiplies FRAME by the height of 16 to reach a frame's data, which works because
  // each frame takes one byte per line.
  EXPECT_NE(text.find("' hero.atari8sprite.json\n"
                      "CONST ATARI_SPRITE_HERO_SPRITE_ID = PMG_PLAYER0\n"
                      "CONST ATARI_SPRITE_HERO_IS_MISSILE = 0\n"
                      "CONST ATARI_SPRITE_HERO_WIDTH = 8\n"
                      "CONST ATARI_SPRITE_HERO_HEIGHT = 16\n"
                      "CONST ATARI_SPRITE_HERO_SIZE = PMG_SIZE_NORMAL\n"
                      "CONST ATARI_SPRITE_HERO_COLOR = $2A\n"
                      "CONST ATARI_SPRITE_HERO_FIFTH_PLAYER = 0\n"
                      "CONST ATARI_SPRITE_HERO_FRAME_COUNT = 1\n"
                      "CONST ATARI_SPRITE_HERO_DATA(15) AS U8 =\n"
                      "    $81, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00\n\n"
                      "PROC LOAD_ATARI_SPRITE_HERO(FRAME AS U8)\n"
                      "    SPRITE_DATA ATARI_SPRITE_HERO_SPRITE_ID, ADDR ATARI_SPRITE_HERO_DATA + FRAME * "
                      "ATARI_SPRITE_HERO_HEIGHT\n"
                      "    SPRITE_COLOR ATARI_SPRITE_HERO_SPRITE_ID, ATARI_SPRITE_HERO_COLOR\n"
                      "    PMSIZE ATARI_SPRITE_HERO_SPRITE_ID, ATARI_SPRITE_HERO_SIZE\n"
                      "ENDPROC\n\n"
                      "' shot.atari8sprite\n"
                      "CONST ATARI_SPRITE_SHOT_SPRITE_ID = PMG_MISSILE2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CONST ATARI_SPRITE_SHOT_SIZE = PMG_SIZE_QUAD\nCONST ATARI_SPRITE_SHOT_COLOR = $94\n"),
            std::string::npos);
  EXPECT_NE(text.find("    $03, $00,"), std::string::npos);
  // A missile's loader also takes Y, because it paints a strip at a given line with
  // PMG_STRIP_PAINT where the player's loader uses SPRITE_DATA. The player's loader has no such
  // parameter.
  EXPECT_NE(text.find("PROC LOAD_ATARI_SPRITE_SHOT(Y AS U8, FRAME AS U8)\n"
                      "    PMCOLOR ATARI_SPRITE_SHOT_SPRITE_ID, ATARI_SPRITE_SHOT_COLOR\n"
                      "    PMSIZE ATARI_SPRITE_SHOT_SPRITE_ID, ATARI_SPRITE_SHOT_SIZE\n"
                      "    PMG_STRIP_PAINT ATARI_SPRITE_SHOT_SPRITE_ID, Y, ADDR ATARI_SPRITE_SHOT_DATA + FRAME * "
                      "ATARI_SPRITE_SHOT_HEIGHT, ATARI_SPRITE_SHOT_HEIGHT\n"
                      "ENDPROC\n"),
            std::string::npos);
  // ENDPROC and one newline are eight characters, so an extra blank line at the end would fail
  // here.
  EXPECT_EQ(text.substr(text.size() - 8), "ENDPROC\n");
  // A player in fifth-player mode does not bring the missile note.
  AtariSprite p5 = p;
  p5.fifthPlayer = true;
  EXPECT_EQ(atariSpriteInclude({{"hero.atari8sprite.json", p5}}).find("fifth-player mode:"), std::string::npos);
}

TEST(AtariSprite, ColourLabelsAndPictureImport) {
  // The high hex digit picks the hue and the low one the brightness: $2A is hue 2, Orange, at 10.
  EXPECT_EQ(atariColourLabel(0x2A), "$2A \u00b7 Orange 10");
  EXPECT_EQ(atariColourLabel(0xF0), "$F0 \u00b7 Light-Orange 0");
  EXPECT_EQ(atariObjectLabel(6), "Missile 2");
  std::size_t w, h;
  // An open box with a full top row, 8 by 16 cells at scale 3, makes a 24 by 48 picture. A shift
  // by one cell either way would show in the bytes checked below.
  std::vector<std::string> art(16, "#......#");
  art[0] = "########";
  const auto px = render(art, 3, {{'#', {200, 200, 200}}}, &w, &h);
  const auto bytes = packAtariFrame(atariPictureToFrame(px.data(), px.size(), w, h, 0), 0);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0x81);
  EXPECT_EQ(bytes[15], 0x81);
}

// Width and height are passed apart from the frames, so the two can disagree. extra comes last and
// may repeat a key already written, such as anchorX. Those cases depend on the later value winning
// when the JSON is parsed.
std::string apple2File(const std::string& format, const std::string& mode, int w, int h, const std::string& frames,
                       const std::string& extra = "") {
  return R"({"format":")" + format + R"(","version":1,"mode":")" + mode + R"(","width":)" + std::to_string(w) +
         R"(,"height":)" + std::to_string(h) + R"(,"frames":)" + frames +
         R"(,"assetType":"sprite","anchorX":0,"anchorY":0,"advanceX":3)" + extra + "}";
}

TEST(Apple2Graphics, ReadingRulesAndRefusals) {
  const std::string f2x2 = "[[[1,0],[0,1]]]";
  // The older lo-res format settles the mode by itself, here against the HGR written in the file,
  // so colours up to 15 are accepted. A missing hgrPhase reads as 0.
  const Apple2Graphics older = readApple2Graphics(apple2File("marrowstudio-apple2-lores", "HGR", 2, 2, "[[[15,0],[9,1]]]"));
  EXPECT_EQ(older.mode, Apple2Mode::BitmapLores);
  EXPECT_EQ(older.hgrPhase, 0);
  EXPECT_EQ(readApple2Graphics(writeApple2Graphics(older)), older);
  const std::string bad = "Invalid Apple II graphics project file.";
  // Only text that does not parse gets the lo-res wording. Hi-res pixels must be 0 or 1, lo-res
  // pictures are held to 40 columns, and an anchor of 2 falls outside a width of 2. The full
  // hi-res width of 280 is accepted, also as an advance.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"nope", "Invalid Apple II lo-res project file."},
      {"-1e99999", "Invalid Apple II lo-res project file."},
      {"3", bad},
      {apple2File("marrowstudio-apple2-graphics", "HGR", 2, 2, "[[[2,0],[0,1]]]"), bad},
      {apple2File("marrowstudio-apple2-graphics", "BITMAP_LORES", 41, 1, "[[[0]]]"), bad},
      {apple2File("marrowstudio-apple2-graphics", "LGR_MIXED", 1, 41, "[[[0]]]"), bad},
      {apple2File("marrowstudio-apple2-graphics", "HGR", 2, 2, "[]"), bad},
      {apple2File("marrowstudio-apple2-graphics", "HGR", 2, 2, f2x2, R"(,"hgrPhase":2)"), bad},
      {apple2File("marrowstudio-apple2-graphics", "GR", 2, 2, f2x2), bad},
      {apple2File("marrowstudio-apple2-graphics", "HGR", 2, 2, f2x2, R"(,"anchorX":2)"), bad},
      {apple2File("marrowstudio-apple2-graphics", "HGR", 2, 2, f2x2, R"(,"assetType":"")"), bad},
      {apple2File("marrowstudio-apple2-graphics", "HGR", 2, 2, f2x2, R"(,"hgrPhase":1)"), "(no error)"},
      {apple2File("marrowstudio-apple2-graphics", "HGR", 280, 1, "[[" + rows("0", 280) + "]]", R"(,"advanceX":280)"),
       "(no error)"},
  };
  for (const auto& [text, message] : cases)
    EXPECT_EQ(errorOf([&] { readApple2Graphics(text); }), message) << text.substr(0, 200);
}

TEST(Apple2Graphics, PresetsResizeAndExports) {
  // The preset comes back as an optional, so it may be dereferenced only for a name that exists.
  auto g = *apple2FromPreset("lores-sprite");
  EXPECT_EQ(g.frames.size(), 2u);
  // The third frame tests the naming: the first two are exported as FRAME_A and FRAME_B, and the
  // third takes its index, FRAME_2.
  g.frames.push_back(blankCells(5, 5));
  g.frames[0][0][0] = 15;
  g.frames[2][4][4] = 9;
  g.anchorX = 2;
  const std::string lores = apple2Export(g);
  EXPECT_EQ(lores,
            "' MarrowStudio Apple II lo-res sprite export\n"
            "CONST LORES_SCREEN_WIDTH = 40\nCONST LORES_SCREEN_HEIGHT = 48\nCONST LORES_ASSET_WIDTH = 5\n"
            "CONST LORES_ASSET_HEIGHT = 5\nCONST LORES_ANCHOR_X = 2\nCONST LORES_ANCHOR_Y = 0\n"
            "CONST LORES_ADVANCE_X = 6\nCONST LORES_TRANSPARENT = 0\n\n"
            "' Each value is one Apple II lo-res colour cell. Zero is transparent.\n"
            "DIM LORES_FRAME_A[24] AS U8 = $F" + std::string(24 * 4, ' ').replace(0, 96, [] {
              // Each repeated piece is four characters long, so 24 of them take the place of the
              // 96 spaces exactly. With the $F before them they make the 25 cells of a 5 by 5
              // frame.
              std::string s;
              for (int i = 0; i < 24; ++i) s += ", $0";
              return s;
            }()) +
                "\n"
                "DIM LORES_FRAME_B[24] AS U8 = $0" + [] {
                  std::string s;
                  for (int i = 0; i < 24; ++i) s += ", $0";
                  return s;
                }() + "\n" +
                "DIM LORES_FRAME_2[24] AS U8 = $0" + [] {
                  std::string s;
                  // One zero fewer than in the other frames, because the last cell, (4, 4), holds
                  // 9.
                  for (int i = 0; i < 23; ++i) s += ", $0";
                  return s + ", $9";
                }() + "\n\n' Draw each non-zero cell with GFX_COLOR followed by FILLBOX.\n");

  auto h = *apple2FromPreset("hgr-sprite");
  EXPECT_EQ(h.width, 14);
  // This is the last pixel of the second frame, so its 1 closes the exported data. A frame of 14
  // by 8 pixels has 112 values, and 111 is the last index.
  h.frames[1][7][13] = 1;
  h.hgrPhase = 1;
  const std::string hires = apple2Export(h);
  EXPECT_NE(hires.find("CONST HGR_ADVANCE_X = 22\nCONST HGR_PHASE = 1\n\n' Each value is one hi-res pixel: 0 is "
                       "clear and 1 is set. HGR colours depend on pixel phase and screen X alignment.\n"
                       "DIM HGR_FRAME_A[111] AS U8 = 0, 0"),
            std::string::npos);
  EXPECT_NE(hires.find(", 0, 1\n\n' Use the values with your MarrowBASIC hi-res bitmap drawing loop.\n"),
            std::string::npos);

  // The width is held to the 40 columns of the lo-res screen. Existing cells keep their place at
  // the top left, so the 15 stays at (0, 0).
  auto r = resizeApple2(g, 100, 3);
  EXPECT_EQ(r.width, 40);
  EXPECT_EQ(r.height, 3);
  EXPECT_EQ(r.frames[0][0][0], 15);
  EXPECT_EQ(r.frames[0][0].size(), 40u);
  // Shrinking pulls the anchor from 2 back to 0, inside the new width. The third frame's only lit
  // cell was at (4, 4) and is cut off.
  r = resizeApple2(g, 1, 1);
  EXPECT_EQ(r.anchorX, 0);
  EXPECT_EQ(r.frames[2], blankCells(1, 1));
  // An unknown preset name gives an empty optional, not an exception.
  EXPECT_FALSE(apple2FromPreset("nope"));
}

TEST(Apple2Graphics, LoresPictureTakesTheNearestColour) {
  auto g = *apple2FromPreset("lores-tile");
  std::size_t w, h;
  // Frame values are lo-res colour numbers, chosen by the smallest distance to the drawn RGB, so
  // the colours given here need only be close. Y has to come out as 13, O as 9, A as 14 and W as
  // 15, with black as 0.
  const auto px = render({"YYYYYYYY", "Y......O", "Y..AA..O", "Y..AA..O", "Y......O", "Y......O", "Y......O",
                          "WWWWWWWW"},
                         2, {{'Y', {250, 250, 10}}, {'O', {250, 100, 0}}, {'A', {70, 250, 150}}, {'W', {255, 255, 255}}},
                         &w, &h);
  const CellFrame f = apple2PictureToFrame(px.data(), px.size(), w, h, g);
  EXPECT_EQ(f[0], (CellRow{13, 13, 13, 13, 13, 13, 13, 13}));
  EXPECT_EQ(f[2], (CellRow{13, 0, 0, 14, 14, 0, 0, 9}));
  // Parentheses make eight cells of 15, where braces would make a row of two cells, 8 and 15.
  EXPECT_EQ(f[7], (CellRow(8, 15)));
}
