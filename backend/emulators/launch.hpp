// Starting the chosen emulator with the built program: Fujisan is handed the program over its
// control service, everything else is started with its recipe's arguments (core's
// emulatorArguments), its output piped to the studio.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/command_table.hpp"
#include "emulators/catalogue.hpp"
#include "emulators/fujisan.hpp"
#include "platform/process.hpp"

namespace marrow::backend::emulators {

// The disk an Amiga emulator boots: the artifact itself when it is an .adf, else the .adf
// beside it with the same stem, when either exists.
std::optional<std::string> amigaBootMedia(const std::string& artifact);

// The launcher script an emulator ships beside itself (ares.sh, EmuHawkMono.sh), when it is a
// file with an execute bit and the emulator is not that script already.
std::optional<std::string> shippedLauncher(const std::string& emulator, std::string_view launcherName);

// Starts the emulator. Answers the running child, or null when the program was handed to an
// already open emulator (Fujisan). Throws CommandError with the user's sentence.
std::unique_ptr<platform::ChildProcess> launchEmulator(const std::string& emulator, EmulatorKind kind,
                                                       const std::string& target,
                                                       const std::string& artifact,
                                                       const std::optional<std::string>& romFolder,
                                                       const std::optional<std::string>& script,
                                                       const FujisanEnvironment& fujisan = {});

}  // namespace marrow::backend::emulators
