/*
 * Checks the text rules used to recognise assemblers and to resolve targets, includes and file
 * names. Banner text is cut to one line and then to a three-part version; file names are compared
 * with the accepted build names; target names lead to an assembler build or an API folder. The
 * functions are given plain strings, so no tool needs to be installed. Text that does not fit
 * mostly yields an empty optional or a fallback name.
 */
#include "marrow/core/toolchain/toolchain_rules.hpp"

#include "marrow/core/emulators/emulator_names.hpp"

#include <gtest/gtest.h>

namespace marrow::core {
namespace {

struct VersionCase {
  std::string text;
  std::string name;
  // Empty when no version can be read, which differs from a version of zeros.
  std::optional<ToolVersion> expected;
};

TEST(ProductVersion, ReadsTheWordAfterTheName) {
  // The number must be the very next word after the name. Missing parts count as 0 and a fourth is
  // ignored. A letter ends the number, so 5.x.7 is 5.0.0, but an overflowing later part becomes 0
  // and reading goes on; an overflowing first part means no version.
  const std::vector<VersionCase> cases = {
      {"marrowBASIC 1.4.2", "marrowbasic", ToolVersion{1, 4, 2}},
      {"MARROWBASIC 1.10 (build 7)", "marrowbasic", ToolVersion{1, 10, 0}},
      {"marrowbasic version 2.0", "marrowbasic", std::nullopt},
      {"marrowbasic", "marrowbasic", std::nullopt},
      {"something else 1.2.3", "marrowbasic", std::nullopt},
      {"vasm 2.0f (c) in 2002-2024 Volker Barthelmann", "vasm", ToolVersion{2, 0, 0}},
      {"vasm 1.9e", "vasm", ToolVersion{1, 9, 0}},
      {"vasm ..3..4", "vasm", ToolVersion{3, 4, 0}},
      {"vasm 5.x.7", "vasm", ToolVersion{5, 0, 0}},
      {"vasm 99999999999.1", "vasm", std::nullopt},
      {"vasm 1.99999999999.2", "vasm", ToolVersion{1, 0, 2}},
      {"  marrowbasic\t3.2.1.9  ", "marrowbasic", ToolVersion{3, 2, 1}},
      // Only the first word equal to the name counts.
      {"marrowbasic beta marrowbasic 1.0", "marrowbasic", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(productVersion(c.text, c.name), c.expected) << c.text;
  }
}

TEST(ProductVersion, ComparesNumerically) {
  // As text 1.10 would sort before 1.2, so the parts are compared as numbers. The extra
  // parentheses keep the macro from splitting the braces at their commas.
  EXPECT_LT((ToolVersion{1, 2, 0}), (ToolVersion{1, 10, 0}));
  EXPECT_LT((ToolVersion{1, 99, 99}), (ToolVersion{2, 0, 0}));
  EXPECT_EQ(formatVersion({2, 16, 1}), "2.16.1");
}

TEST(BannerLines, FirstNonBlankLineIsTrimmed) {
  EXPECT_EQ(firstNonBlankLine("\n  \r\n  marrowBASIC 1.0  \r\nsecond\n"), "marrowBASIC 1.0");
  EXPECT_EQ(firstNonBlankLine(" \n\t\n"), std::nullopt);
  EXPECT_EQ(firstNonBlankLine(""), std::nullopt);
}

TEST(BannerLines, NasmBannerIsTheFirstLineNamingNasm) {
  EXPECT_EQ(nasmBannerLine("usage: x\n  NASM version 2.16.01 compiled on Jan 1 2024\n"),
            "NASM version 2.16.01 compiled on Jan 1 2024");
  EXPECT_EQ(nasmBannerLine("yasm 1.3\n"), std::nullopt);
  // The number follows the word version here, a form productVersion turns down; 01 is read as 1.
  EXPECT_EQ(nasmVersion("NASM version 2.16.01 compiled on Jan 1 2024"), (ToolVersion{2, 16, 1}));
  EXPECT_EQ(nasmVersion("NASM version 0.98.39"), (ToolVersion{0, 98, 39}));
  EXPECT_EQ(nasmVersion("yasm version 2.0"), std::nullopt);
  EXPECT_EQ(nasmVersion("nasm, no version here"), std::nullopt);
}

TEST(ExecutableNames, VasmBuildsMatchByNameAndPlatformPattern) {
  const std::vector<std::string> accepted = vasmAcceptedNames("vasm6502_oldstyle", "_macos-");
  ASSERT_EQ(accepted, (std::vector<std::string>{"vasm6502_oldstyle", "vasm6502_oldstyle_macos-*"}));
  // The views point into the accepted list, which must stay alive and unchanged while they are
  // used.
  const std::vector<std::string_view> vasm(accepted.begin(), accepted.end());
  struct Case {
    std::string file;
    bool matches;
  };
  // An .exe ending is dropped whatever its case, and the star may match nothing, as in the name
  // ending at macos-. Another platform, another ending or an extra byte after the name is refused.
  const std::vector<Case> cases = {
      {"vasm6502_oldstyle", true},
      {"VASM6502_OLDSTYLE.EXE", true},
      {"vasm6502_oldstyle_macos-arm64", true},
      {"vasm6502_oldstyle_macos-", true},
      {"vasm6502_oldstyle_linux-x86_64", false},
      {"vasm6502_oldstyle.sh", false},
      {"vasm6502", false},
      {".exe", false},
      {std::string("vasm6502_oldstyle\xff"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(executableFileNameMatches(c.file, vasm), c.matches) << c.file;
}

TEST(Assemblers, FamiliesMapToTheirBuilds) {
  struct Case {
    std::string target;
    bool nasm;
    std::string build;
  };
  // Target names are trimmed, lower-cased and cut at the first dot, so C64.ntsc is treated as c64.
  // An unknown target falls back to the 6502 build.
  const std::vector<Case> cases = {
      {"c64", false, "vasm6502_oldstyle"},     {" ZXSpectrum ", false, "vasmz80_oldstyle"},
      {"C64.ntsc", false, "vasm6502_oldstyle"}, {"coco", false, "vasm6809_oldstyle"},
      {"mc10", false, "vasm6800_oldstyle"},    {"amiga.1200", false, "vasmm68k_mot"},
      {"gba", false, "vasmarm_std"},           {"nes", false, "vasm6502_oldstyle"},
      {"Win64", true, ""},                     {" dos16 ", true, ""},
      {"unknown", false, "vasm6502_oldstyle"},
  };
  for (const auto& c : cases) {
    const std::string family = assemblerFamily(c.target);
    EXPECT_EQ(isNasmFamily(family), c.nasm) << c.target;
    // NASM targets have no vasm build, so their blank entry is not compared.
    if (!c.nasm) {
      EXPECT_EQ(vasmBuildForFamily(family), c.build) << c.target;
    }
  }
}

TEST(ApiIncludes, TargetFolderIsAPlainName) {
  EXPECT_EQ(apiTargetFolder("C64.ntsc"), "c64");
  EXPECT_EQ(apiTargetFolder("atari-7800_x"), "atari-7800_x");
  // The result serves as one folder name, so input with a slash, or with nothing before its first
  // dot, becomes a fixed placeholder instead of a path leading elsewhere.
  EXPECT_EQ(apiTargetFolder("../x"), "__missing_target__");
  EXPECT_EQ(apiTargetFolder("a/b"), "__missing_target__");
  EXPECT_EQ(apiTargetFolder(""), "__missing_target__");
  EXPECT_EQ(apiTargetFolder(".c64"), "__missing_target__");
}

TEST(ApiIncludes, DirectiveNames) {
  EXPECT_EQ(includeDirectiveName("@INCLUDE \"api/a.mbi\""), "api/a.mbi");
  // The blank before the quote is optional and text after the closing quote is ignored, but the
  // quotes must match and the directive must come first on the line.
  EXPECT_EQ(includeDirectiveName("   @include\t'b.mbi' ' trailing"), "b.mbi");
  EXPECT_EQ(includeDirectiveName("@Include\"c.mbi\""), "c.mbi");
  EXPECT_EQ(includeDirectiveName("@INCLUDE \"unclosed.mbi"), std::nullopt);
  EXPECT_EQ(includeDirectiveName("@INCLUDE 'mixed.mbi\""), std::nullopt);
  EXPECT_EQ(includeDirectiveName("@INCLUDEX \"x.mbi\""), std::nullopt);
  EXPECT_EQ(includeDirectiveName("REM @INCLUDE \"x.mbi\""), std::nullopt);
}

TEST(FileNames, ExtensionAndStem) {
  EXPECT_EQ(fileExtension("main.mbs"), "mbs");
  EXPECT_EQ(fileExtension("a.tar.gz"), "gz");
  // A leading dot belongs to the name, so there is no extension and the stem is the whole name.
  EXPECT_EQ(fileExtension(".profile"), std::nullopt);
  EXPECT_EQ(fileExtension("README"), std::nullopt);
  // A final dot gives an extension that is present but empty, unlike README, which has none.
  EXPECT_EQ(fileExtension("trailing."), "");
  EXPECT_EQ(fileStem("main.mbs"), "main");
  EXPECT_EQ(fileStem(".profile"), ".profile");
  EXPECT_EQ(fileStem("a.tar.gz"), "a.tar");
}

}  // namespace
}  // namespace marrow::core
