#include <cstdlib>

#include "marrow/core/graphics/charset.hpp"

using namespace marrow::core::assets;

// Any accepted dump becomes a project whose glyphs pack back into the file's own bytes, in either
// mode. (The project's JSON round trip is the project reader's target.)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    // Accepted sizes are 2 + 8n, so this alternates the mode with the glyph count's parity.
    const CharsetMode mode = size % 16 < 8 ? CharsetMode::Standard : CharsetMode::Multicolor;
    const CharsetDump dump = readCharsetDump(data, size, mode);
    if (dump.glyphs.size() != kCharsetGlyphs || dump.count == 0 || dump.count > kCharsetGlyphs) std::abort();
    if (dump.loadAddress != (data[0] | data[1] << 8)) std::abort();
    for (std::size_t g = 0; g < kCharsetGlyphs; ++g) {
      const auto bytes = packGlyph(dump.glyphs[g], mode);
      for (std::size_t b = 0; b < kGlyphBytes; ++b)
        if (bytes[b] != (g < dump.count ? data[2 + g * kGlyphBytes + b] : 0)) std::abort();
    }
  } catch (const marrow::core::AssetError&) {
  }
  return 0;
}
