// Building one saved source into a runnable artifact: resolve the compiler and the target's
// assembler, refresh the C64 example's asset include, run the compiler once, then move fresh
// products into build/<target>/ and pick the newest product named after the source.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "toolchain/compiler_contract.hpp"

namespace marrow::backend::build {

struct BuildRequest {
  std::string sourcePath;
  std::optional<std::string> target;
  std::optional<std::string> compilerPath;
  std::optional<std::string> assemblerPath;
  std::optional<std::string> nasmPath;
  std::optional<std::string> outputType;
  std::optional<std::string> nesMirroring;
  bool keepAssembly = false;
  std::optional<toolchain::contract::BuildOptions> compilerOptions;
};

struct BuildResult {
  bool success = false;
  std::string command;
  std::string stdoutText;
  std::string stderrText;
  std::optional<std::string> artifactPath;
  std::optional<std::string> assemblyPath;
};

BuildRequest readBuildRequest(const Args& args);
BuildResult buildSource(const BuildRequest& request);
Json buildResultJson(const BuildResult& result);

// The wall-clock instant products are judged against, on the clock the file system stamps
// files with, so a product written right after it never looks older.
timespec buildClock();

// Moves the regular files of the source's folder modified at or after `started` (sources,
// includes and project files excepted) into build/<target folder>/; the moved files, or
// throws platform::OsError at the first failure.
std::vector<std::string> relocateBuildProducts(const std::string& source, const std::string& target,
                                               const timespec& started);

// The newest product named after the source in its folder, the folders directly inside it and
// the output folders below, at most three levels down; none when nothing is fresh.
std::optional<std::string> findRecentArtifact(const std::string& source, const timespec& started);

bool sourceTargetsApple2(const std::string& source);

// Throws CommandError with the user's sentence.
void setNesMirroring(const std::string& artifact, const std::string& mode);

// Writes generated/space-invaders-3-assets.mbi when the example's four asset projects are
// present; throws CommandError when they cannot be read or written.
void refreshExampleAssetInclude(const std::string& source);

// build_source and check_source.
void registerBuildCommands(CommandTable& table);

}  // namespace marrow::backend::build
