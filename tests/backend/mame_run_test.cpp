#include <gtest/gtest.h>

#include <filesystem>

#include "emulator_test_support.hpp"
#include "emulators/mame.hpp"
#include "emulators/run.hpp"
#include "marrow/core/emulators/mame_adapter.hpp"
#include "platform/fs.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using namespace marrow::backend::emulators;
using marrow::test::processRunning;
using marrow::test::StandIn;
using marrow::test::TempDir;
using Strings = std::vector<std::string>;

namespace {

// Low byte first: 32768 is 0x8000 and gives the bytes 00 80. The braces build a two-character
// string, so zero bytes survive; values must fit in 16 bits.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string tapBlock(const std::string& body) { return le16(static_cast<unsigned>(body.size())) + body; }

// Builds a tape of two blocks, a 19-byte header and the code. The name is padded to ten
// characters, followed by code length, start address and 32768. Zero bytes are added as a char or
// a counted string, because appending a "\0" literal would add nothing. The closing byte of each
// block, the checksum's place in this format, is a plain zero.
std::string spectrumTape(unsigned start, const std::string& code) {
  std::string header(1, '\0');
  header += '\x03';
  header += "game      " + le16(static_cast<unsigned>(code.size())) + le16(start) + le16(32768) + '\0';
  return tapBlock(header) + tapBlock("\xFF" + code + std::string(1, '\0'));
}

// Counts calls that contain the argument, not occurrences: a call adds at most one.
std::size_t countWith(const std::vector<marrow::test::StandInCall>& calls, const std::string& arg) {
  std::size_t n = 0;
  for (const auto& c : calls) n += std::find(c.args.begin(), c.args.end(), arg) != c.args.end();
  return n;
}

class MameRun : public ::testing::Test {
 protected:
  void TearDown() override {
    try {
      stopEmulator(state);
    } catch (...) {
    }
  }

  // Turns the expected CommandError into its text. The fixed text for a run that succeeds makes
  // the comparison fail readably; other exception types pass through.
  std::string error(const RunRequest& request) {
    try {
      runArtifact(state, request);
    } catch (const CommandError& e) {
      return e.what();
    }
    return "(no error)";
  }

  TempDir t;
  EmulatorProcess state;
};

const char* kListing =
    "[-listroms]\n"
    "out ROMs required for driver \"spectrum\".\n"
    "out Name                                   Size Checksum\n"
    "out spectrum.rom                          16384 CRC(ddee531f) SHA1(5ea7c2b8)\n"
    "out 48e.rom                               16384 CRC(f051746e) SHA1(9e535e2e)\n"
    "exit 0\n";

}  // namespace

TEST_F(MameRun, AVerifiedSetIsNotVerifiedAgainAndMameStartsInItsFolder) {
  StandIn mame(t / "mame/mame", "[-verifyroms]\nout romset spectrum is good\nexit 0\n[*]\nstay\n");
  std::filesystem::create_directories(t / "mame/roms");
  const std::string tape = t.write("game.tap", spectrumTape(32768, std::string(300, 'c')));
  const RunRequest request{tape, {t / "mame"}, std::nullopt, std::nullopt, "zxspectrum"};
  EXPECT_EQ(runArtifact(state, request), std::nullopt);  // injected: no note
  EXPECT_EQ(runArtifact(state, request), std::nullopt);
  // Two runs make three calls: one verification and two starts. A repeated verification would make
  // it four.
  const auto calls = mame.waitForCalls(3);
  ASSERT_EQ(calls.size(), 3u);
  // No ROM folder was given in the request, so the roms folder beside the executable is used.
  EXPECT_EQ(calls[0].args, (Strings{"-rompath", t / "mame/roms", "-verifyroms", "spectrum"}));
  EXPECT_EQ(calls[0].cwd, t / "mame");
  EXPECT_EQ(countWith(calls, "-verifyroms"), 1u);

  const std::string folder = mameInjectionFolder();
  EXPECT_EQ(calls[2].args, (Strings{"spectrum", "-autoboot_script", folder + "/inject.lua", "-window",
                                    "-skip_gameinfo", "-rompath", t / "mame/roms"}));
  EXPECT_EQ(calls[2].cwd, t / "mame");
  EXPECT_EQ(marrow::platform::readFile(folder + "/program.bin"), std::string(300, 'c'));
  EXPECT_EQ(marrow::platform::readFile(folder + "/inject.lua"),
            marrow::core::mameInjectionScript(folder + "/program.bin", 32768, 33280));
}

