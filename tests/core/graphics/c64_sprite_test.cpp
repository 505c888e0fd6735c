/*
 * Checks C64 sprites on the way from picture to exported bytes: images become frames, frames are
 * packed into 63 bytes, and projects are read, written and turned into include text. Small
 * pictures typed as characters serve as input, through render() when the image conversion is under
 * test and directly as cells when only the export is. dataBytes() pulls the bytes back out of the
 * include for comparison with known values. A frame has 21 rows of 24 standard or 12 multicolour
 * cells, three bytes a row in both modes.
 */
#include "marrow/core/graphics/c64_sprite.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>

#include "marrow/core/assets/generated_include.hpp"

using namespace marrow::core;
using namespace marrow::core::assets;

namespace {

// Renders an ASCII picture as RGBA pixels, each cell `sx` × `sy` pixels; '.' is black.
std::vector<std::uint8_t> render(const std::vector<std::string>& art, std::size_t sx, std::size_t sy,
                                 const std::map<char, std::array<std::uint8_t, 3>>& colours) {
  // The width comes from the first row, so art must not be empty and its rows must be equally
  // long. A character other than '.' without an entry in colours makes at() throw.
  const std::size_t w = art[0].size() * sx, h = art.size() * sy;
  std::vector<std::uint8_t> px(w * h * 4);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      // Integer division enlarges the picture: with sx 3, pixels 0 to 2 read character 0 and pixel
      // 3 reads character 1.
      char c = art[y / sy][x / sx];
      auto rgb = c == '.' ? std::array<std::uint8_t, 3>{0, 0, 0} : colours.at(c);
      std::uint8_t* p = &px[(y * w + x) * 4];
      p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
    }
  return px;
}

// The `$XX` bytes of the include's data lines, in order.
std::vector<int> dataBytes(const std::string& include) {
  std::vector<int> out;
  std::istringstream in(include);
  for (std::string line; std::getline(in, line);) {
    // Data lines are known by four spaces and a dollar sign at the start; hex values on other
    // lines are not collected.
    if (line.rfind("    $", 0) != 0) continue;
    for (std::size_t i = line.find('$'); i != std::string::npos; i = line.find('$', i + 1))
      out.push_back(std::stoi(line.substr(i + 1, 2), nullptr, 16));
  }
  return out;
}

}  // namespace

TEST(C64Sprite, KnownStandardPictureFollowsTheHardwareLayout) {
  // A hollow 24 × 21 box with an arrow-ish mark: every row is three bytes, bit 7 leftmost.
  std::vector<std::string> art(21, "#......................#");
  // The outline touches all four edges, so cropping to the content changes nothing and each 3 x 2
  // block becomes one cell.
  art[0] = art[20] = std::string(24, '#');
  art[5] = "#.......########.......#";
  art[6] = "#######.........########";
  const auto px = render(art, 3, 2, {{'#', {255, 255, 255}}});
  SpriteProject p = newSpriteProject();
  // A new project has two frames; replacing them with one gives the single block of 21 x 3 = 63
  // bytes checked below.
  p.frames = {imageToFrame(px.data(), px.size(), 72, 42, SpriteMode::Standard)};
  const auto bytes = dataBytes(spriteInclude({{"box.c64sprite.json", p}}));
  ASSERT_EQ(bytes.size(), 63u);
  EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.begin() + 3), (std::vector<int>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<int>(bytes.begin() + 3, bytes.begin() + 6), (std::vector<int>{0x80, 0x00, 0x01}));
  // Row 5 starts at byte 5 x 3 = 15. Its lit cells 8 to 15 fill the middle byte, and the edges
  // give bit 7 of the first byte and bit 0 of the last.
  EXPECT_EQ(std::vector<int>(bytes.begin() + 15, bytes.begin() + 18), (std::vector<int>{0x80, 0xFF, 0x01}));
  EXPECT_EQ(std::vector<int>(bytes.begin() + 18, bytes.begin() + 21), (std::vector<int>{0xFE, 0x00, 0xFF}));
  EXPECT_EQ(std::vector<int>(bytes.begin() + 60, bytes.end()), (std::vector<int>{0xFF, 0xFF, 0xFF}));
}

