// Path rules of the project model. All are string operations: nothing here touches a disk.
// Project-relative paths use "/"; absolute paths keep the platform's form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marrow::core::project {

bool isAbsolutePath(std::string_view path);
// "\\" when the path holds a backslash, else "/".
char pathSeparator(std::string_view path);
// The last segment, after either separator.
std::string fileName(std::string_view path);
// The manifest path without its last segment.
std::string projectFolder(std::string_view manifestPath);

// None when either is missing or empty; an absolute path as it is; otherwise joined to the
// project folder with the manifest path's separator.
std::optional<std::string> resolveProjectPath(const std::optional<std::string>& manifestPath,
                                              const std::optional<std::string>& path);

// The project-relative form ("/"-separated) of an absolute path inside the project folder.
// Outside it: the file name alone, or none when `insideOnly`.
std::optional<std::string> relativisePath(std::string_view manifestPath, std::string_view path,
                                          bool insideOnly);

// Identity of a path in the recent-projects list: backslashes to "/", lower-cased.
std::string recentIdentity(std::string_view path);

bool isSourceFile(std::string_view path);   // .mbs, .mbi, .bas
bool isStartupFile(std::string_view path);  // .mbs only

}  // namespace marrow::core::project
