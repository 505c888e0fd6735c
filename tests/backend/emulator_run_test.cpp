#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "emulator_test_support.hpp"
#include "emulators/launch.hpp"
#include "emulators/mame.hpp"
#include "emulators/run.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using namespace marrow::backend::emulators;
using namespace std::chrono_literals;
using marrow::test::processRunning;
using marrow::test::StandIn;
using marrow::test::TempDir;

namespace {

// Only CommandError is turned into text; another exception type escapes and fails the test. A run
// that unexpectedly succeeds yields "(no error)", so the comparison shows it plainly.
std::string runError(EmulatorProcess& state, const RunRequest& request) {
  try {
    runArtifact(state, request);
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(no error)";
}

// Reads the child under the state's own lock, because a run on another thread may be replacing it.
// 0 stands for no recorded child.
int recordedPid(EmulatorProcess& state) {
  return state.withLock([](EmulatorProcess::Child& c) { return c ? c->pid() : 0; });
}

using Strings = std::vector<std::string>;

}  // namespace

class EmulatorRun : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the emulator is stopped while its folder still
  // exists. The catch is needed because stopEmulator throws on a poisoned state, which one test
  // leaves behind on purpose.
  void TearDown() override {
    try {
      stopEmulator(state);
    } catch (...) {
    }
  }
  TempDir t;
  // Declared after the folder, so it is destroyed first.
  EmulatorProcess state;
};

TEST_F(EmulatorRun, StartsTheFoundEmulatorWithItsRecipeAndKeepsWatchingIt) {
  StandIn fceux(t / "emus/nes/fceux");
  const std::string rom = t.write("game.nes", "NES\x1a");
  // The braces fill RunRequest in member order: artifact, search folders, the user's chosen
  // program, a further optional, then the target. The search folder is emus while the program lies
  // in emus/nes, so the search has to look below the folder it is given.
  const auto note = runArtifact(state, {rom, {t / "emus"}, std::nullopt, std::nullopt, "nes"});
  EXPECT_EQ(note, std::nullopt);
  const auto calls = fceux.waitForCalls(1);
  // ASSERT rather than EXPECT, because calls[0] is read from here on.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, Strings{rom});
  EXPECT_EQ(calls[0].cwd, std::filesystem::current_path().string());  // the studio's own folder
  EXPECT_EQ(recordedPid(state), calls[0].pid);
  EXPECT_TRUE(processRunning(calls[0].pid));

  stopEmulator(state);
  EXPECT_FALSE(processRunning(calls[0].pid));
  EXPECT_EQ(recordedPid(state), 0);
  stopEmulator(state);  // nothing recorded: still fine
}

TEST_F(EmulatorRun, FailuresBeforeTheLockLeaveThePreviousEmulatorRunning) {
  StandIn stella(t / "emus/stella");
  const std::string rom = t.write("game.bin", std::string(4096, '\xEA'));
  ASSERT_EQ(runArtifact(state, {rom, {t / "emus"}, std::nullopt, std::nullopt, "atari2600"}), std::nullopt);
  // at(0) throws if no start was recorded in time, which fails the test instead of reading past
  // the end.
  const int first = stella.waitForCalls(1).at(0).pid;
  std::filesystem::create_directories(t / "empty");

  struct Case {
    RunRequest request;
    std::string error;
  };
  // One case for each way a request can be refused: no adapter for the target, nothing found in an
  // empty folder, a target spelled with a blank, capitals and a suffix, a missing artifact, and a
  // folder given as the artifact. The third message repeats the target exactly as sent, leading
  // blank included, although it was still matched to the Amiga emulators.
  const Case cases[] = {
      {{rom, {}, std::nullopt, std::nullopt, "mega65"},
       "No emulator adapter is available for target mega65 yet. Choose an emulator folder or add "
       "an adapter for this target."},
      {{rom, {t / "empty"}, std::nullopt, std::nullopt, "nes"},
       "No emulator was found for nes. Choose an emulators folder containing mesen or fceux or "
       "nestopia or tetanes, or ares, or EmuHawk in Toolchain settings."},
      {{rom, {t / "empty"}, std::nullopt, std::nullopt, " Amiga.1200"},
       "No emulator was found for  Amiga.1200. Choose an emulators folder containing winuae or "
       "winuae64, or fs-uae or fsuae, or amiberry in Toolchain settings."},
      {{t / "deleted.bin", {t / "emus"}, std::nullopt, std::nullopt, "atari2600"},
       "Runnable artifact does not exist: " + t / "deleted.bin"},
      {{t / "empty", {t / "emus"}, std::nullopt, std::nullopt, "atari2600"},
       "Runnable artifact does not exist: " + t / "empty"},
  };
  // The same pid must survive every case, so a request has to be checked completely before the old
  // emulator is closed.
  for (const auto& c : cases) {
    EXPECT_EQ(runError(state, c.request), c.error);
    EXPECT_TRUE(processRunning(first)) << c.error;
    EXPECT_EQ(recordedPid(state), first);
  }
}

