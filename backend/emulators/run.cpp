/*
 * Carries out the run and stop commands and owns the order of a launch. runArtifact picks an
 * emulator, checks the artifact, does MAME's preparation, then replaces the recorded child under
 * the state's lock and watches the new one briefly for an early exit. Failures before the lock
 * leave an emulator that is already running untouched. The recorded child is the only link between
 * run_artifact and stop_emulator, and it is empty after a hand-off to Fujisan.
 */
#include "emulators/run.hpp"

#include <thread>

#include "emulators/launch.hpp"
#include "emulators/mame.hpp"
#include "marrow/core/emulators/launch_recipes.hpp"
#include "marrow/core/common/utf8.hpp"
#include "toolchain/tool_report.hpp"

namespace marrow::backend::emulators {
namespace {

using namespace std::chrono_literals;
using core::toLossyUtf8;

constexpr auto kWatch = 1200ms;
constexpr auto kWatchPoll = 40ms;
// How long an exited child's output may still be on its way. A helper it left behind can
// hold the pipes open for ever, so this is bounded; what arrived by then is reported.
constexpr auto kOutputGrace = 1000ms;

// Keeps the adapter with the path, since its kind later decides preparation, launch arguments and
// messages.
struct Choice {
  EmulatorAdapter adapter;
  std::string emulator;
};

// A result of none is not an error: a blank path, a name no adapter knows or a place that does not
// exist makes runArtifact fall back to the search.
std::optional<Choice> chosenByUser(const std::vector<EmulatorAdapter>& adapters,
                                   const std::optional<std::string>& emulatorPath) {
  if (!emulatorPath) return std::nullopt;
  const std::string path(core::trimAscii(*emulatorPath));
  if (path.empty()) return std::nullopt;
  for (const auto& adapter : adapters) {
    // Applies to folders too: a folder is searched only when its own name fits the adapter.
    if (!executableNameMatches(path, adapter.names)) continue;
    std::optional<std::string> found;
    if (isExistingFile(path)) {
      found = normalizeEmulatorPath(path, adapter.names);
    } else if (isExistingFolder(path)) {
      found = findEmulator(path, adapter.names, 0, 4);
    }
    if (found) return Choice{adapter, std::move(*found)};
    return std::nullopt;  // only the first adapter whose names fit is tried
  }
  return std::nullopt;
}

std::optional<Choice> searched(const std::vector<EmulatorAdapter>& adapters,
                               const std::vector<std::string>& emulatorPaths) {
  // Adapters form the outer loop, so their order outranks that of the folders: the first adapter
  // found under the last root beats the second one under the first root.
  for (const auto& adapter : adapters) {
    for (const auto& root : emulatorSearchRoots(emulatorPaths)) {
      if (auto found = findEmulator(root, adapter.names, 0, 4)) return Choice{adapter, std::move(*found)};
    }
  }
  return std::nullopt;
}

// Takes the child by value, so it is released on return even when kill throws. An old emulator
// that cannot be stopped must not block the new run.
void closeQuietly(EmulatorProcess::Child child) {
  if (!child) return;
  try {
    child->kill();  // also reaps it; its reader thread ends with the pipes
  } catch (...) {
  }
}

}  // namespace

RunRequest readRunRequest(const Args& args) {
  const Args r = args.object("request");
  RunRequest request;
  request.artifactPath = r.string("artifactPath");
  request.emulatorPaths = r.optionalStrings("emulatorPaths").value_or(std::vector<std::string>{});
  request.emulatorPath = r.optionalString("emulatorPath");
  request.mameRomsPath = r.optionalString("mameRomsPath");
  request.target = r.string("target");
  return request;
}

// Answers a message when the child ended within the watch time, whatever its exit code; even 0
// counts as early. None means it is still running or its state is unknown.
std::optional<std::string> emulatorExitedEarly(platform::ChildProcess& child,
                                               const std::string& emulatorPath, EmulatorKind kind) {
  const auto end = std::chrono::steady_clock::now() + kWatch;
  std::optional<platform::ExitStatus> status;
  for (;;) {
    status = child.tryWait();
    if (status) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return std::nullopt;
    // The last sleep is cut to the time left: with 15 ms to go it sleeps 15, not 40. tryWait then
    // runs once more before the time is checked, so an exit during that sleep is still seen.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kWatchPoll, end - now));
  }
  // No code and no signal: the child could not be asked (reaped elsewhere).
  if (!status->code && !status->signal) return std::nullopt;

  child.waitForOutputEnd(kOutputGrace);
  // Text that is not valid UTF-8 is dropped as a whole, so the message may lack one of the two
  // streams.
  const auto readable = [](std::string text) { return core::isValidUtf8(text) ? text : std::string(); };
  const std::string reported =
      core::emulatorReportedText(readable(child.standardError()), readable(child.standardOutput()));
  // Reading the code is allowed here because the test above has ruled out that both are missing.
  const std::string statusText = status->signal ? "killed by a signal" : std::to_string(*status->code);
  const auto name = core::pathFileName(emulatorPath);
  const std::string shown = toLossyUtf8(name ? *name : std::string_view(emulatorPath));
  return core::emulatorExitedEarlyMessage(shown, toLossyUtf8(emulatorPath), kind, statusText, reported);
}

std::optional<std::string> runArtifact(EmulatorProcess& state, const RunRequest& request,
                                       const FujisanEnvironment& fujisan) {
  const std::string family = core::emulatorTargetFamily(request.target);
  const auto adapters = emulatorAdaptersFor(family);
  if (adapters.empty()) throw CommandError(core::noAdapterMessage(request.target));

  auto choice = chosenByUser(adapters, request.emulatorPath);
  if (!choice) choice = searched(adapters, request.emulatorPaths);
  if (!choice) {
    std::string hints;
    // Joins the hints as "A, or B, or C"; the first one gets no separator.
    for (const auto& a : adapters) hints += (hints.empty() ? "" : ", or ") + adapterSearchHint(a);
    throw CommandError(core::noEmulatorFoundMessage(request.target, hints));
  }
  const EmulatorKind kind = choice->adapter.kind;
  const std::string& emulator = choice->emulator;
  const std::string& artifact = request.artifactPath;
  if (!isExistingFile(artifact)) {
    throw CommandError("Runnable artifact does not exist: " + toLossyUtf8(artifact));
  }

  // These steps can throw, and they run before the old emulator is closed, so a missing ROM set
  // does not cost the user the session still open.
  std::optional<std::string> romFolder, warning, script;
  if (kind == EmulatorKind::Mame) {
    romFolder = mameRomFolder(request.mameRomsPath, emulator);
    warning = checkMameRomSet(emulator, request.target, romFolder);
    script = prepareMameInjection(artifact);
  }

  // Closing, launching and watching happen under one lock, so stop_emulator cannot slip in between
  // and miss the new child. If launching or watching throws, nothing is recorded, as the old child
  // has already been moved out.
  state.withLock([&](EmulatorProcess::Child& recorded) {
    closeQuietly(std::move(recorded));
    auto child = launchEmulator(emulator, kind, request.target, artifact, romFolder, script, fujisan);
    if (child) {
      if (auto failure = emulatorExitedEarly(*child, emulator, kind)) throw CommandError(*failure);
    }
    recorded = std::move(child);
  });

  // The ROM warning takes the place of the usual launch note; the two are not combined.
  if (warning) return warning;
  const bool bootDisk = (kind == EmulatorKind::FsUae || kind == EmulatorKind::Amiberry) &&
                        amigaBootMedia(artifact).has_value();
  return core::launchNote(kind, request.target, toLossyUtf8(artifact), bootDisk, script.has_value());
}

void stopEmulator(EmulatorProcess& state) {
  state.withLock([](EmulatorProcess::Child& recorded) {
    // Moved out before the kill, so the record is empty afterwards even if kill throws.
    EmulatorProcess::Child child = std::move(recorded);
    if (child) child->kill();
  });
}

// The run and stop handlers keep a reference to `state`, which must therefore outlive the table.
void registerEmulatorCommands(CommandTable& table, EmulatorProcess& state) {
  table.add("scan_emulators", [](const Args& args) {
    // The whole ToolSettings record is decoded, so that one missing required key is refused
    // the same way here as in check_tools; the scan uses only the emulator folders.
    return toJson(scanEmulators(toolchain::readToolSettings(args).emulatorPaths));
  });
  // Only raises the shared flag and answers at once, without waiting for a scan to end.
  table.add("cancel_emulator_scan", [](const Args&) {
    EMULATOR_SEARCH_CANCELLED.store(true);
    return core::Json(nullptr);
  });
  table.add("run_artifact", [&state](const Args& args) {
    const auto note = runArtifact(state, readRunRequest(args));
    return note ? core::Json(*note) : core::Json(nullptr);
  });
  table.add("stop_emulator", [&state](const Args&) {
    stopEmulator(state);
    return core::Json(nullptr);
  });
}

}  // namespace marrow::backend::emulators
