#include <cstdlib>
#include <string_view>

#include "marrow/core/graphics/c64_packing.hpp"
#include "marrow/core/graphics/charset.hpp"

using namespace marrow::core::assets;

// The first byte picks the reader for the rest: the charset project reader (an accepted project
// writes, reads back unchanged and exports), the build's single-glyph reader, or the Byte data
// parser with the include range reader. One reader an input keeps a large project's parse from
// being paid twice.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 3;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (which == 0) try {
    const CharsetProject p = readCharsetProject(text);
    const CharsetProject back = readCharsetProject(writeCharsetProject(p));
    if (back.glyphs != p.glyphs || back.side != p.side || back.mode != p.mode || !(back.palette == p.palette)) std::abort();
    (void)charsetInclude(p, {"art.mbi", "art", {0, 255}});
  } catch (const marrow::core::AssetError&) {
  }
  if (which == 1) try {
    (void)marrow::core::charsetGlyphBytes("f.json", text, size % 256);
  } catch (const marrow::core::AssetError&) {
  }
  if (which != 2) return 0;
  if (auto bytes = parseGlyphByteText(text)) {
    const Glyph g = unpackGlyph(bytes->data(), CharsetMode::Standard);
    if (parseGlyphByteText(glyphByteText(g, CharsetMode::Standard)) != bytes) std::abort();
  }
  if (auto range = includeGlyphRange(text)) {
    if (range->first < 0 || range->last > 255 || range->last < range->first) std::abort();
  }
  return 0;
}
