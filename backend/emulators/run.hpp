// Run: pick an emulator for the target, prepare MAME, close the emulator the studio started
// last time, start the new one and watch it for 1.2 seconds to tell a working start from an
// immediate failure. The one watched emulator lives in EmulatorProcess, the managed state.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "emulators/catalogue.hpp"
#include "emulators/fujisan.hpp"
#include "platform/process.hpp"

namespace marrow::backend::emulators {

// The emulator the studio started last and still watches, behind a mutex. After the watch the
// child's reader thread keeps draining both of its pipes into a bounded tail, so an emulator
// that prints without end never blocks on a full pipe; killing the child ends that thread.
class EmulatorProcess {
 public:
  using Child = std::unique_ptr<platform::ChildProcess>;

  // Runs `fn(child)` under the lock. A CommandError passes through as the user's answer; any
  // other failure leaves the recorded state untrustworthy, so every later call is refused
  // with "poisoned lock: another task failed inside", as a poisoned lock would be.
  template <typename Fn>
  decltype(auto) withLock(Fn&& fn) {
    std::unique_lock lock(mutex_);
    if (poisoned_) throw CommandError("poisoned lock: another task failed inside");
    try {
      return fn(child_);
    } catch (const CommandError&) {
      throw;
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  Child child_;
};

struct RunRequest {
  std::string artifactPath;
  std::vector<std::string> emulatorPaths;  // empty: the default search roots
  std::optional<std::string> emulatorPath;
  std::optional<std::string> mameRomsPath;
  std::string target;
};

RunRequest readRunRequest(const Args& args);

// The run_artifact command: answers a note for the Output panel, or nothing. Throws
// CommandError with the sentence that explains why nothing runs. Failures before the lock
// (no adapter, no emulator, no artifact, MAME's ROMs) leave the previous emulator running.
std::optional<std::string> runArtifact(EmulatorProcess& state, const RunRequest& request,
                                       const FujisanEnvironment& fujisan = {});

// The stop_emulator command: kills and forgets the watched emulator, if any.
void stopEmulator(EmulatorProcess& state);

// Watches a fresh child for 1.2 s, asking every 40 ms; answers the failure sentence when it
// exited in that time, nothing when it is still running (or cannot be asked).
std::optional<std::string> emulatorExitedEarly(platform::ChildProcess& child,
                                               const std::string& emulatorPath, EmulatorKind kind);

void registerEmulatorCommands(CommandTable& table, EmulatorProcess& state);

}  // namespace marrow::backend::emulators
