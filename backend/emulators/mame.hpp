// MAME's preparation before Run starts it: the ROM-set check (run once per MAME, machine and
// ROM folder while the studio runs, because MAME without its ROMs exits before it opens a
// window) and the memory injection files for Spectrum tapes and ZX81 programs.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/command_table.hpp"

namespace marrow::backend::emulators {

// The ROM sets verified so far, as mameRomSetKey keys. Grows only; lives for the process.
struct MameRomSets {
  std::mutex mutex;
  std::vector<std::string> keys;
};
extern MameRomSets MAME_ROM_SETS_OK;

// The request's ROM folder trimmed when not blank (kept even when missing), else the "roms"
// folder beside MAME when there is one, else none.
std::optional<std::string> mameRomFolder(const std::optional<std::string>& requested,
                                         const std::string& mame);

// Verifies the target's ROM set with `mame -verifyroms`. Throws CommandError when MAME would
// exit without a window; answers a warning sentence for a set with a bad checksum.
std::optional<std::string> checkMameRomSet(const std::string& mame, const std::string& target,
                                           const std::optional<std::string>& romFolder);

// The folder of this process's injection files: "marrowstudio-mame-{pid}" in the temporary
// folder.
std::string mameInjectionFolder();

// Writes program.bin and inject.lua for a ZX81 program or Spectrum tape the studio can enter
// directly and answers the script's path; none for every other artifact. Throws CommandError.
std::optional<std::string> prepareMameInjection(const std::string& artifact);

}  // namespace marrow::backend::emulators
