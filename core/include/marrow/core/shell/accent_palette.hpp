// The colour maths of the highlight colour: conversions, the contrast-based ink choice and the
// accent palette derived from one highlight, with the light theme's deepening of accents.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::shell {

inline constexpr std::string_view kDefaultHighlight = "#f0b44d";
inline constexpr std::string_view kDarkInk = "#18120a";
inline constexpr std::string_view kLightInk = "#f5f1e6";

struct Rgb {
  double r, g, b;  // 0 to 255
};
struct Hsl {
  double h, s, l;  // h in degrees 0 to 360, s and l 0 to 1
};
struct Hsv {
  double h, s, v;
};

// "#rrggbb" (or "rrggbb", any case) only.
std::optional<Rgb> parseHex(std::string_view hex);
// Channels rounded and clamped, lower-case.
std::string toHex(const Rgb& rgb);
Hsl toHsl(const Rgb& rgb);
Rgb fromHsl(const Hsl& hsl);
Hsv toHsv(const Rgb& rgb);
Rgb fromHsv(const Hsv& hsv);

double relativeLuminance(const Rgb& rgb);
double contrastRatio(const Rgb& a, const Rgb& b);
// The dark or the light ink, whichever reads better on the colour; a tie gives the dark ink.
std::string inkFor(const Rgb& colour);

enum class Theme { Dark, Light };
enum class Role { Ink, Accent, Line, Tint };

// The light theme's lightness for a role (not for the ink).
double remapLightness(double lightness, Role role);

struct PaletteEntry {
  std::string_view name;  // the style value, used as the custom property "--{name}"
  std::string_view base;  // its colour in the stock amber palette
  Role role;
  double weight;
};
std::span<const PaletteEntry> paletteEntries();

inline constexpr std::string_view kSoftAccentName = "accent-soft";
inline constexpr std::string_view kMainAccentName = "accent-main";

// The overrides for the highlight in the theme, name -> "#rrggbb": every palette entry, then
// the soft and the main accent. None for the default highlight in the dark theme, where the
// stock palette applies. The highlight is normalised first.
std::optional<Json> accentOverrides(std::string_view highlight, Theme theme);

}  // namespace marrow::core::shell
