// Checking the editor's text, saved or not, with the compiler, without disturbing the project:
// the text goes to a temporary copy, in a shadow of the source's folder made of links (with
// empty output folders) or, failing that, beside the source under a hidden name; afterwards
// every temporary file and product is removed again.
#pragma once

#include <optional>
#include <string>

#include "app/command_table.hpp"

namespace marrow::backend::build {

struct CheckRequest {
  std::string sourcePath;
  std::string content;
  std::optional<std::string> target;
  std::optional<std::string> compilerPath;
  std::optional<std::string> assemblerPath;
  std::optional<std::string> nasmPath;
};

struct CheckResult {
  bool success = false;
  std::string stdoutText;
  std::string stderrText;
  std::string temporarySourcePath;
};

CheckRequest readCheckRequest(const Args& args);
class ShadowStage;

CheckResult checkSource(const CheckRequest& request);
// With shadows prepared by `stage` rather than the studio's own.
CheckResult checkSource(const CheckRequest& request, ShadowStage& stage);
Json checkResultJson(const CheckResult& result);

// Deletes the files carrying the check prefix below `folder` (five levels, links into folders
// followed), except those of checks still running. Failures are ignored.
void removeTransientCheckArtifacts(const std::string& folder);

}  // namespace marrow::backend::build
