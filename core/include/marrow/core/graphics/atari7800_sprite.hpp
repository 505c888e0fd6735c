// The Atari 7800 Sprite Workshop's rules: the `.atari7800sprite.json` file (8 × 8 one-bit API
// shapes or custom kernel objects in one of six MARIA modes), the objects' geometry, the MARIA
// byte packing, picture import and the `sprites` include with its shared palette loaders. The
// eight palettes are the project's (see atari7800_palettes.hpp); a sprite keeps a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/graphics/atari7800_palettes.hpp"
#include "marrow/core/graphics/cell_frames.hpp"

namespace marrow::core::graphics {

enum class MariaMode { M160A, M160B, M320A, M320B, M320C, M320D };

struct MariaModeInfo {
  MariaMode mode;
  const char* name;  // "160A"
  int readMode, writeMode, bitsPerPixel, screenPixelsPerByte, screenPixelsPerArtPixel, entries;
  int k;             // cells or pixel pairs a byte holds
  bool oneBit;       // carries depth-1 art only
  const char* note;  // the panel's and the export's one line
};
const MariaModeInfo& mariaMode(MariaMode mode);
std::optional<MariaMode> mariaModeNamed(std::string_view name);
const std::vector<MariaModeInfo>& mariaModes();

constexpr std::size_t k7800MaxFrames = 256;

struct Atari7800Animation {
  std::string name;
  std::vector<int> frames;
  double fps = 0;
};

struct Atari7800Sprite {
  bool kernel = false;  // output "kernel"; else "api"
  int cellCols = 1, cellRows = 1;
  int depth = 1;
  MariaMode mode = MariaMode::M160A;
  // A file written before modes existed has no `mode` and numbers its two-bit values apart (see
  // packing); it keeps both until a mode is chosen, so a built image does not change.
  bool olderNumbering = false;
  std::vector<CellFrame> frames;  // (cellRows × 8) rows of (cellCols × 8) values
  int palette = 0;
  MariaPalettes palettes = palettesOf(defaultColourRam());
  std::optional<Json> animations;  // kept and written unchanged
  bool operator==(const Atari7800Sprite&) const = default;
};

int artWidth(const Atari7800Sprite& s);
int artHeight(const Atari7800Sprite& s);
int bytesPerRow(const Atari7800Sprite& s);
int screenWidth(const Atari7800Sprite& s);

// An API shape: 8 × 8 at depth 1, two blank frames, palette 0, the default palettes.
Atari7800Sprite newAtari7800Sprite(bool kernel = false);
// Throws AssetError with the first rule the file breaks.
Atari7800Sprite readAtari7800Sprite(std::string_view text);
Atari7800Sprite readAtari7800SpriteDocument(const Json& document);
std::string writeAtari7800Sprite(const Atari7800Sprite& sprite);
Json atari7800SpriteJson(const Atari7800Sprite& sprite);
std::vector<Atari7800Animation> animationsOf(const Atari7800Sprite& sprite);

// Choosing a mode on an older file renumbers its values so they pack as before.
Atari7800Sprite withMode(const Atari7800Sprite& sprite, MariaMode mode);

// API: eight bytes, bit 7 leftmost, lit when non-zero. Kernel: bytesPerRow bytes a row, top to
// bottom.
std::vector<std::uint8_t> pack7800Frame(const Atari7800Sprite& sprite, const CellFrame& frame);

// A picture into one frame: depth 1 lights the cells that are not dark; depth 2 takes the nearest
// of the selected palette's three colours, dark cells 0.
CellFrame atari7800PictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                                  const Atari7800Sprite& sprite);

struct Atari7800SpriteSource {
  std::string fileName;
  Atari7800Sprite sprite;
};
std::string atari7800SpriteLabel(std::string_view fileName);
// `includeName` names the palette loaders ("atari7800-sprites.mbi" → ATARI7800_SPRITES).
std::string atari7800SpriteInclude(const std::vector<Atari7800SpriteSource>& sprites, std::string_view includeName);

}  // namespace marrow::core::graphics
