// The Explorer's project tree: which paths it lists and in what order.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace marrow::core::project {

struct TreeRow {
  bool folder = false;
  std::string path;  // project-relative, forward slashes
  std::string name;  // last segment
  int depth = 0;
};

// `paths` are the project's files, the open documents' paths and the asset lists together, in
// any order and with repeats; `manifestFile` is the manifest's own file name. Answers the rows
// in display order, every folder before its contents. With `expanded` (folder paths), only the
// rows on show are answered: those whose every enclosing folder is expanded. A big project's
// whole tree is thousands of rows, and the Explorer draws a handful.
std::vector<TreeRow> explorerTree(const std::vector<std::string>& paths,
                                  const std::string& manifestFile,
                                  const std::optional<std::set<std::string>>& expanded = std::nullopt);

}  // namespace marrow::core::project
