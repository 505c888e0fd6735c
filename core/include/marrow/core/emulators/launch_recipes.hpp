// How each emulator is given a built program, as pure rules: the argument list per executable
// name and adapter kind, the machine and model names the recipes use, the note Run shows when
// the user has to finish loading by hand, and the sentence for an emulator that exits during
// Run's start watch. The argument lists are the contract with the outside emulators.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/emulators/emulator_names.hpp"

namespace marrow::core {

struct LaunchRecipe {
  std::string_view emulatorFileName;  // the executable's own name: a7800 and others have fixed lines
  EmulatorKind kind;
  std::string_view target;  // as the request gave it ("amiga.1200")
  std::string_view artifactText;
  std::optional<std::string_view> bootDisk;   // Amiga kinds: the .adf to boot, when there is one
  std::optional<std::string_view> romFolder;  // MAME
  std::optional<std::string_view> script;     // MAME injection script
};

// The arguments after the program (and after the emulator path in BizHawk's mono case).
std::vector<std::string> emulatorArguments(const LaunchRecipe& recipe);

// The artifact's extension lower-cased; empty when there is none or it is not UTF-8.
std::string artifactExtension(std::string_view artifactFileName);

std::string_view fsUaeModel(std::string_view target);     // "A1200", "A600", "A500"
std::string_view amiberryModel(std::string_view target);  // "A1200", "A4000", "A500"
std::string_view retroVirtualMachineId(std::string_view family);  // "-b" value
std::string_view aresSystem(std::string_view family);

// The note Run answers after a working start, when the user must do something: Retro Virtual
// Machine always, MAME when it has media mounted that needs a typed command, FS-UAE and
// Amiberry when there was no disk to boot.
std::optional<std::string> launchNote(EmulatorKind kind, std::string_view target,
                                      std::string_view artifactDisplay, bool hasBootDisk,
                                      bool usedScript);

// The text an exited emulator reported: standard error, then standard output on a line of its
// own (when both are non-blank), trimmed. Either may be empty.
std::string emulatorReportedText(std::string_view standardError, std::string_view standardOutput);

// The failure sentence for an emulator that exited during the start watch. `status` is the
// exit code in decimal or "killed by a signal"; `reported` is emulatorReportedText's result.
// VICE without its ROM images gets its own explanation; any report is appended after
// "\nIt reported:\n", cut to its last six lines.
std::string emulatorExitedEarlyMessage(std::string_view name, std::string_view emulatorPath,
                                       EmulatorKind kind, std::string_view status,
                                       std::string_view reported);

// Run's sentences for a target nothing can run. `hints` lists the executable names to look
// for, per adapter: "mesen or fceux or nestopia or tetanes, or ares, or EmuHawk".
std::string noEmulatorFoundMessage(std::string_view target, std::string_view hints);
std::string noAdapterMessage(std::string_view target);

}  // namespace marrow::core
