// The calls of core.wasm for the Charset/Tile Editor and the Portable Shapes Editor. Projects
// travel in their files' own JSON shape and are read by the files' rules.
#include <algorithm>

#include "marrow/core/common/api.hpp"
#include "marrow/core/graphics/charset.hpp"
#include "marrow/core/graphics/shapes.hpp"

namespace marrow::core {
namespace {

using namespace assets;

// A side other than the two names ends in `a.fail`, and no return follows it. The helpers here
// count on `fail` not returning: several go on to dereference a pointer that was null when they
// called it.
CharsetSide sideOf(const Args& a) {
  const std::string s = a.string("side");
  if (s == "c64") return CharsetSide::C64;
  if (s == "atari8") return CharsetSide::Atari8;
  a.fail("side", "is not `c64` or `atari8`");
}

// The key is a parameter because `charsetConvertMode` reads two modes, `from` and `to`, while
// other calls read one under `mode`. A failure then names the field that was wrong.
CharsetMode modeOf(const Args& a, std::string_view key) {
  const std::string m = a.string(key);
  if (m == "standard") return CharsetMode::Standard;
  if (m == "multicolor") return CharsetMode::Multicolor;
  a.fail(key, "is not `standard` or `multicolor`");
}

// Only the outer shape is checked here; `readCharsetDocument` applies the file's rules to what is
// inside.
CharsetProject projectOf(const Args& a) {
  const Json* v = a.find("project");
  if (!v || !v->is_object()) a.fail("project", "is not a charset project");
  return readCharsetDocument(*v);
}

// A glyph of any width, each cell 0..3.
Glyph glyphOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_array() || v->size() != kGlyphRows) a.fail(key, "is not a glyph of eight rows");
  Glyph g;
  for (const Json& row : *v) {
    // A row may hold fewer than eight cells, even none, and this function does not ask the rows to
    // be equally long. Only the count of rows is exact.
    if (!row.is_array() || row.size() > 8) a.fail(key, "is not a glyph of eight rows");
    GlyphRow r;
    for (const Json& c : row) {
      // The range is tested on the full 64-bit number before the cast to a byte. Cast first, 256
      // would become 0 and pass as a valid cell.
      if (!c.is_number_unsigned() || c.get<std::uint64_t>() > 3) a.fail(key, "holds a cell outside 0 to 3");
      r.push_back(static_cast<std::uint8_t>(c.get<std::uint64_t>()));
    }
    g.push_back(std::move(r));
  }
  return g;
}

std::vector<Glyph> glyphsOf(const Args& a) {
  const Json* v = a.find("glyphs");
  if (!v || !v->is_array()) a.fail("glyphs", "is not a glyph list");
  std::vector<Glyph> out;
  out.reserve(v->size());
  for (const Json& g : *v) {
    // `glyphOf` looks its glyph up by key, so each list entry is put in a one-key object and goes
    // through the same checks as a single glyph. The object is a named local so that it outlives
    // the `Args` made from it. The call name is fixed because only `charsetConvertMode` uses this
    // list.
    const Json wrap = Json{{"glyph", g}};
    out.push_back(glyphOf(Args(wrap, "charsetConvertMode"), "glyph"));
  }
  return out;
}

// Takes negative numbers too, unlike `indexOf`, so a range end can arrive as it was typed and be
// corrected later.
int intOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number_integer()) a.fail(key, "is not a whole number");
  // Clamping comes before the cast so that the value fits an `int`: 5000000000 becomes 100000
  // instead of losing its upper bits. The limits only keep the number manageable; they are not the
  // glyph range.
  return static_cast<int>(std::clamp<std::int64_t>(v->get<std::int64_t>(), -100000, 100000));
}

// JSON parsing stores 3 as unsigned and -3 as signed, so the unsigned test refuses negative
// numbers as well as fractions and text.
std::size_t indexOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number_unsigned()) a.fail(key, "is not an index");
  return v->get<std::size_t>();
}

Json rangeJson(const GlyphRange& r) { return Json{{"first", r.first}, {"last", r.last}}; }

Json bytesJson(const std::array<std::uint8_t, 8>& b) { return std::vector<int>(b.begin(), b.end()); }

