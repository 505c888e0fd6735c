// The toolchain report: in one call, whether the compiler, the VASM builds, NASM and the
// emulators are usable, each as an entry with a status and a sentence the user can act on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_table.hpp"

namespace marrow::backend::toolchain {

// The toolchain part of the user's settings.
struct ToolSettings {
  std::string projectsRoot;
  std::string compilerPath;
  std::string assemblerPath;
  std::string nasmPath;
  std::vector<std::string> emulatorPaths;
};

// Reads the `settings` record; a missing required key reads "missing field `compilerPath`".
ToolSettings readToolSettings(const Args& args);

struct ToolCheck {
  std::string id;
  std::string label;
  std::optional<std::string> path;
  std::optional<std::string> version;
  std::string status;  // "ready", "warning", "missing"
  std::string message;
};

// Always four entries: compiler, assembler, nasm, emulator. Never fails.
std::vector<ToolCheck> checkTools(const ToolSettings& settings);

Json toolChecksJson(const std::vector<ToolCheck>& checks);

}  // namespace marrow::backend::toolchain
