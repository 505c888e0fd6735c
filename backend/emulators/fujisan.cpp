/*
 * Hands a built program to a Fujisan that is running or still starting, through its control
 * service on this machine. sendFujisanArtifact checks the file's extension, stores the machine
 * type where the macOS tool exists, requests the type over one connection, then polls with fresh
 * connections until Fujisan reports it. The connection that brought this proof also carries the
 * load command. One deadline covers both connecting and switching. Operating system errors become
 * CommandError sentences, except while polling, where a failed attempt just leads to the next one.
 */
#include "emulators/fujisan.hpp"

#include <thread>

#include "emulators/catalogue.hpp"
#include "marrow/core/emulators/emulator_names.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace marrow::backend::emulators {
namespace {

using namespace std::chrono_literals;
using core::toLossyUtf8;

constexpr auto kConnectTimeout = 150ms;
constexpr auto kReadTimeout = 12s;
constexpr auto kWriteTimeout = 5s;
// Counts lines, not answers: events and replies to other ids use up the twelve as well.
constexpr int kLinesPerAnswer = 12;

// Each step has its own id, by which sendFujisanRequest picks out the reply it is waiting for.
constexpr std::string_view kMachineId = "marrowstudio-machine";
constexpr std::string_view kVerifyId = "marrowstudio-verify";
constexpr std::string_view kRunId = "marrowstudio-run";

// Stores the machine type in Fujisan's preferences, so that a Fujisan that starts now starts
// as the right machine. Only macOS has the tool; elsewhere the control link alone sets it.
void storeMachineTypePreference(std::string_view type, const FujisanEnvironment& env) {
  if (!isExistingFile(env.defaultsProgram)) return;
  platform::ProcessOutput out;
  try {
    out = platform::runProcess({env.defaultsProgram,
                                {"write", "com.8bitrelics.Fujisan", "machine.type", "-string",
                                 "-" + std::string(type)}});
  } catch (const platform::OsError& e) {
    throw CommandError("could not save Fujisan's machine type (" + std::string(e.what()) + ")");
  }
  // A tool that started but failed does not throw, so its exit status is looked at separately.
  // Either failure ends the hand-off before Fujisan is contacted.
  if (!out.status.success()) {
    throw CommandError("could not save Fujisan's machine type: " +
                       std::string(core::trimAscii(toLossyUtf8(out.err))));
  }
}

// Makes one attempt and turns a failure into an empty result, so that callers can loop. `error`
// may be null when the text is not wanted. Setting the read and write time-outs is left to the
// caller.
std::optional<platform::TcpStream> tryConnect(const FujisanEnvironment& env, std::string* error) {
  try {
    auto stream = platform::TcpStream::connect("127.0.0.1", env.port, kConnectTimeout);
    return stream;
  } catch (const platform::OsError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace

// The deadline is looked at after a failed attempt, so one attempt is made even when it has
// already passed. With a 150 ms connect time-out and a 100 ms pause, the call can overrun the
// deadline by about 250 ms.
platform::TcpStream connectFujisan(Clock::time_point deadline, const FujisanEnvironment& env) {
  for (;;) {
    std::string error;
    if (auto stream = tryConnect(env, &error)) {
      try {
        // These bound the wait for a Fujisan that accepts the connection but then stays silent. A
        // failure to set them is not retried.
        stream->setReadTimeout(kReadTimeout);
        stream->setWriteTimeout(kWriteTimeout);
      } catch (const platform::OsError& e) {
        throw CommandError(e.what());
      }
      return std::move(*stream);
    }
    if (Clock::now() >= deadline) {
      throw CommandError("could not connect to localhost:" + std::to_string(env.port) + " (" +
                         error + ")");
    }
    std::this_thread::sleep_for(100ms);
  }
}

// `id` must be the one written into requestLine, because replies are matched against it and not
// against the line that was sent.
core::Json sendFujisanRequest(platform::TcpStream& connection, const std::string& requestLine,
                              const std::string& id) {
  try {
    connection.writeAll(requestLine);
  } catch (const platform::OsError& e) {
    throw CommandError("could not send " + id + " command (" + e.what() + ")");
  }
  for (int i = 0; i < kLinesPerAnswer; ++i) {
    std::optional<std::string> line;
    try {
      line = connection.readLine();
    } catch (const platform::OsError& e) {
      throw CommandError("did not receive a load response (" + std::string(e.what()) + ")");
    }
    if (!line) throw CommandError("Fujisan closed the control connection");
    auto answer = core::fujisanAnswerFor(*line, id);
    if (!answer) continue;
    if (!answer->success) throw CommandError(answer->error);
    return std::move(answer->result);
  }
  throw CommandError("Fujisan did not return a response for " + id);
}

std::string adaptFujisan5200Cartridge(const std::string& image) {
  std::string bytes;
  try {
    bytes = platform::readFile(image);
  } catch (const platform::OsError& e) {
    throw CommandError("could not read " + toLossyUtf8(image) + " (" + e.what() + ")");
  }
  // The size must match exactly; a shorter or longer image is refused before a folder or file is
  // created.
  if (bytes.size() != core::kFujisan5200ImageSize) {
    throw CommandError(core::fujisanWrongImageSizeMessage(toLossyUtf8(image), bytes.size()));
  }
  // Taken over the raw image and made part of the file name, so two builds with the same stem but
  // different checksums get separate .car files.
  const std::uint32_t checksum = core::fujisanCartridgeChecksum(bytes);
  const std::string folder = platform::joinPath(platform::joinPath(platform::tempFolder(), "MarrowStudio"), "Fujisan");
  try {
    platform::createDirectories(folder);
  } catch (const platform::OsError& e) {
    throw CommandError("could not create Fujisan adapter folder (" + std::string(e.what()) + ")");
  }
  // Stays empty when the path has no file name or its stem is empty; fujisanCarFileName then has
  // to do without one.
  std::optional<std::string_view> stem;
  if (const auto name = core::pathFileName(image)) {
    const std::string_view s = core::fileStem(*name);
    if (!s.empty()) stem = s;
  }
  const std::string path = platform::joinPath(folder, core::fujisanCarFileName(stem, checksum));
  try {
    platform::writeFileAtomic(path, core::fujisanCarImage(bytes));
  } catch (const platform::OsError& e) {
    throw CommandError("could not create " + toLossyUtf8(path) + " (" + e.what() + ")");
  }
  return path;
}

void sendFujisanArtifact(const std::string& target, const std::string& artifact,
                         std::chrono::seconds wait, const FujisanEnvironment& env) {
  const std::string family = core::emulatorTargetFamily(target);
  const auto name = core::pathFileName(artifact);
  const auto extension = name ? core::fileExtension(*name) : std::nullopt;
  // Checked before the preference or the running machine is touched, so a wrong file changes
  // nothing. Lower-casing lets an upper-case extension pass.
  if (!extension || core::asciiLower(*extension) != core::fujisanExpectation(family).extension) {
    throw CommandError(core::fujisanWrongArtifactMessage(target, toLossyUtf8(artifact)));
  }
  const std::string type(core::fujisanMachineType(target));
  storeMachineTypePreference(type, env);

  // Starts after the preference tool has finished, so its running time is not taken from `wait`.
  // If connecting uses 6 of 15 seconds, about 9 remain for the switch.
  const auto deadline = Clock::now() + wait;
  {
    platform::TcpStream connection = connectFujisan(deadline, env);
    sendFujisanRequest(connection,
                       core::fujisanRequestLine("config.set_machine_type", kMachineId,
                                                {{"machine_type", type}}),
                       std::string(kMachineId));
  }
  // Fujisan restarts its machine on a type change; the change counts once a fresh connection
  // reports the new type.
  std::optional<platform::TcpStream> verified;
  while (Clock::now() < deadline) {
    // Pausing first gives Fujisan time to begin the restart and also spaces out the attempts that
    // fail.
    std::this_thread::sleep_for(250ms);
    auto connection = tryConnect(env, nullptr);
    if (!connection) continue;
    try {
      connection->setReadTimeout(kReadTimeout);
      connection->setWriteTimeout(kWriteTimeout);
      const core::Json result = sendFujisanRequest(
          *connection, core::fujisanRequestLine("config.get_machine_type", kVerifyId),
          std::string(kVerifyId));
      const auto current = result.is_object() ? result.find("machine_type") : result.end();
      // The result is null when the answer has none, so its shape is tested before the value is
      // compared. The reported type has to equal the requested one exactly.
      if (result.is_object() && current != result.end() && current->is_string() && *current == type) {
        // Keeps this connection open beyond the loop, since the load command below goes out on it.
        verified = std::move(connection);
        break;
      }
    } catch (const CommandError&) {
    } catch (const platform::OsError&) {
    }
  }
  if (!verified) {
    throw CommandError("Fujisan did not finish switching to machine type \"" + type + "\"");
  }
  // The 5200 path sends the wrapped .car, not the artifact itself; the other targets load the
  // artifact directly.
  if (family == "atari5200") {
    const std::string car = adaptFujisan5200Cartridge(artifact);
    sendFujisanRequest(*verified,
                       core::fujisanRequestLine("media.insert_cartridge", kRunId,
                                                {{"path", toLossyUtf8(car)}}),
                       std::string(kRunId));
  } else {
    sendFujisanRequest(*verified,
                       core::fujisanRequestLine("media.load_xex", kRunId, {{"path", toLossyUtf8(artifact)}}),
                       std::string(kRunId));
  }
}

}  // namespace marrow::backend::emulators
