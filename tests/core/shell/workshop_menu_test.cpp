// The Tools menu's workshop entries for a project's machines.
#include "marrow/core/shell/workshop_menu.hpp"

#include <gtest/gtest.h>

using namespace marrow::core::shell;

namespace {

const WorkshopEntry& entry(const ToolsMenu& m, std::string_view kind) {
  for (const auto& e : m.entries)
    if (e.kind == kind) return e;
  throw std::runtime_error("no entry");
}

std::vector<std::string> labels(const WorkshopEntry& e) {
  std::vector<std::string> out;
  for (const auto& o : e.options) out.push_back(o.machineLabel + "=" + o.machine);
  return out;
}

}  // namespace

TEST(WorkshopMenu, OnlyTheC64GivesPlainItemsWithoutSuffix) {
  const ToolsMenu m = toolsMenu("c64", {"c64"}, false);
  for (const char* kind : {"sprites", "charset", "tilemap", "sound", "sidMusic"}) {
    const auto& e = entry(m, kind);
    ASSERT_EQ(e.options.size(), 1u) << kind;
    EXPECT_EQ(e.itemLabel, e.label) << kind;
    EXPECT_EQ(e.options[0].machine, "c64");
  }
  EXPECT_FALSE(m.greyedNote);
  EXPECT_FALSE(m.amigaNote);
  EXPECT_FALSE(m.musicDisabled);
}

TEST(WorkshopMenu, OptionsWalkTheActiveFamilyFirstAndTakeEachVariantOnce) {
  // A NES project that also lists the C64: the active machine comes first.
  EXPECT_EQ(labels(entry(toolsMenu("nes", {"c64", "nes"}, false), "sprites")),
            (std::vector<std::string>{"NES=nes", "Commodore 64=c64"}));
  // c64 and c128 share the C64 workshops: one option, not two.
  EXPECT_EQ(labels(entry(toolsMenu("c64", {"c64", "c128"}, false), "sprites")),
            (std::vector<std::string>{"Commodore 64=c64"}));
  // The active target keeps its variant; a project target of another family is named.
  const ToolsMenu m = toolsMenu("c64.demo", {"nes.pal", "c64"}, false);
  EXPECT_EQ(labels(entry(m, "tilemap")),
            (std::vector<std::string>{"Commodore 64=c64.demo", "NES=nes.pal"}));
  // A single option of another family than the active one names its machine.
  const ToolsMenu z = toolsMenu("zxspectrum", {"zxspectrum", "c64"}, false);
  EXPECT_EQ(entry(z, "sidMusic").itemLabel, "SID Music Workshop (Commodore 64)");
  EXPECT_TRUE(entry(z, "sidMusic").options[0].machine == "c64");
}

TEST(WorkshopMenu, AmigaEditorsSwitchAndNotes) {
  const ToolsMenu off = toolsMenu("amiga", {"amiga"}, false);
  EXPECT_TRUE(off.musicDisabled);
  EXPECT_TRUE(off.amigaNote);
  EXPECT_TRUE(entry(off, "sound").options.empty());
  // Sprites and the rest have no Amiga machine: that is what the grey note explains.
  EXPECT_TRUE(off.greyedNote);

  const ToolsMenu on = toolsMenu("amiga", {"amiga"}, true);
  EXPECT_FALSE(on.musicDisabled);
  EXPECT_EQ(labels(entry(on, "sound")), (std::vector<std::string>{"Commodore Amiga=amiga"}));

  // Only the Sound Editor lacks a machine, and only because the Amiga editors are off: no grey
  // note for that.
  const ToolsMenu mixed = toolsMenu("amiga", {"amiga", "c64"}, false);
  EXPECT_TRUE(mixed.amigaNote);
  EXPECT_EQ(labels(entry(mixed, "sound")), (std::vector<std::string>{"Commodore 64=c64"}));
  const ToolsMenu c64only = toolsMenu("c64", {"c64"}, false);
  EXPECT_FALSE(c64only.greyedNote);
}
