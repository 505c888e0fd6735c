// What the studio relies on from the marrowBASIC compiler's command line and installation:
// how it is probed, how a build and a check call it, and which files an installation holds.
// Every caller takes these from here, so the contract is written down once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::backend::toolchain::contract {

inline constexpr std::string_view kCompilerName = "marrowbasic";
// An unpacked installation inside a projects root is a folder named "marrowbasic-...".
inline constexpr std::string_view kInstallFolderPrefix = "marrowbasic-";
// The word a compiler's banner must contain (ASCII case ignored) and the word its version
// follows.
inline constexpr std::string_view kBannerWord = "marrowbasic";

// The version probe: each argument list in turn until one prints a non-blank line.
inline const std::array<std::vector<std::string>, 3> kVersionProbeArguments = {
    std::vector<std::string>{"--version"}, std::vector<std::string>{"-version"},
    std::vector<std::string>{}};

// Installation layout, relative to the folder holding the compiler.
inline constexpr std::string_view kIncludeFolder = "include";
inline constexpr std::string_view kApiAllInclude = "api/all.mbi";  // inside the include folder
inline constexpr std::array<std::string_view, 3> kHelpDocuments = {"doc/LANGUAGE.md", "doc/USAGE.md",
                                                                  "doc/API.md"};
inline constexpr std::string_view kCartridgeHelper = "tools/bin/mb-cart-wrap";
inline constexpr std::string_view kAssemblersFolder = "tools/assemblers";  // + "/vasm", "/nasm"

// "targets/<folder>/all.mbi" inside the include folder.
std::string targetAllInclude(std::string_view targetFolder);

// The compiler's switches for a build (`CompilerBuildOptions`); values are compared exactly.
struct BuildOptions {
  std::optional<std::string> optimize;   // "", "default", "size", "speed"
  std::optional<std::string> arrayBase;  // "", "0", "1"
  std::optional<std::string> region;     // "", "REGION_NTSC", "REGION_PAL"
  bool debug = false;
  bool showWarnings = false;
  bool timings = false;
  bool sizeReport = false;
};

struct BuildInvocation {
  std::string source;  // as the request named it
  std::string assembler;
  std::optional<std::string> target;      // passed on when not blank
  std::optional<std::string> outputType;  // passed on when not blank
  std::optional<BuildOptions> options;
  std::optional<std::string> emitAsm;  // the --emit-asm path
};

// `build <source> --assembler <assembler> [--set ...] [flags] [--emit-asm <path>]`. Throws
// CommandError ("Unsupported optimization option: fast", ...) for a value the compiler does
// not take, before anything has started.
std::vector<std::string> buildArguments(const BuildInvocation& invocation);

// `build <copy> --assembler <assembler> --set target=<target> --show-warnings`.
std::vector<std::string> checkArguments(const std::string& temporarySource,
                                        const std::string& assembler, const std::string& target);

// For display only: the program (lossy UTF-8) and each argument, a piece containing a space
// wrapped in double quotes, joined with single spaces.
std::string displayCommand(const std::string& program, const std::vector<std::string>& args);

}  // namespace marrow::backend::toolchain::contract
