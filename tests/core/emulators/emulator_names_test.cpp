/*
 * Checks how an emulator is recognised from a target name and the path of its program. A target is
 * cut down to its family, a path to its file name, and that name is then matched against known
 * executables or turned into a label for display. Names that are not valid UTF-8 match nothing and
 * get the general label.
 */
#include <gtest/gtest.h>

#include "marrow/core/emulators/emulator_names.hpp"

using namespace marrow::core;

TEST(EmulatorNames, TargetFamilyTrimsLowersAndCutsAtTheFirstDot) {
  EXPECT_EQ(emulatorTargetFamily("Amiga.1200"), "amiga");
  EXPECT_EQ(emulatorTargetFamily("  C64.ntsc.x \n"), "c64");
  EXPECT_EQ(emulatorTargetFamily("zxspectrum"), "zxspectrum");
  EXPECT_EQ(emulatorTargetFamily(".xe"), "");
}

TEST(EmulatorNames, PathFileName) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> name;
  };
  // Trailing slashes and a last "." are skipped, but ".." or a bare root leaves no name, which is
  // nullopt rather than an empty string.
  const Case cases[] = {
      {"/usr/bin/stella", "stella"}, {"stella", "stella"},   {"/a/b/", "b"},
      {"/a/b/.", "b"},               {"/", std::nullopt},    {"", std::nullopt},
      {"/a/..", std::nullopt},       {".", std::nullopt},    {"/a//x64sc.app//", "x64sc.app"},
  };
  for (const auto& c : cases) EXPECT_EQ(pathFileName(c.path), c.name) << c.path;
}

TEST(EmulatorNames, ExecutableNameMatching) {
  constexpr std::string_view vice[] = {"x64sc", "x64"};
  // A star at the end accepts any tail, including none, so LinApple fits "linapple*". Without it
  // the whole name must match.
  constexpr std::string_view apple[] = {"linapple*", "applewin", "microM8"};
  constexpr std::string_view rvm[] = {"Retro Virtual Machine*"};
  struct Case {
    std::string_view file;
    std::span<const std::string_view> names;
    bool matches;
  };
  // Case is ignored and one .exe is dropped before comparing: x64sc.exe.exe still ends in .exe and
  // fails. A .sh ending is kept here, unlike in emulatorNameKey.
  const Case cases[] = {
      {"x64sc", vice, true},
      {"X64SC.EXE", vice, true},
      {"x64", vice, true},
      {"x64sc.app", vice, false},  // a bundle folder's own name is not the executable
      {"x64scx", vice, false},
      {".exe", vice, false},
      {"x64sc.exe.exe", vice, false},
      {"linapple-pie", apple, true},
      {"LinApple", apple, true},
      {"MICROM8.exe", apple, true},
      {"microM8.sh", apple, false},
      {"Retro Virtual Machine 2", rvm, true},
      {"Retro Virtual Machine*", rvm, true},
      {"Retro", rvm, false},
      {"", vice, false},
      {"x64\xff", vice, false},  // not UTF-8
      {"x64sc\xc3", vice, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(executableFileNameMatches(c.file, c.names), c.matches) << c.file;
  }
}

TEST(EmulatorNames, Labels) {
  struct Case {
    std::string_view family;
    std::optional<std::string_view> file;
    std::string_view label;
  };
  // The VICE families get their label whatever the file is, even without one. Elsewhere the file
  // decides, and an unrecognised name is shown as it stands, extension included. With no usable
  // name the label is "emulator".
  const Case cases[] = {
      {"c64", "x64sc", "VICE"},
      {"vic20", "whatever", "VICE"},
      {"plus4", std::nullopt, "VICE"},
      {"atari2600", "Stella", "Stella"},
      {"atari2600", "stella.exe", "Stella"},
      {"nes", "stella", "stella"},  // only the 2600 row calls it Stella
      {"atari2600", "ares", "ares"},
      {"coco", "mame64.exe", "MAME"},
      {"nes", "FCEUX", "FCEUX"},
      {"nes", "nestopia", "Nestopia UE"},
      {"nes", "tetanes.exe", "TetaNES"},
      {"nes", "mesen.sh", "Mesen"},
      {"amiga", "fs-uae", "FS-UAE"},
      {"amiga", "fsuae", "FS-UAE"},
      {"amiga", "WinUAE64.exe", "WinUAE"},
      {"amiga", "amiberry", "Amiberry"},
      {"atarist", "hatari", "Hatari"},
      {"gameboy", "EmuHawkMono.sh", "BizHawk"},
      {"gameboy", "EmuHawk.exe", "BizHawk"},
      {"apple2", "microM8", "MicroM8"},
      {"apple2", "linapple-pie", "linapple-pie"},
      {"atari800", "Fujisan", "Fujisan"},
      {"zxspectrum", "Retro Virtual Machine 2.exe", "Retro Virtual Machine 2.exe"},
      {"coco", "xroar", "xroar"},
      {"nes", std::nullopt, "emulator"},
      {"nes", "fceux\xff", "emulator"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detectedEmulatorLabel(c.family, c.file), c.label) << c.family << " " << c.file.value_or("-");
  }
}

TEST(EmulatorNames, NameKeyDropsExeOrElseSh) {
  EXPECT_EQ(emulatorNameKey("EmuHawkMono.sh"), "emuhawkmono");
  EXPECT_EQ(emulatorNameKey("MAME.EXE"), "mame");
  EXPECT_EQ(emulatorNameKey(".exe"), "");
  // Only one ending is removed: once .exe is gone, the .sh before it stays.
  EXPECT_EQ(emulatorNameKey("x.sh.exe"), "x.sh");
}
