/*
 * Covers the character set code from project JSON to exported source text. Projects are read into
 * 256 glyphs of eight rows, with eight one-bit pixels per row in standard mode or four two-bit
 * cells in multicolour, and the mode decides how rows are packed, converted and checked. Raw dumps
 * and typed byte text are other ways in, while the include text is the way out and can be read
 * back for its glyph range. The last test ties the editor's writer to the build's own glyph
 * reader, so both must agree on the saved form.
 */
#include "marrow/core/graphics/charset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marrow/core/graphics/c64_packing.hpp"

using namespace marrow::core;
using namespace marrow::core::assets;

namespace {

// Makes one glyph as nested JSON arrays. Row count and width are free, so tests can also produce
// glyphs of the wrong shape.
Json rows(std::size_t n, std::size_t width, int value) {
  Json g = Json::array();
  for (std::size_t r = 0; r < n; ++r) g.push_back(Json(std::vector<int>(width, value)));
  return g;
}

// Leaves out target, mode and palette on purpose, so reading the document exercises their
// defaults. A width of 4 gives the row shape multicolour needs.
Json project(const char* format, std::size_t glyphs = 256, std::size_t width = 8) {
  Json list = Json::array();
  for (std::size_t i = 0; i < glyphs; ++i) list.push_back(rows(8, width, 0));
  return Json{{"format", format}, {"version", 1}, {"glyphs", list}};
}

// Builds a dump with the load address low byte first, then a byte pattern that starts 11, 48, 85.
// Because 37 is odd, values repeat only after 256 bytes, or 32 glyphs, so a glyph read from a
// wrong nearby offset shows up.
std::vector<std::uint8_t> dump(std::size_t glyphs, std::uint16_t address = 0x3000) {
  std::vector<std::uint8_t> d{static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8)};
  for (std::size_t i = 0; i < glyphs * 8; ++i) d.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  return d;
}

}  // namespace

// The format name alone settles the side when no target is given. Both Atari format names are
// accepted, but writing settles on the tiles one.
TEST(Charset, ReadsEachFormatAndNormalisesTheSide) {
  struct Case {
    const char* format;
    Json extra;
    CharsetSide side;
    CharsetMode mode;
  };
  const std::vector<Case> cases = {
      {"marrowstudio-c64-charset", Json::object(), CharsetSide::C64, CharsetMode::Standard},
      {"marrowstudio-atari8-tiles", Json::object(), CharsetSide::Atari8, CharsetMode::Standard},
      {"marrowstudio-atari8-charset", Json::object(), CharsetSide::Atari8, CharsetMode::Standard},
      {"marrowstudio-c64-charset", Json{{"target", "c64"}, {"mode", "standard"}}, CharsetSide::C64,
       CharsetMode::Standard},
      {"marrowstudio-atari8-tiles", Json{{"target", "atari8"}, {"mode", "standard"}}, CharsetSide::Atari8,
       CharsetMode::Standard},
  };
  for (const auto& c : cases) {
    Json doc = project(c.format);
    // Lays the optional fields over the minimal document, so the same checks run with target and
    // mode present and absent.
    doc.update(c.extra);
    // Lights one off-centre pixel, which would land elsewhere if glyph, row and column were mixed
    // up.
    doc["glyphs"][5][2][3] = 1;
    const auto p = readCharsetProject(doc.dump());
    EXPECT_EQ(p.side, c.side) << c.format;
    EXPECT_EQ(p.mode, c.mode) << c.format;
    // A project without a palette must get the default one, not an error.
    EXPECT_EQ(p.palette, CharsetPalette{}) << c.format;
    EXPECT_EQ(p.glyphs[5][2][3], 1);
    const Json written = Json::parse(writeCharsetProject(p));
    EXPECT_EQ(written["format"], c.side == CharsetSide::Atari8 ? "marrowstudio-atari8-tiles" : "marrowstudio-c64-charset");
    EXPECT_EQ(written["target"], c.side == CharsetSide::Atari8 ? "atari8" : "c64");
  }
  Json multi = project("marrowstudio-c64-charset", 256, 4);
  multi["mode"] = "multicolor";
  multi["palette"] = {{"background", 6}, {"color1", 14}, {"color2", 3}, {"cell", 9}};
  // Sets the last cell of the last glyph to 3, the highest two-bit value, to test the far end of
  // the data.
  multi["glyphs"][255][7][3] = 3;
  const auto p = readCharsetProject(multi.dump());
  EXPECT_EQ(p.mode, CharsetMode::Multicolor);
  // The four values are given in the order background, color1, color2, cell.
  EXPECT_EQ(p.palette, (CharsetPalette{6, 14, 3, 9}));
  EXPECT_EQ(p.glyphs[255][7][3], 3);
}

