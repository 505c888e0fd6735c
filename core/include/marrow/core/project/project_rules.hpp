// The project model's rules that need no disk: new projects, the startup file, the asset lists
// rebuilt from a listing, the recent-projects list and the messages of opening a project.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::project {

// The text of src/main.mbs for a new project, chosen by the target's family.
std::string starterSource(const std::string& target);

// The first failing check of the New Project dialog, or none.
std::optional<std::string> newProjectCheck(std::string_view name, std::string_view parent,
                                           bool desktop);

struct NewProjectPaths {
  std::string folder;
  std::string manifestPath;
};
NewProjectPaths newProjectPaths(std::string_view parent, std::string_view name);

// The default file name of the Save Project dialog ("my-game.marrow").
std::string projectFileName(std::string_view name);

// Orders names the way the project lists them to the user. There is no locale collation in
// core: names compare case-insensitively, and code-point order breaks ties.
bool nameOrderLess(std::string_view a, std::string_view b);

struct StartupFile {
  std::optional<std::string> relativePath;
  std::optional<std::string> absolutePath;
  bool declared = false;
  bool needsRepair = false;  // nothing was found
};
StartupFile resolveStartupFile(std::string_view main, const std::vector<std::string>& files,
                               const std::optional<std::string>& manifestPath);
std::string startupRepairMessage(std::string_view oldMain, std::string_view newMain);

struct StartupAfterDelete {
  bool affected = false;
  std::string main;
  std::optional<std::string> message;
};
StartupAfterDelete startupAfterDelete(const std::string& main,
                                      const std::vector<std::string>& deleted,
                                      const std::vector<std::string>& files);

// The six asset lists rebuilt from a project listing, in `sprites`, `charsets`, `tilemaps`,
// `shapes`, `sounds`, `music` order, each keeping the listing order.
Json rebuildAssetLists(const std::vector<std::string>& paths);

struct RecentProject {
  std::string path;
  std::string name;
};
inline constexpr std::size_t kMaxRecentProjects = 10;
// Keeps the entries whose `path` and `name` are strings, at most ten; anything that is not an
// array reads as an empty list.
std::vector<RecentProject> recentFromJson(const Json& value);
std::vector<RecentProject> recentRead(const std::optional<std::string>& text);
std::vector<RecentProject> recentAdd(std::vector<RecentProject> list, const std::string& path,
                                     const std::string& name);
std::vector<RecentProject> recentRename(std::vector<RecentProject> list, std::string_view path,
                                        const std::string& name);
std::vector<RecentProject> recentRemove(std::vector<RecentProject> list, std::string_view path);
Json recentToJson(const std::vector<RecentProject>& list);

struct Report {
  std::string kind;  // "error" or "info"
  std::string text;
};
// What opening a project reports after "Opened project {name}".
std::vector<Report> openProjectReport(const std::string& name,
                                      const std::optional<std::string>& listingError,
                                      std::size_t sourceCount,
                                      const std::vector<std::string>& failures);

}  // namespace marrow::core::project