TEST_F(EmulatorRun, EachRunClosesThePreviousEmulatorAndConcurrentRunsTakeTurns) {
  StandIn hatari(t / "emus/hatari");
  const std::string prg = t.write("game.prg", "x");
  const RunRequest request{prg, {t / "emus"}, std::nullopt, std::nullopt, "atarist"};
  runArtifact(state, request);
  const int first = hatari.waitForCalls(1).at(0).pid;

  // Two runs at once: each waits for the other's start watch before it closes its emulator.
  auto a = std::async(std::launch::async, [&] { return runArtifact(state, request); });
  auto b = std::async(std::launch::async, [&] { return runArtifact(state, request); });
  a.get();
  b.get();
  // All three starts go to one call file. Index 0 is the run made before the threads; 1 and 2 are
  // the concurrent pair in the order they got their turn, and which of a and b came first is left
  // open.
  const auto calls = hatari.waitForCalls(3);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(processRunning(first));
  EXPECT_FALSE(processRunning(calls[1].pid));  // closed by the third start
  EXPECT_TRUE(processRunning(calls[2].pid));
  EXPECT_EQ(recordedPid(state), calls[2].pid);
  EXPECT_GE(calls[2].time - calls[1].time, 1000);  // not before the second's watch ended
}

TEST_F(EmulatorRun, AnEmulatorThatExitsDuringTheWatchIsAFailureWithWhatItReported) {
  const std::string rom = t.write("game.nes", "NES\x1a");
  struct Case {
    std::string script;
    std::string expected;  // the text after the emulator's name
  };
  // Common to all cases. The sentence begins with the bare name "fceux", but the path quoted here
  // is the full one.
  const std::string general =
      ", so no emulator window appeared. Check whether this emulator is already running - several "
      "of them refuse to open a second window and hand the file to the running copy instead - and "
      "check that " + t / "emus/fceux" + " is the build it is named after with the studio's Run.";
  // In these scripts err and out write a line to standard error and standard output. The first
  // case shows the limit of six reported lines: four error lines, a blank and four output lines
  // make nine, and the last six are "four", the blank and "five" to "eight". With no output at
  // all, as in the second case, the "It reported" part is dropped.
  const Case cases[] = {
      {"err one\nerr two\nerr three\nerr four\nout five\nout six\nout seven\nout eight\nexit 1\n",
       " started but exited immediately (1)" + general +
           "\nIt reported:\nfour\n\nfive\nsix\nseven\neight"},  // a blank line between the streams
      {"exit 3\n", " started but exited immediately (3)" + general},
      {"err segfault coming\nsignal 11\n", " started but exited immediately (killed by a signal)" + general +
                                               "\nIt reported:\nsegfault coming"},
      // Standard error is not UTF-8, so it counts as empty; the output is still reported.
      {"err \\xff\\xfe broken\nout fine\nexit 2\n",
       " started but exited immediately (2)" + general + "\nIt reported:\nfine"},
  };
  StandIn fceux(t / "emus/fceux");
  for (const auto& c : cases) {
    // The executable stays the same and only its script changes, which works because the previous
    // process has already exited.
    fceux.setScript(c.script);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(runError(state, {rom, {t / "emus"}, std::nullopt, std::nullopt, "nes"}), "fceux" + c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1100ms);  // reported without waiting out the watch
    // A failed start must not stay recorded, or the next run would try to close a process that is
    // gone.
    EXPECT_EQ(recordedPid(state), 0);
  }
}

