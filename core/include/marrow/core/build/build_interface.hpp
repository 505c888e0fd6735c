// The interface side of building: the stored compiler options and their badge, the set of
// preview targets that have built here, the request records for build, check and run, and the
// reports a build result turns into.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::build {

// `CompilerBuildOptions` with every field at its default.
Json defaultCompilerOptions();
// Keeps only recognised values, field by field; unreadable or missing text gives the defaults.
Json readCompilerOptions(const std::optional<std::string>& text);
Json compilerOptionsOf(const Json& stored);
// How many options differ from their defaults (the Options button's badge).
int changedOptionCount(const Json& options);
// The flags the options add to a build command, in the compiler's order.
std::vector<std::string> optionFlags(const Json& options);
// The browser preview's simulated command line.
std::string previewBuildCommand(std::string_view source, std::string_view target,
                                const std::optional<std::string>& outputType, const Json& options);

// The stored list of verified families: strings only; anything else reads as empty.
std::vector<std::string> readVerifiedTargets(const std::optional<std::string>& text);
// Adds or removes the target's family, for preview families only; answers whether it changed.
bool updateVerifiedTargets(std::vector<std::string>& verified, std::string_view target, bool built);

// The compiler's stderr saying it has no metadata for the target yet.
bool isPreviewTargetFailure(std::string_view stderrText);
std::string previewTargetMessage(std::string_view target);

// The value of the first "@OPTION OUTPUT_TYPE value" line (any case; value lower-cased), else
// "cart" for the coco family, else none.
std::optional<std::string> outputTypeFor(std::string_view sourceText, std::string_view target);

// `BuildRequest` from the resolved source, the active target, the settings record, the active
// document's text, the manifest's NES mirroring and the stored options.
Json buildRequest(std::string_view sourcePath, std::string_view target, const Json& settings,
                  std::string_view activeText, const Json* nesMirroring, const Json& options);
// `CheckRequest`: the tool paths as stored, empty ones included.
Json checkRequest(std::string_view sourcePath, std::string_view content, const Json& settings,
                  std::string_view target);
// `RunRequest`; `detected` is the last scan's emulator paths for the target's family.
Json runRequest(std::string_view artifactPath, std::string_view target, const Json& settings,
                const std::vector<std::string>& detected);

struct BuildReport {
  std::vector<std::pair<std::string, std::string>> entries;  // kind, text
  std::vector<std::string> verified;
  bool verifiedChanged = false;
};
// What a `BuildResult` (or a failed call's error) reports to Output, in order, with the
// verified set it leaves. The empty-MAIN note is not among them: it needs the built source.
BuildReport buildReport(const Json& result, const std::optional<std::string>& callError,
                        std::string_view target, std::vector<std::string> verified);

}  // namespace marrow::core::build