ShapeSet shapeSetOf(const Args& a) {
  const Json* v = a.find("set");
  if (!v || !v->is_object()) a.fail("set", "is not a shape set");
  return readShapeDocument(*v);
}

// Stricter on size than `glyphOf`, with exactly eight rows of eight cells, because `ShapeGlyph` is
// filled by fixed positions and a short row would be read past its end.
ShapeGlyph shapeGlyphOf(const Args& a) {
  const Json* v = a.find("glyph");
  if (!v || !v->is_array() || v->size() != 8) a.fail("glyph", "is not a shape of eight rows");
  ShapeGlyph g{};
  for (std::size_t r = 0; r < 8; ++r) {
    const Json& row = (*v)[r];
    if (!row.is_array() || row.size() != 8) a.fail("glyph", "is not a shape of eight rows");
    // Cells are reduced to one bit rather than refused: 7 becomes 1, while 0, a negative number or
    // a string becomes 0.
    for (std::size_t c = 0; c < 8; ++c) g[r][c] = row[c].is_number_unsigned() && row[c].get<std::uint64_t>() ? 1 : 0;
  }
  return g;
}

// The inverse of `shapeGlyphOf`: rows stay in order and each becomes a plain array of numbers, so
// the result can be sent back as `glyph`.
Json shapeGlyphJson(const ShapeGlyph& g) {
  Json rows = Json::array();
  for (const auto& r : g) rows.push_back(std::vector<int>(r.begin(), r.end()));
  return rows;
}

