/*
 * Starts the chosen emulator, or passes the program to Fujisan when that is the choice.
 * launchEmulator sends Fujisan off to handToFujisan and answers null, as there is no child to own.
 * For the others it collects the boot disk, ROM folder and script into a recipe, picks the program
 * to start (the emulator, a launcher script beside it, or mono), and appends the recipe's
 * arguments. The ROM folder and script must have been prepared by the caller. File system paths
 * stay as raw bytes for lookups, while recipe and message texts use lossy UTF-8.
 */
#include "emulators/launch.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "marrow/core/emulators/launch_recipes.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"

namespace marrow::backend::emulators {
namespace {

using namespace std::chrono_literals;
using core::toLossyUtf8;

// Wraps the single name in a one-element span, so the comparison follows the same rules as the
// adapters' name lists.
bool nameIs(const std::string& path, std::string_view name) {
  return executableNameMatches(path, std::span(&name, 1));
}

std::string monoMissingMessage() {
  return "BizHawk on Linux is a Mono application, and the mono runtime was not found on PATH. "
         "Install Mono - from the project's own downloads, or from your distribution, where the "
         "package is `mono-complete` on older Debian and Ubuntu releases and `mono-devel` on newer "
         "ones - and run again. The studio looks for the same `mono` command EmuHawkMono.sh runs.";
}

// Walks PATH entry by entry: for "/usr/bin:/bin" it tries /usr/bin/mono, drops nine characters,
// then tries /bin/mono. An unset PATH counts as not found. The last entry has no colon, so substr
// takes the whole rest.
bool monoOnPath() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  for (;;) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (isExistingFile(platform::joinPath(std::string(entry), "mono"))) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// Fujisan is not started with the program: it is told over its control service, after being
// opened when it is not running yet.
void handToFujisan(const std::string& emulator, const std::string& target,
                   const std::string& artifact, const FujisanEnvironment& env) {
  bool listening = false;
  try {
    // A mere probe: whether something accepts on the port decides between using the running
    // Fujisan and opening one. sendFujisanArtifact makes its own connections later.
    platform::TcpStream::connect("127.0.0.1", env.port, 150ms);  // closed again at once
    listening = true;
  } catch (const platform::OsError&) {
  }
  if (listening) {
    sendFujisanArtifact(target, artifact, 15s, env);
    return;
  }
  // Opening an application bundle needs macOS's opener. Without it (Linux, BSD) the studio can
  // only work with a Fujisan the user started.
  if (!isExistingFile(env.openProgram)) {
    throw CommandError(
        "Fujisan is not running, and the studio can open Fujisan only on macOS (there is no " +
        env.openProgram + " here). Start Fujisan yourself, then run again: the studio hands it " +
        toLossyUtf8(artifact) + " over its control service on localhost:" + std::to_string(env.port) +
        ", setting the machine type there (it does not write Fujisan's preferences on this system).");
  }
  // The three parentPath steps below rely on the bundle layout, so it is confirmed first.
  // /Applications/Fujisan.app/Contents/MacOS/Fujisan becomes .../MacOS, then .../Contents, then
  // /Applications/Fujisan.app.
  if (!isAppBundleExecutable(emulator)) {
    throw CommandError("Could not determine the Fujisan application bundle from " + toLossyUtf8(emulator));
  }
  const std::string bundle = platform::parentPath(platform::parentPath(platform::parentPath(emulator)));
  try {
    // Neither waited for by the run nor recorded; a thread reaps it when it is done.
    std::shared_ptr<platform::ChildProcess> opener =
        platform::ChildProcess::spawn({env.openProgram, {"-n", "-a", bundle}});
    // The thread holds its own shared_ptr, which keeps the child object alive after this function
    // has returned.
    std::thread([opener] { opener->wait(); }).detach();
  } catch (const platform::OsError& e) {
    throw CommandError("Could not open " + toLossyUtf8(bundle) + ": " + e.what());
  }
  try {
    // Waits 30 seconds instead of 15, because here Fujisan must also start before it can accept a
    // connection.
    sendFujisanArtifact(target, artifact, 30s, env);
  } catch (const CommandError& e) {
    throw CommandError("Fujisan remains open, but its program-loading service did not accept " +
                       toLossyUtf8(artifact) + ": " + e.what());
  }
}

}  // namespace

std::optional<std::string> amigaBootMedia(const std::string& artifact) {
  const auto name = core::pathFileName(artifact);
  if (!name) return std::nullopt;
  if (core::artifactExtension(*name) == "adf") return isExistingFile(artifact) ? std::optional(artifact) : std::nullopt;
  // The path with its extension replaced by (or, without one, extended with) "adf".
  std::string disk = artifact;
  while (disk.size() > 1 && disk.back() == '/') disk.pop_back();
  // The extension does not include its dot, so cutting it leaves the dot in place: "game.exe"
  // becomes "game." and then "game.adf". Trailing slashes had to go first, since the cut counts
  // from the end of the path.
  if (const auto ext = core::fileExtension(*name)) {
    disk.resize(disk.size() - ext->size());
    disk += "adf";
  } else {
    disk += ".adf";
  }
  if (isExistingFile(disk)) return disk;
  return std::nullopt;
}

std::optional<std::string> shippedLauncher(const std::string& emulator, std::string_view launcherName) {
  const auto own = core::pathFileName(emulator);
  // When the user picked the script itself there is nothing to replace, and the caller goes on
  // with the path it has.
  if (own && core::equalsIgnoreAsciiCase(*own, launcherName)) return std::nullopt;
  const std::string folder = platform::parentPath(emulator);
  const std::string launcher = platform::joinPath(folder, launcherName);
  struct stat st {};
  if (::stat(launcher.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // One execute bit for owner, group or others is enough: mode 0755 passes, 0644 does not, and the
  // caller falls back to its other way of starting.
  if ((st.st_mode & 0111) == 0) return std::nullopt;
  return launcher;
}

std::unique_ptr<platform::ChildProcess> launchEmulator(const std::string& emulator, EmulatorKind kind,
                                                       const std::string& target,
                                                       const std::string& artifact,
                                                       const std::optional<std::string>& romFolder,
                                                       const std::optional<std::string>& script,
                                                       const FujisanEnvironment& fujisan) {
  // Comes before the recipe is built and goes by file name, not by kind. The null answer tells the
  // caller that no process is there to watch or stop.
  if (nameIs(emulator, "Fujisan")) {
    handToFujisan(emulator, target, artifact, fujisan);
    return nullptr;
  }

  const std::string artifactText = toLossyUtf8(artifact);
  std::optional<std::string> bootDisk;
  if (kind == EmulatorKind::WinUae || kind == EmulatorKind::FsUae || kind == EmulatorKind::Amiberry) {
    if (auto disk = amigaBootMedia(artifact)) bootDisk = toLossyUtf8(*disk);
  }
  std::optional<std::string> romText = romFolder ? std::optional(toLossyUtf8(*romFolder)) : std::nullopt;
  std::optional<std::string> scriptText = script ? std::optional(toLossyUtf8(*script)) : std::nullopt;
  const std::string emulatorName = toLossyUtf8(core::pathFileName(emulator).value_or(""));
  core::LaunchRecipe recipe{emulatorName, kind, target, artifactText};
  if (bootDisk) recipe.bootDisk = *bootDisk;
  if (romText) recipe.romFolder = *romText;
  if (scriptText) recipe.script = *scriptText;

  platform::ProcessSpec invocation;
  invocation.program = emulator;
  const std::string folder = platform::parentPath(emulator);
  if (kind == EmulatorKind::Ares) {
    if (auto launcher = shippedLauncher(emulator, "ares.sh")) invocation.program = *launcher;
  } else if (kind == EmulatorKind::BizHawk) {
    // Checked ahead of the launcher as well, since EmuHawkMono.sh runs the same mono command. The
    // user then gets an installation hint instead of a script that ends at once.
    if (!monoOnPath()) throw CommandError(monoMissingMessage());
    if (auto launcher = shippedLauncher(emulator, "EmuHawkMono.sh")) {
      invocation.program = *launcher;
    } else if (const auto ext = core::fileExtension(core::pathFileName(emulator).value_or(""));
               ext && core::equalsIgnoreAsciiCase(*ext, "exe")) {
      invocation.program = "mono";
      // mono expects the .exe ahead of the arguments meant for it, so this must be pushed before
      // the recipe's arguments are appended below.
      invocation.args.push_back(toLossyUtf8(emulator));
      if (!folder.empty() && isExistingFolder(folder)) invocation.workingDir = folder;
    }
  }
  // The same folder in which mameRun verifies the ROM set, so relative paths resolve alike in the
  // check and the real run.
  if (kind == EmulatorKind::Mame && !folder.empty() && isExistingFolder(folder)) invocation.workingDir = folder;
  for (auto& a : core::emulatorArguments(recipe)) invocation.args.push_back(std::move(a));

  try {
    return platform::ChildProcess::spawn(invocation);
  } catch (const platform::OsError& e) {
    throw CommandError("Could not start " + toLossyUtf8(invocation.program) + ": " + e.what());
  }
}

}  // namespace marrow::backend::emulators
