/*
 * Works out where the user's folders are from the environment, the password database and fixed
 * paths below the home folder. Most lookups build on homeFolder and come back empty when it does,
 * unless an absolute XDG variable answers first outside macOS. The Documents lookup also reads
 * user-dirs.dirs from the folder configFolder picks. Nothing is cached, so a later call sees a
 * changed environment.
 */
#include "platform/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fs.hpp"

namespace marrow::platform {
namespace {

// An empty variable counts as unset, so an empty HOME still falls through to the password entry.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

bool isAbsolute(const std::string& p) { return !p.empty() && p.front() == '/'; }

// One value of user-dirs.dirs, e.g. XDG_DOCUMENTS_DIR="$HOME/Documents".
std::optional<std::string> userDir(const std::string& key, const std::string& home) {
  const auto config = configFolder();
  if (!config) return std::nullopt;
  std::ifstream in(joinPath(*config, "user-dirs.dirs"));
  std::string line;
  while (std::getline(in, line)) {
    // With "=" in the prefix, a longer key that starts the same does not match, nor does a
    // commented-out line. The first match decides, usable or not.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // With home "/home/u", "$HOME/Docs" loses its first five characters and becomes
    // "/home/u/Docs".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // A relative value or the home folder itself counts as no setting, so documentsFolder uses its
    // default.
    if (!isAbsolute(value) || value == home || value == home + "/") return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> homeFolder() {
  if (auto home = env("HOME")) return home;
  // getpwuid may reuse its storage on the next call, so the folder is copied out at once.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    return std::string(pw->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::string> configFolder() {
#ifdef __APPLE__
  if (auto home = homeFolder()) return joinPath(*home, "Library/Application Support");
  return std::nullopt;
#else
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && isAbsolute(*xdg)) return xdg;
  if (auto home = homeFolder()) return joinPath(*home, ".config");
  return std::nullopt;
#endif
}

std::optional<std::string> dataFolder() {
#ifdef __APPLE__
  if (auto home = homeFolder()) return joinPath(*home, "Library/Application Support");
  return std::nullopt;
#else
  if (auto xdg = env("XDG_DATA_HOME"); xdg && isAbsolute(*xdg)) return xdg;
  if (auto home = homeFolder()) return joinPath(*home, ".local/share");
  return std::nullopt;
#endif
}

std::optional<std::string> cacheFolder() {
#ifdef __APPLE__
  if (auto home = homeFolder()) return joinPath(*home, "Library/Caches");
  return std::nullopt;
#else
  if (auto xdg = env("XDG_CACHE_HOME"); xdg && isAbsolute(*xdg)) return xdg;
  if (auto home = homeFolder()) return joinPath(*home, ".cache");
  return std::nullopt;
#endif
}

std::optional<std::string> documentsFolder() {
  const auto home = homeFolder();
  if (!home) return std::nullopt;
#ifndef __APPLE__
  if (auto dir = userDir("XDG_DOCUMENTS_DIR", *home)) return dir;
#endif
  return joinPath(*home, "Documents");
}

std::optional<std::string> currentFolder() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return p.string();
}

std::string tempFolder() {
  if (auto t = env("TMPDIR"); t && isAbsolute(*t)) return *t;
  return "/tmp";
}

std::optional<std::string> executablePath() {
#ifdef __linux__
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return p.string();
#endif
  return std::nullopt;
}

}  // namespace marrow::platform
