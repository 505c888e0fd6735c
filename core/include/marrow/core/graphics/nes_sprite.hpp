// The NES Sprite Workshop's rules: the `.nessprite.json` file (8 × 8 two-bitplane frames, the
// sprite's sub-palette, its CHR tile index and the four sprite sub-palettes), the 16-byte CHR
// packing, picture import and the `sprites` include with its shared palette loaders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/graphics/cell_frames.hpp"

namespace marrow::core::graphics {

constexpr std::size_t kNesSide = 8;
// One CHR table holds 256 tiles; a sheet with more frames could not be uploaded.
constexpr std::size_t kNesMaxFrames = 256;

using NesSpritePalettes = std::array<std::array<int, 3>, 4>;  // PPU indices 0-63
NesSpritePalettes defaultNesSpritePalettes();

struct NesSprite {
  std::vector<CellFrame> frames;  // 8 rows of 8 values 0-3; 0 is transparent
  int palette = 0;                // the sub-palette 0-3 the sprite uses
  int tileIndex = 0;              // 0-255
  NesSpritePalettes palettes = defaultNesSpritePalettes();
  bool operator==(const NesSprite&) const = default;
};

NesSprite newNesSprite();  // two blank frames, palette 0, tile 0, the default palettes
// Throws AssetError with the file's sentences.
NesSprite readNesSprite(std::string_view text);
NesSprite readNesSpriteDocument(const Json& document);
std::string writeNesSprite(const NesSprite& sprite);
Json nesSpriteJson(const NesSprite& sprite);

// Eight low-plane bytes (bit 7 − x holds the pixel's bit 0), then eight high-plane bytes.
std::array<std::uint8_t, 16> packNesTile(const CellFrame& frame);
CellFrame unpackNesTile(const std::uint8_t* bytes);

// A picture into one frame: dark cells are transparent, the others take the nearest of the
// sprite's three sub-palette colours.
CellFrame nesPictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                            const NesSprite& sprite);

struct NesSpriteSource {
  std::string fileName;  // "ship.nessprite.json"
  NesSprite sprite;
};
std::string nesSpriteLabel(std::string_view fileName);
std::string nesSpriteInclude(const std::vector<NesSpriteSource>& sprites);

}  // namespace marrow::core::graphics