// Each entry pairs a call's name with a lambda that captures nothing, so a project or shape set
// has to come with every call that works on one. Read calls turn file text into the JSON document,
// write calls turn the document back into file text. Where several arguments are read inside one
// function call, C++ leaves their order open, so do not rely on which bad argument is reported
// first.
const ApiCall kCalls[] = {
    ApiCall{"charsetNew", [](const Args& a) -> Json { return charsetDocument(newCharsetProject(sideOf(a))); }},
    ApiCall{"charsetRead", [](const Args& a) -> Json { return charsetDocument(readCharsetProject(a.string("text"))); }},
    ApiCall{"charsetWrite", [](const Args& a) -> Json { return writeCharsetProject(projectOf(a)); }},
    ApiCall{"charsetReadDump",
            [](const Args& a) -> Json {
              // The bytes stay in a local because the reader gets only a pointer and a length,
              // which must remain valid while it runs.
              const auto bytes = a.bytes("bytes");
              const auto dump = readCharsetDump(bytes.data(), bytes.size(), modeOf(a, "mode"));
              return Json{{"glyphs", dump.glyphs}, {"count", dump.count}, {"loadAddress", dump.loadAddress}};
            }},
    ApiCall{"charsetFromDump",
            [](const Args& a) -> Json {
              // Takes no mode or side argument, unlike `charsetReadDump`, and answers with the
              // text of a project file, not its JSON document.
              const auto bytes = a.bytes("bytes");
              return writeCharsetProject(charsetProjectFromDump(bytes.data(), bytes.size()));
            }},
    ApiCall{"charsetConvertMode",
            [](const Args& a) -> Json { return convertCharsetMode(glyphsOf(a), modeOf(a, "from"), modeOf(a, "to")); }},
    ApiCall{"charsetGlyphBytes",
            [](const Args& a) -> Json {
              // The glyph and mode are read once so that the bytes and their text describe the
              // same input.
              const Glyph g = glyphOf(a, "glyph");
              const CharsetMode mode = modeOf(a, "mode");
              return Json{{"bytes", bytesJson(packGlyph(g, mode))}, {"text", glyphByteText(g, mode)}};
            }},
    ApiCall{"charsetParseBytes",
            [](const Args& a) -> Json {
              const auto bytes = parseGlyphByteText(a.string("text"));
              // Text that does not parse answers JSON null instead of failing, so a caller must
              // test for null before using the glyph.
              if (!bytes) return nullptr;
              return unpackGlyph(bytes->data(), modeOf(a, "mode"));
            }},
    ApiCall{"charsetInvert",
            [](const Args& a) -> Json {
              const std::size_t paint = indexOf(a, "paint");
              // Checked before the cast to a byte, since 257 would otherwise turn into 1. Paint 0
              // is refused although 0 is a valid cell value.
              if (paint < 1 || paint > 3) a.fail("paint", "is not a paint value 1 to 3");
              return invertGlyph(glyphOf(a, "glyph"), static_cast<std::uint8_t>(paint));
            }},
    ApiCall{"charsetExportDefaults",
            [](const Args& a) -> Json {
              // `fileName` may be left out here, while `side` is required for the default range.
              const auto loaded = a.optionalString("fileName");
              return Json{{"includeName", defaultCharsetIncludeName(loaded ? *loaded : "")},
                          {"range", rangeJson(defaultGlyphRange(sideOf(a)))}};
            }},
    ApiCall{"charsetIncludeRange",
            [](const Args& a) -> Json {
              const auto r = includeGlyphRange(a.string("text"));
              // Null means that no range was found in the text; otherwise the answer has the same
              // `first` and `last` shape as the other range calls.
              return r ? rangeJson(*r) : Json(nullptr);
            }},
    ApiCall{"charsetClampRange",
            [](const Args& a) -> Json { return rangeJson(clampGlyphRange(intOf(a, "first"), intOf(a, "last"))); }},
    ApiCall{"charsetSameInclude",
            [](const Args& a) -> Json { return sameIncludeName(a.string("a"), a.string("b")); }},
    ApiCall{"charsetSymbol", [](const Args& a) -> Json { return charsetSymbol(sideOf(a), a.string("includeName")); }},
    ApiCall{"charsetInclude",
            [](const Args& a) -> Json {
              const auto loaded = a.optionalString("fileName");
              // Kept in a local because it is used twice, as the include's own name and in working
              // out the asset name.
              const std::string include = a.string("includeName");
              return charsetInclude(projectOf(a), {include, charsetAssetName(loaded ? *loaded : "", include),
                                                   {intOf(a, "first"), intOf(a, "last")}});
            }},
    ApiCall{"shapesNew",
            [](const Args& a) -> Json {
              // Any role other than `tiles` gives a sprite set; unlike `side`, an unknown word is
              // not an error.
              return shapeDocument(newShapeSet(a.string("role") == "tiles" ? ShapeRole::Tiles : ShapeRole::Sprites));
            }},
    ApiCall{"shapesRead", [](const Args& a) -> Json { return shapeDocument(readShapeSet(a.string("text"))); }},
    ApiCall{"shapesWrite", [](const Args& a) -> Json { return writeShapeSet(shapeSetOf(a)); }},
    ApiCall{"shapesNewShape", [](const Args& a) -> Json {
              const Shape s = newShape(indexOf(a, "position"));
              return Json{{"name", s.name}, {"glyph", shapeGlyphJson(s.glyph)}};
            }},
    ApiCall{"shapesByteText", [](const Args& a) -> Json { return shapeByteText(shapeGlyphOf(a)); }},
    ApiCall{"shapesParseBytes",
            [](const Args& a) -> Json {
              const auto bytes = parseShapeByteText(a.string("text"));
              // As with `charsetParseBytes`, unreadable text gives null. Only parsed bytes go on
              // to be expanded into rows of cells.
              if (!bytes) return nullptr;
              return shapeGlyphJson(shapeFromBytes(*bytes));
            }},
    ApiCall{"shapesInvert", [](const Args& a) -> Json { return shapeGlyphJson(invertShape(shapeGlyphOf(a))); }},
    ApiCall{"shapesSymbols",
            [](const Args& a) -> Json { return shapeSymbols(shapeSetOf(a), a.string("fileName")); }},
    ApiCall{"shapesDefaultIncludeName",
            [](const Args& a) -> Json { return defaultShapesIncludeName(a.string("fileName")); }},
    ApiCall{"shapesInclude", [](const Args& a) -> Json { return shapesInclude(shapeSetOf(a), a.string("fileName")); }},
};

}  // namespace

// The span points at a static array, so it stays valid for as long as the program runs.
std::span<const ApiCall> charsetCalls() { return kCalls; }

}  // namespace marrow::core
