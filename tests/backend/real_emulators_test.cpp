// Real emulators from the distribution, started for real on a private Xvfb display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "emulator_test_support.hpp"
#include "emulators/mame.hpp"
#include "emulators/run.hpp"
#include "marrow/core/emulators/mame_adapter.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using namespace marrow::backend::emulators;
using namespace std::chrono_literals;
using marrow::test::processRunning;
using marrow::test::TempDir;

namespace {

// An Xvfb server on a display number derived from the process id, so that parallel test
// processes and other users of the machine do not collide; DISPLAY points at it while it lives.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int i = 0; i < 50 && !server_; ++i) {
      const int n = 200 + (static_cast<int>(::getpid()) + i * 7) % 700;
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      auto server = marrow::platform::ChildProcess::spawn(
          {"Xvfb", {":" + std::to_string(n), "-nolisten", "tcp", "-screen", "0", "1024x768x24"}});
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      for (int w = 0; w < 100 && !server->tryWait() && !std::filesystem::exists(socket); ++w) {
        std::this_thread::sleep_for(50ms);
      }
      if (server->tryWait() || !std::filesystem::exists(socket)) {
        server->kill();
        continue;
      }
      display_ = ":" + std::to_string(n);
      server_ = std::move(server);
    }
    if (server_) {
      ::setenv("DISPLAY", display_.c_str(), 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
  }
  ~VirtualDisplay() {
    if (server_) server_->kill();
  }
  bool ok() const { return server_ != nullptr; }

  // The names of the top-level windows on the display.
  std::string windows() const {
    try {
      return marrow::platform::runProcess({"xwininfo", {"-root", "-tree"}}, 5s).out;
    } catch (const std::exception&) {
      return {};
    }
  }

  bool waitForWindow(std::string_view name) const {
    for (int i = 0; i < 100; ++i) {
      if (windows().find(name) != std::string::npos) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

 private:
  std::string display_;
  std::unique_ptr<marrow::platform::ChildProcess> server_;
};

// A 4 KB Atari 2600 cartridge that loops for ever.
std::string atari2600Cartridge() {
  std::string rom(4096, '\xEA');
  rom.replace(0, 3, "\x4C\x00\xF0");
  rom.replace(0xFFC, 4, std::string("\x00\xF0\x00\xF0", 4));
  return rom;
}

// A 16 KB NROM iNES image that loops for ever.
std::string nesImage() {
  std::string prg(16384, '\xEA');
  prg.replace(0, 3, "\x4C\x00\xC0");
  prg.replace(0x3FFA, 6, std::string("\x00\xC0\x00\xC0\x00\xC0", 6));
  return std::string("NES\x1A\x01\x01\x00\x00", 8) + std::string(8, '\0') + prg + std::string(8192, '\0');
}

int recordedPid(EmulatorProcess& state) {
  return state.withLock([](EmulatorProcess::Child& c) { return c ? c->pid() : 0; });
}

}  // namespace

TEST(RealEmulators, StellaSurvivesTheWatchAndTheNextRunClosesIt) {
  const auto stella = findEmulator("/usr/bin", std::vector<std::string_view>{"stella"});
  const auto fceux = findEmulator("/usr/games", std::vector<std::string_view>{"fceux"});
  ASSERT_TRUE(stella && fceux) << "scripts/install-deps installs stella and fceux";
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  TempDir t;
  ::setenv("HOME", t.path().c_str(), 1);  // the emulators' settings go there, not into the user's
  const std::string cartridge = t.write("game.bin", atari2600Cartridge());
  const std::string nes = t.write("game.nes", nesImage());

  EmulatorProcess state;
  EXPECT_EQ(runArtifact(state, {cartridge, {}, *stella, std::nullopt, "atari2600"}), std::nullopt);
  const int stellaPid = recordedPid(state);
  ASSERT_GT(stellaPid, 0);
  EXPECT_TRUE(processRunning(stellaPid));
  EXPECT_TRUE(display.waitForWindow("Stella")) << display.windows();

  EXPECT_EQ(runArtifact(state, {nes, {"/usr/games"}, std::nullopt, std::nullopt, "nes"}), std::nullopt);
  const int fceuxPid = recordedPid(state);
  EXPECT_NE(fceuxPid, stellaPid);
  EXPECT_FALSE(processRunning(stellaPid));
  EXPECT_TRUE(processRunning(fceuxPid));

  stopEmulator(state);
  EXPECT_FALSE(processRunning(fceuxPid));
}

TEST(RealEmulators, MameVerifyAndListOutputIsRead) {
  const auto mame = findEmulator("/usr/games", std::vector<std::string_view>{"mame"});
  ASSERT_TRUE(mame) << "scripts/install-deps installs mame";
  TempDir t;
  ::setenv("HOME", t.path().c_str(), 1);

  const auto listing = marrow::platform::runProcess({*mame, {"-listroms", "spectrum"}}, 60s);
  const auto names = marrow::core::mameRequiredRomNames(listing.out);
  ASSERT_GE(names.size(), 2u) << listing.out;
  EXPECT_EQ(names[0], "spectrum.rom");
  EXPECT_NE(std::find(names.begin(), names.end(), "48e.rom"), names.end());

  // The distribution ships no ROM sets.
  std::filesystem::create_directories(t / "roms");
  try {
    checkMameRomSet(*mame, "zxspectrum", t / "roms");
    ADD_FAILURE() << "verified";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()),
              "MAME has no spectrum ROM set, so it would exit without opening a window. Put one in " + t / "roms" +
                  " as spectrum.zip. The first ROM MAME lists for this machine is spectrum.rom; the rest of "
                  "`mame spectrum -listroms` are alternative ROMs for other variants of the same machine, which "
                  "are not needed and are chosen with -bios.");
  }
  // Without a folder of its own, MAME looks where it is configured to and says "not found!".
  try {
    checkMameRomSet(*mame, "colecovision", std::nullopt);
    ADD_FAILURE() << "verified";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), marrow::core::mameSetNotFoundMessage("coleco"));
  }
}

TEST(RealEmulators, MameRunsTheInjectionScriptsWhateverThePath) {
  const auto mame = findEmulator("/usr/games", std::vector<std::string_view>{"mame"});
  ASSERT_TRUE(mame) << "scripts/install-deps installs mame";
  TempDir t;
  ::setenv("HOME", t.path().c_str(), 1);
  // Pong needs no ROM images, so MAME boots it here. It has no Z80, so the scripts stop after
  // the read; the point is that MAME's Lua reads them and the path arrives whole.
  const std::string program = t / "x]]y]=]\\z/program.bin";
  const std::string shown = t / "x]]y]=]/z/program.bin";  // backslashes become "/"
  for (const std::string& script : {marrow::core::mameInjectionScript(program, 32768, 33280),
                                    marrow::core::zx81InjectionScript(program)}) {
    const std::string file = t.write("inject.lua", script);
    const auto out = marrow::platform::runProcess(
        {*mame, {"pong", "-video", "none", "-sound", "none", "-nothrottle", "-seconds_to_run", "3",
                 "-autoboot_script", file}},
        60s);
    EXPECT_NE(out.out.find("Marrow Studio: cannot read " + shown + "\n"), std::string::npos)
        << out.out << out.err;
  }
}
