/*
 * Reads, edits and exports sets of named 8 x 8 one-bit shapes. Project text passes through
 * readShapeDocument, which throws on the first broken rule, and shapeDocument writes the same
 * structure back. Glyphs also convert to and from eight row bytes, which lets them travel as typed
 * text. The include takes its symbols from the file name and the shape names, and draws each glyph
 * as rows of X and dot.
 */
#include "marrow/core/graphics/shapes.hpp"

#include <cctype>

#include "marrow/core/assets/asset_json.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"

namespace marrow::core::assets {
namespace {

constexpr const char* kInvalid = "Invalid portable shapes project file.";

// A fixed ASCII set, independent of locale. Unlike std::isspace it also accepts negative char
// values, which UTF-8 bytes can be.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// A name goes into comment lines and the marker: a line break in it would end the comment and
// put the rest of the name into the program as code.
std::string oneLine(std::string_view s) {
  // Each break becomes one space, so the length stays the same and CR LF leaves two spaces.
  std::string out(s);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

std::string_view shapeRoleName(ShapeRole role) { return role == ShapeRole::Tiles ? "tiles" : "sprites"; }

ShapeSet newShapeSet(ShapeRole role) {
  ShapeSet set;
  set.role = role;
  // The empty braces zero the glyph. One shape is present from the start because the reader
  // refuses an empty list.
  set.shapes.push_back({role == ShapeRole::Tiles ? "TILE" : "SPRITE", {}});
  return set;
}

Shape newShape(std::size_t position) { return {"SHAPE_" + std::to_string(position), {}}; }

ShapeSet readShapeDocument(const Json& o) {
  const auto invalid = [] { return AssetError(kInvalid); };
  if (!o.is_object() || o.value("format", Json()) != "marrowstudio-portable-shapes") throw invalid();
  // The value must be stored as an integer, so 1.0 is refused.
  if (!o.contains("version") || !o["version"].is_number_integer() || o["version"].get<std::int64_t>() != 1)
    throw invalid();
  ShapeSet set;
  const Json role = o.value("role", Json());
  // For "sprites" nothing is assigned: the set keeps the role it was created with, and any other
  // text throws.
  if (role == "tiles") set.role = ShapeRole::Tiles;
  else if (role != "sprites") throw invalid();
  if (!o.contains("shapes") || !o["shapes"].is_array() || o["shapes"].empty()) throw invalid();
  for (const Json& s : o["shapes"]) {
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) throw invalid();
    // The name is trimmed before the empty test, so a name of blanks alone is refused.
    Shape shape{trim(s["name"].get<std::string>()), {}};
    if (shape.name.empty()) throw invalid();
    if (!s.contains("glyph") || !s["glyph"].is_array() || s["glyph"].size() != 8) throw invalid();
    for (std::size_t r = 0; r < 8; ++r) {
      const Json& row = s["glyph"][r];
      if (!row.is_array() || row.size() != 8) throw invalid();
      for (std::size_t c = 0; c < 8; ++c) {
        const Json& v = row[c];
        // Tested before the value is fetched, so true, false and 1.0 are refused and not converted
        // to pixels.
        if (!v.is_number_integer()) throw invalid();
        const auto n = v.get<std::int64_t>();
        if (n != 0 && n != 1) throw invalid();
        shape.glyph[r][c] = static_cast<std::uint8_t>(n);
      }
    }
    set.shapes.push_back(std::move(shape));
  }
  return set;
}

ShapeSet readShapeSet(std::string_view text) {
  return readShapeDocument(parseAssetJson(text, kInvalid));
}

Json shapeDocument(const ShapeSet& set) {
  Json shapes = Json::array();
  for (const Shape& s : set.shapes) {
    Json glyph = Json::array();
    for (const auto& row : s.glyph) glyph.push_back(std::vector<int>(row.begin(), row.end()));
    shapes.push_back(Json{{"name", s.name}, {"glyph", std::move(glyph)}});
  }
  return Json{{"format", "marrowstudio-portable-shapes"},
              {"version", 1},
              {"role", shapeRoleName(set.role)},
              {"shapes", std::move(shapes)}};
}

std::string writeShapeSet(const ShapeSet& set) { return shapeDocument(set).dump(2) + "\n"; }

std::array<std::uint8_t, 8> shapeBytes(const ShapeGlyph& glyph) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t r = 0; r < 8; ++r) {
    unsigned b = 0;
    // Each pixel pushes the earlier ones one bit left, so the first column ends in bit 7. A row
    // with only its two end pixels set gives 128 + 1 = 129. Any nonzero pixel counts as set.
    for (std::size_t c = 0; c < 8; ++c) b = (b << 1) | (glyph[r][c] != 0);
    bytes[r] = static_cast<std::uint8_t>(b);
  }
  return bytes;
}

// The inverse of shapeBytes: column 0 comes from bit 7, and pixels come out as 0 or 1.
ShapeGlyph shapeFromBytes(const std::array<std::uint8_t, 8>& bytes) {
  ShapeGlyph g{};
  for (std::size_t r = 0; r < 8; ++r)
    for (std::size_t c = 0; c < 8; ++c) g[r][c] = static_cast<std::uint8_t>((bytes[r] >> (7 - c)) & 1u);
  return g;
}