TEST(C64Sprite, KnownMulticolourPictureUsesBitPairs) {
  // a = shared 0 (reddish), b = sprite colour (mid grey), c = shared 1 (bright).
  std::vector<std::string> art(21, "c..........c");
  art[0] = art[20] = "cccccccccccc";
  art[10] = "cabc.....bac";
  // Multicolour cells are twice as wide, so 12 x 21 cells of 4 x 2 pixels make a 48 x 42 image. No
  // palette is passed in: the conversion has to tell the three colours apart from the pixels
  // alone.
  const auto px = render(art, 4, 2, {{'a', {200, 50, 50}}, {'b', {128, 128, 128}}, {'c', {255, 255, 255}}});
  const SpriteFrame f = imageToFrame(px.data(), px.size(), 48, 42, SpriteMode::Multicolor);
  const auto bytes = packFrame(f, SpriteMode::Multicolor);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[3], 0xC0);  // 11 00 00 00
  EXPECT_EQ(bytes[5], 0x03);
  // cabc | .... | .bac -> 11 01 10 11, 00 00 00 00, 00 10 01 11
  EXPECT_EQ(bytes[30], 0xDB);
  EXPECT_EQ(bytes[31], 0x00);
  EXPECT_EQ(bytes[32], 0x27);
}

TEST(C64Sprite, MulticolourPictureExportsTheHardwareBytes) {
  // Each row of 12 double-width cells is three bytes, four cells a byte, the leftmost in bits
  // 7-6: . = 00 transparent, a = 01 shared 0, b = 10 sprite colour, c = 11 shared 1. The bytes
  // beside each row are worked out by hand from that layout.
  const std::map<std::string, std::vector<int>> rows = {
      {"cccccccccccc", {0xFF, 0xFF, 0xFF}}, {"c..........c", {0xC0, 0x00, 0x03}},
      {"c.aaaabbbb.c", {0xC5, 0x5A, 0xA3}}, {"c.bbbbaaaa.c", {0xCA, 0xA5, 0x53}},
      {"cabc.....bac", {0xDB, 0x00, 0x27}}, {"abcabcabcabc", {0x6D, 0xB6, 0xDB}},
  };
  std::vector<std::string> art(21, "c..........c");
  art[0] = art[20] = "cccccccccccc";
  art[5] = "c.aaaabbbb.c";
  art[6] = "c.bbbbaaaa.c";
  art[10] = "cabc.....bac";
  art[15] = "abcabcabcabc";
  // The cells are set directly, not through imageToFrame, so a failure here points at the packing
  // or the text and not at the image conversion.
  SpriteFrame frame;
  for (const auto& line : art) {
    SpriteRow row;
    for (char c : line) row.push_back(c == '.' ? 0 : static_cast<std::uint8_t>(c - 'a' + 1));
    frame.push_back(row);
  }
  SpriteProject p = newSpriteProject();
  p.mode = SpriteMode::Multicolor;
  p.frames = {frame};
  const std::string text = spriteInclude({{"pic.c64sprite.json", p}});
  EXPECT_NE(text.find("CONST C64_SPRITE_PIC_MODE = 1\n"), std::string::npos);
  EXPECT_NE(text.find("CONST C64_SPRITE_PIC_DATA(62) AS U8 =\n"), std::string::npos);
  std::vector<int> want;
  // The picture lines themselves are the keys of rows; at() throws if a line has no worked-out
  // bytes.
  for (const auto& line : art) want.insert(want.end(), rows.at(line).begin(), rows.at(line).end());
  EXPECT_EQ(dataBytes(text), want);
}

TEST(C64Sprite, ImageConversionFindsTheContentAndRefusesBadImages) {
  // A small bright dot in a big dark image fills the whole frame: the box is the content.
  std::vector<std::uint8_t> px(100 * 80 * 4, 0);
  // Columns 40 to 42 of rows 30 to 32 become opaque white, the rest stays transparent black.
  // Cropped to those nine pixels the image is evenly lit, so each cell must be 1.
  for (int y = 30; y < 33; ++y)
    for (int x = 40; x < 43; ++x) std::fill_n(&px[(y * 100 + x) * 4], 4, 255);
  const SpriteFrame f = imageToFrame(px.data(), px.size(), 100, 80, SpriteMode::Standard);
  for (const auto& row : f)
    for (auto v : row) EXPECT_EQ(v, 1);
  // Dim or nearly transparent pixels are not content.
  std::vector<std::uint8_t> faint(10 * 10 * 4, 40);
  // Each byte of this image is 40, alpha included. An image without content gives a blank frame,
  // not an exception.
  EXPECT_EQ(imageToFrame(faint.data(), faint.size(), 10, 10, SpriteMode::Standard), blankFrame(SpriteMode::Standard));
  // The cases are an empty image, a size far beyond the 16 bytes given, and one byte less than the
  // 10 x 10 x 4 = 400 needed.
  for (auto [w, h, size] : {std::tuple<std::size_t, std::size_t, std::size_t>{0, 0, 0}, {20000, 20000, 16},
                            {10, 10, 399}})
    EXPECT_THROW(imageToFrame(px.data(), size, w, h, SpriteMode::Standard), AssetError) << w << "x" << h;
}

