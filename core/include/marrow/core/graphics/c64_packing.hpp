// C64 sprite and charset packing: the pixel grids of the sprite and charset project files
// turned into the bytes the machine reads, and the marrowBASIC text that carries them. The
// workshops and the build's example asset include share this code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/assets/asset_error.hpp"

namespace marrow::core {

// Eight bytes of glyph `glyph` of a charset project's `glyphs`: one byte per row, the first
// value in the top bit, any non-zero value a set bit (two bits a cell for a "multicolor"
// project). `path` names the file in messages. It reads rows through the charset reader
// (charset.cpp), so the build and the editor agree on the format.
std::vector<std::uint8_t> charsetGlyphBytes(std::string_view path, std::string_view json, std::size_t glyph);

// The 63 bytes of a sprite project's first frame: 21 rows of 24 values (standard, a bit each)
// or of 12 values ("multicolor", two bits each).
std::vector<std::uint8_t> spriteProjectBytes(std::string_view path, std::string_view json);

// "$00, $3C, $7E".
std::string formatC64Bytes(const std::vector<std::uint8_t>& bytes);

struct ExampleAssets {
  std::vector<std::uint8_t> alienGlyphA, alienGlyphB, explosionGlyph;
  std::vector<std::uint8_t> player, bullet, bomb;
};

// The seven lines of the C64 example game's generated include.
std::string exampleAssetInclude(const ExampleAssets& assets);

}  // namespace marrow::core
