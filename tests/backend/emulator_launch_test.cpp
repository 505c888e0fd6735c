#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "emulator_test_support.hpp"
#include "emulators/launch.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using namespace marrow::backend::emulators;
using marrow::test::StandIn;
using marrow::test::TempDir;
using Strings = std::vector<std::string>;

namespace {

// Starts the emulator, answers how the stand-in was called, and closes it again.
marrow::test::StandInCall launched(const StandIn& emulator, EmulatorKind kind, const std::string& target,
                                   const std::string& artifact, std::optional<std::string> romFolder = {},
                                   std::optional<std::string> script = {}, const StandIn* recorder = nullptr) {
  auto child = launchEmulator(emulator.path(), kind, target, artifact, romFolder, script);
  EXPECT_TRUE(child);
  const auto calls = (recorder ? *recorder : emulator).waitForCalls(1);
  if (child) child->kill();
  std::filesystem::remove((recorder ? *recorder : emulator).path() + ".calls");
  // If no call was recorded, an empty one is returned, so the comparison in the test fails instead
  // of reading past an empty list.
  return calls.empty() ? marrow::test::StandInCall{} : calls.back();
}

// Gives the error text, or "(started)" when nothing was thrown, so an unexpected start shows up as
// a plain mismatch. Such a child is killed so that it does not linger.
std::string launchError(const std::string& emulator, EmulatorKind kind, const std::string& target,
                        const std::string& artifact) {
  try {
    auto child = launchEmulator(emulator, kind, target, artifact, std::nullopt, std::nullopt);
    if (child) child->kill();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(started)";
}

// Swaps PATH for the length of a scope and restores it even when an assertion leaves the test
// early. The environment belongs to the whole process, so a leftover value would reach later
// tests.
class PathGuard {
 public:
  // The old value is copied before the body calls setenv, which may invalidate the pointer getenv
  // returned.
  explicit PathGuard(const std::string& value) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~PathGuard() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

}  // namespace

TEST(EmulatorStart, RecipesReachTheRealProgram) {
  TempDir t;
  const std::string prg = t.write("p/game.prg", "x");
  const std::string crt = t.write("p/cart.CRT", "x");
  const std::string a52 = t.write("p/game.a52", "x");
  const std::string exe = t.write("p/game", "x");
  // Shares its stem with p/game, so that artifact has a disk image beside it; q/other has none.
  const std::string adf = t.write("p/game.adf", "x");
  const std::string bare = t.write("q/other", "x");

  EXPECT_EQ(launched(StandIn(t / "e/x128"), EmulatorKind::Vice, "c128", prg).args,
            (Strings{"-drive8type", "1571", "-autostart", prg}));
  // The upper-case .CRT still selects the cartridge option instead of -autostart.
  EXPECT_EQ(launched(StandIn(t / "e/x64sc"), EmulatorKind::Vice, "c64", crt).args, (Strings{"-cartcrt", crt}));
  EXPECT_EQ(launched(StandIn(t / "e/atari800"), EmulatorKind::Atari800, "atari5200", a52).args,
            (Strings{"-5200", "-cart", a52}));
  EXPECT_EQ(launched(StandIn(t / "e/a7800"), EmulatorKind::Standard, "atari7800", prg).args,
            (Strings{"a7800", "-cart", prg}));
  // The suffix of the target picks the model, so amiga.600 gives A600, and the disk passed is
  // game.adf, not the artifact itself.
  EXPECT_EQ(launched(StandIn(t / "e/fs-uae"), EmulatorKind::FsUae, "amiga.600", exe).args,
            (Strings{"--amiga-model=A600", "--floppy-drive-0=" + adf}));
  // With no suffix the model is A500, and with no disk image beside the artifact the floppy option
  // is left out altogether.
  EXPECT_EQ(launched(StandIn(t / "e/fs-uae"), EmulatorKind::FsUae, "amiga", bare).args,
            (Strings{"--amiga-model=A500"}));
  EXPECT_EQ(launched(StandIn(t / "e/winuae"), EmulatorKind::WinUae, "amiga", exe).args, (Strings{adf}));
  EXPECT_EQ(launched(StandIn(t / "e/amiberry"), EmulatorKind::Amiberry, "amiga.1200", adf).args,
            (Strings{"--model", "A1200", "-0", adf, "-G"}));
  // The artifact is not among the arguments here; only the machine is chosen. The spaces in the
  // program's path do not split it.
  EXPECT_EQ(launched(StandIn(t / "e/Retro Virtual Machine 2"), EmulatorKind::RetroVirtualMachine,
                     "amstradcpc", prg)
                .args,
            (Strings{"-b", "cpc6128"}));
  EXPECT_EQ(launched(StandIn(t / "e/xroar"), EmulatorKind::XRoar, "coco", prg).args,
            (Strings{"-default-machine", "cocous", prg}));

  // MAME runs in its own folder, with the ROM folder and the script when there are ones.
  const auto mame = launched(StandIn(t / "m/mame"), EmulatorKind::Mame, "zx81", prg, t / "roms", t / "inject.lua");
  // The script comes early and the ROM folder last. The artifact itself is not passed on the
  // command line.
  EXPECT_EQ(mame.args, (Strings{"zx81", "-autoboot_script", t / "inject.lua", "-window", "-skip_gameinfo",
                                "-bios", "2nd", "-rompath", t / "roms"}));
  EXPECT_EQ(mame.cwd, t / "m");
}

TEST(EmulatorStart, AresPrefersItsLauncherScriptWhenItCanBeRun) {
  TempDir t;
  const std::string rom = t.write("g.gb", "x");
  StandIn ares(t / "a/ares");
  StandIn script(t / "a/ares.sh");
  ::chmod(script.path().c_str(), 0644);  // not executable: ares itself is started
  EXPECT_EQ(launched(ares, EmulatorKind::Ares, "gameboy", rom).args,
            (Strings{"--system", "Game Boy", "--no-file-prompt", rom}));
  ::chmod(script.path().c_str(), 0755);
  // The call is read from the script this time, since that is the program started. Each target is
  // translated to a system name, here sms to "Master System".
  EXPECT_EQ(launched(ares, EmulatorKind::Ares, "sms", rom, {}, {}, &script).args,
            (Strings{"--system", "Master System", "--no-file-prompt", rom}));
  // The record of the first launch was already deleted, so one found here could only come from the
  // second.
  EXPECT_TRUE(ares.calls().empty());
  // Names are compared without regard to case, so a launcher is not wrapped in itself.
  EXPECT_EQ(shippedLauncher(script.path(), "ARES.SH"), std::nullopt);  // it is the launcher
}

TEST(EmulatorStart, BizHawkNeedsMono) {
  TempDir t;
  const std::string rom = t.write("g.nes", "x");
  StandIn hawk(t / "b/EmuHawk.exe");
  // Stays empty and serves as the whole PATH, so a mono installed on the test machine cannot be
  // found.
  std::filesystem::create_directories(t / "nomono");
  {
    PathGuard path(t / "nomono");
    EXPECT_EQ(launchError(hawk.path(), EmulatorKind::BizHawk, "nes", rom),
              "BizHawk on Linux is a Mono application, and the mono runtime was not found on PATH. "
              "Install Mono - from the project's own downloads, or from your distribution, where the "
              "package is `mono-complete` on older Debian and Ubuntu releases and `mono-devel` on newer "
              "ones - and run again. The studio looks for the same `mono` command EmuHawkMono.sh runs.");
  }
  // The missing runtime is noticed before anything is started.
  EXPECT_TRUE(hawk.calls().empty());

  StandIn mono(t / "monobin/mono");
  // The first entry has no mono, so the search has to go on to the second.
  PathGuard path(t / "nomono:" + t / "monobin");
  const auto call = launched(hawk, EmulatorKind::BizHawk, "nes", rom, {}, {}, &mono);
  // The runtime receives the program as its first argument and the ROM after it, and it runs in
  // the program's folder, not its own.
  EXPECT_EQ(call.args, (Strings{hawk.path(), rom}));
  EXPECT_EQ(call.cwd, t / "b");

  StandIn launcher(t / "b/EmuHawkMono.sh");
  // mono is still on PATH, but a launcher script beside the program takes precedence and gets only
  // the ROM.
  EXPECT_EQ(launched(hawk, EmulatorKind::BizHawk, "snes", rom, {}, {}, &launcher).args, Strings{rom});
}

TEST(EmulatorStart, ProgramsThatCannotStart) {
  TempDir t;
  const std::string rom = t.write("g.bin", "x");
  const std::string notExecutable = t.write("e/stella", "#!/bin/sh\n");
  ::chmod(notExecutable.c_str(), 0644);
  // A file that exists without execute permission and a missing one fail with different system
  // errors, and the message carries both the text and the number.
  EXPECT_EQ(launchError(notExecutable, EmulatorKind::Standard, "atari2600", rom),
            "Could not start " + notExecutable + ": Permission denied (os error 13)");
  EXPECT_EQ(launchError(t / "gone/stella", EmulatorKind::Standard, "atari2600", rom),
            "Could not start " + t / "gone/stella" + ": No such file or directory (os error 2)");
}

TEST(EmulatorStart, AmigaBootMedia) {
  TempDir t;
  const std::string game = t.write("game", "x");
  const std::string prg = t.write("demo.exe", "x");
  // No disk image stands beside the file yet; the answer changes once game.adf is written.
  EXPECT_EQ(amigaBootMedia(game), std::nullopt);
  const std::string disk = t.write("game.adf", "x");
  EXPECT_EQ(amigaBootMedia(game), disk);
  // A disk image is its own boot medium.
  EXPECT_EQ(amigaBootMedia(disk), disk);
  EXPECT_EQ(amigaBootMedia(t / "GAME.ADF"), std::nullopt);
  EXPECT_EQ(amigaBootMedia(prg), std::nullopt);
  EXPECT_EQ(amigaBootMedia(t.write("demo.adf", "x")), t / "demo.adf");
  // The extension is replaced, not added to: demo.exe leads to demo.adf, and the same call found
  // nothing before that file existed.
  EXPECT_EQ(amigaBootMedia(prg), t / "demo.adf");
}
