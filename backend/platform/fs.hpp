// File-system primitives with the operating system's own messages ("No such file or directory
// (os error 2)"), and the atomic replacement every save of a user's file goes through.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace marrow::platform {

// "{strerror} (os error {n})".
std::string osErrorMessage(int errnum);

class OsError : public std::runtime_error {
 public:
  explicit OsError(int errnum) : std::runtime_error(osErrorMessage(errnum)), code_(errnum) {}
  OsError(int errnum, std::string message) : std::runtime_error(std::move(message)), code_(errnum) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Reads a whole regular file (a folder fails with "Is a directory").
std::string readFile(const std::string& path);

// Creates the folder and its missing ancestors with 0777 before the umask; existing folders
// are fine. A path that exists as something else fails with EEXIST/ENOTDIR.
void createDirectories(const std::string& path);

// The path without its last component; empty when it has none ("a", "/" and "").
std::string parentPath(const std::string& path);
std::string fileName(const std::string& path);
std::string joinPath(const std::string& folder, std::string_view name);

// Replaces the file's contents so that a reader never meets a half-written file and a failure
// leaves the old contents: a temporary file beside it is written, synced and renamed over it.
// The existing file keeps its permissions (new files get 0666 before the umask), a symbolic
// link keeps pointing where it did (its target is replaced), and a file with several hard
// links is rewritten in place so the links stay shared.
void writeFileAtomic(const std::string& path, std::string_view bytes);

// True when something exists at the path, following links or not; a dangling link exists.
bool entryExists(const std::string& path);

}  // namespace marrow::platform