TEST(Charset, WritesTwoSpaceJsonThatReadsBack) {
  CharsetProject p = newCharsetProject(CharsetSide::C64);
  p.mode = CharsetMode::Multicolor;
  // Changing the mode alone would leave rows of eight cells, so the glyphs are converted along
  // with it.
  p.glyphs = convertCharsetMode(p.glyphs, CharsetMode::Standard, CharsetMode::Multicolor);
  p.glyphs[65][0] = {1, 2, 3, 0};
  p.palette.cell = 10;
  const std::string text = writeCharsetProject(p);
  // Pins the key order and indentation, so saving gives a predictable text that compares well
  // between versions.
  EXPECT_TRUE(text.starts_with("{\n  \"format\": \"marrowstudio-c64-charset\",\n  \"version\": 1,\n  \"target\": \"c64\",\n"
                               "  \"mode\": \"multicolor\",\n  \"palette\": {\n    \"background\": 0,\n"))
      << text.substr(0, 200);
  // The glyph list comes last and the text ends with a newline.
  EXPECT_TRUE(text.ends_with("]\n}\n"));
  const auto back = readCharsetProject(text);
  EXPECT_EQ(back.glyphs, p.glyphs);
  EXPECT_EQ(back.palette, p.palette);
}

TEST(Charset, RefusesInvalidProjects) {
  std::vector<std::pair<std::string, Json>> cases;
  // Starts each case from a valid document and applies one edit, then stores the result for the
  // loop below.
  const auto with = [&](const std::string& label, auto edit) {
    Json doc = project("marrowstudio-c64-charset");
    edit(doc);
    cases.emplace_back(label, doc);
  };
  with("format", [](Json& d) { d["format"] = "marrowstudio-c64-sprite"; });
  with("no format", [](Json& d) { d.erase("format"); });
  with("version 2", [](Json& d) { d["version"] = 2; });
  // A version written as 1.0 is a JSON floating-point number, and the reader wants an integer even
  // though the values are equal.
  with("version 1.0", [](Json& d) { d["version"] = 1.0; });
  with("target", [](Json& d) { d["target"] = "nes"; });
  with("mode", [](Json& d) { d["mode"] = "hires"; });
  // Swaps in rows four wide first, so the shape suits multicolour and the Atari target is what
  // remains to refuse.
  with("atari multicolour", [](Json& d) {
    d = project("marrowstudio-c64-charset", 256, 4);
    d["mode"] = "multicolor";
    d["target"] = "atari8";
  });
  with("atari tiles multicolour", [](Json& d) {
    d = project("marrowstudio-atari8-tiles", 256, 4);
    d["mode"] = "multicolor";
  });
  with("palette not object", [](Json& d) { d["palette"] = 3; });
  // Palette entries are colour numbers from 0 to 15, so 16 is the first one too high.
  with("palette 16", [](Json& d) { d["palette"] = {{"cell", 16}}; });
  with("palette negative", [](Json& d) { d["palette"] = {{"background", -1}}; });
  // The list must hold exactly 256 glyphs; this case and the next miss by one on either side.
  with("255 glyphs", [](Json& d) { d["glyphs"].erase(d["glyphs"].begin()); });
  with("257 glyphs", [](Json& d) { d["glyphs"].push_back(rows(8, 8, 0)); });
  with("seven rows", [](Json& d) { d["glyphs"][3] = rows(7, 8, 0); });
  with("nine wide", [](Json& d) { d["glyphs"][3][2] = Json(std::vector<int>(9, 0)); });
  with("value 2 in standard", [](Json& d) { d["glyphs"][3][2][1] = 2; });
  // Only the mode changes here, so rows of eight pixels no longer match the four cells expected.
  with("multicolour rows of eight", [](Json& d) { d["mode"] = "multicolor"; });
  // A cell has two bits, so 4 is the first value that can't be packed.
  with("value 4 in multicolour", [](Json& d) {
    d = project("marrowstudio-c64-charset", 256, 4);
    d["mode"] = "multicolor";
    d["glyphs"][0][0][0] = 4;
  });
  // JSON true is not a number and is refused, although it could easily pass for a lit pixel.
  with("boolean cell", [](Json& d) { d["glyphs"][0][0][0] = true; });
  with("not an object", [](Json& d) { d = Json::array(); });
  for (const auto& [label, doc] : cases) {
    try {
      // Goes through text rather than the JSON value, so parsing and checking are both covered.
      // Every case must give the same sentence, whichever rule it breaks.
      readCharsetProject(doc.dump());
      ADD_FAILURE() << "accepted: " << label;
    } catch (const AssetError& e) {
      EXPECT_STREQ(e.what(), "Invalid charset project file.") << label;
    }
  }
  EXPECT_THROW(readCharsetProject("not json"), AssetError);
}