TEST_F(MameRun, RomSetProblemsEndTheRunBeforeTheRunningEmulatorIsTouched) {
  StandIn stella(t / "emus/stella");
  const std::string rom = t.write("g.bin", "x");
  runArtifact(state, {rom, {t / "emus"}, std::nullopt, std::nullopt, "atari2600"});
  // This pid is checked after each group of failed runs: a refused run must leave the old emulator
  // alive.
  const int running = stella.waitForCalls(1).at(0).pid;

  StandIn mame(t / "mame/mame", std::string("[-verifyroms]\nerr romset \"spectrum\" not found!\nexit 2\n") + kListing);
  const std::string tape = t.write("game.tap", spectrumTape(32768, "c"));
  // With neither a ROM folder setting nor a roms folder beside MAME, the message can name no
  // folder and points to the settings.
  EXPECT_EQ(error({tape, {t / "mame"}, std::nullopt, std::nullopt, "zxspectrum"}),
            "MAME cannot find a spectrum ROM set anywhere it looks, so it would exit without opening a "
            "window. Set the **MAME ROM folder** in Toolchain settings, or point MAME's own rompath at "
            "the ROMs.");
  // Now a folder is set, so the message names it, without the blanks around the setting.
  std::filesystem::create_directories(t / "roms");
  EXPECT_EQ(error({tape, {t / "mame"}, std::nullopt, "  " + t / "roms" + "  ", "zxspectrum"}),
            "MAME has no spectrum ROM set, so it would exit without opening a window. Put one in " + t / "roms" +
                " as spectrum.zip. The first ROM MAME lists for this machine is spectrum.rom; the rest of "
                "`mame spectrum -listroms` are alternative ROMs for other variants of the same machine, "
                "which are not needed and are chosen with -bios.");
  EXPECT_EQ(countWith(mame.calls(), "-verifyroms"), 2u);  // failures are not remembered
  EXPECT_TRUE(processRunning(running));

  // This MAME path does not exist, so the run ends at the search for an emulator, before any ROM
  // check.
  EXPECT_EQ(error({tape, {t / "gone/mame"}, t / "gone/mame", std::nullopt, "zxspectrum"}),
            "No emulator was found for zxspectrum. Choose an emulators folder containing mame or mame64, "
            "or Retro Virtual Machine in Toolchain settings.");
  EXPECT_TRUE(processRunning(running));
}

TEST_F(MameRun, AChecksumWarningIsTheNoteAndASetInTheFolderIsNotCalledMissing) {
  StandIn mame(t / "mame/mame", "[-verifyroms]\nout spectrum.rom INCORRECT CHECKSUM\nexit 1\n[*]\nstay\n");
  // The content is no real archive; a file with the set's name is enough to keep the result from
  // being worded as a missing set.
  t.write("roms/spectrum.7z", "7z");
  const std::string tape = t.write("game.tap", spectrumTape(65000, std::string(1000, 'z')));  // past 65535
  const auto note = runArtifact(state, {tape, {t / "mame"}, std::nullopt, t / "roms", "zxspectrum"});
  EXPECT_EQ(note, "MAME found a file in the spectrum ROM set that does not match what it expects, which "
                  "can mean a wrong or damaged ROM. The machine may still run. The set is in " + t / "roms" + ".");
  const auto calls = mame.waitForCalls(2);
  ASSERT_EQ(calls.size(), 2u);
  // No injection for this tape: MAME gets the tape as media.
  EXPECT_EQ(calls[1].args, (Strings{"spectrum", "-cass", tape, "-window", "-skip_gameinfo", "-rompath", t / "roms"}));
}

TEST_F(MameRun, WithoutInjectionTheNoteAsksForTheLoadCommand) {
  // Exit status 1 with output that names no known problem does not stop the run.
  StandIn mame(t / "mame/mame", "[-verifyroms]\nout odd output\nexit 1\n[*]\nstay\n");
  const std::string p = t.write("game.p", std::string(930, '\0'));  // too short to enter
  const auto note = runArtifact(state, {p, {t / "mame"}, std::nullopt, std::nullopt, "zx81"});
  EXPECT_EQ(note, "MAME has " + p + " mounted, but it cannot load it for you: this machine has no keyboard "
                  "MAME can type into, and MAME leaves the media stopped. Press Play and type LOAD \"\" in "
                  "MAME's window to load the game.");
  // There is no -rompath here, because no folder is set and none exists beside the executable.
  EXPECT_EQ(mame.waitForCalls(2).at(1).args,
            (Strings{"zx81", "-cass", p, "-window", "-skip_gameinfo", "-bios", "2nd"}));
}

TEST_F(MameRun, AZx81ProgramIsInjected) {
  StandIn mame(t / "mame/mame64", "[-verifyroms]\nexit 0\n[*]\nstay\n");
  // At 1200 bytes the program reaches past offset 930, the whole length of the file that was too
  // short in the test above.
  std::string program(1200, '\x76');
  program[930] = '\xCD';
  // The upper-case extension must be recognised as well.
  const std::string p = t.write("game.P", program);
  EXPECT_EQ(runArtifact(state, {p, {t / "mame"}, std::nullopt, std::nullopt, "zx81"}), std::nullopt);
  const std::string folder = mameInjectionFolder();
  EXPECT_EQ(mame.waitForCalls(2).at(1).args,
            (Strings{"zx81", "-autoboot_script", folder + "/inject.lua", "-window", "-skip_gameinfo", "-bios", "2nd"}));
  EXPECT_EQ(marrow::platform::readFile(folder + "/program.bin"), program);
  EXPECT_EQ(marrow::platform::readFile(folder + "/inject.lua"), marrow::core::zx81InjectionScript(folder + "/program.bin"));
}

TEST(MameRomCheck, RomFolderAndUnrunnableMame) {
  TempDir t;
  EXPECT_EQ(mameRomFolder(std::string("  /x/roms "), t / "m/mame"), "/x/roms");
  EXPECT_EQ(mameRomFolder(std::string("   "), t / "m/mame"), std::nullopt);
  // Created only now, so the blank setting above was checked while no roms folder existed.
  std::filesystem::create_directories(t / "m/roms");
  EXPECT_EQ(mameRomFolder(std::nullopt, t / "m/mame"), t / "m/roms");
  try {
    // The executable was never written, so starting it fails and the system's reason must appear
    // in the error.
    checkMameRomSet(t / "m/mame", "coco", std::nullopt);
    ADD_FAILURE();
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not run " + t / "m/mame" + ": No such file or directory (os error 2)");
  }
}
