// The Apple II Graphics Workshop's rules: the `.apple2graphics.json` file (and the older
// `.apple2lores.json`), hi-res and lo-res drawing areas, presets, resizing, picture import and the
// marrowBASIC data text the workshop copies to the clipboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/graphics/cell_frames.hpp"

namespace marrow::core::graphics {

enum class Apple2Mode { Hgr, BitmapLores, LgrMixed };
std::string_view apple2ModeName(Apple2Mode mode);  // "HGR", "BITMAP_LORES", "LGR_MIXED"
bool isHires(Apple2Mode mode);
// The drawing area's limits and the screen width the advance is bounded by.
int apple2MaxWidth(Apple2Mode mode);   // 280 or 40
int apple2MaxHeight(Apple2Mode mode);  // 192, 48 or 40

constexpr std::size_t kApple2MaxFrames = 256;

struct Apple2Graphics {
  Apple2Mode mode = Apple2Mode::Hgr;
  int width = 14, height = 8;
  std::vector<CellFrame> frames;  // height rows of width values: 0-1 hi-res, 0-15 lo-res
  std::string assetType = "sprite";  // "sprite", "tile" or "bitmap"
  int anchorX = 0, anchorY = 0;
  int advanceX = 22;
  int hgrPhase = 0;
  bool operator==(const Apple2Graphics&) const = default;
};

struct Apple2Preset {
  std::string id, label;
  Apple2Mode mode;
  int width, height, frames, advance;
  std::string assetType;
};
const std::vector<Apple2Preset>& apple2Presets();
// The preset's blank asset; absent for an unknown id.
std::optional<Apple2Graphics> apple2FromPreset(std::string_view id);

// Throws AssetError: "Invalid Apple II lo-res project file." for text that is not JSON, else
// "Invalid Apple II graphics project file.".
Apple2Graphics readApple2Graphics(std::string_view text);
Apple2Graphics readApple2GraphicsDocument(const Json& document);
std::string writeApple2Graphics(const Apple2Graphics& graphics);
Json apple2GraphicsJson(const Apple2Graphics& graphics);

// A new drawing area within the mode's limits (clamped): cells keep their place, new ones are
// blank, the anchor stays inside and the advance within the screen.
Apple2Graphics resizeApple2(const Apple2Graphics& graphics, int width, int height);

// A picture into one frame of the area: hi-res cells are set when not dark; lo-res cells take the
// nearest of colours 1-15, dark ones are transparent.
CellFrame apple2PictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                               const Apple2Graphics& graphics);

// "A", "B", then the frame number.
std::string apple2FrameName(std::size_t index);
// The "Export MarrowBASIC data" text, ending in one line feed.
std::string apple2Export(const Apple2Graphics& graphics);

}  // namespace marrow::core::graphics