TEST_F(EmulatorRun, ViceWithoutItsRomsIsExplained) {
  // The three error lines fit within the report limit, so they come back whole. The advice takes
  // its folder from the search path line: of the two entries separated by a colon, it names the
  // first.
  StandIn vice(t / "emus/x64sc",
               "err Loading system file `C64/kernal-901227-03.bin'.\n"
               "err VICE system file search path is '/root/.local/share/vice/C64:/usr/share/vice/C64'.\n"
               "err Couldn't load kernal ROM `kernal-901227-03.bin'.\n"
               "exit 1\n");
  const std::string prg = t.write("game.prg", "\x01\x08");
  EXPECT_EQ(runError(state, {prg, {t / "emus"}, std::nullopt, std::nullopt, "c64"}),
            "x64sc started but exited immediately (1) because VICE could not load the ROM images for "
            "this machine, so no emulator window appeared. The VICE packages on Linux and BSD are built "
            "without them, so they have to be supplied: put this machine's ROM images in "
            "/root/.local/share/vice/C64, in the folder named after the machine (C64, C128, PLUS4 or "
            "VIC20), then run again.\nIt reported:\nLoading system file `C64/kernal-901227-03.bin'.\n"
            "VICE system file search path is '/root/.local/share/vice/C64:/usr/share/vice/C64'.\n"
            "Couldn't load kernal ROM `kernal-901227-03.bin'.");
}

TEST_F(EmulatorRun, AnEmulatorThatEndsAfterTheWatchStaysRecordedUntilTheNextRun) {
  // The script has to outlast the start watch, or the first run would count as a failure, yet end
  // soon enough that the 400 ms pause below covers its exit.
  StandIn stella(t / "emus/stella", "sleep 1400\nexit 0\n");
  const std::string rom = t.write("g.bin", "x");
  const RunRequest request{rom, {t / "emus"}, std::nullopt, std::nullopt, "atari2600"};
  EXPECT_EQ(runArtifact(state, request), std::nullopt);
  const int pid = stella.waitForCalls(1).at(0).pid;
  EXPECT_EQ(recordedPid(state), pid);
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(recordedPid(state), pid);  // ended, still recorded
  EXPECT_EQ(runArtifact(state, request), std::nullopt);  // closing the ended one is not an error
  stopEmulator(state);
}

TEST_F(EmulatorRun, AChattyEmulatorNeverBlocksOnItsPipes) {
  // 16 MiB on standard output after the watch: far more than a pipe holds.
  StandIn fceux(t / "emus/fceux", "sleep 1300\nbulk 16\nmark written\nstay\n");
  const std::string rom = t.write("game.nes", "NES\x1a");
  runArtifact(state, {rom, {t / "emus"}, std::nullopt, std::nullopt, "nes"});
  std::vector<marrow::test::StandInCall> calls;
  // waitForCalls is not enough here, since a call is recorded at the start and the mark comes
  // later. The loop gives up after 500 times 20 ms, about ten seconds, and the checks below then
  // fail.
  for (int i = 0; i < 500; ++i) {
    calls = fceux.calls();
    if (!calls.empty() && !calls[0].marks.empty()) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].marks, Strings{"written"});
}

TEST_F(EmulatorRun, TheUsersChoiceWinsWhenItsNameFitsTheFamily) {
  StandIn searched(t / "emus/stella");
  // Its name differs from the searched one only in case and place, so both fit the target and only
  // the user's choice can decide between them.
  StandIn bundled(t / "Apps/Stella.app/Contents/MacOS/Stella");
  StandIn other(t / "other/fceux");
  StandIn folderPick(t / "picked/fceux/bin/fceux");
  const std::string rom = t.write("g.bin", "x");

  runArtifact(state, {rom, {t / "emus"}, bundled.path(), std::nullopt, "atari2600"});
  EXPECT_EQ(bundled.waitForCalls(1).size(), 1u);
  EXPECT_TRUE(searched.calls().empty());

  // The chosen program fits no adapter of the family: the search decides.
  runArtifact(state, {rom, {t / "emus"}, "  " + other.path() + " ", std::nullopt, "atari2600"});
  EXPECT_EQ(searched.waitForCalls(1).size(), 1u);
  EXPECT_TRUE(other.calls().empty());

  // A folder wins when its own name is an executable name.
  const std::string nes = t.write("g.nes", "NES\x1a");
  // The emus folder holds no emulator for nes, so this start can only come from the picked folder,
  // whose program lies deeper, in bin.
  runArtifact(state, {nes, {t / "emus"}, t / "picked/fceux", std::nullopt, "nes"});
  EXPECT_EQ(folderPick.waitForCalls(1).size(), 1u);
}