TEST(Charset, GlyphBytesInBothModes) {
  Glyph g = blankGlyph(CharsetMode::Standard);
  g[0] = {1, 0, 0, 0, 0, 0, 0, 1};
  g[7] = {0, 1, 1, 1, 1, 1, 1, 0};
  // The leftmost pixel is the highest bit: lit ends give 10000001, or $81, and six lit pixels in
  // the middle give 01111110, or $7E.
  EXPECT_EQ(glyphByteText(g, CharsetMode::Standard), "$81, $00, $00, $00, $00, $00, $00, $7E");
  Glyph m = blankGlyph(CharsetMode::Multicolor);
  m[0] = {0, 1, 2, 3};
  m[3] = {3, 0, 0, 2};
  const auto bytes = packGlyph(m, CharsetMode::Multicolor);
  EXPECT_EQ(bytes[0], 0x1B);  // 00 01 10 11
  // 3, 0, 0, 2 packs as 11 00 00 10, which is $C2.
  EXPECT_EQ(bytes[3], 0xC2);
  // Unpacking and packing again must return the same bytes in either mode, so loading and saving a
  // glyph loses nothing.
  for (auto mode : {CharsetMode::Standard, CharsetMode::Multicolor}) {
    const std::uint8_t raw[8] = {0x3C, 0x42, 0x81, 0xFF, 0x00, 0x1B, 0xE4, 0x55};
    const Glyph back = unpackGlyph(raw, mode);
    const auto again = packGlyph(back, mode);
    EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), std::vector<std::uint8_t>(raw, raw + 8));
  }
}

