/*
 * Builds the tools menu from the active target and the project's other targets. One constant table
 * fixes the menu's entries and their order, and another says which workshop serves which machine
 * family. For each entry the offers of the project's families are collected, and the outcome then
 * decides the item's label and the notes shown with the menu. Targets are compared by family, and
 * two families served by the same workshop variant give a single option.
 */
#include "marrow/core/shell/workshop_menu.hpp"

#include <algorithm>
#include <array>

#include "marrow/core/machines/machines.hpp"

namespace marrow::core::shell {
namespace {

// One row says that a project with a target of this family can use this workshop. The variant is
// what optionsFor removes duplicates by, and it may differ from the family: c128 and plus4 rows
// carry the c64 variant and the Commodore 64 label. The views point at string literals, so nothing
// here owns text.
struct Offer {
  std::string_view kind;
  std::string_view family;
  std::string_view workshop;
  std::string_view machineLabel;
  std::string_view variant;
};

constexpr std::array kOffers{
    Offer{"sprites", "c64", "C64 Sprite Workshop", "Commodore 64", "c64"},
    Offer{"sprites", "c128", "C64 Sprite Workshop", "Commodore 64", "c64"},
    Offer{"sprites", "plus4", "C64 Sprite Workshop", "Commodore 64", "c64"},
    Offer{"sprites", "nes", "NES Sprite Workshop", "NES", "nes"},
    Offer{"sprites", "atari800", "Atari Sprite Workshop", "Atari 8-bit", "atari8"},
    Offer{"sprites", "atari5200", "Atari Sprite Workshop", "Atari 8-bit", "atari8"},
    Offer{"sprites", "atari7800", "Atari 7800 Sprite Workshop", "Atari 7800", "atari7800"},
    Offer{"sprites", "apple2", "Apple II Graphics Workshop", "Apple II", "apple2"},
    Offer{"charset", "c64", "Charset/Tile Editor", "Commodore 64", "c64"},
    Offer{"charset", "c128", "Charset/Tile Editor", "Commodore 64", "c64"},
    Offer{"charset", "plus4", "Charset/Tile Editor", "Commodore 64", "c64"},
    Offer{"charset", "atari800", "Charset/Tile Editor", "Atari 8-bit", "atari8"},
    Offer{"charset", "atari5200", "Charset/Tile Editor", "Atari 8-bit", "atari8"},
    Offer{"tilemap", "c64", "C64 Tilemap Editor", "Commodore 64", "c64"},
    Offer{"tilemap", "c128", "C64 Tilemap Editor", "Commodore 64", "c64"},
    Offer{"tilemap", "plus4", "C64 Tilemap Editor", "Commodore 64", "c64"},
    Offer{"tilemap", "nes", "NES Tilemap Editor", "NES", "nes"},
    Offer{"tilemap", "atari7800", "Atari 7800 Tilemap Editor", "Atari 7800", "atari7800"},
    Offer{"sound", "c64", "Sound Editor", "Commodore 64", "c64"},
    Offer{"sound", "c128", "Sound Editor", "Commodore 64", "c64"},
    Offer{"sound", "plus4", "Sound Editor", "Commodore 64", "c64"},
    Offer{"sound", "nes", "Sound Editor", "NES", "nes"},
    Offer{"sound", "atari7800", "Sound Editor", "Atari 7800", "atari7800"},
    Offer{"sound", "amiga", "Sound Editor", "Commodore Amiga", "amiga"},
    Offer{"sidMusic", "c64", "SID Music Workshop", "Commodore 64", "c64"},
    Offer{"sidMusic", "c128", "SID Music Workshop", "Commodore 64", "c64"},
    Offer{"sidMusic", "plus4", "SID Music Workshop", "Commodore 64", "c64"},
};

struct Kind {
  std::string_view kind;
  std::string_view label;
  std::string_view tooltip;
};

// The order here is the order of the menu. Each kind must be spelt as in kOffers, or its entry
// ends up with no options.
constexpr std::array kKinds{
    Kind{"sprites", "Sprite Editor", "Draw sprites for a machine this project builds for."},
    Kind{"charset", "Charset/Tile Editor",
         "Draw a character set or tile glyphs for a machine this project builds for."},
    Kind{"tilemap", "Tilemap Editor", "Build a tile map for a machine this project builds for."},
    Kind{"sound", "Sound Editor", "Design a sound effect for a machine this project builds for."},
    Kind{"sidMusic", "SID Music Workshop", "Write a SID tune, for a machine this project builds for."},
};

// Collects the options of one kind, with the active target's family first. For sprites with active
// family c128 and targets of families c64 and nes, c128 gives the c64 variant, the c64 family is
// then skipped as taken, and nes adds a second option.
std::vector<WorkshopOption> optionsFor(std::string_view kind, std::string_view activeTarget,
                                       const std::vector<std::string>& targets,
                                       bool amigaEditors) {
  const std::string activeFamily = targetFamily(activeTarget);
  // Repeated families do no harm here, because the variant test below drops their offers.
  std::vector<std::string> families{activeFamily};
  for (const auto& t : targets) families.push_back(targetFamily(t));

  std::vector<WorkshopOption> out;
  for (const auto& family : families) {
    for (const Offer& offer : kOffers) {
      if (offer.kind != kind || offer.family != family) continue;
      if (offer.family == "amiga" && !amigaEditors) continue;
      const bool taken = std::any_of(out.begin(), out.end(),
                                     [&](const auto& o) { return o.variant == offer.variant; });
      if (taken) continue;
      // The option should name a real target: the active one if it belongs to this family,
      // otherwise the first in the project that does.
      std::string machine = family;
      if (activeFamily == family) {
        machine = std::string(activeTarget);
      } else {
        const auto it = std::find_if(targets.begin(), targets.end(),
                                     [&](const auto& t) { return targetFamily(t) == family; });
        if (it != targets.end()) machine = *it;
      }
      out.push_back({family, std::string(offer.workshop), std::string(offer.machineLabel),
                     std::string(offer.variant), machine});
    }
  }
  return out;
}

}  // namespace

ToolsMenu toolsMenu(std::string_view activeTarget, const std::vector<std::string>& targets,
                    bool amigaEditors) {
  ToolsMenu menu;
  const bool amigaActive = targetFamily(activeTarget) == "amiga";
  // Concerns only an active Amiga target. An Amiga target elsewhere in the project just loses its
  // sound offer in optionsFor.
  menu.musicDisabled = amigaActive && !amigaEditors;
  menu.amigaNote = menu.musicDisabled;
  for (const Kind& k : kKinds) {
    // The item label starts out equal to the plain label and is changed only by the case below.
    WorkshopEntry entry{std::string(k.kind), std::string(k.label), std::string(k.tooltip),
                        optionsFor(k.kind, activeTarget, targets, amigaEditors),
                        std::string(k.label)};
    // Names the machine when the only option is for a family other than the active one, as in
    // "Sprite Editor (Commodore 64)" while an Amiga target is active. An active plus4 keeps the
    // plain label, since its option carries the family plus4 even though the workshop is for the
    // Commodore 64.
    if (entry.options.size() == 1 && entry.options[0].family != targetFamily(activeTarget)) {
      entry.itemLabel = entry.label + " (" + entry.options[0].machineLabel + ")";
    }
    if (entry.options.empty()) {
      // The Sound Editor is only switched off, not missing a machine, while the Amiga waits.
      const bool onlySwitchedOff =
          k.kind == "sound" && menu.musicDisabled &&
          !optionsFor(k.kind, activeTarget, targets, true).empty();
      if (!onlySwitchedOff) menu.greyedNote = true;
    }
    // Entries without options are added as well, so the menu has the same entries for every
    // project. The move must stay last, as the checks above read entry.
    menu.entries.push_back(std::move(entry));
  }
  return menu;
}

}  // namespace marrow::core::shell
