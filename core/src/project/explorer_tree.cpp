/*
 * Builds a folder tree from a flat list of paths and flattens it into rows for display, folders
 * before files at each level. explorerTree cleans, splits and filters each path before inserting
 * it, then emit walks the finished tree depth first. The map and set in Folder supply both the
 * alphabetical order and the removal of duplicates. The standard folders are put in first, so they
 * show even when the project has nothing in them.
 */
#include "marrow/core/project/explorer_tree.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string_view>

namespace marrow::core::project {
namespace {

// The order here is also the order of these folders' rows at the top level.
constexpr std::array<std::string_view, 9> kStandardFolders{
    "src", "sprites", "charsets", "tiles", "shapes", "sound", "music", "generated", "build"};

std::string normalise(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  const auto start = path.find_first_not_of('/');
  return start == std::string::npos ? std::string() : path.substr(start);
}

std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= path.size()) {
    const auto slash = path.find('/', at);
    const auto end = slash == std::string::npos ? path.size() : slash;
    // Empty pieces are dropped, so "src//a.mbs" yields "src" and "a.mbs", and no segment is ever
    // an empty string.
    if (end > at) out.push_back(path.substr(at, end - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return out;
}

struct Folder {
  std::map<std::string, std::unique_ptr<Folder>> folders;
  std::set<std::string> files;  // full paths
};

// A name outside the list ranks 9, after all the standard folders.
int standardRank(std::string_view name) {
  const auto it = std::find(kStandardFolders.begin(), kStandardFolders.end(), name);
  return it == kStandardFolders.end() ? static_cast<int>(kStandardFolders.size())
                                      : static_cast<int>(it - kStandardFolders.begin());
}

void emit(const Folder& folder, const std::string& prefix, int depth, bool root,
          const std::optional<std::set<std::string>>& expanded, std::vector<TreeRow>& out) {
  std::vector<std::string> names;
  for (const auto& [name, _] : folder.folders) names.push_back(name);
  if (root) {
    // Stable sorting matters: folders that share rank 9 keep the alphabetical order they had in
    // the map.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
      return standardRank(a) < standardRank(b);
    });
  }
  for (const auto& name : names) {
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    out.push_back({true, path, name, depth});
    // No set at all means everything is open. With a set, a closed folder still has its own row
    // but its contents are skipped.
    if (!expanded || expanded->count(path)) {
      emit(*folder.folders.at(name), path, depth + 1, false, expanded, out);
    }
  }
  for (const auto& path : folder.files) {
    // For a file at the root rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    out.push_back({false, path, path.substr(path.rfind('/') + 1), depth});
  }
}

}  // namespace

std::vector<TreeRow> explorerTree(const std::vector<std::string>& paths,
                                  const std::string& manifestFile,
                                  const std::optional<std::set<std::string>>& expanded) {
  Folder root;
  for (std::string_view name : kStandardFolders) root.folders[std::string(name)] = std::make_unique<Folder>();
  for (const auto& raw : paths) {
    const std::string path = normalise(raw);
    const auto parts = segments(path);
    if (parts.empty()) continue;
    // One dotted segment at any depth hides the path, as in "src/.cache/a.mbs". Calling front()
    // relies on segments() returning no empty strings.
    if (std::any_of(parts.begin(), parts.end(), [](const auto& s) { return s.front() == '.'; })) continue;
    // Only a manifest at the root is left out; the same name inside a folder gets a row.
    if (parts.size() == 1 && parts[0] == manifestFile) continue;
    Folder* at = &root;
    std::string joined;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      auto& child = at->folders[parts[i]];
      if (!child) child = std::make_unique<Folder>();
      at = child.get();
      joined += parts[i] + "/";
    }
    // Repeated slashes collapse, so "src//a.mbs" and "src/a.mbs" are one row.
    at->files.insert(joined + parts.back());
  }
  std::vector<TreeRow> out;
  emit(root, "", 0, true, expanded, out);
  return out;
}

}  // namespace marrow::core::project