TEST_F(EmulatorRun, APoisonedStateIsReported) {
  // The exception reaches the caller and also marks the state for good: later runs and stops are
  // refused.
  EXPECT_THROW(state.withLock([](EmulatorProcess::Child&) -> int { throw std::runtime_error("broken"); }),
               std::runtime_error);
  const std::string rom = t.write("g.bin", "x");
  StandIn stella(t / "emus/stella");
  // The artifact exists and a matching emulator is installed, so the lock is the only thing left
  // that can fail.
  EXPECT_EQ(runError(state, {rom, {t / "emus"}, std::nullopt, std::nullopt, "atari2600"}),
            "poisoned lock: another task failed inside");
  EXPECT_TRUE(stella.calls().empty());
  try {
    stopEmulator(state);
    ADD_FAILURE() << "stop succeeded";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "poisoned lock: another task failed inside");
  }
}

TEST(EmulatorRunCommands, DecodeTheirArgumentsAndAnswerNullOrTheNote) {
  // Declared before the table, so it outlives the commands registered with it.
  EmulatorProcess state;
  CommandTable table;
  registerEmulatorCommands(table, state);
  TempDir t;
  StandIn amiberry(t / "emus/amiberry");
  const std::string game = t.write("game", "x");
  // The inner braces around the single path make a JSON array, while the key and value pairs
  // become objects.
  marrow::core::Json request = {{"request", {{"artifactPath", game}, {"emulatorPaths", {t / "emus"}}, {"target", "amiga"}}}};
  auto out = runCommand(*table.find("run_artifact"), request.dump());
  EXPECT_TRUE(out.ok) << out.payloadJson;
  // A note is not an error: the command succeeds and its payload is the note as a JSON string.
  EXPECT_EQ(marrow::core::Json::parse(out.payloadJson),
            "Amiberry boots media rather than running an Amiga executable, and there is no .adf beside " +
                game + ". It is opening its GUI on A500 instead. Use WinUAE to run the executable, or build an Amiga disk image.");
  EXPECT_EQ(amiberry.waitForCalls(1).at(0).args, (Strings{"--model", "A500"}));
  out = runCommand(*table.find("stop_emulator"), "{}");
  EXPECT_EQ(out.payloadJson, "null");

  // Decoding fails before anything is started, and the message has to name the absent field.
  out = runCommand(*table.find("run_artifact"), R"({"request":{"target":"nes"}})");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.payloadJson.find("artifactPath"), std::string::npos) << out.payloadJson;

  out = runCommand(*table.find("cancel_emulator_scan"), "{}");
  EXPECT_EQ(out.payloadJson, "null");
  EXPECT_TRUE(EMULATOR_SEARCH_CANCELLED.load());
  const marrow::core::Json settings = {{"settings", {{"projectsRoot", ""}, {"compilerPath", ""}, {"assemblerPath", ""},
                                                     {"emulatorPaths", {t / "emus"}}}}};
  // The cancel flag is still set from the command above, yet this scan completes and reports
  // cancelled as false, so an earlier cancel does not carry over into a new scan.
  out = runCommand(*table.find("scan_emulators"), settings.dump());
  // Compared as raw text, so the order of the keys is checked as well.
  EXPECT_EQ(out.payloadJson, "{\"scans\":[{\"family\":\"amiga\",\"emulators\":[{\"id\":\"" + amiberry.path() +
                                 "\",\"label\":\"Amiberry\",\"path\":\"" + amiberry.path() + "\"}]}],\"cancelled\":false}");
  out = runCommand(*table.find("scan_emulators"), R"({"settings":{"projectsRoot":"","assemblerPath":""}})");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.payloadJson.find("missing field `compilerPath`"), std::string::npos) << out.payloadJson;
}
