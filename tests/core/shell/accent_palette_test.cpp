// The highlight colour's maths: conversions, ink choice, light-theme remap and the palette.
#include "marrow/core/shell/accent_palette.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::shell;

// Checks colour calculations from the bottom up: hex text to RGB, HSL and HSV and back, the ink
// that reads best on a colour, the lightness remap for the light theme, and then the full set of
// overrides that combines them. The last test repeats part of this through callApi, where a
// missing result becomes JSON null. Hues are in degrees, while saturation, lightness and value are
// fractions of 1.
TEST(AccentPalette, ConversionsRoundTripAndRound) {
  // The bytes are 240, 180 and 77. Hue is 60 * (180 - 77) / (240 - 77) = 37.914, and lightness is
  // (240 + 77) / 2 / 255 = 0.6216.
  const Hsl amber = toHsl(*parseHex("#f0b44d"));
  EXPECT_NEAR(amber.h, 37.914, 1e-3);
  EXPECT_NEAR(amber.s, 0.8446, 1e-4);
  EXPECT_NEAR(amber.l, 0.6216, 1e-4);
  // Black, white and grey have no hue of their own, so they check that zero saturation survives
  // the trip. Comparing text catches a channel that is off by one.
  for (const char* hex :
       {"#f0b44d", "#000000", "#ffffff", "#808080", "#5b9cf5", "#ff00ff", "#01fe02", "#e7d352"}) {
    EXPECT_EQ(toHex(fromHsl(toHsl(*parseHex(hex)))), hex);
    EXPECT_EQ(toHex(fromHsv(toHsv(*parseHex(hex)))), hex);
  }
  // The largest channel is 0.8 * 255 = 204 (cc) and the smallest half of that, 102 (66). Hue 210
  // is midway between cyan and blue, which puts green midway too, at 153 (99).
  EXPECT_EQ(toHex(fromHsv({210, 0.5, 0.8})), "#6699cc");
  EXPECT_EQ(toHex(fromHsv({360, 1, 1})), "#ff0000");
  // Channels are rounded and held within 0 to 255: -3 gives 00, 255.6 gives ff, and 127.5 rounds
  // up to 128, which is 80.
  EXPECT_EQ(toHex({-3, 255.6, 127.5}), "#00ff80");
  EXPECT_FALSE(parseHex("#abc"));
  EXPECT_FALSE(parseHex("#abcdeg"));
}

TEST(AccentPalette, InkFollowsContrast) {
  EXPECT_NEAR(contrastRatio(*parseHex("#000000"), *parseHex("#ffffff")), 21, 1e-9);
  // The three greys bracket the point where the better ink changes from dark to light.
  const struct {
    const char* colour;
    const char* ink;
  } cases[] = {
      {"#ffff00", "#18120a"},                          // bright yellow
      {"#e7d352", "#18120a"},                          // Lemon
      {"#1030a0", "#f5f1e6"},                          // deep blue
      {"#5b9cf5", "#18120a"}, {"#777777", "#18120a"},  // 4.15 against 3.97
      {"#767676", "#18120a"},                          // 4.09 against 4.02
      {"#707070", "#f5f1e6"},
  };
  for (const auto& c : cases) EXPECT_EQ(inkFor(*parseHex(c.colour)), c.ink) << c.colour;
}

TEST(AccentPalette, LightThemeRemapByRole) {
  // The cases for a role fit a falling line with a stop at both ends. For Accent, 0.68 is midway
  // between 0.52 and 0.84, so it gives 0.31, midway between 0.40 and 0.22; at 0.95 the line would
  // reach about 0.158, but the result stops at 0.22.
  const struct {
    double l;
    Role role;
    double expected;
  } cases[] = {
      {0.52, Role::Accent, 0.40}, {0.84, Role::Accent, 0.22}, {0.68, Role::Accent, 0.31},
      {0.30, Role::Accent, 0.48}, {0.95, Role::Accent, 0.22}, {0.22, Role::Line, 0.80},
      {0.39, Role::Line, 0.62},   {0.10, Role::Line, 0.88},   {0.60, Role::Line, 0.55},
      {0.09, Role::Tint, 0.95},   {0.18, Role::Tint, 0.86},   {0.0, Role::Tint, 0.96},
      {0.30, Role::Tint, 0.82},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(remapLightness(c.l, c.role), c.expected, 1e-9) << c.l;
  }
}

TEST(AccentPalette, EntriesHaveTheRolesAndWeights) {
  std::map<std::pair<Role, double>, int> counts;
  std::set<std::string_view> names;
  for (const PaletteEntry& e : paletteEntries()) {
    ++counts[{e.role, e.weight}];
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_TRUE(parseHex(e.base)) << e.name;
  }
  // The counts below add up to this total, 1 + 33 + 19 + 20 = 73, so an entry with another role or
  // weight would break one of them.
  EXPECT_EQ(paletteEntries().size(), 73u);
  EXPECT_EQ((counts[{Role::Ink, 0}]), 1);
  EXPECT_EQ((counts[{Role::Accent, 1}]) + (counts[{Role::Accent, 0.55}]), 33);
  EXPECT_GT((counts[{Role::Accent, 0.55}]), 0);
  EXPECT_EQ((counts[{Role::Line, 0.45}]), 19);
  EXPECT_EQ((counts[{Role::Tint, 0.3}]), 20);
}