TEST(C64Sprite, PacksRowsAsTheMachineReadsThem) {
  SpriteFrame s = blankFrame(SpriteMode::Standard);
  s[0] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  s[1][23] = 2;  // any non-zero standard cell is a set bit
  auto b = packFrame(s, SpriteMode::Standard);
  EXPECT_EQ(frameByteText(s, SpriteMode::Standard).substr(0, 28), "$81, $00, $00, $00, $00, $01");
  // Only row 0 is compared, since the 2 in row 1 is packed as a single bit and comes back as 1.
  EXPECT_EQ(unpackFrame(b.data(), SpriteMode::Standard)[0], s[0]);
  SpriteFrame m = blankFrame(SpriteMode::Multicolor);
  m[0][0] = 1, m[0][1] = 2, m[0][2] = 3;
  auto mb = packFrame(m, SpriteMode::Multicolor);
  // The pairs 01 10 11 00 read as 0110 1100, which is $6C.
  EXPECT_EQ(mb[0], 0x6C);
  EXPECT_EQ(unpackFrame(mb.data(), SpriteMode::Multicolor), m);
}

TEST(C64Sprite, ReadsFilesStrictlyLenientlyAndAsRawBytes) {
  std::string hex64;
  for (int i = 0; i < 64; ++i) hex64 += (i ? ", " : "") + std::string(i == 0 ? "$FF" : "$00");
  // Sixty-four plain numbers hold one sprite of 63 bytes and a spare last byte. The frame is put
  // in twice, and with no mode in the text the project is standard.
  SpriteProject raw = readSpriteProject(hex64);
  ASSERT_EQ(raw.frames.size(), 2u);
  EXPECT_EQ(raw.mode, SpriteMode::Standard);
  EXPECT_EQ(raw.frames[0], raw.frames[1]);
  EXPECT_EQ(raw.frames[0][0][7], 1);
  EXPECT_EQ(raw.frames[0][0][8], 0);
  EXPECT_EQ(raw.spriteColor, 7);

  std::string dec63;
  for (int i = 0; i < 63; ++i) dec63 += (i ? " " : "") + std::string(i == 0 ? "108" : "0");
  // In a JSON document the bytes text gives one frame only, and its mode is honoured. 108 is $6C,
  // so the first cells are 1, 2 and 3.
  SpriteProject multi = readSpriteProject(R"({"mode":"multicolor","bytes":")" + dec63 + R"(","spriteColor":99})");
  ASSERT_EQ(multi.frames.size(), 1u);
  EXPECT_EQ(multi.mode, SpriteMode::Multicolor);
  EXPECT_EQ(multi.frames[0][0][0], 1);
  EXPECT_EQ(multi.frames[0][0][1], 2);
  EXPECT_EQ(multi.frames[0][0][2], 3);
  EXPECT_EQ(multi.spriteColor, 7);  // an unusable colour falls back

  // Round trip, standard cells normalised to 0/1.
  SpriteProject p = newSpriteProject();
  p.frames[1][3][4] = 2;
  p.shared1 = 15;
  p.expandY = true;
  const std::string text = writeSpriteProject(p);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("\n  \"format\": \"marrowstudio-c64-sprite\",\n"), std::string::npos);
  SpriteProject back = readSpriteProject(text);
  EXPECT_EQ(back.frames[1][3][4], 1);
  EXPECT_EQ(back.shared1, 15);
  EXPECT_TRUE(back.expandY);
  // One write and read has already turned the 2 in back into a 1; from there on, further round
  // trips must change nothing.
  EXPECT_EQ(writeSpriteProject(back), writeSpriteProject(readSpriteProject(writeSpriteProject(back))));

  std::string zeros = "[0";
  for (int i = 1; i < 24; ++i) zeros += ",0";
  zeros += "]";
  std::string frame20 = "[" + zeros;
  for (int i = 1; i < 20; ++i) frame20 += "," + zeros;
  frame20 += "]";
  // Drops the closing bracket of the 20-row frame and adds one more row, giving the 21 rows a
  // frame must have.
  const std::string frame21 = frame20.substr(0, frame20.size() - 1) + "," + zeros + "]";
  const auto framesDoc = [&](std::size_t n) {
    std::string doc = R"({"frames":[)";
    for (std::size_t i = 0; i < n; ++i) doc += (i ? "," : "") + frame21;
    return doc + "]}";
  };
  const std::string manyFrames = framesDoc(kMaxSpriteFrames + 1);
  // The messages show which path was taken: number lists report bad sprite data, JSON reports a
  // bad project file, and [1,2,3] counts as JSON. The first entry is cut at its second-last comma,
  // which leaves one number too few.
  const std::pair<std::string, std::string> refused[] = {
      {hex64.substr(0, hex64.rfind(',', hex64.rfind(',') - 1)), "Invalid C64 sprite data."},  // 62 numbers
      {"$FF, $GG", "Invalid C64 sprite data."},
      {"300" + std::string(62, ',') , "Invalid C64 sprite data."},
      {R"({"frames":[)" + frame20 + "]}", "Invalid C64 sprite project file."},
      {R"({"frames":"nope"})", "Invalid C64 sprite project file."},
      {R"({"name":"no frames"})", "Invalid C64 sprite project file."},
      {R"([1,2,3])", "Invalid C64 sprite project file."},
      {manyFrames, "Invalid C64 sprite project file."},
  };
  for (const auto& [input, message] : refused) {
    try {
      readSpriteProject(input);
      // Without this line an accepted input would pass silently, because the message check runs
      // only in the handler.
      ADD_FAILURE() << "accepted " << input.substr(0, 60);
    } catch (const AssetError& e) {
      EXPECT_EQ(std::string(e.what()), message) << input.substr(0, 60);
    }
  }
  // The same builder with one frame fewer must be read, which shows that manyFrames is refused for
  // its count and not for its shape.
  EXPECT_EQ(readSpriteProject(framesDoc(kMaxSpriteFrames)).frames.size(), kMaxSpriteFrames);
}

