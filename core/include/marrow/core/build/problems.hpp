// The Problems panel's records: the compiler's diagnostic lines read into problems, their
// paths attributed to the source under check, and the panel's merge and order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::build {

struct Diagnostic {
  long lineNumber = 1;
  long startColumn = 1;
  long endColumn = 2;
  std::string message;
  std::string severity = "error";  // "error" or "warning"
  std::optional<std::string> filePath;
  std::optional<std::string> fileName;

  bool operator==(const Diagnostic&) const = default;
};

// One diagnostic per recognised line ("\n" or "\r\n" separated); other lines give nothing.
std::vector<Diagnostic> parseCompilerOutput(std::string_view output);

// Paths of the check's temporary copy (or none) become the source under check; relative paths
// are resolved against its folder; every diagnostic gets the file name of its path.
void fixDiagnosticPaths(std::vector<Diagnostic>& diagnostics, std::string_view sourcePath,
                        std::string_view temporarySourcePath);

inline constexpr std::string_view kRejectedMessage =
    "The compiler rejected this source. See Output for the complete compiler message.";

// A check result's problems: stdout and stderr joined with a newline and parsed, with the one
// catch-all error when the check failed and nothing was recognised, and the paths fixed.
std::vector<Diagnostic> checkProblems(std::string_view stdoutText, std::string_view stderrText,
                                      bool success, std::string_view sourcePath,
                                      std::string_view temporarySourcePath);

// The live diagnostics, except those on a file and line a compiler diagnostic also marks,
// followed by the compiler diagnostics.
std::vector<Diagnostic> mergeProblems(const std::vector<Diagnostic>& live,
                                      const std::vector<Diagnostic>& compiler);

// By file path, file name, line, then column; a missing path or name sorts as empty. Stable.
void sortProblems(std::vector<Diagnostic>& diagnostics);

Json toJson(const Diagnostic& d);
Json toJson(const std::vector<Diagnostic>& diagnostics);
// Reads the front end's `Diagnostic` records; `what` names the argument in errors.
std::vector<Diagnostic> diagnosticsFromJson(const Json& list, std::string_view what);

}  // namespace marrow::core::build
