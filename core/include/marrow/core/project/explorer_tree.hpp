// The Explorer's project tree: which paths it lists and in what order.
#pragma once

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
// in display order, every folder before its contents.
std::vector<TreeRow> explorerTree(const std::vector<std::string>& paths,
                                  const std::string& manifestFile);

}  // namespace marrow::core::project
