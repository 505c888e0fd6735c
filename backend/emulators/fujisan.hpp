// Handing a built program to Fujisan through its control service (line-based JSON on TCP port
// 6502 of this machine): set the machine type, wait until Fujisan has really switched, then
// load the .xex or insert the 5200 cartridge (wrapped as .car first). Every failure is a
// CommandError with the sentence the user sees.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/command_table.hpp"
#include "marrow/core/emulators/fujisan_protocol.hpp"
#include "platform/tcp.hpp"

namespace marrow::backend::emulators {

// Where the studio finds Fujisan's service and the macOS tools around it. The defaults are
// the real ones; tests point them elsewhere.
struct FujisanEnvironment {
  std::uint16_t port = core::kFujisanPort;
  // macOS's preference tool. Where it does not exist (Linux, BSD) the machine type is not
  // stored beforehand; it is still set over the control link.
  std::string defaultsProgram = "/usr/bin/defaults";
  // macOS's application opener. Where it does not exist only an already running Fujisan is
  // used: the studio has no other way to start an application bundle.
  std::string openProgram = "/usr/bin/open";
};

using Clock = std::chrono::steady_clock;

// Connects to Fujisan's service, retrying every 100 ms until `deadline`; sets the read (12 s)
// and write (5 s) time-outs.
platform::TcpStream connectFujisan(Clock::time_point deadline, const FujisanEnvironment& env = {});

// Sends one request line and reads up to 12 lines for the answer to `id`; events and answers
// to other requests are skipped. Answers the result (null when absent).
core::Json sendFujisanRequest(platform::TcpStream& connection, const std::string& requestLine,
                              const std::string& id);

// Writes the 32 KB image as "{stem}-{checksum}.car" into MarrowStudio/Fujisan in the
// temporary folder and answers that path.
std::string adaptFujisan5200Cartridge(const std::string& image);

// The whole hand-off, waiting up to `wait` for Fujisan to connect and switch machines.
void sendFujisanArtifact(const std::string& target, const std::string& artifact,
                         std::chrono::seconds wait, const FujisanEnvironment& env = {});

}  // namespace marrow::backend::emulators
