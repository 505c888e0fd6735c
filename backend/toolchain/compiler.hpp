// Finding the marrowBASIC compiler: the configured file when it proves itself, otherwise the
// newest working `marrowbasic` beside the studio, on PATH or in an unpacked installation
// inside a projects root. Also the files of its installation the front end reads: the API
// includes and the help document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "toolchain/probe.hpp"

namespace marrow::backend::toolchain {

// Small file-system tests shared by the toolchain and the build (links followed).
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);

// "/Volumes/Data2/Programming", then Documents/Programming when there is a Documents folder.
std::vector<std::string> projectsRoots();

// Folders named "marrowbasic-..." inside the projects roots, in listing order, no repeats.
std::vector<std::string> compilerInstallDirectories();

// The `marrowbasic` files of those installations, Apple silicon builds first, then universal
// ones, then the rest (stable).
std::vector<std::string> compilerCommonPaths();

// Each name beside the studio's executable, then in each PATH folder, then `extra`; with
// repeats, as the places are searched.
std::vector<std::string> toolCandidates(const std::vector<std::string>& names,
                                        const std::vector<std::string>& extra);

bool compilerIsValid(ToolProber& prober, const std::string& path);

// The configured compiler when it is a working one (taken as it is, untrimmed), else the best
// valid candidate by version; none when nothing works.
std::optional<std::string> resolveCompiler(ToolProber& prober, const std::string& configured);

// The compiler's helper program when macOS has quarantined it; always none elsewhere.
std::optional<std::string> quarantinedCompilerHelper(const std::string& compiler);

// Among `candidates`, the regular file with the highest version of `name` in its banner; a
// versioned one beats an unversioned one, the first found wins among equals.
std::optional<std::string> bestByVersion(ToolProber& prober, const std::vector<std::string>& candidates,
                                         std::string_view name);

std::vector<std::string> listMarrowBasicApiFiles(const std::string& compilerPath, const std::string& target);
std::string marrowBasicHelpDocument(const std::string& compilerPath);

void registerToolchainCommands(CommandTable& table);

}  // namespace marrow::backend::toolchain
