/*
 * Holds the fixed tables of machines and emulator adapters and answers questions about a target
 * string. targetFamily reduces a target to its lower-case family id, and the label, level and
 * adapter lookups all go through it before searching a table. A family on the preview list counts
 * as unsupported until the caller passes it among the verified families; labelWithLevel combines
 * that result with the display name.
 */
#include "marrow/core/machines/machines.hpp"

#include <algorithm>
#include <array>

namespace marrow::core {
namespace {

// Ids must be lower case, because targetLabel compares them with targetFamily's output. Keep the
// size in step with the rows: too small fails to compile, too large adds empty machines.
constexpr std::array<Machine, 37> kMachines{{
    {"amstradcpc", "Amstrad CPC"},
    {"apple2", "Apple II"},
    {"atari800", "Atari 8-bit"},
    {"atari2600", "Atari 2600"},
    {"atari5200", "Atari 5200"},
    {"atari7800", "Atari 7800"},
    {"atarist", "Atari ST"},
    {"astrocade", "Bally Astrocade"},
    {"colecoadam", "Coleco Adam"},
    {"colecovision", "ColecoVision"},
    {"c64", "Commodore 64"},
    {"c128", "Commodore 128"},
    {"amiga", "Commodore Amiga"},
    {"plus4", "Commodore Plus/4"},
    {"vic20", "Commodore VIC-20"},
    {"dos16", "DOS 16-bit"},
    {"sorcerer", "Exidy Sorcerer"},
    {"gameboy", "Game Boy"},
    {"h120", "Heath H-120 (Z-DOS)"},
    {"pcjr", "IBM PCjr"},
    {"linux64", "Linux x64"},
    {"aquarius", "Mattel Aquarius"},
    {"mega65", "MEGA65"},
    {"msx", "MSX"},
    {"nabu", "NABU PC"},
    {"nes", "Nintendo Entertainment System"},
    {"pacman", "Pac-Man (arcade)"},
    {"gamegear", "Sega Game Gear"},
    {"sms", "Sega Master System"},
    {"zx81", "Sinclair ZX81"},
    {"snes", "Super Nintendo"},
    {"tandy1000", "Tandy 1000"},
    {"coco", "TRS-80 Color Computer"},
    {"tandy100", "TRS-80 Model 100"},
    {"trs80", "TRS-80 Model I"},
    {"win64", "Windows x64"},
    {"zxspectrum", "ZX Spectrum"},
}};

// Families whose level depends on verification. An oversized array would end in empty names, and
// an empty family would then count as preview.
constexpr std::array<std::string_view, 20> kPreviewFamilies{
    "amstradcpc", "aquarius", "astrocade", "atarist", "colecoadam", "colecovision", "gameboy",
    "gamegear",   "h120",     "mega65",    "msx",     "nabu",       "pacman",       "pcjr",
    "sms",        "snes",     "sorcerer",  "tandy100", "tandy1000", "trs80"};

}  // namespace

std::span<const Machine> machines() { return kMachines; }

std::span<const std::string_view> previewFamilies() { return kPreviewFamilies; }

// Takes the part before the first dot and lowers ASCII capitals only: "C64.prg" gives "c64".
// Without a dot the whole string is used.
std::string targetFamily(std::string_view target) {
  const auto dot = target.find('.');
  std::string family(target.substr(0, dot));
  for (char& c : family) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return family;
}

// Compares exactly, so pass a family from targetFamily rather than a raw target.
bool isPreviewFamily(std::string_view family) {
  return std::find(kPreviewFamilies.begin(), kPreviewFamilies.end(), family) !=
         kPreviewFamilies.end();
}

std::string targetLabel(std::string_view target) {
  const std::string family = targetFamily(target);
  for (const Machine& m : kMachines) {
    if (m.id == family) return std::string(m.label);
  }
  // An unknown family shows the caller's text unchanged, suffix and capitals included.
  return std::string(target);
}

// verifiedFamilies must hold lower-case family ids, not full targets. It matters only for preview
// families.
LevelInfo targetLevel(std::string_view target, std::span<const std::string> verifiedFamilies) {
  const std::string family = targetFamily(target);
  // An unknown family is not on the preview list either, so it is reported as supported.
  if (!isPreviewFamily(family)) {
    return {SupportLevel::Supported, "supported", "", "Choose the target and emulator for Run"};
  }
  const bool verified =
      std::find(verifiedFamilies.begin(), verifiedFamilies.end(), family) != verifiedFamilies.end();
  if (verified) {
    return {SupportLevel::New, "new", "new", "This target has built successfully here"};
  }
  return {SupportLevel::Preview, "preview", "preview",
          "marrowBASIC does not implement this target yet"};
}

std::string labelWithLevel(std::string_view target, std::span<const std::string> verifiedFamilies) {
  std::string label = targetLabel(target);
  switch (targetLevel(target, verifiedFamilies).level) {
    case SupportLevel::Preview:
      return label + " \u2014 not yet supported";
    case SupportLevel::New:
      return label + " \u2014 newly working";
    case SupportLevel::Supported:
      break;
  }
  return label;
}

}  // namespace marrow::core

namespace marrow::core {

// The returned view points at a string literal, so it stays valid after the call.
std::string_view adapterText(std::string_view target) {
  struct Row {
    // An initializer_list only refers to its elements; they live as long as the static table does.
    std::initializer_list<std::string_view> families;
    std::string_view text;
  };
  static const Row kRows[] = {
      {{"amiga"}, "WinUAE, FS-UAE or Amiberry adapter"},
      {{"amstradcpc"}, "MAME or Retro Virtual Machine adapter"},
      {{"apple2"}, "Apple II emulator adapter (LinApple / AppleWin / microM8)"},
      {{"aquarius", "astrocade", "pacman", "zx81"}, "MAME adapter"},
      {{"atari2600"}, "Stella, ares or BizHawk adapter"},
      {{"atari5200", "atari800"}, "Atari800 adapter"},
      {{"atari7800"}, "A7800 (macOS/Linux) or EMU7800 (Windows) adapter"},
      {{"atarist"}, "Hatari adapter"},
      {{"c128"}, "VICE x128 adapter"},
      {{"c64"}, "VICE x64sc adapter"},
      {{"coco"}, "MAME or XRoar adapter"},
      {{"colecoadam", "nabu", "sorcerer", "tandy100", "trs80"}, "Z80 emulator adapter"},
      {{"colecovision", "msx", "sms"}, "MAME, Retro Virtual Machine, ares or BizHawk adapter"},
      {{"dos16", "pcjr", "tandy1000"}, "DOSBox adapter"},
      {{"gameboy", "gamegear"}, "MAME, ares or BizHawk adapter"},
      {{"h120"}, "Z-DOS emulator adapter"},
      {{"linux64"}, "Native Linux adapter"},
      {{"nes"}, "Mesen, FCEUX, ares or BizHawk adapter"},
      {{"plus4"}, "VICE xplus4 adapter"},
      {{"snes"}, "ares or BizHawk adapter"},
      {{"vic20"}, "VICE xvic adapter"},
      {{"win64"}, "Native Windows adapter"},
      {{"zxspectrum"}, "MAME or Retro Virtual Machine adapter"},
  };
  const std::string family = targetFamily(target);
  for (const Row& row : kRows) {
    for (std::string_view f : row.families) {
      if (f == family) return row.text;
    }
  }
  // Reached by families without a row, such as mega65, and by unknown targets.
  return "Emulator adapter";
}

}  // namespace marrow::core
