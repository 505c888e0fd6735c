// core.wasm calls of the settings: reading the stored record, the highlight colour's
// normalisation and picker conversions, the ink choice and the derived accent palette.
#include <algorithm>
#include <array>
#include <cmath>

#include "marrow/core/common/api.hpp"
#include "marrow/core/shell/accent_palette.hpp"
#include "marrow/core/shell/settings.hpp"
#include "marrow/core/shell/workshop_menu.hpp"

namespace marrow::core {
namespace {

using namespace shell;

// The code counts on args.fail not returning, since v would otherwise be dereferenced while null.
// The type is tested before get<double> so that the conversion runs only on a number; NaN and
// infinities are refused.
double numberOf(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) args.fail(key, "missing field");
  if (!v->is_number() || !std::isfinite(v->get<double>())) args.fail(key, "expected a number for");
  return v->get<double>();
}

// The match is exact, so "Dark" is refused. As in numberOf, args.fail must not return, because no
// value follows it.
Theme themeOf(const Args& args) {
  const std::string theme = args.string("theme");
  if (theme == "dark") return Theme::Dark;
  if (theme == "light") return Theme::Light;
  args.fail("theme", "expected \"dark\" or \"light\" for");
}

// A missing key is passed on as JSON null instead of failing. The result of parseHex is
// dereferenced unchecked, so normaliseColour has to yield a string parseHex accepts for whatever
// input it gets.
Rgb colourOf(const Args& args, std::string_view key) {
  return *parseHex(normaliseColour(args.find(key) ? *args.find(key) : Json()));
}

Json hsvJson(const Hsv& hsv) { return {{"h", hsv.h}, {"s", hsv.s}, {"v", hsv.v}}; }

// Hue wraps while saturation and value are clamped. fmod keeps the sign of its input, hence the
// added 360 and the second fmod: -30 becomes 330, and 360 becomes 0.
Hsv clampedHsv(double h, double s, double v) {
  return {std::fmod(std::fmod(h, 360) + 360, 360), std::clamp(s, 0.0, 1.0),
          std::clamp(v, 0.0, 1.0)};
}

// The picker's own hue and saturation survive a colour set from outside when they still give
// that colour, so a grey keeps the hue it was dragged from.
Json pickerHsv(const Args& args) {
  const Rgb colour = colourOf(args, "colour");
  const std::string hex = toHex(colour);
  const Hsv derived = toHsv(colour);
  // Both fields are needed; with either one missing, the values derived from the colour are used.
  if (args.find("h") && args.find("s")) {
    const double h = numberOf(args, "h");
    const double s = numberOf(args, "s");
    // The closest match to the picker's state is tried first. For #808080 with h 200 and s 0.5,
    // the first candidate is tinted and fails; the second takes the derived saturation 0 and keeps
    // hue 200. For black, where the value is 0, the first already matches and both survive. The
    // value itself comes from the colour in either case.
    for (const Hsv& kept : {clampedHsv(h, s, derived.v), clampedHsv(h, derived.s, derived.v)}) {
      // Comparing hex strings sets the tolerance at one colour step, so tiny floating-point
      // differences do not discard the picker's hue.
      if (toHex(fromHsv(kept)) == hex) return hsvJson(kept);
    }
  }
  return hsvJson(derived);
}

// The entries capture nothing, so whatever a call needs must come in through its args.
constexpr std::array kCalls{
    ApiCall{"normaliseColour",
            [](const Args& a) {
              return Json(normaliseColour(a.find("value") ? *a.find("value") : Json()));
            }},
    ApiCall{"defaultSettings", [](const Args&) { return defaultSettings(); }},
    ApiCall{"readSettings", [](const Args& a) { return readSettings(a.optionalString("text")); }},
    ApiCall{"accentOverrides",
            [](const Args& a) {
              // Going through colourOf and toHex gives accentOverrides a normalised colour however
              // the highlight was written. An empty result is reported as null.
              const auto out = accentOverrides(toHex(colourOf(a, "highlight")), themeOf(a));
              return out ? *out : Json(nullptr);
            }},
    ApiCall{"highlightInk", [](const Args& a) { return Json(inkFor(colourOf(a, "colour"))); }},
    ApiCall{"hsvToHex",
            [](const Args& a) {
              return Json(
                  toHex(fromHsv(clampedHsv(numberOf(a, "h"), numberOf(a, "s"), numberOf(a, "v")))));
            }},
    ApiCall{"pickerHsv", pickerHsv},
    ApiCall{"toolsMenu",
            [](const Args& a) {
              const ToolsMenu menu = toolsMenu(a.string("activeTarget"), a.strings("targets"),
                                               a.optionalBoolean("amigaEditors").value_or(false));
              // Starting from Json::array() makes an empty list come out as [] rather than null;
              // the options below need this too, as an entry may have none.
              Json entries = Json::array();
              for (const auto& e : menu.entries) {
                Json options = Json::array();
                for (const auto& o : e.options) {
                  options.push_back({{"family", o.family},
                                     {"workshop", o.workshop},
                                     {"machineLabel", o.machineLabel},
                                     {"variant", o.variant},
                                     {"machine", o.machine}});
                }
                entries.push_back({{"kind", e.kind},
                                   {"label", e.label},
                                   {"tooltip", e.tooltip},
                                   {"itemLabel", e.itemLabel},
                                   {"options", options}});
              }
              return Json{{"entries", entries},
                          {"musicDisabled", menu.musicDisabled},
                          {"amigaNote", menu.amigaNote},
                          {"greyedNote", menu.greyedNote}};
            }},
};

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const ApiCall> settingsCalls() { return kCalls; }

}  // namespace marrow::core
