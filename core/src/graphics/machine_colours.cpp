/*
 * Gives preview colours and names for NES, Atari and Apple II colour numbers. Colours are looked
 * up as packed numbers, and `rgbOf` splits them into channels. Masks and byte casts first bring
 * the number into 0 to 63, 0 to 255 or 0 to 15.
 */
#include "marrow/core/graphics/machine_colours.hpp"

#include "marrow/core/graphics/atari7800_palettes.hpp"
#include "marrow/core/graphics/nes_tilemap.hpp"

namespace marrow::core::graphics {
namespace {

struct Named {
  std::uint32_t rgb;
  const char* name;
};

constexpr Named kLores[16] = {
    {0x000000, "Transparent"}, {0xDD0033, "Magenta"},   {0x000099, "Dark blue"}, {0xDD22DD, "Purple"},
    {0x007722, "Dark green"},  {0x555555, "Dark grey"}, {0x2222FF, "Blue"},      {0x66AAFF, "Light blue"},
    {0x885500, "Brown"},       {0xFF6600, "Orange"},    {0xAAAAAA, "Grey"},      {0xFF9988, "Pink"},
    {0x11DD00, "Green"},       {0xFFFF00, "Yellow"},    {0x44FF99, "Aqua"},      {0xFFFFFF, "White"},
};

}  // namespace

// Each cast keeps the lowest eight bits after the shift: 0xDD0033 gives 221, 0 and 51.
Rgb rgbOf(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The mask wraps rather than fails, so 64 gives the same colour as 0.
Rgb nesPpuColour(int index) { return rgbOf(nesColourRgb(index & 63)); }
std::string atariColourLabel(int byte) { return mariaColourLabel(static_cast<std::uint8_t>(byte)); }
Rgb atariNtscColour(int byte) { return rgbOf(mariaPreviewRgb(static_cast<std::uint8_t>(byte))); }

std::string_view apple2LoresName(int index) { return kLores[index & 15].name; }
Rgb apple2LoresColour(int index) { return rgbOf(kLores[index & 15].rgb); }

}  // namespace marrow::core::graphics
