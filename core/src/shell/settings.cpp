/*
 * Turns the stored settings text into a complete record. Reading starts from the defaults and
 * replaces a field when the stored value has a usable type, so missing or unreadable text simply
 * yields the defaults. Values under two older field names move to their present places, and fields
 * unknown here are copied across at the end.
 */
#include "marrow/core/shell/settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "marrow/core/project/text.hpp"
#include "marrow/core/shell/accent_palette.hpp"

namespace marrow::core::shell {
namespace {

constexpr std::array<std::string_view, 5> kPathFields = {
    "projectsRoot", "compilerPath", "assemblerPath", "nasmPath", "mameRomsPath"};

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNonBlankString(const Json* v) {
  return v && v->is_string() && !project::trim(v->get<std::string>()).empty();
}

}  // namespace

// Gives "#" and six lower-case digits, or the default colour for a non-string, a wrong length or a
// non-hex character. Each digit of a short colour is doubled: " #AbC " becomes "#aabbcc".
std::string normaliseColour(const Json& value) {
  if (!value.is_string()) return std::string(kDefaultHighlight);
  const std::string trimmed = project::trim(value.get<std::string>());
  std::string_view digits = trimmed;
  if (digits.starts_with('#')) digits.remove_prefix(1);
  if ((digits.size() != 3 && digits.size() != 6) ||
      !std::all_of(digits.begin(), digits.end(), isHexDigit)) {
    return std::string(kDefaultHighlight);
  }
  std::string out = "#";
  for (char c : digits) {
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    out += lower;
    if (digits.size() == 3) out += lower;
  }
  return out;
}

Json defaultSettings() {
  Json out = Json::object();
  for (std::string_view field : kPathFields) out[std::string(field)] = "";
  out["emulatorPaths"] = Json::array();
  out["emulatorSelections"] = Json::object();
  out["keepAssembly"] = false;
  out["amigaEditors"] = false;
  out["uiScale"] = 1;
  out["highlightColor"] = kDefaultHighlight;
  return out;
}

Json readSettings(const std::optional<std::string>& text) {
  Json out = defaultSettings();
  if (!text) return out;
  // The false argument turns parse exceptions off; bad text comes back as a discarded value,
  // tested next.
  const Json stored = Json::parse(*text, nullptr, false);
  if (stored.is_discarded() || !stored.is_object()) return out;
  const auto find = [&stored](std::string_view key) -> const Json* {
    const auto it = stored.find(key);
    return it == stored.end() ? nullptr : &*it;
  };

  // A path of another type would reach the back end as something it cannot read, so it
  // stays at its default.
  for (std::string_view field : kPathFields) {
    if (const Json* v = find(field); v && v->is_string()) out[std::string(field)] = *v;
  }

  const Json* paths = find("emulatorPaths");
  // An array, even an empty one, takes precedence over the older single path.
  if (paths && paths->is_array()) {
    for (const Json& p : *paths) {
      if (p.is_string() && !p.get<std::string>().empty()) out["emulatorPaths"].push_back(p);
    }
  } else if (const Json* old = find("emulatorPath"); isNonBlankString(old)) {
    out["emulatorPaths"].push_back(*old);
  }

  if (const Json* selections = find("emulatorSelections"); selections && selections->is_object()) {
    for (const auto& [family, path] : selections->items()) {
      if (isNonBlankString(&path)) out["emulatorSelections"][family] = path;
    }
  }
  // The older NES path fills in when no usable "nes" selection was read.
  if (!out["emulatorSelections"].contains("nes")) {
    if (const Json* old = find("nesEmulatorPath"); isNonBlankString(old)) {
      out["emulatorSelections"]["nes"] = *old;
    }
  }

  for (const char* flag : {"keepAssembly", "amigaEditors"}) {
    const Json* v = find(flag);
    out[flag] = v && v->is_boolean() && v->get<bool>();
  }

  if (const Json* scale = find("uiScale");
      scale && scale->is_number() && std::isfinite(scale->get<double>())) {
    out["uiScale"] = std::clamp(scale->get<double>(), kMinUiScale, kMaxUiScale);
  }

  const Json* colour = find("highlightColor");
  // A missing colour is passed as JSON null, which normaliseColour turns into the default.
  out["highlightColor"] = normaliseColour(colour ? *colour : Json());

  // Must run last: keys already in the record are skipped, so a rejected value cannot return here.
  // The two older names are left out because their values were handled above.
  for (const auto& [key, value] : stored.items()) {
    if (!out.contains(key) && key != "emulatorPath" && key != "nesEmulatorPath") out[key] = value;
  }
  return out;
}

}  // namespace marrow::core::shell