TEST(C64Sprite, ModeSwitchLosesPairDetailAndEditsStayInTheFrame) {
  SpriteFrame s = blankFrame(SpriteMode::Standard);
  s[0][0] = 1;  // pair 0 half set
  s[0][3] = 1;  // pair 1 half set
  // Pairs 0 and 1 hold 10 and 01; both become 2, the sprite colour, whichever half was set. Going
  // back, a non-zero cell widens to two set cells, so 1001 returns as 1111.
  auto multi = convertMode({s}, SpriteMode::Standard, SpriteMode::Multicolor);
  EXPECT_EQ(multi[0][0][0], 2);
  EXPECT_EQ(multi[0][0][1], 2);
  auto back = convertMode(multi, SpriteMode::Multicolor, SpriteMode::Standard);
  EXPECT_EQ(back[0][0].size(), 24u);
  EXPECT_EQ((std::vector<int>(back[0][0].begin(), back[0][0].begin() + 5)), (std::vector<int>{1, 1, 1, 1, 0}));

  EXPECT_EQ(flipX(s)[0][23], 1);
  SpriteFrame wall = blankFrame(SpriteMode::Multicolor);
  for (auto& row : wall) row[5] = 3;
  // The arguments after the frame are row, column and value. The fill has to reach row 20 on its
  // own side of the column of 3s.
  SpriteFrame filled = floodFill(wall, 0, 0, 1);
  EXPECT_EQ(filled[20][4], 1);
  EXPECT_EQ(filled[20][6], 0);  // the wall stops the region
  // Row 0, column 5 already holds 3, so filling it with 3 returns the frame as it was.
  EXPECT_EQ(floodFill(wall, 0, 5, 3), wall);
}

