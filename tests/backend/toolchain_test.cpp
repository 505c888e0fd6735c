#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/error_of.hpp"
#include "backend/toolchain_env.hpp"
#include "toolchain/assemblers.hpp"
#include "toolchain/compiler.hpp"
#include "toolchain/probe.hpp"
#include "toolchain/tool_report.hpp"

namespace marrow::backend::toolchain {
namespace {

using Json = nlohmann::json;
using test::ToolchainEnv;

std::string errorOf(const std::function<void()>& fn) { return marrow::test::errorOf<CommandError>(fn); }

// ---- probing ----------------------------------------------------------------------------

TEST(ToolProbe, ReadsTheFirstLineFromEitherStreamAndSurvivesBadTools) {
  ToolchainEnv env;
  ToolProber prober;
  struct Case {
    std::string name;
    Json config;
    std::optional<std::string> banner;
  };
  // A banner may come on the error stream and is trimmed. A silent or crashing tool gives no
  // version, while bytes that are not UTF-8 still give one, with U+FFFD in place of each bad byte.
  const std::vector<Case> cases = {
      {"plain", Json::object(), "marrowBASIC 1.0.0 stand-in"},
      {"stderr", {{"bannerOnError", true}, {"banner", "  marrowBASIC 2.1  "}}, "marrowBASIC 2.1"},
      {"silent", {{"probe", "silent"}}, std::nullopt},
      {"crash", {{"probe", "crash"}}, std::nullopt},
      {"garbage", {{"probe", "garbage"}}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // The links all lead to one program and differ only in the configuration beside them, so the
    // answers must be kept apart by the path asked for, not just by the file behind it.
    EXPECT_EQ(prober.toolVersion(env.compiler("c/" + c.name, c.config)), c.banner) << c.name;
  }
  // The default mode 0644 has no execute bit. A program that cannot be started gives no version,
  // just like a missing one, and raises no error.
  EXPECT_EQ(prober.toolVersion(env.file("c/not-executable", "#!/bin/sh\necho hi\n")), std::nullopt);
  EXPECT_EQ(prober.toolVersion(env.path("c/missing")), std::nullopt);
  // Having some banner is not enough to pass as the compiler.
  EXPECT_FALSE(compilerIsValid(prober, env.path("c/garbage")));
}

TEST(ToolProbe, AProgramThatNeverEndsIsKilledAtTheLimit) {
  ToolchainEnv env;
  const std::string hang = env.vasm("vasm6502_oldstyle", "!hang");
  // Two questions with one attempt of 300 ms each take about 0.6 s, which leaves ample room below
  // the 3 s bound on a slow machine.
  ToolProber prober(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(prober.toolVersion(hang), std::nullopt);
  EXPECT_EQ(prober.nasmBanner(hang), std::nullopt);
  // Each question gives up after one attempt: a hung tool would hang on every form.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(ToolProbe, AnswersAreRememberedWithinOneProber) {
  ToolchainEnv env;
  const std::string tool = env.vasm("tool", "vasm 2.1");
  ToolProber prober;
  EXPECT_EQ(prober.toolVersion(tool), "vasm 2.1");
  // The banner lies in its own file, so rewriting it leaves the tool itself unchanged and the old
  // answer stands, even for a new prober. Moving the tool's modification time below is what causes
  // a new question.
  env.file("tool.banner", "vasm 9.9\n");
  EXPECT_EQ(prober.toolVersion(tool), "vasm 2.1");
  EXPECT_EQ(ToolProber().toolVersion(tool), "vasm 2.1");  // the same file gives the same answer
  std::filesystem::last_write_time(tool, std::filesystem::last_write_time(tool) + std::chrono::seconds(1));
  EXPECT_EQ(ToolProber().toolVersion(tool), "vasm 9.9");  // a changed file is asked again
}

// ---- compiler resolution -----------------------------------------------------------------

TEST(CompilerResolution, ConfiguredWorkingCompilerWinsWithoutComparingVersions) {
  ToolchainEnv env;
  const std::string configured = env.compiler("old/marrowbasic", {{"banner", "marrowBASIC 0.1"}});
  // This one is newer and on PATH, yet a configured compiler that works ends the choice before
  // versions matter.
  env.compiler("bin/marrowbasic", {{"banner", "marrowBASIC 9.0"}});
  ToolProber prober;
  EXPECT_EQ(resolveCompiler(prober, configured), configured);
}

TEST(CompilerResolution, FallsBackToTheNewestValidCandidate) {
  ToolchainEnv env;
  // This program starts and answers, but its banner does not name marrowBASIC, so it is treated
  // like no setting at all, as the blank setting below is.
  const std::string impostor = env.compiler("elsewhere/marrowbasic", {{"banner", "SomeOther compiler 5.0"}});
  env.compiler("bin/marrowbasic", {{"banner", "marrowBASIC 1.2.0"}});
  // Version parts compare as numbers: 10 is greater than 2, so 1.10.0 is newer than 1.2.0,
  // although it would sort first as text.
  const std::string newer =
      env.compiler("home/Documents/Programming/marrowbasic-1.10/marrowbasic", {{"banner", "marrowBASIC 1.10.0"}});
  ToolProber prober;
  EXPECT_EQ(resolveCompiler(prober, impostor), newer);
  EXPECT_EQ(resolveCompiler(prober, "   "), newer);
}

TEST(CompilerResolution, VersionedBeatsUnversionedAndTheFirstFoundWinsTies) {
  ToolchainEnv env;
  // The 2.0 in this wording is not taken as a version. If it were, this compiler would beat the
  // 0.0.1 added below, and the last check would fail.
  const std::string first = env.compiler("bin/marrowbasic", {{"banner", "marrowbasic version 2.0"}});
  env.compiler("home/Documents/Programming/marrowbasic-a/marrowbasic", {{"banner", "marrowbasic dev build"}});
  ToolProber prober;
  EXPECT_EQ(resolveCompiler(prober, ""), first);  // neither has a version: PATH came first
  const std::string versioned =
      env.compiler("home/Documents/Programming/marrowbasic-b/marrowbasic", {{"banner", "marrowbasic 0.0.1"}});
  ToolProber again;
  EXPECT_EQ(resolveCompiler(again, ""), versioned);
}

TEST(CompilerResolution, InstallationFoldersAndTheirPreferenceOrder) {
  ToolchainEnv env;
  const std::string root = env.programming();
  env.compiler("home/Documents/Programming/marrowbasic-x86_64-linux/marrowbasic");
  env.compiler("home/Documents/Programming/marrowbasic-universal2-apple-darwin/marrowbasic");
  env.compiler("home/Documents/Programming/marrowbasic-aarch64-apple-darwin/marrowbasic");
  std::filesystem::create_directories(root + "/marrowbasic-empty");
  std::filesystem::create_directories(root + "/other-tool");
  env.file("home/Documents/Programming/marrowbasic-file", "not a folder");
  // Four folders count: the three with a compiler and the empty one. The folder without the
  // marrowbasic prefix and the plain file do not. The list of paths below then drops the empty
  // folder, since there is no compiler in it, and has its own order, unlike the order of creation
  // here.
  EXPECT_EQ(compilerInstallDirectories().size(), 4u);
  EXPECT_EQ(compilerCommonPaths(),
            (std::vector<std::string>{root + "/marrowbasic-aarch64-apple-darwin/marrowbasic",
                                      root + "/marrowbasic-universal2-apple-darwin/marrowbasic",
                                      root + "/marrowbasic-x86_64-linux/marrowbasic"}));
}

TEST(CompilerResolution, NothingWorkingGivesNone) {
  ToolchainEnv env;
  env.compiler("bin/marrowbasic", {{"probe", "silent"}});
  env.file("home/Documents/Programming/marrowbasic-1/marrowbasic", "no exec bit");
  ToolProber prober;
  // The configured path is also the one on PATH, and it prints nothing; the remaining candidate
  // cannot be executed. With no valid candidate left the answer is none, not the broken setting.
  EXPECT_EQ(resolveCompiler(prober, env.path("bin/marrowbasic")), std::nullopt);
  EXPECT_FALSE(quarantinedCompilerHelper(env.path("bin/marrowbasic")));
}

// ---- installation files ---------------------------------------------------------------------

TEST(CompilerFiles, ApiIncludesFollowDirectivesOnceEach) {
  ToolchainEnv env;
  const std::string compiler = env.compiler("mb/marrowbasic");
  const std::string inc = env.path("mb/include");
  // Of these three directives only the first adds a file to the list: notes.txt exists but is left
  // out, and the line without a closing quote yields nothing.
  env.file("mb/include/api/all.mbi", "@INCLUDE \"api/a.mbi\"\n  @include 'api/notes.txt'\n@INCLUDE \"api/open.mbi\n");
  env.file("mb/include/api/a.mbi", "@INCLUDE 'api/b.mbi'\n");
  // a.mbi and b.mbi include each other, so a file already visited must not be followed again or
  // the walk would not end. The include that names a missing file is passed over without an error.
  env.file("mb/include/api/b.mbi", "@INCLUDE \"api/a.mbi\"\r\n@INCLUDE \"api/missing.mbi\"\n");
  env.file("mb/include/api/notes.txt", "");
  // Include paths start at the include folder, not at the file that holds the directive, which is
  // why this one spells out targets/c64. The upper-case extension counts as well, and b.mbi,
  // reached from both starting files, is listed once.
  env.file("mb/include/targets/c64/all.mbi", "@INCLUDE \"targets/c64/vic.MBI\"\n@INCLUDE \"api/b.mbi\"\n");
  env.file("mb/include/targets/c64/vic.MBI", "");
  env.file("mb/include/targets/__missing_target__/all.mbi", "");

  // The target is lower-cased and cut at the dot, so "C64.ntsc" reads targets/c64.
  EXPECT_EQ(listMarrowBasicApiFiles(compiler, "C64.ntsc"),
            (std::vector<std::string>{inc + "/api/a.mbi", inc + "/api/all.mbi", inc + "/api/b.mbi",
                                      inc + "/targets/c64/all.mbi", inc + "/targets/c64/vic.MBI"}));
  // A target that would lead out of the targets folder gets the __missing_target__ entry instead.
  EXPECT_EQ(listMarrowBasicApiFiles(compiler, "../x"),
            (std::vector<std::string>{inc + "/api/a.mbi", inc + "/api/all.mbi", inc + "/api/b.mbi",
                                      inc + "/targets/__missing_target__/all.mbi"}));
  std::filesystem::remove(inc + "/api/all.mbi");
  std::filesystem::remove(inc + "/targets/c64/all.mbi");
  // a.mbi and b.mbi are still on disk, but the list grows from the two all.mbi files and not from
  // a folder scan, so without those it is empty. That is no error as long as the include folder
  // exists.
  EXPECT_TRUE(listMarrowBasicApiFiles(compiler, "c64").empty());
}

TEST(CompilerFiles, Messages) {
  ToolchainEnv env;
  EXPECT_EQ(errorOf([] { listMarrowBasicApiFiles("", "c64"); }),
            "Marrow Basic was not found. Configure it in Toolchain settings first.");
  EXPECT_EQ(errorOf([] { marrowBasicHelpDocument(""); }),
            "Marrow Basic was not found. Configure it in Toolchain settings first.");
  const std::string compiler = env.compiler("mb/marrowbasic");
  // The compiler is there but has neither an include nor a doc folder yet, so both calls get past
  // the check for an empty path and fail on the next one.
  EXPECT_EQ(errorOf([&] { listMarrowBasicApiFiles(compiler, "c64"); }),
            "No Marrow Basic include folder was found beside " + compiler + ".");
  EXPECT_EQ(errorOf([&] { marrowBasicHelpDocument(compiler); }),
            "No Marrow Basic help file was found beside " + compiler + ".");
  env.file("mb/include/api/all.mbi", "@INCLUDE \"api/bad.mbi\"\n");
  // An included file that is missing is passed over, but one that is not valid UTF-8 fails the
  // whole list, and the message names that file rather than the one that includes it.
  env.file("mb/include/api/bad.mbi", "\xff\xfe");
  EXPECT_EQ(errorOf([&] { listMarrowBasicApiFiles(compiler, "c64"); }),
            env.path("mb/include/api/bad.mbi") + ": stream did not contain valid UTF-8");
}

TEST(CompilerFiles, HelpDocumentsInOrder) {
  ToolchainEnv env;
  const std::string compiler = env.compiler("mb/marrowbasic");
  env.file("mb/doc/API.md");
  EXPECT_EQ(marrowBasicHelpDocument(compiler), env.path("mb/doc/API.md"));
  // API.md stays in place, so this answer shows that USAGE.md is preferred and not merely the only
  // one present.
  env.file("mb/doc/USAGE.md");
  EXPECT_EQ(marrowBasicHelpDocument(compiler), env.path("mb/doc/USAGE.md"));
  std::filesystem::create_directories(env.path("mb/doc/LANGUAGE.md"));  // a folder does not count
  EXPECT_EQ(marrowBasicHelpDocument(compiler), env.path("mb/doc/USAGE.md"));
}

// ---- assemblers -------------------------------------------------------------------------------

std::string resolved(const std::variant<std::string, AssemblerError>& r) {
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r)
                                                : "error: " + std::get<AssemblerError>(r).message;
}

std::string target(const std::string& t, const std::string& vasmSetting = "", const std::string& nasm = "",
                   const std::optional<std::string>& compiler = std::nullopt) {
  // Each call gets its own prober, so nothing is remembered here from an earlier call except what
  // outlives a prober.
  ToolProber prober;
  return resolved(resolveTargetAssembler(prober, t, vasmSetting, nasm, compiler));
}

TEST(AssemblerResolution, VasmOnPathByTargetFamily) {
  ToolchainEnv env;
  const std::string z80 = env.vasm("bin/vasmz80_oldstyle", "vasm 2.0");
  EXPECT_EQ(target("zxspectrum"), z80);
  // White space, case and the part after the dot do not matter: this is the zxspectrum target
  // again.
  EXPECT_EQ(target("  ZXSpectrum.48k "), z80);
  // A VASM is on PATH, but each CPU family needs its own build, so the Z80 one does not serve the
  // c64 and the message names the build that is absent.
  EXPECT_EQ(target("c64"),
            "error: vasm6502_oldstyle was not found. The c64 target assembles with it; install VASM 2.x or choose "
            "it in Toolchain settings.");
}

TEST(AssemblerResolution, ConfiguredFolderIsScannedThreeLevelsDeep) {
  ToolchainEnv env;
  // A build may carry the platform suffix and an architecture after its plain name, as downloads
  // do, and is still recognised.
  const std::string suffixed =
      env.vasm("vasm/bin/vasm6502_oldstyle" + std::string(kVasmPlatformSuffix) + "arm64");
  env.vasm("vasm/a/b/c/d/vasmz80_oldstyle");  // four levels down: out of reach
  EXPECT_EQ(target("c64", env.path("vasm")), suffixed);
  EXPECT_EQ(target("c64", "  " + env.path("vasm") + "  "), suffixed);
  EXPECT_TRUE(target("msx", env.path("vasm")).starts_with("error: vasmz80_oldstyle was not found"));
  // The setting may also name the program itself. Here neither the capitals nor the .EXE ending
  // stand in the way.
  const std::string upper = env.vasm("vasm2/VASM6502_OLDSTYLE.EXE");
  EXPECT_EQ(target("c64", env.path("vasm2/VASM6502_OLDSTYLE.EXE")), upper);
  // A newer build on PATH wins over the configured folder: the folder is one more place.
  const std::string newer = env.vasm("bin/vasm6502_oldstyle", "vasm 2.5");
  EXPECT_EQ(target("c64", env.path("vasm")), newer);
}

TEST(AssemblerResolution, ANamedLinkIsTakenAsItIsButStillNeedsVersion2) {
  ToolchainEnv env;
  // The stand-in reads its banner beside the name it was started as: the link's.
  const std::string real = env.vasm("real/vasm-build");
  std::filesystem::create_directories(env.path("setting"));
  // The target of the link is called vasm-build, which is no known build name, so the link's own
  // name decides. The answer is the link as well, not the file it leads to.
  const std::string link = env.path("setting/vasm6502_oldstyle");
  std::filesystem::create_symlink(real, link);
  env.file("setting/vasm6502_oldstyle.banner", "vasm 1.9e\n");
  EXPECT_EQ(target("c64", link), "error: VASM 2.x is required, but " + link + " reported vasm 1.9e.");
  env.file("setting/vasm6502_oldstyle.banner", "vasm 2.0\n");
  // The remembered 1.9e belongs to the file behind the link, so that file's time has to move
  // before the new banner is read.
  std::filesystem::last_write_time(real, std::filesystem::last_write_time(real) + std::chrono::seconds(1));
  EXPECT_EQ(target("c64", link), link);
}

TEST(AssemblerResolution, AnEmptyConfiguredFolderDoesNotStopTheSearch) {
  ToolchainEnv env;
  std::filesystem::create_directories(env.path("emptyvasm"));
  const std::string compiler = env.compiler("mb/marrowbasic");
  // This place is searched only because the compiler's path is passed along. The last check leaves
  // the compiler out, and the same tree is then not found.
  const std::string beside = env.vasm("mb/tools/assemblers/vasm/macos/vasmm68k_mot", "vasm 2.0");
  EXPECT_EQ(target("amiga", env.path("emptyvasm"), "", compiler), beside);
  EXPECT_TRUE(target("amiga", env.path("emptyvasm")).starts_with("error: vasmm68k_mot was not found"));
}

TEST(AssemblerResolution, OldOrSilentVasmIsRefused) {
  ToolchainEnv env;
  // A build that is too old is reported with its path and full banner instead of as not found, so
  // the user learns which program to replace. The silent one below gets the same message with "an
  // unknown version" in place of the banner.
  const std::string old = env.vasm("bin/vasm6809_oldstyle", "vasm 1.9e (c) 2002");
  EXPECT_EQ(target("coco"), "error: VASM 2.x is required, but " + old + " reported vasm 1.9e (c) 2002.");
  const std::string silent = env.vasm("bin/vasmarm_std", "!silent");
  EXPECT_EQ(target("gba"), "error: VASM 2.x is required, but " + silent + " reported an unknown version.");
}

TEST(AssemblerResolution, NasmTargets) {
  {
    ToolchainEnv env;  // no NASM anywhere, even though a VASM is there
    env.vasm("bin/vasm6502_oldstyle");
    EXPECT_EQ(target("win64"),
              "error: NASM was not found. The win64 target builds with it; install NASM or choose it in Toolchain "
              "settings.");
  }
  {
    ToolchainEnv env("/usr/bin:/bin");
    // A configured program whose banner does not name NASM is passed over for the real one.
    const std::string impostor = env.vasm("tools/nasm", "yasm 1.3.0");
    // The impostor lies outside PATH and is reached through the setting alone. Because it does not
    // identify itself as NASM, the search continues as if nothing were configured.
    EXPECT_EQ(target(" DOS16 ", "", impostor), "/usr/bin/nasm");
    // On the search path the newest NASM wins; a configured one that answers is taken as it is.
    const std::string old = env.vasm("bin/nasm", "NASM version 0.98.39 compiled on Feb 25 2005");
    // The test's own bin folder comes before /usr/bin on PATH, so the old NASM is met first; the
    // real one wins by its version and not by its place.
    EXPECT_EQ(target("pcjr"), "/usr/bin/nasm");
    // A configured NASM that answers as NASM ends the search even when it is too old. The result
    // is an error about that program, with no fallback to the good one on PATH.
    EXPECT_EQ(target("pcjr", "", old), "error: NASM 2.x is required, but " + old +
                                           " reported NASM version 0.98.39 compiled on Feb 25 2005.");
  }
  {
    ToolchainEnv env;
    const std::string old = env.vasm("bin/nasm", "NASM version 0.98.39 compiled on Feb 25 2005");
    // With an old NASM as the sole candidate the error is about its version, not about NASM being
    // absent.
    EXPECT_EQ(target("linux64"), "error: NASM 2.x is required, but " + old +
                                     " reported NASM version 0.98.39 compiled on Feb 25 2005.");
  }
}

// ---- the report -------------------------------------------------------------------------------

struct ReportEntry {
  std::optional<std::string> path;
  std::optional<std::string> version;
  std::string status;
  std::string message;
};

// Runs checkTools and verifies the fixed order of its answers, which the tests rely on when they
// index the result: 0 is the compiler, 1 VASM, 2 NASM and 3 the emulators.
std::vector<ReportEntry> report(const ToolSettings& s) {
  std::vector<ReportEntry> out;
  const auto checks = checkTools(s);
  EXPECT_EQ(checks.size(), 4u);
  const std::vector<std::string> ids = {"compiler", "assembler", "nasm", "emulator"};
  const std::vector<std::string> labels = {"marrowBASIC", "VASM", "NASM", "Emulators"};
  for (std::size_t i = 0; i < checks.size(); ++i) {
    EXPECT_EQ(checks[i].id, ids[i]);
    EXPECT_EQ(checks[i].label, labels[i]);
    out.push_back({checks[i].path, checks[i].version, checks[i].status, checks[i].message});
  }
  return out;
}

TEST(ToolReport, NothingInstalled) {
  ToolchainEnv env;
  ToolSettings s;
  s.emulatorPaths = {env.path("no-emulators")};
  const auto r = report(s);
  EXPECT_EQ(r[0].status, "missing");
  EXPECT_EQ(r[0].message, "A working marrowBASIC compiler was not found.");
  EXPECT_EQ(r[0].path, std::nullopt);
  EXPECT_EQ(r[1].status, "missing");
  EXPECT_EQ(r[1].path, std::nullopt);
  EXPECT_EQ(r[1].message,
            "VASM was not found. Point the VASM folder at a folder holding the vasm 2.x CPU builds, such as "
            "vasm6502_oldstyle and vasmz80_oldstyle - either as the author names them or with the platform suffix "
            "the downloads carry.");
  // A missing NASM is a warning where the other entries say missing, as only some targets need it.
  EXPECT_EQ(r[2].status, "warning");
  EXPECT_EQ(r[2].message,
            "NASM was not found. The DOS, PC and x86-64 targets need it; install NASM or choose it in Toolchain "
            "settings.");
  EXPECT_EQ(r[3].status, "missing");
  EXPECT_EQ(r[3].path, env.path("no-emulators"));
  EXPECT_EQ(r[3].message, "No supported emulator executables were found in these folders.");

  // A setting that leads nowhere gets its own message, which names the path without the white
  // space around it.
  s.assemblerPath = " /no/such/vasm ";
  EXPECT_EQ(report(s)[1].message,
            "VASM was not found. The VASM folder setting names /no/such/vasm, which is not a folder or a file on "
            "this machine.");
}

TEST(ToolReport, BrokenConfiguredCompilerFallsBackWithAWarning) {
  ToolchainEnv env;
  const std::string working = env.compiler("home/Documents/Programming/marrowbasic-2/marrowbasic",
                                           {{"banner", "marrowBASIC 2.0.1"}});
  ToolSettings s;
  s.compilerPath = env.compiler("broken/marrowbasic", {{"probe", "crash"}});
  auto r = report(s);
  EXPECT_EQ(r[0].status, "warning");
  EXPECT_EQ(r[0].path, working);
  EXPECT_EQ(r[0].version, "marrowBASIC 2.0.1");
  EXPECT_EQ(r[0].message, "The configured compiler did not start correctly. Using " + working + " instead.");
  // The same compiler now counts as ready: the warning was about the setting that did not work,
  // not about the compiler found in its place.
  s.compilerPath = working;
  r = report(s);
  EXPECT_EQ(r[0].status, "ready");
  EXPECT_EQ(r[0].message, "marrowBASIC is ready.");
}

TEST(ToolReport, VasmEntries) {
  ToolchainEnv env;
  ToolSettings s;
  s.assemblerPath = env.path("vasm");
  // The version is reduced to three numbers, so "2.0f" is reported as 2.0.0, without the letter
  // and with a zero for the absent part.
  env.vasm("vasm/vasm6502_oldstyle", "vasm 2.0f (c) in 2002-2024 Volker Barthelmann");
  auto r = report(s);
  EXPECT_EQ(r[1].status, "ready");
  EXPECT_EQ(r[1].path, env.path("vasm/vasm6502_oldstyle"));
  EXPECT_EQ(r[1].version, "2.0.0");
  EXPECT_EQ(r[1].message,
            "VASM is ready (vasm6502_oldstyle). vasmz80_oldstyle, vasm6809_oldstyle, vasm6800_oldstyle, "
            "vasmm68k_mot, vasmarm_std not in this folder.");

  // One old build turns the whole entry into a warning, even though the 6502 build is still good.
  // The message lists both builds found, not just the old one.
  env.vasm("vasm/vasmz80_oldstyle", "vasm 1.8");
  r = report(s);
  EXPECT_EQ(r[1].status, "warning");
  EXPECT_EQ(r[1].message,
            "VASM 2.x is required; found vasm6502_oldstyle, vasmz80_oldstyle. vasm6809_oldstyle, vasm6800_oldstyle, "
            "vasmm68k_mot, vasmarm_std not in this folder.");

  // Builds on PATH alone: no folder note, and the CPU count.
  ToolchainEnv onPath;
  ToolSettings none;
  // The second environment was made while the first still exists, so HOME and PATH now point into
  // the new one. They are destroyed in reverse order, which brings back first the outer values and
  // then the original ones.
  onPath.vasm("bin/vasm6502_oldstyle", "vasm 2.1");
  onPath.vasm("bin/vasmarm_std", "vasm 2.0");
  r = report(none);
  EXPECT_EQ(r[1].message, "VASM is ready for 2 CPUs (vasm6502_oldstyle, vasmarm_std).");
  // One version stands for both builds: that of the 6502 build, which is listed first and is also
  // the newer of the two.
  EXPECT_EQ(r[1].version, "2.1.0");
}

TEST(ToolReport, AsksEachToolOnlyOnce) {
  ToolchainEnv env;
  ToolSettings s;
  s.assemblerPath = env.path("vasm");
  const std::vector<std::string> tools = {env.vasm("vasm/vasm6502_oldstyle", "vasm 2.0"),
                                          env.vasm("bin/vasm6502_oldstyle", "vasm 2.1"),
                                          env.vasm("bin/vasmz80_oldstyle", "vasm 2.1"),
                                          env.vasm("bin/nasm", "NASM version 2.15")};
  // Every tool gets an empty .starts file beside it, which must hold exactly one start line at the
  // end. Cutting off the temporary folder turns the full path into the relative one that env.file
  // takes.
  for (const auto& tool : tools) env.file(tool.substr(env.path("").size()) + ".starts");
  const auto r = report(s);
  // The build on PATH is 2.1 and the one in the folder 2.0. Both have to be asked before they can
  // be compared, yet each of them just once.
  EXPECT_EQ(r[1].path, env.path("bin/vasm6502_oldstyle"));
  EXPECT_EQ(r[2].status, "ready");
  for (const auto& tool : tools) EXPECT_EQ(env.dir().read(tool.substr(env.path("").size()) + ".starts"), "start\n") << tool;
}

TEST(ToolReport, VasmThatWillNotRun) {
  ToolchainEnv env;
  ToolSettings s;
  // The setting names one file, but the folder around it is examined too: the 6800 build beside it
  // appears in the message, without its suffix.
  s.assemblerPath = env.path("vasm/vasm6809_oldstyle");
  // The string is split after \x7f because E is a hexadecimal digit and would otherwise be read as
  // part of the escape.
  env.file("vasm/vasm6809_oldstyle", "\x7f" "ELF not really", 0644);
  env.file("vasm/vasm6800_oldstyle" + std::string(kVasmPlatformSuffix) + "x64", "", 0644);
  const auto r = report(s);
  EXPECT_EQ(r[1].status, "warning");
  EXPECT_EQ(r[1].version, std::nullopt);
  EXPECT_EQ(r[1].path, env.path("vasm/vasm6809_oldstyle"));
  EXPECT_EQ(r[1].message,
            "VASM was found (vasm6809_oldstyle, vasm6800_oldstyle) but none of them would run - a file that has "
            "just been downloaded usually needs `chmod +x`. vasm6502_oldstyle, vasmz80_oldstyle, vasmm68k_mot, "
            "vasmarm_std not in this folder.");
}

TEST(ToolReport, NasmEntries) {
  {
    ToolchainEnv env("/usr/bin:/bin");
    const auto r = report({});
    EXPECT_EQ(r[2].status, "ready");
    EXPECT_EQ(r[2].path, "/usr/bin/nasm");
    // ASSERT stops the test here when there is no version, since the next line dereferences it.
    ASSERT_TRUE(r[2].version);
    EXPECT_TRUE(r[2].version->starts_with("NASM version 2.")) << *r[2].version;
    EXPECT_EQ(r[2].message, "NASM is ready.");
  }
  {
    ToolchainEnv env;
    env.vasm("bin/nasm", "NASM version 0.98.39 compiled on Feb 25 2005");
    const auto r = report({});
    // The status is the same as for a missing NASM, so only the message tells the two cases apart.
    EXPECT_EQ(r[2].status, "warning");
    EXPECT_EQ(r[2].message, "NASM 2.x is required; found NASM version 0.98.39 compiled on Feb 25 2005.");
  }
}

TEST(ToolReport, EmulatorEntry) {
  ToolchainEnv env;
  // An empty file with the execute bit is enough to be found, so the name decides here and not any
  // answer from the program. The version field carries the number of emulators instead of a
  // version.
  env.file("emus/mame", "", 0755);
  ToolSettings s;
  s.emulatorPaths = {env.path("emus")};
  auto r = report(s);
  EXPECT_EQ(r[3].status, "ready");
  EXPECT_EQ(r[3].version, "1 found");
  EXPECT_EQ(r[3].path, env.path("emus/mame"));
  EXPECT_EQ(r[3].message, "Found MAME.");
  // This one lies a folder deeper than the first and is still found from the same setting.
  env.file("emus/vice/x64sc", "", 0755);
  r = report(s);
  EXPECT_EQ(r[3].version, "2 found");
  EXPECT_EQ(r[3].message, "Found MAME, VICE C64.");
}

TEST(ToolReport, CommandDecodesTheSettingsRecord) {
  ToolchainEnv env;
  CommandTable table;
  registerToolchainCommands(table);
  const Command* check = table.find("check_tools");
  ASSERT_NE(check, nullptr);
  // A field that is absent rejects the command, while the empty compilerPath in the next call is
  // accepted and simply means that nothing is configured.
  Outcome out = runCommand(*check, R"({"settings":{"projectsRoot":"/p","assemblerPath":""}})");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.payloadJson.find("missing field `compilerPath`"), std::string::npos) << out.payloadJson;
  out = runCommand(*check, R"({"settings":{"projectsRoot":"/p","compilerPath":"","assemblerPath":"","emulatorPaths":[]}})");
  ASSERT_TRUE(out.ok) << out.payloadJson;
  // Comparing the start of the text fixes the order of the keys and shows that an absent path or
  // version is written as null instead of being left out.
  EXPECT_TRUE(out.payloadJson.starts_with(
      R"([{"id":"compiler","label":"marrowBASIC","path":null,"version":null,"status":"missing","message":"A working marrowBASIC compiler was not found."},{"id":"assembler",)"))
      << out.payloadJson;
  EXPECT_EQ(Json::parse(out.payloadJson).size(), 4u);
}

}  // namespace
}  // namespace marrow::backend::toolchain
