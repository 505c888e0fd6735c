/*
 * Turns program paths, executable names and target ids into the short names that launch code
 * compares and shows. A path is first cut down to its last component, which can then be tested
 * against a list of accepted names or turned into a label for the user. Name comparisons ignore
 * ASCII case and a trailing .exe, so one spelling covers Windows and Unix builds. Nothing here
 * keeps mutable state.
 */
#include "marrow/core/emulators/emulator_names.hpp"

#include <array>
#include <utility>

#include "marrow/core/machines/machines.hpp"
#include "marrow/core/common/utf8.hpp"

namespace marrow::core {
namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Keys are looked up with the result of emulatorNameKey, so each must be lower case and carry no
// .exe or .sh ending, or it can never match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kLabelsByKey{{
    {"ares", "ares"},
    {"mame", "MAME"},
    {"mame64", "MAME"},
    {"mesen", "Mesen"},
    {"fceux", "FCEUX"},
    {"fsuae", "FS-UAE"},
    {"fs-uae", "FS-UAE"},
    {"winuae", "WinUAE"},
    {"winuae64", "WinUAE"},
    {"hatari", "Hatari"},
    {"tetanes", "TetaNES"},
    {"emuhawk", "BizHawk"},
    {"emuhawkmono", "BizHawk"},
    {"microm8", "MicroM8"},
    {"nestopia", "Nestopia UE"},
    {"amiberry", "Amiberry"},
}};

}  // namespace

std::string_view emulatorKindName(EmulatorKind kind) {
  switch (kind) {
    case EmulatorKind::Vice: return "Vice";
    case EmulatorKind::Atari800: return "Atari800";
    case EmulatorKind::RetroVirtualMachine: return "RetroVirtualMachine";
    case EmulatorKind::Mame: return "Mame";
    case EmulatorKind::XRoar: return "XRoar";
    case EmulatorKind::Ares: return "Ares";
    case EmulatorKind::BizHawk: return "BizHawk";
    case EmulatorKind::Standard: return "Standard";
    case EmulatorKind::WinUae: return "WinUae";
    case EmulatorKind::FsUae: return "FsUae";
    case EmulatorKind::Amiberry: return "Amiberry";
  }
  return "Standard";
}

std::string emulatorTargetFamily(std::string_view target) { return targetFamily(trimAscii(target)); }

// The result is a view into the caller's path. Trailing slashes and "/." are stripped until
// neither is left: "/opt/mame/./" becomes "/opt/mame/.", then "/opt/mame", and yields "mame". An
// empty path, "/" and ".." yield nothing.
std::optional<std::string_view> pathFileName(std::string_view path) {
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (endsWith(path, "/.")) {
      path.remove_suffix(2);
      continue;
    }
    break;
  }
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  // A lone "." is the current folder, which has no name of its own.
  if (name == "." && slash == std::string_view::npos) return std::nullopt;
  return name;
}

bool executableFileNameMatches(std::string_view fileName, std::span<const std::string_view> names) {
  if (fileName.empty() || !isValidUtf8(fileName)) return false;
  std::string key = asciiLower(fileName);
  if (key.size() > 3 && endsWith(key, ".exe")) key.resize(key.size() - 4);
  for (const std::string_view name : names) {
    const std::string wanted = asciiLower(name);
    // A trailing star makes the entry a prefix match, so "linapple*" accepts "linapple-sdl".
    // Without it the whole key must be equal.
    if (!wanted.empty() && wanted.back() == '*') {
      if (key.starts_with(std::string_view(wanted).substr(0, wanted.size() - 1))) return true;
    } else if (key == wanted) {
      return true;
    }
  }
  return false;
}

std::string emulatorNameKey(std::string_view fileName) {
  std::string key = asciiLower(fileName);
  if (key.size() > 3 && endsWith(key, ".exe")) {
    key.resize(key.size() - 4);
  } else if (endsWith(key, ".sh")) {
    // At most one ending is removed; "EmuHawkMono.sh" becomes "emuhawkmono", which the label table
    // knows.
    key.resize(key.size() - 3);
  }
  return key;
}

std::string detectedEmulatorLabel(std::string_view family,
                                  std::optional<std::string_view> fileName) {
  // These families get their label before the file name is looked at, so a missing or unreadable
  // name doesn't matter for them.
  if (family == "c64" || family == "c128" || family == "plus4" || family == "vic20") return "VICE";
  const bool usable = fileName && !fileName->empty() && isValidUtf8(*fileName);
  if (!usable) return "emulator";
  const std::string key = emulatorNameKey(*fileName);
  if (family == "atari2600" && key == "stella") return "Stella";
  for (const auto& [k, label] : kLabelsByKey) {
    if (k == key) return std::string(label);
  }
  // An unlisted program is shown under its own file name, with case and extension kept.
  return std::string(*fileName);
}

}  // namespace marrow::core
