// The C64 Sprite Workshop's rules: the `.c64sprite.json` project with its lenient reader, the
// frame model and its edits, the native 63-byte pattern, image conversion and the `sprites`
// include text. The workshop screen, the command-line tool and the build's reader share them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/graphics/c64_packing.hpp"
#include "marrow/core/common/json_args.hpp"

namespace marrow::core::assets {

enum class SpriteMode { Standard, Multicolor };

constexpr std::size_t kSpriteRows = 21;
constexpr std::size_t kSpriteBytes = 63;
// More frames than this is not an animation anyone edits by hand, and each costs 63 bytes of
// the machine's memory; a file asking for more is refused rather than exported.
constexpr std::size_t kMaxSpriteFrames = 256;
// Images larger than this on either side are refused before any conversion.
constexpr std::size_t kMaxImageSide = 8192;

std::size_t spriteWidth(SpriteMode mode);  // cells per row: 24 or 12
std::string_view modeName(SpriteMode mode);

using SpriteRow = std::vector<std::uint8_t>;
using SpriteFrame = std::vector<SpriteRow>;  // kSpriteRows rows of spriteWidth(mode) cells 0..3

struct SpriteProject {
  SpriteMode mode = SpriteMode::Standard;
  std::vector<SpriteFrame> frames;
  int spriteColor = 7;
  int shared0 = 2;
  int shared1 = 3;
  bool expandX = false;
  bool expandY = false;
};

SpriteFrame blankFrame(SpriteMode mode);
SpriteProject newSpriteProject();  // standard, two blank frames, colours 7/2/3

// Reads a saved project, a lenient JSON object or raw sprite bytes. Throws AssetError with
// "Invalid C64 sprite data." or "Invalid C64 sprite project file.".
SpriteProject readSpriteProject(std::string_view text);
// The same rules for a document already parsed (the front end's calls hand it over as JSON).
SpriteProject readSpriteDocument(const nlohmann::ordered_json& document);
// Two-space JSON with a final line feed.
std::string writeSpriteProject(const SpriteProject& project);

std::array<std::uint8_t, kSpriteBytes> packFrame(const SpriteFrame& frame, SpriteMode mode);
SpriteFrame unpackFrame(const std::uint8_t* bytes, SpriteMode mode);
// "$00, $3C, ..." of the frame's 63 bytes.
std::string frameByteText(const SpriteFrame& frame, SpriteMode mode);

// Edits. Each returns the new frame list or frame; none touches colours.
std::vector<SpriteFrame> convertMode(const std::vector<SpriteFrame>& frames, SpriteMode from, SpriteMode to);
SpriteFrame flipX(const SpriteFrame& frame);
SpriteFrame floodFill(const SpriteFrame& frame, std::size_t row, std::size_t col, std::uint8_t value);

// RGBA pixels (width × height × 4 bytes) into one frame of the mode. Throws AssetError for an
// empty, oversized or short buffer.
SpriteFrame imageToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                         SpriteMode mode);

struct SpriteSource {
  std::string fileName;  // the asset's file name, e.g. "ship.c64sprite.json"
  SpriteProject project;
};

// The file name without `.c64sprite.json` / `.c64sprite`.
std::string spriteLabel(std::string_view fileName);
// The whole generated include for the sprites in order, ending in one line feed.
std::string spriteInclude(const std::vector<SpriteSource>& sprites);

// The export dialog's check of the typed include name: the name with ".mbi", or AssetError
// with the dialog's own sentence.
std::string spriteExportName(std::string_view typed);
// The writer's rule for a sprite include name (inside src/, ending in -sprites.mbi); absent
// when refused.
std::optional<std::string> spriteIncludeName(std::string_view typed);

}  // namespace marrow::core::assets