TEST(Charset, ModeConversionBothWays) {
  Glyph s = blankGlyph(CharsetMode::Standard);
  s[0] = {1, 0, 0, 1, 1, 1, 0, 0};
  const auto multi = convertCharsetMode({s}, CharsetMode::Standard, CharsetMode::Multicolor);
  // A cell becomes 1 if either pixel of its pair is lit: 10, 01, 11 and 00 give 1, 1, 1, 0. Which
  // of the two was lit is lost, so converting back can't restore the original.
  EXPECT_EQ(multi[0][0], (GlyphRow{1, 1, 1, 0}));
  Glyph m = blankGlyph(CharsetMode::Multicolor);
  m[2] = {0, 3, 2, 0};
  const auto standard = convertCharsetMode({m}, CharsetMode::Multicolor, CharsetMode::Standard);
  // Each cell widens to two pixels, and any colour other than 0 counts as lit, so 3 and 2 both
  // turn into 1 1.
  EXPECT_EQ(standard[0][2], (GlyphRow{0, 0, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(standard[0][0], (GlyphRow(8, 0)));
}

TEST(Charset, InvertCountAndFirstLit) {
  Glyph g = blankGlyph(CharsetMode::Multicolor);
  g[1][1] = 2;
  // Inverting is not a subtraction from 3: the cell holding 2 becomes 0, not 1. Lit cells are
  // cleared and blank ones take the value passed in.
  const Glyph inv = invertGlyph(g, 3);
  EXPECT_EQ(inv[1][1], 0);
  EXPECT_EQ(inv[0][0], 3);
  // A multicolour glyph has 8 x 4 = 32 cells, and only the one that was lit is now blank.
  EXPECT_EQ(litCells(inv), 31u);
  std::vector<Glyph> glyphs(256, blankGlyph(CharsetMode::Standard));
  // With nothing lit the answer is 0, so callers get a usable index even for an empty set.
  EXPECT_EQ(firstLitGlyph(glyphs), 0u);
  // Lights the very last pixel of glyph 70 and the first of glyph 90. The lower glyph number must
  // win wherever its pixel lies.
  glyphs[70][7][7] = 1;
  glyphs[90][0][0] = 1;
  EXPECT_EQ(firstLitGlyph(glyphs), 70u);
}

TEST(Charset, ReadsCharacterDumps) {
  const auto d = dump(3, 0x3800);
  const auto read = readCharsetDump(d.data(), d.size(), CharsetMode::Standard);
  // The count tells how many glyphs the dump held, while the list is filled up to 256 with blank
  // ones.
  EXPECT_EQ(read.count, 3u);
  EXPECT_EQ(read.loadAddress, 0x3800);
  ASSERT_EQ(read.glyphs.size(), 256u);
  // Glyph g occupies the eight bytes from 2 + 8 * g: glyph 2 spans offsets 18 to 25, after the two
  // address bytes.
  for (std::size_t g = 0; g < 3; ++g) {
    const auto bytes = packGlyph(read.glyphs[g], CharsetMode::Standard);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
              std::vector<std::uint8_t>(d.begin() + 2 + 8 * g, d.begin() + 10 + 8 * g));
  }
  EXPECT_EQ(litCells(read.glyphs[3]), 0u);
  EXPECT_EQ(read.glyphs[255], blankGlyph(CharsetMode::Standard));
  const auto multi = readCharsetDump(d.data(), d.size(), CharsetMode::Multicolor);
  // Byte 10 is the first byte of glyph 1. The mode changes how bits become cells, not where a
  // glyph's bytes lie.
  EXPECT_EQ(packGlyph(multi.glyphs[1], CharsetMode::Multicolor)[0], d[10]);
  EXPECT_EQ(multi.glyphs[200], blankGlyph(CharsetMode::Multicolor));
  EXPECT_EQ(readCharsetDump(dump(256).data(), 2 + 256 * 8, CharsetMode::Standard).count, 256u);

  // The sizes sit around the limits: 9 is one byte short of an address plus one glyph, 14 leaves
  // 12 data bytes, and 257 glyphs is the first count over the maximum.
  const std::vector<std::pair<std::size_t, std::string>> refused = {
      {0, "C64 charset files must contain a two-byte load address and at least one glyph."},
      {9, "C64 charset files must contain a two-byte load address and at least one glyph."},
      {2 + 12, "C64 charset data must contain exactly 8 bytes per glyph."},
      {2 + 8 * 300, "C64 charset files cannot contain more than 256 glyphs."},
      {2 + 8 * 257, "C64 charset files cannot contain more than 256 glyphs."},
  };
  // One buffer of 300 glyphs serves the whole table, since the reader goes by the size passed in
  // and none of them exceeds the buffer.
  const auto big = dump(300);
  for (const auto& [size, message] : refused) {
    try {
      readCharsetDump(big.data(), size, CharsetMode::Standard);
      ADD_FAILURE() << size;
    } catch (const AssetError& e) {
      EXPECT_EQ(e.what(), message) << size;
    }
  }
  // The import takes no mode and yields a standard C64 project, with the same padded glyph list as
  // a direct read.
  const auto imported = charsetProjectFromDump(d.data(), d.size());
  EXPECT_EQ(imported.side, CharsetSide::C64);
  EXPECT_EQ(imported.mode, CharsetMode::Standard);
  EXPECT_EQ(imported.glyphs, read.glyphs);
}

TEST(Charset, ByteDataParser) {
  const auto ok = parseGlyphByteText("$3C 0x42 129 255 0 0 0 0");
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::vector<std::uint8_t>(ok->begin(), ok->end()), (std::vector<std::uint8_t>{0x3C, 0x42, 129, 255, 0, 0, 0, 0}));
  // Commas, tabs, line breaks and runs of them all separate values, so the double comma doesn't
  // count as a missing one. Prefixes and hex digits may be in either case, and exactly eight
  // values remain.
  const auto spaced = parseGlyphByteText("\n$ff,\t$Ab,,0X0f ,1\r\n2 3 4 5  ");
  ASSERT_TRUE(spaced);
  EXPECT_EQ((*spaced)[0], 0xFF);
  EXPECT_EQ((*spaced)[1], 0xAB);
  EXPECT_EQ((*spaced)[2], 0x0F);
  // Covers a wrong count, values over 255, prefixes without digits, a sign and stray letters. The
  // long number exceeds 64 bits and must be refused, not wrapped round to a small value.
  for (const char* bad : {"", "1 2 3 4 5 6 7", "1 2 3 4 5 6 7 8 9", "256 0 0 0 0 0 0 0", "$100 0 0 0 0 0 0 0",
                          "$ 0 0 0 0 0 0 0", "0x 0 0 0 0 0 0 0", "-1 0 0 0 0 0 0 0", "1a 0 0 0 0 0 0 0",
                          "$3G 0 0 0 0 0 0 0", "99999999999999999999 0 0 0 0 0 0 0"}) {
    EXPECT_FALSE(parseGlyphByteText(bad)) << bad;
  }
  // What the field shows reads back as the same glyph.
  Glyph g = blankGlyph(CharsetMode::Standard);
  // Row 4 is 11001010, or $CA, which is not symmetric, so a reversed bit order would be noticed.
  g[4] = {1, 1, 0, 0, 1, 0, 1, 0};
  const auto back = parseGlyphByteText(glyphByteText(g, CharsetMode::Standard));
  ASSERT_TRUE(back);
  EXPECT_EQ(unpackGlyph(back->data(), CharsetMode::Standard), g);
}

TEST(Charset, ExportDefaultsAndClamps) {
  EXPECT_EQ(defaultGlyphRange(CharsetSide::C64), (GlyphRange{64, 127}));
  EXPECT_EQ(defaultGlyphRange(CharsetSide::Atari8), (GlyphRange{0, 15}));
  // Both ends are first limited to 0..255, then the last is raised to the first if it is lower. 40
  // and 10 therefore give the single glyph 40, not a swapped 10..40.
  EXPECT_EQ(clampGlyphRange(-5, 300), (GlyphRange{0, 255}));
  EXPECT_EQ(clampGlyphRange(300, 2), (GlyphRange{255, 255}));
  EXPECT_EQ(clampGlyphRange(40, 10), (GlyphRange{40, 40}));

  // The folder and known project suffixes are dropped, letters are lowered and spaces become
  // hyphens. When nothing usable is left, as with an empty name or two underscores, the fallback
  // is charset.mbi.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"", "charset.mbi"},
      {"charsets/Aliens.c64charset.json", "aliens.mbi"},
      {"tiles/My Tiles.atari8tiles.json", "my-tiles.mbi"},
      {"old.atari8charset.json", "old.mbi"},
      {"font.charset", "font.mbi"},
      {"level 2.json", "level-2.mbi"},
      {"src/art.mbi", "art.mbi"},
      {"__.c64charset.json", "charset.mbi"},
  };
  for (const auto& [file, name] : names) EXPECT_EQ(defaultCharsetIncludeName(file), name) << file;

  // An install line gives start and count, so 250 and 20 would reach 269 and stop at 255. A glyph
  // comment gives both ends, and the install line wins when both are present. Unlike
  // clampGlyphRange, a zero count or a reversed 9..3 yields no range at all.
  const std::vector<std::pair<std::string, std::optional<GlyphRange>>> ranges = {
      {"PROC X\n\tCHARSET_INSTALL_RANGE 32, 16, ADDR X\n", GlyphRange{32, 47}},
      {"CHARSET_INSTALL_RANGE 250, 20", GlyphRange{250, 255}},
      {"CHARSET_INSTALL_RANGE 10, 0", std::nullopt},
      {"' Standard character set, glyphs 64..127.\n", GlyphRange{64, 127}},
      {"' glyphs 300..400", GlyphRange{255, 255}},
      {"' glyphs 9..3", std::nullopt},
      {"' Source glyphs 0..15.\n", GlyphRange{0, 15}},
      {"CHARSET_INSTALL_RANGE 5, 3\n' glyphs 64..127", GlyphRange{5, 7}},
      {"PRINT 1", std::nullopt},
  };
  for (const auto& [text, range] : ranges) EXPECT_EQ(includeGlyphRange(text), range) << text;

  // Case, surrounding spaces and the .mbi ending don't count when include names are compared.
  EXPECT_TRUE(sameIncludeName(" Art.MBI ", "art"));
  EXPECT_FALSE(sameIncludeName("art2.mbi", "art.mbi"));

  // Only .mbi is removed here, so .c64charset stays as part of the symbol. An empty stem gets a
  // default word for its side, and a leading digit gets SET_ before it.
  const std::vector<std::tuple<CharsetSide, std::string, std::string>> symbols = {
      {CharsetSide::C64, "art.mbi", "C64_CHARSET_ART"},
      {CharsetSide::C64, "font.c64charset.mbi", "C64_CHARSET_FONT_C64CHARSET"},
      {CharsetSide::C64, ".mbi", "C64_CHARSET_CHARSET"},
      {CharsetSide::C64, "1up.mbi", "C64_CHARSET_SET_1UP"},
      {CharsetSide::Atari8, "level-tiles.mbi", "ATARI_TILES_LEVEL_TILES"},
      {CharsetSide::Atari8, "--.mbi", "ATARI_TILES_TILES"},
  };
  for (const auto& [side, name, symbol] : symbols) EXPECT_EQ(charsetSymbol(side, name), symbol) << name;
  // The project file's stem is preferred and keeps its case; the include name is used only when
  // there is no file name.
  EXPECT_EQ(charsetAssetName("charsets/Art.c64charset.json", "other.mbi"), "Art");
  EXPECT_EQ(charsetAssetName("", "sub/other.mbi"), "other");
}

