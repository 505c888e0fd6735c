/*
 * Recolours the interface accent palette from one highlight colour. The stock palette is a table
 * of hex colours with a role and a weight. accentOverrides measures how the highlight differs from
 * the stock amber in hue, saturation and lightness, applies that difference to each non-ink entry,
 * and for the light theme remaps lightness by role. The conversions between hex, RGB, HSL and HSV
 * support this, with RGB channels running from 0 to 255, hue in degrees and the other parts from 0
 * to 1.
 */
#include "marrow/core/shell/accent_palette.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "marrow/core/shell/settings.hpp"

namespace marrow::core::shell {
namespace {

// The default amber's saturation and lightness, which the stock palette was drawn around.
constexpr double kBaseSaturation = 0.84;
constexpr double kBaseLightness = 0.616;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Returns -1 for a character that is not a hex digit, which parseHex turns into a failed parse.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the sRGB transfer curve, giving linear light from 0 to 1 as the luminance weights
// require. Near black the curve is a straight line, hence the two cases.
double linear(double channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

using R = Role;
// The stock amber look: one ink, 33 accents (20 strong, 13 pale), 19 lines and 20 tints.
constexpr std::array<PaletteEntry, 73> kEntries{{
    {"accent-ink", kDarkInk, R::Ink, 0},
    {"accent", "#f0b44d", R::Accent, 1},
    {"accent-hover", "#f6c465", R::Accent, 1},
    {"accent-active", "#dc9c38", R::Accent, 1},
    {"accent-strong", "#e6a23c", R::Accent, 1},
    {"accent-muted", "#b79954", R::Accent, 1},
    {"accent-text", "#f2bf63", R::Accent, 1},
    {"accent-link", "#f4c26a", R::Accent, 1},
    {"accent-link-hover", "#ffd27c", R::Accent, 1},
    {"accent-focus", "#efb24a", R::Accent, 1},
    {"accent-caret", "#f7c35c", R::Accent, 1},
    {"accent-tab", "#eeb04c", R::Accent, 1},
    {"accent-tab-bar", "#e9a940", R::Accent, 1},
    {"accent-badge", "#e4a847", R::Accent, 1},
    {"accent-progress", "#d8a04a", R::Accent, 1},
    {"accent-slider", "#f1b955", R::Accent, 1},
    {"accent-check", "#e8ad48", R::Accent, 1},
    {"accent-marker", "#c9913f", R::Accent, 1},
    {"accent-icon", "#d6a655", R::Accent, 1},
    {"accent-heading", "#e9bb6a", R::Accent, 1},
    {"accent-selection-border", "#c58e3e", R::Accent, 1},
    {"accent-soft-text", "#ffd16b", R::Accent, 0.55},
    {"accent-pale", "#f8dca0", R::Accent, 0.55},
    {"accent-glow", "#ffc85a", R::Accent, 0.55},
    {"accent-bright", "#ffe08f", R::Accent, 0.55},
    {"accent-status", "#f3c879", R::Accent, 0.55},
    {"accent-number", "#f6cf85", R::Accent, 0.55},
    {"accent-chip-text", "#fbd98f", R::Accent, 0.55},
    {"accent-hint", "#e1c28a", R::Accent, 0.55},
    {"accent-done", "#ffd77f", R::Accent, 0.55},
    {"accent-code", "#f0c98a", R::Accent, 0.55},
    {"accent-quote", "#d9bb82", R::Accent, 0.55},
    {"accent-tooltip", "#fbe1a9", R::Accent, 0.55},
    {"accent-title", "#ffdc8a", R::Accent, 0.55},
    {"line", "#4b3c25", R::Line, 0.45},
    {"line-strong", "#6b5230", R::Line, 0.45},
    {"line-soft", "#3f3322", R::Line, 0.45},
    {"line-focus", "#8a6a38", R::Line, 0.45},
    {"line-tab", "#5a4529", R::Line, 0.45},
    {"line-button", "#66502f", R::Line, 0.45},
    {"line-input", "#4f3f27", R::Line, 0.45},
    {"line-input-hover", "#5e4a2c", R::Line, 0.45},
    {"line-panel", "#453722", R::Line, 0.45},
    {"line-card", "#524127", R::Line, 0.45},
    {"line-chip", "#5c4829", R::Line, 0.45},
    {"line-divider", "#3a2f1f", R::Line, 0.45},
    {"line-table", "#463824", R::Line, 0.45},
    {"line-menu", "#514028", R::Line, 0.45},
    {"line-scroll", "#5a482d", R::Line, 0.45},
    {"line-selection", "#7a5c2e", R::Line, 0.45},
    {"line-badge", "#6e5430", R::Line, 0.45},
    {"line-quote", "#5f4a2a", R::Line, 0.45},
    {"line-code", "#40331f", R::Line, 0.45},
    {"tint", "#1d1a13", R::Tint, 0.3},
    {"tint-hover", "#272014", R::Tint, 0.3},
    {"tint-active", "#2f2616", R::Tint, 0.3},
    {"tint-selected", "#342918", R::Tint, 0.3},
    {"tint-row", "#1f1a11", R::Tint, 0.3},
    {"tint-row-hover", "#261f14", R::Tint, 0.3},
    {"tint-tab", "#221c12", R::Tint, 0.3},
    {"tint-button", "#2b2215", R::Tint, 0.3},
    {"tint-button-hover", "#33291a", R::Tint, 0.3},
    {"tint-chip", "#2a2216", R::Tint, 0.3},
    {"tint-badge", "#3a2d17", R::Tint, 0.3},
    {"tint-input", "#1a160f", R::Tint, 0.3},
    {"tint-menu", "#241e14", R::Tint, 0.3},
    {"tint-menu-hover", "#2e2517", R::Tint, 0.3},
    {"tint-card", "#201b13", R::Tint, 0.3},
    {"tint-code", "#1c1811", R::Tint, 0.3},
    {"tint-quote", "#231d12", R::Tint, 0.3},
    {"tint-selection", "#3b2e18", R::Tint, 0.3},
    {"tint-match", "#40311a", R::Tint, 0.3},
    {"tint-drop", "#2c2418", R::Tint, 0.3},
}};

// Sits outside the table, so paletteEntries does not list it; accentOverrides derives it
// separately.
constexpr PaletteEntry kSoftAccent{kSoftAccentName, "#bf8332", R::Line, 0.45};

// The highlight's difference from the stock amber, computed once and applied to each entry. Hue is
// replaced outright, saturation is scaled and lightness is shifted.
struct Derivation {
  double hue;
  double saturationFactor;
  double lightnessOffset;
  Theme theme;

  // A highlight with saturation 0.42 gives a factor of 0.42 / 0.84 = 0.5, so a base saturation of
  // 0.6 becomes 0.3. A lightness offset of -0.1 moves an entry of weight 0.45 by -0.045, so
  // low-weight entries stay nearer their stock lightness.
  std::string entry(const PaletteEntry& e) const {
    // The result is dereferenced unchecked, so each base passed in must be a valid six-digit hex
    // colour.
    const Hsl base = toHsl(*parseHex(e.base));
    const double s = clamp01(base.s * saturationFactor);
    const double l = base.l + lightnessOffset * e.weight;
    return toHex(fromHsl({hue, s, theme == Theme::Dark ? clamp01(l) : remapLightness(l, e.role)}));
  }
};

}  // namespace

// The leading '#' is optional, but exactly six digits must follow; three-digit shorthand and alpha
// forms return nullopt.
std::optional<Rgb> parseHex(std::string_view hex) {
  if (hex.starts_with('#')) hex.remove_prefix(1);
  if (hex.size() != 6) return std::nullopt;
  std::array<double, 3> channels{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int hi = hexDigit(hex[2 * i]);
    const int lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "b4" gives 11 * 16 + 4 = 180.
    channels[i] = hi * 16 + lo;
  }
  return Rgb{channels[0], channels[1], channels[2]};
}

std::string toHex(const Rgb& rgb) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (double channel : {rgb.r, rgb.g, rgb.b}) {
    // Clamping before rounding keeps v within 0 to 255, so both digit lookups stay inside the
    // table.
    const int v = static_cast<int>(std::lround(std::clamp(channel, 0.0, 255.0)));
    out += kDigits[v / 16];
    out += kDigits[v % 16];
  }
  return out;
}

Hsl toHsl(const Rgb& rgb) {
  const double r = rgb.r / 255, g = rgb.g / 255, b = rgb.b / 255;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double l = (max + min) / 2;
  const double d = max - min;
  // Greys have no hue, so it is reported as 0. Returning here also avoids dividing by zero below,
  // both for the hue and for black or white in the saturation.
  if (d == 0) return {0, 0, l};
  const double s = d / (1 - std::abs(2 * l - 1));
  double h;
  if (max == r) {
    // Adding 6 before the remainder keeps reds that lean to blue positive: -0.5 becomes 5.5, which
    // is 330 degrees.
    h = std::fmod((g - b) / d + 6, 6);
  } else if (max == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  return {h * 60, s, l};
}

// Builds the colour from its chroma c, the second-largest part x and an offset m that is added to
// all three channels to reach the wanted lightness.
Rgb fromHsl(const Hsl& hsl) {
  const double c = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
  // The double remainder brings any finite hue into one turn, so -30 becomes 330. Dividing by 60
  // then gives the sector number used by the switch.
  const double hp = std::fmod(std::fmod(hsl.h, 360) + 360, 360) / 60;
  const double x = c * (1 - std::abs(std::fmod(hp, 2) - 1));
  const double m = hsl.l - c / 2;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hp)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return {(r + m) * 255, (g + m) * 255, (b + m) * 255};
}

Hsv toHsv(const Rgb& rgb) {
  const double r = rgb.r / 255, g = rgb.g / 255, b = rgb.b / 255;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const Hsl hsl = toHsl(rgb);
  // Black has no maximum to divide by, so its saturation is set to 0.
  return {hsl.h, max == 0 ? 0 : (max - min) / max, max};
}

// Goes through HSL: value 1 with saturation 0.5 gives c = 0.5, lightness 0.75 and HSL saturation
// 0.25 / 0.25 = 1.
Rgb fromHsv(const Hsv& hsv) {
  const double c = hsv.v * hsv.s;
  const double l = hsv.v - c / 2;
  // At lightness 0 or 1 the divisor would be zero, and the colour is black or white whatever the
  // saturation.
  const double s = (l == 0 || l == 1) ? 0 : (hsv.v - l) / std::min(l, 1 - l);
  return fromHsl({hsv.h, s, l});
}

double relativeLuminance(const Rgb& rgb) {
  return 0.2126 * linear(rgb.r) + 0.7152 * linear(rgb.g) + 0.0722 * linear(rgb.b);
}

double contrastRatio(const Rgb& a, const Rgb& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The lighter colour goes on top, so argument order does not matter; the ratio runs from 1 for
  // equal luminance to 21 for black against white.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string inkFor(const Rgb& colour) {
  const double dark = contrastRatio(colour, *parseHex(kDarkInk));
  const double light = contrastRatio(colour, *parseHex(kLightInk));
  // A tie keeps the dark ink.
  return std::string(light > dark ? kLightInk : kDarkInk);
}

// Maps a dark-theme lightness to its light-theme counterpart. Each role's target range runs the
// other way, so lighter accents come out darker: accent 0.68 lies halfway from 0.52 to 0.84 and
// becomes 0.40 - 0.5 * 0.18 = 0.31.
double remapLightness(double l, Role role) {
  struct Range {
    double from0, from1, to0, to1, min, max;
  };
  Range r{};
  switch (role) {
    case Role::Accent:
      r = {0.52, 0.84, 0.40, 0.22, 0.22, 0.48};
      break;
    case Role::Line:
      r = {0.22, 0.39, 0.80, 0.62, 0.55, 0.88};
      break;
    case Role::Tint:
      r = {0.09, 0.18, 0.95, 0.86, 0.82, 0.96};
      break;
    case Role::Ink:
      // Ink has no range, so it returns early; the zeroed range would make the division below 0 /
      // 0 or worse.
      return clamp01(l);
  }
  const double a = (l - r.from0) / (r.from1 - r.from0);
  // Input outside the source range extrapolates before the clamp: accent 0.36 gives 0.49, which is
  // held to 0.48.
  return std::clamp(r.to0 + a * (r.to1 - r.to0), r.min, r.max);
}

std::span<const PaletteEntry> paletteEntries() { return kEntries; }

// Returns nullopt when the stock palette already fits, which is only the default highlight in the
// dark theme. The light theme needs overrides even for the default, because its lightness values
// are remapped.
std::optional<Json> accentOverrides(std::string_view highlight, Theme theme) {
  const std::string hex = normaliseColour(Json(std::string(highlight)));
  if (hex == kDefaultHighlight && theme == Theme::Dark) return std::nullopt;
  // Relies on normaliseColour returning a colour that parseHex accepts.
  const Rgb rgb = *parseHex(hex);
  const Hsl hsl = toHsl(rgb);
  // The saturation and lightness differences are measured against the stock amber, while the hue
  // is passed as an absolute angle.
  const Derivation derive{hsl.h, hsl.s / kBaseSaturation, hsl.l - kBaseLightness, theme};
  Json out = Json::object();
  // The main accent is stored after this loop, so its value wins over a derived entry with the
  // same name.
  for (const PaletteEntry& e : kEntries) {
    if (e.role == Role::Ink) {
      // The light theme uses light ink throughout, as its accents are deepened; the dark theme
      // picks whichever ink contrasts more with the highlight.
      out[std::string(e.name)] = theme == Theme::Light ? std::string(kLightInk) : inkFor(rgb);
    } else {
      out[std::string(e.name)] = derive.entry(e);
    }
  }
  out[std::string(kSoftAccentName)] = derive.entry(kSoftAccent);
  // The main accent is the highlight itself, except that the light theme deepens it the way
  // it deepens every accent, so it stays legible as text on pale panels.
  out[std::string(kMainAccentName)] =
      theme == Theme::Dark ? hex
                           : toHex(fromHsl({hsl.h, hsl.s, remapLightness(hsl.l, Role::Accent)}));
  return out;
}

}  // namespace marrow::core::shell
