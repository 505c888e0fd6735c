// The Atari Sprite Workshop's rules (Atari 8-bit and 5200): the `.atari8sprite.json` file of one
// Player/Missile object (16 rows of 8 pixels for a player, of 1 for a missile), its GTIA colour
// byte, width and fifth-player flag, the row packing, picture import and the `sprites` include.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/graphics/cell_frames.hpp"

namespace marrow::core::graphics {

constexpr std::size_t kAtariRows = 16;
constexpr std::size_t kAtariMaxFrames = 256;

enum class PmSize { Normal, Double, Quad };
std::string_view pmSizeName(PmSize size);   // "normal"
std::string_view pmSizeLabel(PmSize size);  // "Normal · 8 clocks"

struct AtariSprite {
  int spriteId = 0;  // 0-3 players, 4-7 missiles
  int colour = 0x2A;
  PmSize size = PmSize::Normal;
  bool fifthPlayer = false;
  std::vector<CellFrame> frames;  // 16 rows of atariWidth(spriteId) values 0-1
  bool operator==(const AtariSprite&) const = default;
};

bool isMissile(int spriteId);
std::size_t atariWidth(int spriteId);         // 8 or 1
std::string atariObjectLabel(int spriteId);   // "Player 2", "Missile 0"
std::string atariObjectSymbol(int spriteId);  // "PMG_PLAYER2", "PMG_MISSILE0"

AtariSprite newAtariSprite();  // player 0, colour $2A, normal width, two blank frames
// Throws AssetError with the file's sentences.
AtariSprite readAtariSprite(std::string_view text);
AtariSprite readAtariSpriteDocument(const Json& document);
std::string writeAtariSprite(const AtariSprite& sprite);
Json atariSpriteJson(const AtariSprite& sprite);

// Another object: between a player and a missile the frames are reshaped (a lit missile row is
// the player's two leftmost pixels, the width of its two colour clocks; a player row lights the
// missile when any of its pixels is lit).
AtariSprite withObject(const AtariSprite& sprite, int spriteId);

// One byte a row: a player's pixels with bit 7 leftmost; a missile row is $03 when lit.
std::vector<std::uint8_t> packAtariFrame(const CellFrame& frame, int spriteId);

// A picture into one frame of the sprite's shape: a cell is lit when it is not dark.
CellFrame atariPictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                              int spriteId);

struct AtariSpriteSource {
  std::string fileName;
  AtariSprite sprite;
};
std::string atariSpriteLabel(std::string_view fileName);
std::string atariSpriteInclude(const std::vector<AtariSpriteSource>& sprites);

}  // namespace marrow::core::graphics