TEST(Charset, StandardC64IncludeText) {
  CharsetProject p = newCharsetProject(CharsetSide::C64);
  // The temporary array lives until the whole statement ends, so the pointer stays valid while
  // unpackGlyph reads it.
  p.glyphs[65] = unpackGlyph(std::array<std::uint8_t, 8>{0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00}.data(),
                             CharsetMode::Standard);
  // Three glyphs make 24 bytes, declared with 23 as the last index and split into lines of sixteen
  // and eight. Glyph 64 is blank, so the bytes of glyph 65 start at offset 8.
  const std::string text = charsetInclude(p, {"art.mbi", "art", {64, 66}});
  EXPECT_EQ(text,
            "' @marrow-asset kind=charset name=art target=c64\n"
            "' Generated by MarrowStudio Charset Editor from art.\n"
            "' Standard character set, glyphs 64..66.\n"
            "\n"
            "CONST C64_CHARSET_ART(23) AS U8 = $00, $00, $00, $00, $00, $00, $00, $00, $18, $3C, $66, $7E, $66, $66, $66, $00,\n"
            "\t$00, $00, $00, $00, $00, $00, $00, $00\n"
            "\n"
            "PROC C64_CHARSET_ART_INSTALL_CHARSET\n"
            "\tCHARSET_COPY_DEFAULT\n"
            "\tCHARSET_INSTALL_RANGE 64, 3, ADDR C64_CHARSET_ART\n"
            "ENDPROC\n");
  // The range the include records is the one the next export adopts.
  EXPECT_EQ(includeGlyphRange(text), (GlyphRange{64, 66}));
}

