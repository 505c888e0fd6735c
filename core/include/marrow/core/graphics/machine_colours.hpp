// The colours the sprite workshops show and convert pictures against: the NES PPU table, the
// GTIA/MARIA colour bytes (hue in the upper nibble, luminance in the lower) with their NTSC
// look, and the Apple II's fixed lo-res colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace marrow::core::graphics {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// index 0-63 (taken modulo 64).
Rgb nesPpuColour(int index);
std::string_view nesPpuName(int index);
// "$21 · Light blue".
std::string nesPpuLabel(int index);

// The sixteen hue names of the Atari colour byte's upper nibble.
std::string_view atariHueName(int hue);
// "$2A · Orange 10".
std::string atariColourLabel(int byte);
// The NTSC look of a GTIA or MARIA colour byte (the low bit of luminance is ignored, as the
// chips do).
Rgb atariNtscColour(int byte);

// Lo-res colours 0-15 ("Transparent", "Magenta", …) and their preview colours; 0 shows black.
std::string_view apple2LoresName(int index);
Rgb apple2LoresColour(int index);

// "#RRGGBB".
std::string cssColour(Rgb c);

}  // namespace marrow::core::graphics
