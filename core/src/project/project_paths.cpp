/*
 * Splits, joins and compares project paths as plain text without touching the file system, so the
 * answers do not depend on the host platform. The manifest path anchors the rest: its folder and
 * separator style turn a stored relative path into a full one, and turn a full one back into the
 * forward-slash form.
 */
#include "marrow/core/project/project_paths.hpp"

#include "marrow/core/project/text.hpp"

namespace marrow::core::project {
namespace {

std::size_t lastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

bool isAbsolutePath(std::string_view path) {
  if (startsWith(path, "/") || startsWith(path, "\\\\")) return true;
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // "C:" or "C:game" has no separator after the colon, so it counts as relative.
  return path.size() >= 3 && isLetter(path[0]) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

// One backslash anywhere selects the Windows style; a path with no separator at all gets '/'.
char pathSeparator(std::string_view path) {
  return path.find('\\') != std::string_view::npos ? '\\' : '/';
}

std::string fileName(std::string_view path) {
  const auto at = lastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string projectFolder(std::string_view manifestPath) {
  const auto at = lastSeparator(manifestPath);
  return std::string(at == std::string_view::npos ? std::string_view{}
                                                  : manifestPath.substr(0, at));
}

std::optional<std::string> resolveProjectPath(const std::optional<std::string>& manifestPath,
                                              const std::optional<std::string>& path) {
  if (!manifestPath || !path || manifestPath->empty() || path->empty()) return std::nullopt;
  if (isAbsolutePath(*path)) return *path;
  const char sep = pathSeparator(*manifestPath);
  // With manifest "C:\games\a.marrow", the path "src/main.mbs" becomes "C:\games\src\main.mbs".
  return projectFolder(*manifestPath) + sep + replaceAll(*path, '/', sep);
}

std::optional<std::string> relativisePath(std::string_view manifestPath, std::string_view path,
                                          bool insideOnly) {
  const char sep = pathSeparator(manifestPath);
  const std::string prefix = projectFolder(manifestPath) + sep;
  const std::string native = replaceAll(std::string(path), '/', sep);
  // The prefix ends in a separator, so "/p/game2/x" is not taken as inside "/p/game". The
  // comparison is case-sensitive, and the folder itself does not count.
  if (native.size() > prefix.size() && startsWith(native, prefix)) {
    return replaceAll(native.substr(prefix.size()), '\\', '/');
  }
  if (insideOnly) return std::nullopt;
  return fileName(path);
}

// Use the result only as a comparison key, since lowering the case loses the real spelling.
std::string recentIdentity(std::string_view path) {
  return lowerCase(replaceAll(std::string(path), '\\', '/'));
}

bool isSourceFile(std::string_view path) {
  return endsWithIgnoreCase(path, ".mbs") || endsWithIgnoreCase(path, ".mbi") ||
         endsWithIgnoreCase(path, ".bas");
}

bool isStartupFile(std::string_view path) { return endsWithIgnoreCase(path, ".mbs"); }

}  // namespace marrow::core::project