TEST(Charset, MulticolourC64IncludeText) {
  CharsetProject p = newCharsetProject(CharsetSide::C64);
  p.mode = CharsetMode::Multicolor;
  p.glyphs = convertCharsetMode(p.glyphs, CharsetMode::Standard, CharsetMode::Multicolor);
  // Four cells of 3 pack to $FF in the last row of the last exported glyph, so it must appear as
  // the final byte of the data.
  p.glyphs[127][7] = {3, 3, 3, 3};
  p.palette = {6, 14, 3, 9};
  // The header quotes My Art because of its space, while the symbols come from the include name
  // and stay C64_CHARSET_ART.
  const std::string text = charsetInclude(p, {"art.mbi", "My Art", {64, 127}});
  const std::string head =
      "' @marrow-asset kind=charset name=\"My Art\" target=c64\n"
      "' Generated by MarrowStudio Charset Editor from My Art.\n"
      "' Multicolour character set, glyphs 64..127.\n"
      "' Multicolour mode: each byte holds four fat pixels of two bits each.\n"
      "' 00 reads the background register, 01 and 10 read background colours 1\n"
      "' and 2, and 11 reads the cell's colour RAM value. Set those registers in\n"
      "' the game; this file only carries the patterns.\n"
      "\n"
      "CONST C64_CHARSET_ART(511) AS U8 = $00";
  EXPECT_TRUE(text.starts_with(head)) << text.substr(0, 600);
  // 512 bytes: the declaration line and 31 continuation lines of sixteen bytes.
  std::size_t continuation = 0, pos = 0;
  // Counts lines that open with a tab and a dollar sign. Stepping pos past the matched newline
  // keeps the search from finding the same line again.
  while ((pos = text.find("\n\t$", pos)) != std::string::npos) {
    ++continuation;
    ++pos;
  }
  EXPECT_EQ(continuation, 31u);
  // Background and the two shared colours go to registers, but the cell colour has to be written
  // to colour RAM. The loop runs from 0 to 999 because a screen has 40 x 25 = 1000 cells.
  const std::string tail =
      "\t$00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $FF\n"
      "\n"
      "PROC C64_CHARSET_ART_INSTALL_CHARSET\n"
      "\tCHARSET_COPY_DEFAULT\n"
      "\tCHARSET_INSTALL_RANGE 64, 64, ADDR C64_CHARSET_ART\n"
      "ENDPROC\n"
      "\n"
      "' The colours these glyph values resolve to, as recorded in the project.\n"
      "' The editors preview with these, so what you draw is what the game shows.\n"
      "CONST C64_CHARSET_ART_COLOR_BACKGROUND AS U8 = 6\n"
      "CONST C64_CHARSET_ART_COLOR_1 AS U8 = 14\n"
      "CONST C64_CHARSET_ART_COLOR_2 AS U8 = 3\n"
      "CONST C64_CHARSET_ART_COLOR_CELL AS U8 = 9\n"
      "\n"
      "PROC C64_CHARSET_ART_SET_PALETTE\n"
      "\tPOKE $D021, C64_CHARSET_ART_COLOR_BACKGROUND\n"
      "\tPOKE $D022, C64_CHARSET_ART_COLOR_1\n"
      "\tPOKE $D023, C64_CHARSET_ART_COLOR_2\n"
      "ENDPROC\n"
      "\n"
      "' Fill colour RAM with the cell colour. A character-scrolled display swaps two\n"
      "' screen pages that SHARE one colour RAM, so the cell colour is written once\n"
      "' for the whole screen rather than per cell - a per-cell colour would be left\n"
      "' behind every time the page shifted.\n"
      "PROC C64_CHARSET_ART_FILL_CELL_COLOR\n"
      "\tI AS U16\n"
      "\tFOR I = 0 TO 999\n"
      "\t\tPOKE U16($D800 + I), C64_CHARSET_ART_COLOR_CELL\n"
      "\tNEXT I\n"
      "ENDPROC\n";
  EXPECT_TRUE(text.ends_with(tail)) << text.substr(text.size() - 1200);
  // A standard export carries no palette.
  p.mode = CharsetMode::Standard;
  EXPECT_EQ(charsetInclude(p, {"art.mbi", "art", {64, 127}}).find("COLOR"), std::string::npos);
}

