/*
 * Tests how a built Atari program reaches Fujisan through its local control service, with
 * FujisanPeer playing the service and StandIn scripts playing the system's defaults and open
 * programs. A hand-off saves the machine type, sends it to the service, polls until the service
 * reports it, and then loads the program or inserts the cartridge. The tests pin this order by
 * comparing exact JSON requests and exact error sentences. FujisanEnvironment carries the port and
 * the program paths, so a test can use a private port; the test that goes through runArtifact has
 * to use the real one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "emulator_test_support.hpp"
#include "emulators/fujisan.hpp"
#include "emulators/launch.hpp"
#include "emulators/run.hpp"
#include "platform/fs.hpp"
#include "platform/user_folders.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using namespace marrow::backend::emulators;
using namespace std::chrono_literals;
using marrow::test::FujisanPeer;
using marrow::test::fujisanResponse;
using marrow::test::StandIn;
using marrow::test::TempDir;
using nlohmann::json;
using Strings = std::vector<std::string>;

namespace {

// A Fujisan that switches machines when asked and loads whatever it is given.
struct Machine {
  std::mutex mutex;
  std::string type = "xl";
  // Earliest moment at which pending may become type; a set request writes both together.
  std::chrono::steady_clock::time_point switchAt{};
  // Empty while no switch is under way.
  std::string pending;
  // With zero, the request after the set already sees the new type.
  std::chrono::milliseconds switchDelay{0};

  // Returns the lines to answer one request with. Tests pass this object through std::ref, because
  // the mutex makes it impossible to copy and the state has to last from one connection to the
  // next.
  std::vector<std::string> operator()(const json& request, int) {
    std::lock_guard lock(mutex);
    const std::string command = request.value("command", "");
    // No timer is involved: the first request at or after switchAt completes the switch. This
    // happens before the command is looked at, so a get arriving then already answers with the new
    // type.
    if (!pending.empty() && std::chrono::steady_clock::now() >= switchAt) {
      type = pending;
      pending.clear();
    }
    if (command == "config.set_machine_type") {
      pending = request["params"]["machine_type"];
      switchAt = std::chrono::steady_clock::now() + switchDelay;
      return {fujisanResponse(request)};
    }
    if (command == "config.get_machine_type") return {fujisanResponse(request, {{"machine_type", type}})};
    return {fujisanResponse(request)};
  }
};

// Turns the outcome into text, so that one EXPECT_EQ covers both refusal and success. Exceptions
// other than CommandError pass through and fail the test.
std::string handOffError(const std::string& target, const std::string& artifact, std::chrono::seconds wait,
                         const FujisanEnvironment& env) {
  try {
    sendFujisanArtifact(target, artifact, wait, env);
  } catch (const CommandError& e) {
    return e.what();
  }
  return "(accepted)";
}

// The default program paths do not exist, as on a system without these tools. A missing defaults
// program does not stop a hand-off, while one that runs and fails does.
FujisanEnvironment at(std::uint16_t port, std::string defaults = "/nonexistent/defaults") {
  FujisanEnvironment env;
  env.port = port;
  env.defaultsProgram = std::move(defaults);
  env.openProgram = "/nonexistent/open";
  return env;
}

// A port nothing listens on: bound once, then released.
std::uint16_t freePort() {
  FujisanPeer peer([](const json&, int) { return Strings{}; });
  return peer.port();
}

}  // namespace

// The part of the target after the dot picks the machine: atari800.xe gives "xe" in the request
// and "-xe" in the saved preference. The artifact is named game.XEX to show that the extension's
// case does not matter.
TEST(Fujisan, SetsTheMachineWaitsForTheSwitchAndLoadsTheProgram) {
  TempDir t;
  Machine machine;
  machine.switchDelay = 1200ms;  // still the old type for a while
  FujisanPeer peer(std::ref(machine));
  ASSERT_TRUE(peer.listening());
  StandIn defaults(t / "bin/defaults", "exit 0\n");
  const std::string xex = t.write("game.XEX", "x");

  sendFujisanArtifact("atari800.xe", xex, 10s, at(peer.port(), defaults.path()));

  EXPECT_EQ(defaults.calls().at(0).args,
            (Strings{"write", "com.8bitrelics.Fujisan", "machine.type", "-string", "-xe"}));
  const auto requests = peer.requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests.front(),
            R"({"command":"config.set_machine_type","id":"marrowstudio-machine","params":{"machine_type":"xe"}})");
  EXPECT_EQ(requests[1], R"({"command":"config.get_machine_type","id":"marrowstudio-verify"})");
  EXPECT_EQ(requests.back(),
            R"({"command":"media.load_xex","id":"marrowstudio-run","params":{"path":")" + xex + R"("}})");
  // Polled until the switch showed: several verifying connections, the last one reused to load.
  EXPECT_GE(requests.size(), 5u);
  // With five requests, for example, the set and the first two gets take one connection each, and
  // the third get shares the fourth connection with the load.
  EXPECT_EQ(peer.connections(), static_cast<int>(requests.size()) - 1);
}

TEST(Fujisan, A5200CartridgeIsWrappedAndInserted) {
  TempDir t;
  Machine machine;
  FujisanPeer peer(std::ref(machine));
  std::string image(32768, '\0');
  // The only bytes that are not zero, which keeps the checksum easy to follow: 0x10 + 0x2A + 0x3F
  // = 0x79, or 16 + 42 + 63 = 121.
  image[0] = '\x10';
  image[1] = '\x2A';
  image[2] = '\x3F';
  const std::string a52 = t.write("space.a52", image);
  sendFujisanArtifact("atari5200", a52, 5s, at(peer.port()));

  // The wrapper is written under the temporary folder, not beside the .a52. Its name joins the
  // image's stem with the checksum as eight hex digits.
  const std::string car = marrow::platform::tempFolder() + "/MarrowStudio/Fujisan/space-00000079.car";
  EXPECT_EQ(peer.requests().back(),
            R"({"command":"media.insert_cartridge","id":"marrowstudio-run","params":{"path":")" + car + R"("}})");
  const std::string wrapped = marrow::platform::readFile(car);
  // The 16 header bytes are the magic, the type 4 and the checksum 0x79 as big-endian 32-bit
  // numbers, and four zeros. The explicit length is needed because the literal contains NUL bytes
  // and would otherwise end after "CART".
  EXPECT_EQ(wrapped.substr(0, 16), std::string("CART\0\0\0\x04\0\0\0\x79\0\0\0\0", 16));
  EXPECT_EQ(wrapped.substr(16), image);

  EXPECT_EQ(handOffError("atari5200", t.write("small.a52", std::string(16384, 'x')), 5s, at(peer.port())),
            "Fujisan needs a typed .car wrapper for this Atari 5200 image; MarrowStudio currently supports "
            "32 KB .a52 files, but " + t / "small.a52" + " is 16384 bytes.");
}

TEST(Fujisan, SentencesForWhatCanGoWrong) {
  TempDir t;
  const std::string xex = t.write("game.xex", "x");
  const std::string a52 = t.write("game.a52", "x");

  // Nothing listens on this port, so getting this sentence and not a refused connection shows that
  // the extension is checked first.
  EXPECT_EQ(handOffError("atari800", a52, 1s, at(freePort())),
            "Fujisan expected an .xex program for atari800, but the build produced " + a52 + ".");
  EXPECT_EQ(handOffError("atari5200", xex, 1s, at(freePort())),
            "Fujisan expected an .a52 cartridge for atari5200, but the build produced " + xex + ".");
  try {
    adaptFujisan5200Cartridge(t / "missing.a52");
    ADD_FAILURE();
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "could not read " + t / "missing.a52" + " (No such file or directory (os error 2))");
  }

  const std::uint16_t closed = freePort();
  // Even with a wait of zero one connection is attempted, and its own error is reported. 111 is
  // the Linux number for a refused connection.
  EXPECT_EQ(handOffError("atari800", xex, 0s, at(closed)),
            "could not connect to localhost:" + std::to_string(closed) + " (Connection refused (os error 111))");

  // The port is still closed, so this error shows that the preference is saved before connecting.
  // The padding around the message checks that the program's error output is trimmed.
  StandIn failing(t / "bin/defaults", "err   Could not write domain  \nexit 1\n");
  EXPECT_EQ(handOffError("atari800", xex, 1s, at(closed, failing.path())),
            "could not save Fujisan's machine type: Could not write domain");

  struct Case {
    const char* what;
    marrow::test::FujisanPeer::Responder responder;
    std::string error;
  };
  // Builds a responder that sends the given number of unrelated lines before the last one. They
  // cycle through an event, text that is not JSON and a response with another id, all of which the
  // reader must skip. "answer" becomes a proper response to the request; other text goes to the
  // peer unchanged.
  const auto eventsThen = [](int events, std::string last) {
    return [events, last](const json& request, int) {
      Strings lines;
      for (int i = 0; i < events; ++i) {
        lines.push_back(i % 3 == 0   ? R"({"type":"event","event":"frame"})"
                        : i % 3 == 1 ? "garbage {"
                                     : json{{"type", "response"}, {"id", "other"}, {"status", "success"}}.dump());
      }
      lines.push_back(last == "answer" ? fujisanResponse(request) : last);
      return lines;
    };
  };
  // The reader takes at most twelve lines per request: after eleven lines of noise the answer is
  // the twelfth and still counts. The "busy" case shows that a refusal need not have the status
  // "error".
  const Case cases[] = {
      {"an error answer",
       [](const json& request, int) {
         return Strings{json{{"type", "response"}, {"id", request["id"]}, {"status", "error"}, {"error", "bad file"}}.dump()};
       },
       "bad file"},
      {"an error answer without a message",
       [](const json& request, int) {
         return Strings{json{{"type", "response"}, {"id", request["id"]}, {"status", "busy"}}.dump()};
       },
       "Fujisan returned an unknown loading error"},
      {"eleven lines of noise, then the answer", eventsThen(11, "answer"), "(never switches)"},
      {"twelve lines of noise: the thirteenth is never read", eventsThen(12, "answer"),
       "Fujisan did not return a response for marrowstudio-machine"},
      {"the connection closes", eventsThen(2, "CLOSE"), "Fujisan closed the control connection"},
  };
  for (const auto& c : cases) {
    FujisanPeer peer(c.responder);
    // In this case the set is accepted, but the answers carry no machine_type, so no get ever
    // reports "xl", the type used for plain atari800. The hand-off gives up once the one-second
    // wait is over.
    std::string expected = c.error == "(never switches)"
                               ? "Fujisan did not finish switching to machine type \"xl\""
                               : c.error;
    EXPECT_EQ(handOffError("atari800", xex, 1s, at(peer.port())), expected) << c.what;
  }
}

TEST(Fujisan, RunHandsTheProgramToARunningFujisanWithoutStartingAnything) {
  TempDir t;
  Machine machine;
  // runArtifact is given no FujisanEnvironment, so the peer has to sit on the real service port.
  FujisanPeer peer(std::ref(machine), marrow::core::kFujisanPort);
  if (!peer.listening()) GTEST_SKIP() << "port 6502 is taken on this machine";
  StandIn fujisan(t / "Fujisan.app/Contents/MacOS/Fujisan");
  const std::string xex = t.write("game.xex", "x");
  EmulatorProcess state;
  EXPECT_EQ(runArtifact(state, {xex, {t.path()}, std::nullopt, std::nullopt, "atari800.800"}), std::nullopt);
  EXPECT_TRUE(fujisan.calls().empty());
  // No child is recorded, because this Fujisan was not started by the run.
  EXPECT_EQ(state.withLock([](EmulatorProcess::Child& c) { return c.get(); }), nullptr);
  EXPECT_EQ(peer.requests().front(),
            R"({"command":"config.set_machine_type","id":"marrowstudio-machine","params":{"machine_type":"800"}})");
}

TEST(Fujisan, ANotRunningFujisanIsOpenedOnlyWhereTheSystemCanOpenIt) {
  TempDir t;
  const std::string xex = t.write("game.xex", "x");
  const std::string bundled = t.write("Fujisan.app/Contents/MacOS/Fujisan", "");
  const std::string plain = t.write("bin/Fujisan", "");
  FujisanEnvironment env = at(freePort());

  // Captures env by reference, so the later changes to openProgram and port apply to the calls
  // that follow them.
  auto error = [&](const std::string& emulator) {
    try {
      launchEmulator(emulator, EmulatorKind::Atari800, "atari800", xex, std::nullopt, std::nullopt, env);
    } catch (const CommandError& e) {
      return std::string(e.what());
    }
    return std::string("(launched)");
  };
  EXPECT_EQ(error(bundled),
            "Fujisan is not running, and the studio can open Fujisan only on macOS (there is no "
            "/nonexistent/open here). Start Fujisan yourself, then run again: the studio hands it " + xex +
                " over its control service on localhost:" + std::to_string(env.port) +
                ", setting the machine type there (it does not write Fujisan's preferences on this system).");

  StandIn open(t / "bin/open", "exit 0\n");
  env.openProgram = open.path();
  // The open program exists now, so the launch gets as far as the path, which has no enclosing
  // .app folder to hand to it.
  EXPECT_EQ(error(plain), "Could not determine the Fujisan application bundle from " + plain);

  // Opened: the service comes up a moment later and accepts the program.
  Machine machine;
  std::unique_ptr<FujisanPeer> peer;
  // Runs beside the launch, which does not return until the program is handed over or refused. The
  // 300 ms gap forces the launch to retry its connection. The test reads peer only after the join,
  // since this thread assigns it.
  std::thread starter([&] {
    open.waitForCalls(1);
    std::this_thread::sleep_for(300ms);
    peer = std::make_unique<FujisanPeer>(std::ref(machine), env.port);
  });
  EXPECT_EQ(error(bundled), "(launched)");
  starter.join();
  // The first recorded call belongs to this launch, so the attempt with the plain path never ran
  // open.
  EXPECT_EQ(open.calls().at(0).args, (Strings{"-n", "-a", t / "Fujisan.app"}));
  EXPECT_NE(peer->requests().back().find("media.load_xex"), std::string::npos);

  // Opened, but the service refuses the program: the answer says Fujisan stays open.
  std::filesystem::remove(open.path() + ".calls");
  peer.reset();
  env.port = freePort();
  // The record of the earlier call was removed above; with it still there, waitForCalls(1) would
  // be satisfied before the second launch opened anything.
  std::thread refuser([&] {
    open.waitForCalls(1);
    peer = std::make_unique<FujisanPeer>(
        [](const json& request, int) {
          if (request.value("command", "") == "media.load_xex") {
            return Strings{json{{"type", "response"}, {"id", request["id"]}, {"status", "error"}, {"error", "bad file"}}.dump()};
          }
          // Reporting "xl" at once lets the set and the verification pass, so that the load is the
          // step refused.
          return Strings{fujisanResponse(request, {{"machine_type", "xl"}})};
        },
        env.port);
  });
  EXPECT_EQ(error(bundled), "Fujisan remains open, but its program-loading service did not accept " + xex + ": bad file");
  refuser.join();
}
