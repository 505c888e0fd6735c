/*
 * Reads, edits and exports character sets for the C64 and the Atari 8-bit. Project JSON or a raw
 * C64 dump becomes a CharsetProject, whose glyphs hold one small number per pixel; packGlyph turns
 * these into bytes for the generated include, and unpackGlyph does the reverse. The mode decides
 * how wide a row is and which values it may hold, so it has to be known before glyphs are read or
 * packed. Names for the include, its symbols and the asset are derived from file names through
 * stemOf. Glyph ranges are inclusive at both ends, and includeGlyphRange can recover one from
 * include text that charsetInclude wrote.
 */
#include "marrow/core/graphics/charset.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "marrow/core/assets/asset_json.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/graphics/c64_packing.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"

namespace marrow::core::assets {
namespace {

constexpr const char* kInvalidProject = "Invalid charset project file.";

// Prints the low byte alone, so 300 comes out as 2C.
std::string hex2(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", value & 0xFFu);
  return buf;
}


// Accepts integers but not floating-point numbers, even whole ones. Callers apply their own range.
std::optional<std::int64_t> integer(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // Bounding the unsigned value first keeps the signed cast from producing a negative number
    // that a later range test would misjudge.
    if (u > (1ull << 40)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

// One glyph's rows as JSON: `rows` rows of `width` integers each no larger than `maxValue`.
// The project reader and the build's reader both go through here, so the two can never read a
// charset file differently. Answers why it failed, for the reader that words it.
enum class GlyphFault { None, Shape, Value };
GlyphFault readGlyphRows(const Json& rows, std::size_t width, std::int64_t maxValue, Glyph& out) {
  if (!rows.is_array() || rows.size() != kGlyphRows) return GlyphFault::Shape;
  // out is overwritten before the cells are checked, so after a later fault it holds a partly
  // filled glyph and must not be used.
  out.assign(kGlyphRows, GlyphRow(width, 0));
  for (std::size_t r = 0; r < kGlyphRows; ++r) {
    const Json& row = rows[r];
    if (!row.is_array() || row.size() != width) return GlyphFault::Shape;
    for (std::size_t c = 0; c < width; ++c) {
      const auto v = integer(row[c]);
      if (!v || *v < 0 || *v > maxValue) return GlyphFault::Value;
      // The cap matters just for a maxValue above 255; the callers here pass 1, 3 or 255.
      out[r][c] = static_cast<std::uint8_t>(*v > 255 ? 255 : *v);
    }
  }
  return GlyphFault::None;
}

// A fixed set of characters, so the answer does not depend on the locale as std::isspace does.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts both separators on any platform. A path that ends in a separator gives an empty name.
std::string_view lastSegment(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Longest first, so ".c64charset.json" wins over ".json".
constexpr std::string_view kStemSuffixes[] = {
    ".atari8charset.json", ".atari8tiles.json", ".c64charset.json", ".charset.json", ".atari8charset",
    ".atari8tiles",        ".c64charset",       ".charset",         ".json",         ".mbi"};

// Drops the folders and at most one suffix: fonts/hero.c64charset.json becomes hero. The result
// can be empty, so callers that need a name must provide a fallback.
std::string stemOf(std::string_view fileName) {
  std::string_view name = lastSegment(fileName);
  for (std::string_view suffix : kStemSuffixes) {
    if (endsWithIgnoreAsciiCase(name, suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  return std::string(name);
}

// A decimal run with no sign, clamped so a long one cannot overflow.
std::optional<long> decimalAt(std::string_view text, std::size_t& i) {
  // The cast to unsigned char is required, because std::isdigit is undefined for negative char
  // values. On failure i stays where it was.
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  long value = 0;
  // Digits are consumed even after the value reaches its cap, so i ends up behind the whole number
  // and the caller can look for what follows it.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = std::min<long>(value * 10 + (text[i] - '0'), 1'000'000);
    ++i;
  }
  return value;
}

// Line breaks are not skipped, which keeps a range match in includeGlyphRange on a single line.
void skipBlanks(std::string_view text, std::size_t& i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
}

// Requires a boundary on both sides, so glyphs is not found inside glyphset or my_glyphs. i must
// not be past the end of text, or substr throws.
bool wordAt(std::string_view text, std::size_t i, std::string_view word) {
  if (text.substr(i, word.size()) != word) return false;
  const bool startOk = i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_');
  const std::size_t end = i + word.size();
  const bool endOk = end >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
  return startOk && endOk;
}

}  // namespace

// Both modes fill one byte per row: four pixels of two bits, or eight pixels of one bit.
std::size_t glyphWidth(CharsetMode mode) { return mode == CharsetMode::Multicolor ? 4 : 8; }
std::string_view charsetModeName(CharsetMode mode) { return mode == CharsetMode::Multicolor ? "multicolor" : "standard"; }
std::string_view charsetTargetName(CharsetSide side) { return side == CharsetSide::Atari8 ? "atari8" : "c64"; }
std::string_view charsetFormatName(CharsetSide side) {
  return side == CharsetSide::Atari8 ? "marrowstudio-atari8-tiles" : "marrowstudio-c64-charset";
}

Glyph blankGlyph(CharsetMode mode) { return Glyph(kGlyphRows, GlyphRow(glyphWidth(mode), 0)); }

// Mode and palette keep the defaults of CharsetProject; the glyphs are blank and of standard
// width.
CharsetProject newCharsetProject(CharsetSide side) {
  CharsetProject p;
  p.side = side;
  p.glyphs.assign(kCharsetGlyphs, blankGlyph(CharsetMode::Standard));
  return p;
}

// Checks run from the outside in: format and target settle the side, then the mode is read, and
// the mode sets the limits for the glyphs. Any violation throws the same AssetError, so no partial
// project reaches the caller.
CharsetProject readCharsetDocument(const Json& o) {
  const auto invalid = [] { return AssetError(kInvalidProject); };
  if (!o.is_object()) throw invalid();
  // A missing format becomes null, which equals none of the accepted names and is refused below.
  const Json format = o.value("format", Json());
  bool atari;
  if (format == "marrowstudio-c64-charset") atari = false;
  else if (format == "marrowstudio-atari8-tiles" || format == "marrowstudio-atari8-charset") atari = true;
  else throw invalid();
  // The contains test has to come first, because indexing a const object with a missing key is not
  // allowed by the JSON library. The version must be the integer 1; 1.0 or a string fails.
  const auto version = o.contains("version") ? integer(o["version"]) : std::nullopt;
  if (!version || *version != 1) throw invalid();
  // The target is optional. It can move a project to the Atari side, but c64 leaves the side
  // chosen by the format as it is.
  if (o.contains("target")) {
    const Json& t = o["target"];
    if (t == "atari8") atari = true;
    else if (t != "c64") throw invalid();
  }
  CharsetProject p;
  p.side = atari ? CharsetSide::Atari8 : CharsetSide::C64;
  if (o.contains("mode")) {
    const Json& m = o["mode"];
    if (m == "multicolor") p.mode = CharsetMode::Multicolor;
    else if (m != "standard") throw invalid();
  }
  // Tested after both format and target have had their say, since either one can select Atari.
  if (atari && p.mode == CharsetMode::Multicolor) throw invalid();
  if (o.contains("palette")) {
    const Json& pal = o["palette"];
    if (!pal.is_object()) throw invalid();
    // An absent key leaves the default in place, while a present one must be a colour number from
    // 0 to 15.
    const auto slot = [&](const char* key, int& into) {
      if (!pal.contains(key)) return;
      const auto v = integer(pal[key]);
      if (!v || *v < 0 || *v > 15) throw invalid();
      into = static_cast<int>(*v);
    };
    slot("background", p.palette.background);
    slot("color1", p.palette.color1);
    slot("color2", p.palette.color2);
    slot("cell", p.palette.cell);
  }
  if (!o.contains("glyphs") || !o["glyphs"].is_array() || o["glyphs"].size() != kCharsetGlyphs) throw invalid();
  // Taken from the mode read above, so a multicolour file with rows of eight values fails on
  // shape.
  const std::size_t width = glyphWidth(p.mode);
  // Two bits per pixel allow 0 to 3, one bit allows 0 or 1.
  const std::int64_t maxValue = p.mode == CharsetMode::Multicolor ? 3 : 1;
  p.glyphs.resize(kCharsetGlyphs);
  for (std::size_t g = 0; g < kCharsetGlyphs; ++g)
    if (readGlyphRows(o["glyphs"][g], width, maxValue, p.glyphs[g]) != GlyphFault::None) throw invalid();
  return p;
}

CharsetProject readCharsetProject(std::string_view text) {
  return readCharsetDocument(parseAssetJson(text, kInvalidProject));
}

// An Atari project is written as standard whatever its mode field says, because
// readCharsetDocument refuses Atari multicolour. The glyph rows are written unchanged, so they
// must already have the width and values of the written mode.
Json charsetDocument(const CharsetProject& p) {
  Json glyphs = Json::array();
  for (const Glyph& g : p.glyphs) glyphs.push_back(g);
  return Json{{"format", charsetFormatName(p.side)},
              {"version", 1},
              {"target", charsetTargetName(p.side)},
              {"mode", charsetModeName(p.side == CharsetSide::Atari8 ? CharsetMode::Standard : p.mode)},
              {"palette",
               {{"background", p.palette.background},
                {"color1", p.palette.color1},
                {"color2", p.palette.color2},
                {"cell", p.palette.cell}}},
              {"glyphs", std::move(glyphs)}};
}

std::string writeCharsetProject(const CharsetProject& project) { return charsetDocument(project).dump(2) + "\n"; }

// Packs with the leftmost pixel in the highest bits. Missing rows or columns count as 0 and
// surplus ones are ignored, so glyphs of irregular size do not read out of bounds.
std::array<std::uint8_t, kGlyphBytes> packGlyph(const Glyph& glyph, CharsetMode mode) {
  std::array<std::uint8_t, kGlyphBytes> bytes{};
  const std::size_t width = glyphWidth(mode);
  for (std::size_t r = 0; r < kGlyphRows && r < glyph.size(); ++r) {
    unsigned byte = 0;
    for (std::size_t c = 0; c < width; ++c) {
      const unsigned v = c < glyph[r].size() ? glyph[r][c] : 0;
      // In multicolour the row 0, 1, 2, 3 becomes 00 01 10 11, or $1B. The mask keeps an oversized
      // value out of its neighbour's bits. In standard mode any non-zero value is lit, which
      // charsetGlyphBytes relies on for values up to 255.
      byte = mode == CharsetMode::Multicolor ? (byte << 2) | (v & 3u) : (byte << 1) | (v != 0);
    }
    bytes[r] = static_cast<std::uint8_t>(byte);
  }
  return bytes;
}

// The caller must supply one readable byte per glyph row, as no length is passed.
Glyph unpackGlyph(const std::uint8_t* bytes, CharsetMode mode) {
  Glyph g = blankGlyph(mode);
  for (std::size_t r = 0; r < kGlyphRows; ++r) {
    for (std::size_t c = 0; c < glyphWidth(mode); ++c) {
      // The shift starts at the leftmost pixel. For $1B in multicolour, shifts of 6, 4, 2 and 0
      // give 0, 1, 2 and 3.
      g[r][c] = mode == CharsetMode::Multicolor ? static_cast<std::uint8_t>((bytes[r] >> (6 - 2 * c)) & 3u)
                                                : static_cast<std::uint8_t>((bytes[r] >> (7 - c)) & 1u);
    }
  }
  return g;
}

// Conversion between modes loses detail. The standard row 0 1 0 0 1 1 0 0 becomes 1 0 1 0, and
// converting that back gives 1 1 0 0 1 1 0 0. Multicolour values 2 and 3 turn into plain lit
// pixels and would return as 1.
std::vector<Glyph> convertCharsetMode(const std::vector<Glyph>& glyphs, CharsetMode from, CharsetMode to) {
  if (from == to) return glyphs;
  std::vector<Glyph> out;
  out.reserve(glyphs.size());
  for (const Glyph& g : glyphs) {
    Glyph n = blankGlyph(to);
    for (std::size_t r = 0; r < kGlyphRows && r < g.size(); ++r) {
      // Reads past the end of a short row count as unlit.
      const auto at = [&](std::size_t c) -> unsigned { return c < g[r].size() ? g[r][c] : 0; };
      for (std::size_t c = 0; c < glyphWidth(to); ++c)
        n[r][c] = to == CharsetMode::Multicolor ? static_cast<std::uint8_t>(at(2 * c) || at(2 * c + 1))
                                                : static_cast<std::uint8_t>(at(c / 2) != 0);
    }
    out.push_back(std::move(n));
  }
  return out;
}

// Any lit value becomes 0, so inverting twice does not restore the colours: 0, 2 with paint 1
// gives 1, 0 and then 0, 1.
Glyph invertGlyph(const Glyph& glyph, std::uint8_t paint) {
  Glyph out = glyph;
  for (auto& row : out)
    for (auto& v : row) v = v ? 0 : paint;
  return out;
}

std::size_t litCells(const Glyph& glyph) {
  std::size_t n = 0;
  for (const auto& row : glyph)
    for (auto v : row) n += v != 0;
  return n;
}

// Returns 0 both when glyph 0 is lit and when no glyph is, so the result suits a starting
// selection but not a test for content.
std::size_t firstLitGlyph(const std::vector<Glyph>& glyphs) {
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if (litCells(glyphs[i])) return i;
  return 0;
}

CharsetDump readCharsetDump(const std::uint8_t* data, std::size_t size, CharsetMode mode) {
  // Ten bytes are the two-byte address plus one glyph. Testing this first also keeps size - 2
  // below from wrapping around.
  if (size < 10) throw AssetError("C64 charset files must contain a two-byte load address and at least one glyph.");
  if ((size - 2) % kGlyphBytes != 0) throw AssetError("C64 charset data must contain exactly 8 bytes per glyph.");
  const std::size_t count = (size - 2) / kGlyphBytes;
  if (count > kCharsetGlyphs) throw AssetError("C64 charset files cannot contain more than 256 glyphs.");
  CharsetDump dump;
  dump.count = count;
  // The load address is stored low byte first, so the bytes 00 38 mean $3800.
  dump.loadAddress = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  dump.glyphs.reserve(kCharsetGlyphs);
  for (std::size_t g = 0; g < count; ++g) dump.glyphs.push_back(unpackGlyph(data + 2 + g * kGlyphBytes, mode));
  // Short dumps are padded to a full set with blanks; count still tells how many glyphs the data
  // held. For example, 1026 bytes hold 128 glyphs.
  dump.glyphs.resize(kCharsetGlyphs, blankGlyph(mode));
  return dump;
}

// A dump does not record its mode, so the bytes are read as standard glyphs. The load address and
// glyph count are not kept in the project.
CharsetProject charsetProjectFromDump(const std::uint8_t* data, std::size_t size) {
  CharsetProject p = newCharsetProject(CharsetSide::C64);
  p.glyphs = readCharsetDump(data, size, CharsetMode::Standard).glyphs;
  return p;
}

std::string glyphByteText(const Glyph& glyph, CharsetMode mode) {
  const auto bytes = packGlyph(glyph, mode);
  return formatC64Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Accepts exactly one glyph's worth of values, separated by any mix of commas and white space.
// $1B, 0x1B and 27 all mean the same byte, and a leading zero without x stays decimal.
std::optional<std::array<std::uint8_t, kGlyphBytes>> parseGlyphByteText(std::string_view text) {
  std::array<std::uint8_t, kGlyphBytes> bytes{};
  std::size_t n = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || isSpace(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ',' && !isSpace(text[i])) ++i;
    std::string_view token = text.substr(start, i - start);
    unsigned base = 10;
    // The token has at least one character here, because separators were skipped above, so front
    // is valid.
    if (token.front() == '$') {
      base = 16;
      token.remove_prefix(1);
    } else if (token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
      base = 16;
      token.remove_prefix(2);
    }
    // Catches a bare $ or 0x with no digits behind it.
    if (token.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : token) {
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
      value = value * base + digit;
      // Tested after each digit, so even a very long token stops before the value can overflow.
      if (value > 255) return std::nullopt;
    }
    // Refuses a surplus value before it would be written past the end of the array.
    if (n == kGlyphBytes) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(value);
  }
  if (n != kGlyphBytes) return std::nullopt;
  return bytes;
}

GlyphRange defaultGlyphRange(CharsetSide side) {
  return side == CharsetSide::Atari8 ? GlyphRange{0, 15} : GlyphRange{64, 127};
}

// Never yields an empty range: 10 to 5 becomes 10 to 10. first must be clamped before it serves as
// the lower bound for last, because std::clamp needs its bounds in order.
GlyphRange clampGlyphRange(int first, int last) {
  first = std::clamp(first, 0, 255);
  return {first, std::clamp(last, first, 255)};
}

// Prefers the install call, which states a start and a count, and falls back to a written range
// such as glyphs 0..15. The fallback is what finds the range in Atari includes, which have no
// install call.
std::optional<GlyphRange> includeGlyphRange(std::string_view text) {
  // Limits both ends to 0..255 and refuses a backward range. A start of 64 with a count of 0 gives
  // 64..63 and is turned down.
  const auto adopt = [](long first, long last) -> std::optional<GlyphRange> {
    first = std::clamp<long>(first, 0, 255);
    last = std::clamp<long>(last, 0, 255);
    if (last < first) return std::nullopt;
    return GlyphRange{static_cast<int>(first), static_cast<int>(last)};
  };
  for (std::size_t at = text.find("CHARSET_INSTALL_RANGE"); at != std::string_view::npos;
       at = text.find("CHARSET_INSTALL_RANGE", at + 1)) {
    if (!wordAt(text, at, "CHARSET_INSTALL_RANGE")) continue;
    // 21 is the length of CHARSET_INSTALL_RANGE.
    std::size_t i = at + 21;
    skipBlanks(text, i);
    const auto first = decimalAt(text, i);
    if (!first) continue;
    skipBlanks(text, i);
    if (i >= text.size() || text[i] != ',') continue;
    ++i;
    skipBlanks(text, i);
    const auto count = decimalAt(text, i);
    if (!count) continue;
    // Converts a count to an inclusive end: 64, 64 means 64..127. The first well-formed call
    // decides, even if its range is refused.
    return adopt(*first, *first + *count - 1);
  }
  for (std::size_t at = text.find("glyphs"); at != std::string_view::npos; at = text.find("glyphs", at + 1)) {
    if (!wordAt(text, at, "glyphs")) continue;
    std::size_t i = at + 6;
    skipBlanks(text, i);
    const auto a = decimalAt(text, i);
    // Skips the word glyphs in ordinary prose, such as the header line that gives the glyph count,
    // until one is followed by a number and two dots.
    if (!a || text.substr(i, 2) != "..") continue;
    i += 2;
    const auto b = decimalAt(text, i);
    if (!b) continue;
    return adopt(*a, *b);
  }
  return std::nullopt;
}

std::string charsetFileStem(std::string_view fileName) { return stemOf(fileName); }

std::string defaultCharsetIncludeName(std::string_view loadedFileName) {
  const std::string stem = stemOf(loadedFileName);
  std::string out;
  bool pending = false, any = false;
  for (char c : stem) {
    const auto u = static_cast<unsigned char>(c);
    // The limit of 128 keeps the locale from admitting high bytes, so the bytes of a non-ASCII
    // letter count as separators.
    if (u < 128 && std::isalnum(u)) {
      if (pending) out += '-';
      pending = false;
      any = true;
      out += static_cast<char>(std::tolower(u));
    } else {
      pending = true;
    }
  }
  if (pending) out += '-';
  // Without this test a name made of punctuation alone would end up as a hyphen plus the
  // extension.
  if (!any) return "charset.mbi";
  return out + ".mbi";
}

// Ignores outer white space, ASCII case and an optional .mbi, so Font.MBI and font are the same.
// Folders are not removed and still make names differ.
bool sameIncludeName(std::string_view a, std::string_view b) {
  const auto key = [](std::string_view s) {
    std::string k = asciiLower(trimmed(s));
    if (endsWithIgnoreAsciiCase(k, ".mbi")) k.resize(k.size() - 4);
    return k;
  };
  return key(a) == key(b);
}

// Built from the include name, not the asset name, so renaming the include also renames the
// constants and procedures a program refers to.
std::string charsetSymbol(CharsetSide side, std::string_view includeName) {
  const std::string stem = stemOf(includeName);
  return side == CharsetSide::Atari8 ? "ATARI_TILES_" + symbolBase(stem, "TILES", "SET_")
                                     : "C64_CHARSET_" + symbolBase(stem, "CHARSET", "SET_");
}

// The loaded file's stem comes first; the include name steps in when that file name is blank or
// leaves an empty stem.
std::string charsetAssetName(std::string_view loadedFileName, std::string_view includeName) {
  if (!trimmed(loadedFileName).empty()) {
    std::string stem = stemOf(loadedFileName);
    if (!stem.empty()) return stem;
  }
  return stemOf(includeName);
}

namespace {

// `CONST <SYM>(<n − 1>) AS U8 = ` and the bytes, sixteen to a line, then an empty line.
void packedArray(std::vector<std::string>& lines, const std::string& sym, const std::vector<std::uint8_t>& bytes) {
  // The declared bound is the last index, so bytes must not be empty or the subtraction wraps
  // around. charsetInclude meets this because its clamped range holds at least one glyph.
  std::string line = "CONST " + sym + "(" + std::to_string(bytes.size() - 1) + ") AS U8 = ";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A full line is closed with a comma and the next starts with a tab. 24 bytes give the
    // declaration line with 16 values and a second line with 8.
    if (i % 16 == 0 && i) {
      lines.push_back(line + ",");
      line = "\t";
    }
    if (i % 16) line += ", ";
    line += "$" + hex2(bytes[i]);
  }
  lines.push_back(line);
  lines.push_back("");
}

}  // namespace

// Packs the chosen glyphs first, then collects the output as lines without line breaks and joins
// them at the end. Both sides share the marker and the byte table; the header text and the
// procedures differ.
std::string charsetInclude(const CharsetProject& project, const CharsetExport& settings) {
  const GlyphRange range = clampGlyphRange(settings.range.first, settings.range.last);
  const std::size_t count = static_cast<std::size_t>(range.last - range.first + 1);
  const bool atari = project.side == CharsetSide::Atari8;
  // Atari output is always packed at one bit per pixel, whatever mode the project carries.
  const CharsetMode mode = atari ? CharsetMode::Standard : project.mode;
  const bool multi = mode == CharsetMode::Multicolor;
  const std::string sym = charsetSymbol(project.side, settings.includeName);
  // The name goes into comment lines and the marker: a line break in it would end the comment
  // and put the rest into the program as code.
  std::string name = settings.assetName;
  for (char& c : name)
    if (c == '\n' || c == '\r') c = ' ';
  const std::string span = std::to_string(range.first) + ".." + std::to_string(range.last);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * kGlyphBytes);
  // Indices beyond the project's glyphs yield zero bytes, so the table always has count * 8
  // entries and the offsets written below stay valid.
  for (int g = range.first; g <= range.last; ++g) {
    const auto packed = static_cast<std::size_t>(g) < project.glyphs.size()
                            ? packGlyph(project.glyphs[static_cast<std::size_t>(g)], mode)
                            : std::array<std::uint8_t, kGlyphBytes>{};
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }

  std::vector<std::string> lines;
  std::string marker = writeMarker("charset", name, charsetTargetName(project.side));
  // Drops the marker's last character, since the final join puts the line breaks between entries
  // itself.
  marker.pop_back();
  lines.push_back(marker);
  if (atari) {
    lines.push_back("' Atari 8-bit tile glyphs generated by MarrowStudio Charset/Tile Editor from " + name + ".");
    lines.push_back("' " + std::to_string(count) + (count == 1 ? " glyph" : " glyphs") +
                    ", 8 bytes each: one bit per pixel, most significant bit leftmost.");
    lines.push_back("' Source glyphs " + span + ".");
    lines.insert(lines.end(),
                 {"'", "' Glyph order IS tile-ID order: glyph 0 is FIRST_TILE, glyph 1 is FIRST_TILE + 1,",
                  "' and so on. Colours are not in this file - set them with TILE_COLOR in the game,",
                  "' because on the Atari a tile's colour comes from the display, not the glyph bytes.", ""});
    lines.push_back("CONST " + sym + "_COUNT = " + std::to_string(count));
    lines.push_back("CONST " + sym + "_BYTES_PER_GLYPH = 8");
    packedArray(lines, sym, bytes);
    lines.push_back("");
    lines.push_back("' Wire each glyph to a tile ID. Call this after TILE_BEGIN.");
    lines.push_back("PROC " + sym + "_DEFINE_TILES(FIRST_TILE AS U8)");
    // Tile numbers count from FIRST_TILE, not from the source range: glyphs 10..12 become
    // FIRST_TILE to FIRST_TILE + 2. Glyph data lies 8 bytes apart, so the third entry points at
    // offset 16.
    for (std::size_t n = 0; n < count; ++n) {
      lines.push_back(n == 0 ? "\tTILE_DEFINE FIRST_TILE, ADDR " + sym
                             : "\tTILE_DEFINE FIRST_TILE + " + std::to_string(n) + ", ADDR " + sym + " + " +
                                   std::to_string(8 * n));
    }
    lines.push_back("ENDPROC");
    lines.push_back("");
  } else {
    lines.push_back("' Generated by MarrowStudio Charset Editor from " + name + ".");
    lines.push_back(std::string("' ") + (multi ? "Multicolour" : "Standard") + " character set, glyphs " + span + ".");
    if (multi) {
      lines.insert(lines.end(), {"' Multicolour mode: each byte holds four fat pixels of two bits each.",
                                 "' 00 reads the background register, 01 and 10 read background colours 1",
                                 "' and 2, and 11 reads the cell's colour RAM value. Set those registers in",
                                 "' the game; this file only carries the patterns."});
    }
    lines.push_back("");
    packedArray(lines, sym, bytes);
    lines.push_back("PROC " + sym + "_INSTALL_CHARSET");
    lines.push_back("\tCHARSET_COPY_DEFAULT");
    // Start and count, not start and end: glyphs 64..127 are written as 64, 64. includeGlyphRange
    // reads this line back, so the two must agree on the form.
    lines.push_back("\tCHARSET_INSTALL_RANGE " + std::to_string(range.first) + ", " + std::to_string(count) +
                    ", ADDR " + sym);
    lines.push_back("ENDPROC");
    lines.push_back("");
    // Palette constants and procedures exist for multicolour sets alone; a standard include
    // carries no colours.
    if (multi) {
      const CharsetPalette& pal = project.palette;
      lines.push_back("' The colours these glyph values resolve to, as recorded in the project.");
      lines.push_back("' The editors preview with these, so what you draw is what the game shows.");
      lines.push_back("CONST " + sym + "_COLOR_BACKGROUND AS U8 = " + std::to_string(pal.background));
      lines.push_back("CONST " + sym + "_COLOR_1 AS U8 = " + std::to_string(pal.color1));
      lines.push_back("CONST " + sym + "_COLOR_2 AS U8 = " + std::to_string(pal.color2));
      lines.push_back("CONST " + sym + "_COLOR_CELL AS U8 = " + std::to_string(pal.cell));
      lines.push_back("");
      lines.push_back("PROC " + sym + "_SET_PALETTE");
      // $D021 is the C64 background colour register, and $D022 and $D023 hold the extra background
      // colours shown by pixel values 1 and 2.
      lines.push_back("\tPOKE $D021, " + sym + "_COLOR_BACKGROUND");
      lines.push_back("\tPOKE $D022, " + sym + "_COLOR_1");
      lines.push_back("\tPOKE $D023, " + sym + "_COLOR_2");
      lines.push_back("ENDPROC");
      lines.push_back("");
      lines.insert(lines.end(), {"' Fill colour RAM with the cell colour. A character-scrolled display swaps two",
                                 "' screen pages that SHARE one colour RAM, so the cell colour is written once",
                                 "' for the whole screen rather than per cell - a per-cell colour would be left",
                                 "' behind every time the page shifted."});
      lines.push_back("PROC " + sym + "_FILL_CELL_COLOR");
      lines.push_back("\tI AS U16");
      // Covers the 1000 cells of the 40 by 25 text screen. Colour RAM starts at $D800, and the
      // index is a U16 because 999 does not fit in a byte.
      lines.push_back("\tFOR I = 0 TO 999");
      lines.push_back("\t\tPOKE U16($D800 + I), " + sym + "_COLOR_CELL");
      lines.push_back("\tNEXT I");
      lines.push_back("ENDPROC");
      lines.push_back("");
    }
  }
  // Line breaks go between entries. Each branch above ends with an empty entry, which gives the
  // text its final line break.
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace marrow::core::assets

namespace marrow::core {

// Reads a single glyph straight from project JSON without checking format, version or the other
// glyphs, so a fault elsewhere in the set does not stop it. path appears just in the error
// messages.
std::vector<std::uint8_t> charsetGlyphBytes(std::string_view path, std::string_view json, std::size_t glyph) {
  Json project;
  try {
    project = Json::parse(json);
  } catch (const Json::exception& e) {
    // Rewraps the library's exception so callers see an AssetError that names the file.
    throw AssetError("Could not parse " + std::string(path) + ": " + e.what());
  }
  // Stays null when the document is not an object or has no glyphs, so both cases reach the same
  // error as an index out of range.
  const Json* glyphs = project.is_object() && project.contains("glyphs") ? &project["glyphs"] : nullptr;
  if (!glyphs || !glyphs->is_array() || glyph >= glyphs->size() || !(*glyphs)[glyph].is_array()) {
    throw AssetError(std::string(path) + " is missing glyph $" + assets::hex2(static_cast<unsigned>(glyph)) + ".");
  }
  // A multicolour project holds four colour cells per row; any other mode, or none, one value
  // per pixel where any non-zero value is lit.
  const bool multi = project.contains("mode") && project["mode"] == "multicolor";
  const auto mode = multi ? assets::CharsetMode::Multicolor : assets::CharsetMode::Standard;
  assets::Glyph rows;
  // Standard pixels may go up to 255 here, while readCharsetDocument stops at 1. A pixel of 200 is
  // therefore accepted and packed as lit.
  switch (assets::readGlyphRows((*glyphs)[glyph], assets::glyphWidth(mode), multi ? 3 : 255, rows)) {
    case assets::GlyphFault::Shape:
      throw AssetError(std::string(path) + " contains an invalid glyph $" + assets::hex2(static_cast<unsigned>(glyph)) +
                       ".");
    case assets::GlyphFault::Value: throw AssetError("Invalid byte in charset pixel.");
    case assets::GlyphFault::None: break;
  }
  const auto bytes = assets::packGlyph(rows, mode);
  return {bytes.begin(), bytes.end()};
}

}  // namespace marrow::core