TEST(Charset, AtariIncludeText) {
  CharsetProject p = newCharsetProject(CharsetSide::Atari8);
  // Lights the first pixel of glyph 0 and the last of glyph 1, so $80 and $01 must stand at the
  // two ends of the sixteen bytes.
  p.glyphs[0][0] = {1, 0, 0, 0, 0, 0, 0, 0};
  p.glyphs[1][7] = {0, 0, 0, 0, 0, 0, 0, 1};
  // Each glyph gets its own TILE_DEFINE line, with the address moving on by eight bytes. Tile
  // numbers count from FIRST_TILE, whatever glyph the range starts at.
  EXPECT_EQ(charsetInclude(p, {"art.mbi", "art", {0, 1}}),
            "' @marrow-asset kind=charset name=art target=atari8\n"
            "' Atari 8-bit tile glyphs generated by MarrowStudio Charset/Tile Editor from art.\n"
            "' 2 glyphs, 8 bytes each: one bit per pixel, most significant bit leftmost.\n"
            "' Source glyphs 0..1.\n"
            "'\n"
            "' Glyph order IS tile-ID order: glyph 0 is FIRST_TILE, glyph 1 is FIRST_TILE + 1,\n"
            "' and so on. Colours are not in this file - set them with TILE_COLOR in the game,\n"
            "' because on the Atari a tile's colour comes from the display, not the glyph bytes.\n"
            "\n"
            "CONST ATARI_TILES_ART_COUNT = 2\n"
            "CONST ATARI_TILES_ART_BYTES_PER_GLYPH = 8\n"
            "CONST ATARI_TILES_ART(15) AS U8 = $80, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $01\n"
            "\n"
            "\n"
            "' Wire each glyph to a tile ID. Call this after TILE_BEGIN.\n"
            "PROC ATARI_TILES_ART_DEFINE_TILES(FIRST_TILE AS U8)\n"
            "\tTILE_DEFINE FIRST_TILE, ADDR ATARI_TILES_ART\n"
            "\tTILE_DEFINE FIRST_TILE + 1, ADDR ATARI_TILES_ART + 8\n"
            "ENDPROC\n");
  // A range of one glyph takes the singular wording and has 7 as its last index.
  const std::string one = charsetInclude(p, {"x.mbi", "x", {7, 7}});
  EXPECT_NE(one.find("' 1 glyph, 8 bytes each"), std::string::npos);
  EXPECT_NE(one.find("CONST ATARI_TILES_X(7) AS U8 = $00, $00, $00, $00, $00, $00, $00, $00\n"), std::string::npos);
}

