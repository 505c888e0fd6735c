// The colours the sprite workshops show and convert pictures against, as RGB: the NES PPU table
// and the Atari colour bytes (GTIA and MARIA share hue and luminance nibbles and their NTSC
// look) come from the tile-map editors' tables; the Apple II's fixed lo-res colours live here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marrow::core::graphics {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb rgbOf(std::uint32_t rrggbb);

Rgb nesPpuColour(int index);  // 0-63
// "$2A · Orange 10" for a GTIA colour byte (MARIA's label reads the same).
std::string atariColourLabel(int byte);
Rgb atariNtscColour(int byte);

// Lo-res colours 0-15 ("Transparent", "Magenta", …) and their preview colours; 0 shows black.
std::string_view apple2LoresName(int index);
Rgb apple2LoresColour(int index);

}  // namespace marrow::core::graphics
