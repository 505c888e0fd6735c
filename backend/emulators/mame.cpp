/*
 * Prepares a MAME run: finds the ROM folder, verifies the machine's ROM set and writes the files
 * for entering a program directly into memory. The folder from mameRomFolder goes into
 * checkMameRomSet and must be the one used for the launch, or the check says nothing about that
 * run. Sets that pass are remembered in a mutex-guarded list shared by the whole process.
 * prepareMameInjection works independently of the check and answers a script path only for
 * programs it can inject.
 */
#include "emulators/mame.hpp"

#include <unistd.h>

#include <algorithm>

#include "emulators/catalogue.hpp"
#include "marrow/core/emulators/launch_recipes.hpp"
#include "marrow/core/emulators/mame_adapter.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace marrow::backend::emulators {
namespace {

using core::toLossyUtf8;

// A bare "mame" without a folder part gives none, which leaves the child's working directory
// unset.
std::optional<std::string> existingFolderOf(const std::string& mame) {
  std::string folder = platform::parentPath(mame);
  if (folder.empty() || !isExistingFolder(folder)) return std::nullopt;
  return folder;
}

platform::ProcessSpec mameRun(const std::string& mame, std::vector<std::string> args) {
  return {mame, std::move(args), existingFolderOf(mame), {}};
}

bool romSetKnown(const std::string& key) {
  std::lock_guard lock(MAME_ROM_SETS_OK.mutex);
  const auto& keys = MAME_ROM_SETS_OK.keys;
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Looking up and adding take the lock separately, so two checks running together may both add a
// key. A duplicate does not change what romSetKnown answers.
void rememberRomSet(std::string key) {
  std::lock_guard lock(MAME_ROM_SETS_OK.mutex);
  MAME_ROM_SETS_OK.keys.push_back(std::move(key));
}

// Serves only to name an example file in the missing-set message. When MAME cannot be run or lists
// nothing, the result is empty and the message goes out without it.
std::optional<std::string> firstListedRom(const std::string& mame, std::string_view driver) {
  try {
    const auto out = platform::runProcess(mameRun(mame, {"-listroms", std::string(driver)}));
    auto names = core::mameRequiredRomNames(toLossyUtf8(out.out));
    if (!names.empty()) return names.front();
  } catch (const platform::OsError&) {
  }
  return std::nullopt;
}

void writeOrFail(const std::string& path, std::string_view bytes) {
  try {
    platform::writeFileAtomic(path, bytes);
  } catch (const platform::OsError& e) {
    throw CommandError("Could not write " + toLossyUtf8(path) + ": " + e.what());
  }
}

}  // namespace

MameRomSets MAME_ROM_SETS_OK;

std::optional<std::string> mameRomFolder(const std::optional<std::string>& requested,
                                         const std::string& mame) {
  // A folder the user named is returned without testing that it exists, so checkMameRomSet can
  // complain about that very folder instead of quietly using another one. A blank entry counts as
  // not given.
  if (requested) {
    const std::string_view trimmed = core::trimAscii(*requested);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (const auto folder = existingFolderOf(mame)) {
    const std::string roms = platform::joinPath(*folder, "roms");
    if (isExistingFolder(roms)) return roms;
  }
  return std::nullopt;
}

std::optional<std::string> checkMameRomSet(const std::string& mame, const std::string& target,
                                           const std::optional<std::string>& romFolder) {
  const std::string driver(core::mameDriver(target));
  // A named local, because the string views made from it below need its text to stay alive. MAME
  // itself gets the raw path, so bytes that are not valid UTF-8 reach it unchanged.
  const std::string lossyFolder = romFolder ? toLossyUtf8(*romFolder) : std::string();
  std::string key = core::mameRomSetKey(toLossyUtf8(mame), driver,
                                        romFolder ? std::optional<std::string_view>(lossyFolder) : std::nullopt);
  if (romSetKnown(key)) return std::nullopt;

  std::vector<std::string> args;
  if (romFolder) args = {"-rompath", *romFolder};
  args.push_back("-verifyroms");
  args.push_back(driver);
  platform::ProcessOutput out;
  try {
    out = platform::runProcess(mameRun(mame, std::move(args)));
  } catch (const platform::OsError& e) {
    throw CommandError("Could not run " + toLossyUtf8(mame) + ": " + e.what());
  }
  // Only a clean pass is remembered. A set with a warning or an error is verified again on the
  // next run, so files the user has added since are noticed.
  if (out.status.success()) {
    rememberRomSet(std::move(key));
    return std::nullopt;
  }
  // MAME prints its per-file findings on standard output but "romset ... not found!" on
  // standard error, so both are read.
  const std::string text = toLossyUtf8(out.out) + "\n" + toLossyUtf8(out.err);
  if (romFolder) {
    const std::string base = platform::joinPath(*romFolder, driver);
    // A set may be an unpacked folder, a .zip or a .7z named after the driver. If one is there,
    // the failed check does not stop the run; at most it leads to the checksum warning.
    const bool present = isExistingFolder(base) || isExistingFile(base + ".zip") ||
                         isExistingFile(base + ".7z");
    if (!present) {
      const auto first = firstListedRom(mame, driver);
      throw CommandError(core::mameMissingSetMessage(
          driver, lossyFolder, first ? std::optional<std::string_view>(*first) : std::nullopt));
    }
  } else if (core::mameOutputSaysNotFound(text)) {
    throw CommandError(core::mameSetNotFoundMessage(driver));
  }
  if (core::mameOutputSaysChecksum(text)) {
    return core::mameChecksumWarning(
        driver, romFolder ? std::optional<std::string_view>(lossyFolder) : std::nullopt);
  }
  // MAME reported a failure, but neither a missing set nor a bad checksum was recognised, so the
  // run goes on without a warning.
  return std::nullopt;
}

// The process id keeps two studios running at once from overwriting each other's files. Within one
// process the names are fixed, and each new injection replaces the last.
std::string mameInjectionFolder() {
  return platform::joinPath(platform::tempFolder(), "marrowstudio-mame-" + std::to_string(::getpid()));
}

std::optional<std::string> prepareMameInjection(const std::string& artifact) {
  std::string bytes;
  try {
    bytes = platform::readFile(artifact);
  } catch (const platform::OsError& e) {
    throw CommandError("Could not read " + toLossyUtf8(artifact) + ": " + e.what());
  }
  const std::string extension = core::artifactExtension(core::pathFileName(artifact).value_or(""));

  std::string program;
  std::optional<core::SpectrumTapeCode> tape;
  // A ZX81 .p file is injected whole, while a .tap gives only the code extracted from it. Content
  // that does not qualify answers none, and the launch then goes ahead without a script.
  if (extension == "p") {
    if (!core::isInjectableZx81Program(bytes)) return std::nullopt;
    program = std::move(bytes);
  } else if (extension == "tap") {
    tape = core::spectrumTapeCode(bytes);
    if (!tape) return std::nullopt;
    program = tape->bytes;
  } else {
    return std::nullopt;
  }

  const std::string folder = mameInjectionFolder();
  try {
    platform::createDirectories(folder);
  } catch (const platform::OsError& e) {
    throw CommandError("Could not create " + toLossyUtf8(folder) + ": " + e.what());
  }
  const std::string programPath = platform::joinPath(folder, "program.bin");
  writeOrFail(programPath, program);
  // The script carries the path of program.bin, so the program is written first. Only the Spectrum
  // variant needs a load address and a trampoline from the tape.
  const std::string script = tape ? core::mameInjectionScript(programPath, tape->loadAddress, tape->trampoline)
                                  : core::zx81InjectionScript(programPath);
  const std::string scriptPath = platform::joinPath(folder, "inject.lua");
  writeOrFail(scriptPath, script);
  return scriptPath;
}

}  // namespace marrow::backend::emulators