TEST(C64Sprite, IncludeTextForSeveralSprites) {
  SpriteProject a = newSpriteProject();
  SpriteProject b = newSpriteProject();
  b.mode = SpriteMode::Multicolor;
  b.frames = {blankFrame(SpriteMode::Multicolor)};
  b.spriteColor = 5;
  b.expandX = true;
  // Two entries share a file name, which must not give the same symbols twice: the second becomes
  // SHIP_2. The name 1up starts with a digit and gets SPRITE_ in front.
  const std::string text = spriteInclude({{"ship.c64sprite.json", a}, {"ship.c64sprite.json", b}, {"1up.c64sprite.json", b}});
  EXPECT_EQ(text.substr(0, text.find('\n')), "' @marrow-asset kind=sprites name=\"3 sprites\" target=c64");
  EXPECT_NE(text.find("' 3 selected C64 sprites. Each frame occupies 63 bytes of native sprite pattern data.\n\n"
                      "' Multicolour sprites: the _SHARED_0"),
            std::string::npos);
  // First and last match at the same place mean that the note occurs once, although two of the
  // sprites are multicolour.
  EXPECT_EQ(text.find("' Multicolour sprites"), text.rfind("' Multicolour sprites"));
  EXPECT_NE(text.find("' 3 sprites\n\n' ship.c64sprite.json\nCONST C64_SPRITE_SHIP_FRAME_COUNT = 2\n"
                      "CONST C64_SPRITE_SHIP_MODE = 0\n"),
            std::string::npos);
  // The number in parentheses is the highest index: two frames of 63 bytes give 125, one frame
  // gives 62.
  EXPECT_NE(text.find("CONST C64_SPRITE_SHIP_DATA(125) AS U8 =\n    $00"), std::string::npos);
  EXPECT_NE(text.find("$00,\n    $00"), std::string::npos);  // a comma ends every frame line but the last
  EXPECT_NE(text.find("CONST C64_SPRITE_SHIP_2_MODE = 1\nCONST C64_SPRITE_SHIP_2_COLOR = 5\n"), std::string::npos);
  EXPECT_NE(text.find("CONST C64_SPRITE_SHIP_2_EXPAND_X = 1\nCONST C64_SPRITE_SHIP_2_EXPAND_Y = 0\n"
                      "CONST C64_SPRITE_SHIP_2_DATA(62) AS U8 =\n"),
            std::string::npos);
  EXPECT_NE(text.find("C64_SPRITE_SPRITE_1UP_DATA"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), " $00\n");
  // The first ship has two frames and the other two sprites have one each, four in all.
  EXPECT_EQ(dataBytes(text).size(), 63u * 4);
  EXPECT_EQ(readMarker(std::string_view(text))->kind, "sprites");

  const std::string one = spriteInclude({{"hero.c64sprite.json", a}});
  EXPECT_EQ(one.substr(0, one.find('\n')), "' @marrow-asset kind=sprites name=hero target=c64");
  EXPECT_NE(one.find("' 1 selected C64 sprite. Each"), std::string::npos);
  EXPECT_EQ(one.find("Multicolour"), std::string::npos);
}

TEST(C64Sprite, ExportNames) {
  // Outer spaces are dropped and .mbi is added. The next check shows that an ending in capitals is
  // accepted and kept as typed.
  EXPECT_EQ(spriteExportName(" ship-sprites "), "ship-sprites.mbi");
  EXPECT_EQ(spriteExportName("sub/x-SPRITES.MBI"), "sub/x-SPRITES.MBI");
  // Refused with one shared message are a parent folder, a leading slash, an empty folder name, a
  // backslash and a blank name.
  for (const char* bad : {"level/../x-sprites.mbi", "/x-sprites.mbi", "a//b-sprites.mbi", "a\\b-sprites", "  "}) {
    try {
      spriteExportName(bad);
      ADD_FAILURE() << bad;
    } catch (const AssetError& e) {
      EXPECT_STREQ(e.what(), "Enter a valid include name without folder traversal.");
    }
  }
  EXPECT_THROW(
      {
        try {
          // This name is a valid path but lacks the -sprites ending, which has a message of its
          // own.
          spriteExportName("ship.mbi");
        } catch (const AssetError& e) {
          EXPECT_STREQ(e.what(), "Sprite includes must end in -sprites.mbi.");
          throw;
        }
      },
      AssetError);
  // spriteIncludeName asks for the same ending but reports a bad name by an empty result, where
  // spriteExportName throws.
  EXPECT_FALSE(spriteIncludeName("ship.mbi"));
  EXPECT_EQ(*spriteIncludeName("sub/x-sprites"), "sub/x-sprites.mbi");
}
