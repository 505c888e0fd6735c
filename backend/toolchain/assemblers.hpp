// Finding the assembler a target builds with: one of six VASM CPU builds, or NASM for the x86
// targets. Searched in the configured place, beside the studio, on PATH and beside the
// compiler; the newest version wins and anything older than 2.x is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "toolchain/probe.hpp"

namespace marrow::backend::toolchain {

// Downloaded VASM builds carry their platform in the name ("vasm6502_oldstyle_macos-arm64").
// The macOS form is the published one; for Linux and Windows the studio accepts the same
// shape with that platform's name.
#if defined(__APPLE__)
inline constexpr std::string_view kVasmPlatformSuffix = "_macos-";
#elif defined(_WIN32)
inline constexpr std::string_view kVasmPlatformSuffix = "_windows-";
#else
inline constexpr std::string_view kVasmPlatformSuffix = "_linux-";
#endif

inline constexpr std::string_view kNasmName = "nasm";

// The folder the VASM setting names: the folder itself, or the folder of a named file.
std::optional<std::string> vasmConfiguredDirectory(const std::string& assemblerPath);

// Appends the regular files (own type, links not followed) whose names match, then descends
// into sub-folders; stops at depth 4, so three levels below the top are searched.
void collectNamedFiles(const std::string& folder, const std::vector<std::string>& names, int depth,
                       std::vector<std::string>& found);

// tools/assemblers/<toolFolder> of the compiler's folder and of every installation folder,
// and their immediate sub-folders.
std::vector<std::string> assemblerCommonPaths(const std::optional<std::string>& compiler,
                                              std::string_view toolFolder,
                                              const std::vector<std::string>& names);

std::optional<std::string> resolveVasmBuild(ToolProber& prober, std::string_view build,
                                            const std::string& assemblerPath,
                                            const std::optional<std::string>& compiler);

std::optional<std::string> resolveNasm(ToolProber& prober, const std::string& nasmPath,
                                       const std::optional<std::string>& compiler);

struct AssemblerError {
  std::string message;
};

// The assembler's path, or the sentence that tells the user what is missing.
std::variant<std::string, AssemblerError> resolveTargetAssembler(
    ToolProber& prober, const std::string& target, const std::string& assemblerPath,
    const std::string& nasmPath, const std::optional<std::string>& compiler);

}  // namespace marrow::backend::toolchain