TEST(Charset, IncludeNamesCannotBreakOutOfComments) {
  const CharsetProject p = newCharsetProject(CharsetSide::C64);
  // A line break in the source name would end the generated comment and turn the rest into a
  // statement. It must come out as a space, leaving the whole name on the comment line.
  const std::string text = charsetInclude(p, {"art.mbi", "evil\nPOKE 53280, 0", {64, 64}});
  EXPECT_EQ(text.find("\nPOKE 53280"), std::string::npos);
  EXPECT_NE(text.find("from evil POKE 53280, 0."), std::string::npos);
}

TEST(Charset, BuildReadsGlyphsThroughTheSameRows) {
  // A saved multicolour project: the build packs its colour cells two bits each.
  Json multi = project("marrowstudio-c64-charset", 256, 4);
  multi["mode"] = "multicolor";
  multi["glyphs"][0x40][0] = {0, 1, 2, 3};
  // The build packs 0, 1, 2, 3 as 00 01 10 11, or 0x1B, the same result as packGlyph in the
  // editor.
  EXPECT_EQ(charsetGlyphBytes("a.json", multi.dump(), 0x40), (std::vector<std::uint8_t>{0x1B, 0, 0, 0, 0, 0, 0, 0}));
  multi["glyphs"][0x40][0][0] = 4;
  // The inner catch checks the message and throws again, so EXPECT_THROW still sees the exception
  // and the test fails if nothing was thrown.
  EXPECT_THROW(
      {
        try {
          charsetGlyphBytes("a.json", multi.dump(), 0x40);
        } catch (const AssetError& e) {
          EXPECT_STREQ(e.what(), "Invalid byte in charset pixel.");
          throw;
        }
      },
      AssetError);
  // A number too large for any integer is a parse failure of the file, not an escaped exception.
  const std::string huge = R"({"glyphs":[)" + std::string(400, '9') + "]}";
  // The unary plus turns both lambdas into function pointers of one type, which the braced list
  // needs for its elements.
  for (const auto& read : {+[](const std::string& t) { charsetGlyphBytes("big.json", t, 0); },
                           +[](const std::string& t) { spriteProjectBytes("big.json", t); }}) {
    try {
      read(huge);
      ADD_FAILURE() << "accepted";
    } catch (const AssetError& e) {
      // Checks only the start of the message, up to the file name passed in, because what follows
      // depends on the parse failure.
      EXPECT_TRUE(std::string(e.what()).starts_with("Could not parse big.json: ")) << e.what();
    }
  }
  EXPECT_THROW(readCharsetProject(huge), AssetError);
  // What the editor writes, the build reads byte for byte.
  CharsetProject p = newCharsetProject(CharsetSide::C64);
  // Each row has a single lit bit in a different column, so swapped rows or reversed bits would
  // change the bytes.
  p.glyphs[0x41] = unpackGlyph(std::array<std::uint8_t, 8>{1, 2, 4, 8, 16, 32, 64, 128}.data(), CharsetMode::Standard);
  EXPECT_EQ(charsetGlyphBytes("a.json", writeCharsetProject(p), 0x41),
            (std::vector<std::uint8_t>{1, 2, 4, 8, 16, 32, 64, 128}));
}