TEST(AccentPalette, OverridesFromOneHighlight) {
  // The default amber in the dark theme is the stock palette.
  EXPECT_FALSE(accentOverrides("#f0b44d", Theme::Dark));
  EXPECT_FALSE(accentOverrides("F0B44D", Theme::Dark));

  // Expected values worked out independently from the rules (HSL, factor s/0.84, offset
  // l-0.616 × weight, role remap in the light theme).
  const struct {
    const char* highlight;
    Theme theme;
    std::map<std::string, std::string> values;
  } cases[] = {
      {"#5b9cf5",
       Theme::Dark,
       {{"accent-ink", "#18120a"},
        {"accent-muted", "#6189c0"},
        {"accent-soft-text", "#77b0ff"},
        {"line", "#273a53"},
        {"tint", "#151a21"},
        {"accent-soft", "#3071cb"},
        {"accent-main", "#5b9cf5"}}},
      {"#5b9cf5",
       Theme::Light,
       {{"accent-ink", "#f5f1e6"},
        {"accent-muted", "#365988"},
        {"accent-soft-text", "#003c8f"},
        {"line", "#b3c4db"},
        {"tint", "#eaedf2"},
        {"accent-soft", "#4681d3"},
        {"accent-main", "#09479b"}}},
      {"#e7d352",
       Theme::Dark,
       {{"accent-ink", "#18120a"}, {"accent-muted", "#b2a658"}, {"line", "#494427"}}},
      // The light theme overrides even the default, and deepens the main accent.
      {"#f0b44d",
       Theme::Light,
       {{"accent-muted", "#8e703b"},
        {"line", "#ddd0ba"},
        {"tint", "#f4f2ee"},
        {"accent-soft", "#d09e49"},
        {"accent-main", "#a16b0e"}}},
      {"#1030a0", Theme::Dark, {{"accent-ink", "#f5f1e6"}}},
  };
  for (const auto& c : cases) {
    const auto out = accentOverrides(c.highlight, c.theme);
    ASSERT_TRUE(out) << c.highlight;
    EXPECT_EQ(out->size(), 75u);
    for (const auto& [name, value] : c.values) {
      EXPECT_EQ((*out)[name], value) << c.highlight << " " << name;
    }
  }
  // A grey highlight greys every entry.
  const auto grey = accentOverrides("#808080", Theme::Dark);
  // Grey has saturation 0, so the factor s/0.84 is 0 and the entries lose their colour. The ink is
  // skipped because it is one of two fixed colours, neither of them grey.
  for (const auto& [name, value] : grey->items()) {
    if (name == "accent-ink") continue;
    const Rgb rgb = *parseHex(value.get<std::string>());
    EXPECT_TRUE(rgb.r == rgb.g && rgb.g == rgb.b) << name << " " << value;
  }
}

TEST(AccentPalette, PickerCallsKeepTheirHueAtZeroSaturation) {
  const auto value = [](std::string_view name, const Json& args) {
    const Json out = Json::parse(callApi(name, args.dump()));
    EXPECT_TRUE(out["ok"].get<bool>()) << out.dump();
    return out["value"];
  };
  EXPECT_EQ(value("hsvToHex", {{"h", 210}, {"s", 0.5}, {"v", 0.8}}), "#6699cc");
  // Hue -150 wraps to 210 and saturation 2 is held at 1, so red drops to 0 and green to half of
  // cc.
  EXPECT_EQ(value("hsvToHex", {{"h", -150}, {"s", 2}, {"v", 0.8}}), "#0066cc");
  // A grey set from outside keeps the picker's hue; a colour it cannot make resets it.
  const Json kept = value("pickerHsv", {{"colour", "#808080"}, {"h", 210}, {"s", 0.5}});
  EXPECT_EQ(kept["h"], 210);
  EXPECT_EQ(kept["s"], 0);
  EXPECT_NEAR(kept["v"].get<double>(), 128.0 / 255, 1e-9);
  // Hue 210.1 at saturation 0.5 still rounds to #6699cc (green comes to about 152.8), so the
  // picker keeps its own hue and does not jump to 210.
  const Json same = value("pickerHsv", {{"colour", "#6699cc"}, {"h", 210.1}, {"s", 0.5}});
  EXPECT_NEAR(same["h"].get<double>(), 210.1, 1e-9);
  const Json reset = value("pickerHsv", {{"colour", "#ff0000"}, {"h", 210}, {"s", 0.5}});
  EXPECT_EQ(reset["h"], 0);
  EXPECT_EQ(reset["s"], 1);
  EXPECT_EQ(value("highlightInk", {{"colour", "#ffff00"}}), "#18120a");
  EXPECT_EQ(value("accentOverrides", {{"highlight", "#f0b44d"}, {"theme", "dark"}}), nullptr);
  EXPECT_EQ(value("accentOverrides", {{"highlight", "#5b9cf5"}, {"theme", "light"}})["accent-main"],
            "#09479b");
  EXPECT_FALSE(
      Json::parse(callApi("accentOverrides", R"({"highlight":"#fff","theme":"dim"})"))["ok"]
          .get<bool>());
}