ShapeGlyph invertShape(const ShapeGlyph& glyph) {
  ShapeGlyph g = glyph;
  for (auto& row : g)
    for (auto& v : row) v = v ? 0 : 1;
  return g;
}

// Writes plain decimals, which parseShapeByteText reads back to the same bytes, since a token
// without letters is taken as decimal.
std::string shapeByteText(const ShapeGlyph& glyph) {
  std::string out;
  for (auto b : shapeBytes(glyph)) out += (out.empty() ? "" : ", ") + std::to_string(b);
  return out;
}

// Accepts tokens split by commas or white space in any mix, so empty places between commas are
// skipped. Each token picks its own base. Text with no token, or with any bad character in a
// token, gives nullopt.
std::optional<std::array<std::uint8_t, 8>> parseShapeByteText(std::string_view text) {
  std::array<std::uint8_t, 8> bytes{};
  std::size_t n = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || isSpace(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ',' && !isSpace(text[i])) ++i;
    std::string_view token = text.substr(start, i - start);
    bool hex = false;
    if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
      hex = true;
      token.remove_prefix(2);
    } else {
      // One letter from a to f makes the whole token hexadecimal: 3C is 60, while 10 stays ten.
      // Write 0x10 to get 16.
      for (char c : token) hex |= (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    // Only a bare 0x can be empty here, as the prefix has just been removed.
    if (token.empty()) return std::nullopt;
    // Only the value modulo 256 is kept, so a long token never overflows.
    unsigned value = 0;
    for (char c : token) {
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (hex && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
      // For 300 the value runs 3, 30, then 300 % 256 = 44.
      value = (value * (hex ? 16u : 10u) + digit) % 256u;
    }
    // Tokens after the eighth are still checked but not stored. With fewer than eight, the
    // remaining rows stay zero.
    if (n < 8) bytes[n] = static_cast<std::uint8_t>(value);
    ++n;
  }
  if (n == 0) return std::nullopt;
  return bytes;
}

std::string shapeSetStem(std::string_view fileName) {
  const auto slash = fileName.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // 12 is the length of the suffix and must change with it. Case is ignored, so
  // art/Hero.SHAPES.JSON gives Hero.
  if (endsWithIgnoreAsciiCase(name, ".shapes.json")) name.remove_suffix(12);
  return name.empty() ? "shapes" : std::string(name);
}

std::string shapeSetBase(std::string_view fileName) { return "SHAPES_" + symbolBase(shapeSetStem(fileName), "SHAPES", ""); }

std::vector<std::string> shapeSymbols(const ShapeSet& set, std::string_view fileName) {
  // Symbols come out in shape order, so shapesInclude can pair them with the shapes by index.
  ExportSymbols symbols({shapeSetBase(fileName) + "_", "SHAPES", "", false});
  std::vector<std::string> out;
  for (const Shape& s : set.shapes) out.push_back(symbols.next(s.name));
  return out;
}

std::string defaultShapesIncludeName(std::string_view fileName) {
  // The trimmed copy only decides whether the name is blank, which gives art.mbi. Otherwise the
  // stem is taken from the name as it was passed.
  return (trim(fileName).empty() ? std::string("art") : shapeSetStem(fileName)) + ".mbi";
}

std::string shapesInclude(const ShapeSet& set, std::string_view fileName) {
  // The stem goes into the marker and a comment, so its line breaks are removed first.
  const std::string stem = oneLine(shapeSetStem(fileName));
  const std::string base = shapeSetBase(fileName);
  const auto symbols = shapeSymbols(set, fileName);
  const std::size_t n = set.shapes.size();
  std::string text = writeMarker("shapes", stem, "portable");
  text += "' Generated by MarrowStudio Portable Shapes editor from " + stem + ".\n";
  text += "' " + std::to_string(n) + (n == 1 ? " shape" : " shapes") +
          ", 8x8, one bit per pixel, most significant bit leftmost.\n";
  text += "' Plain CONST arrays with no machine code, so this include compiles on every target.\n";
  text += "\nCONST " + base + "_COUNT = " + std::to_string(n) + "\n";
  text += "CONST " + base + "_BYTES_PER_SHAPE = 8\n\n";
  for (std::size_t i = 0; i < n; ++i) {
    const Shape& s = set.shapes[i];
    text += "' " + oneLine(s.name) + "\n";
    // 7 is the highest index of the eight row bytes. The rows up to END% are drawn as text, X for
    // a set pixel, leftmost first.
    text += "CONST " + symbols[i] + "[7] AS U8 = %\n";
    for (const auto& row : s.glyph) {
      text += '\t';
      for (auto v : row) text += v ? 'X' : '.';
      text += '\n';
    }
    text += "END%\n\n";
  }
  while (text.size() > 1 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
  // The blank line after the last shape has been trimmed away, so the text ends in a single line
  // break.
  return text;
}

}  // namespace marrow::core::assets
