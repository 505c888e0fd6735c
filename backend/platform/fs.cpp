/*
 * Wraps POSIX file calls, turning errno into OsError where the caller has to know of a failure.
 * The path helpers work on the text alone and never touch the disk. A save first resolves links,
 * then either rewrites the file in place or writes a temporary sibling and renames it over the old
 * file; both routes send their bytes through writeAll.
 */
#include "platform/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace marrow::platform {
namespace {

// Owns one descriptor and closes it on scope exit, so a throw cannot leak it; -1 means nothing is
// owned.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// write may take only part of the bytes, so the loop drops what was accepted and offers the rest.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(8, 'x');
  for (char& c : s) c = kChars[rng() % (sizeof(kChars) - 1)];
  return s;
}

void writeInPlace(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw OsError(errno);
  writeAll(fd.get(), bytes);
  // release comes first so the destructor does not close the number again; an error reported only
  // at close still reaches the caller.
  if (::close(fd.release()) != 0) throw OsError(errno);
}

}  // namespace

std::string osErrorMessage(int errnum) {
  return std::string(std::strerror(errnum)) + " (os error " + std::to_string(errnum) + ")";
}

std::string readFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw OsError(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw OsError(errno);
  if (S_ISDIR(st.st_mode)) throw OsError(EISDIR);
  std::string out;
  // The size is only a hint for reserving: the loop reads to the end, so a file that reports size
  // 0 is still read whole.
  if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    if (n == 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

std::string parentPath(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;  // "a/b/" names b
  const std::size_t slash = path.rfind('/', end ? end - 1 : 0);
  if (slash == std::string::npos || end <= 1) return {};
  if (slash == 0) return "/";
  std::size_t cut = slash;
  while (cut > 1 && path[cut - 1] == '/') --cut;
  // For "/a//b/", end is 5, the last slash is at 3 and cut moves back to 2, giving "/a".
  return path.substr(0, cut);
}

std::string fileName(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end ? end - 1 : 0);
  if (slash == std::string::npos) return path.substr(0, end);
  return path.substr(slash + 1, end - slash - 1);
}

std::string joinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

void createDirectories(const std::string& path) {
  if (path.empty()) return;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    throw OsError(EEXIST);
  }
  const std::string parent = parentPath(path);
  if (!parent.empty() && parent != path) createDirectories(parent);
  // Another process may create the folder after the first stat, so EEXIST passes here and the next
  // stat decides whether it really is a folder.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) throw OsError(errno);
  if (::stat(path.c_str(), &st) != 0) throw OsError(errno);
  if (!S_ISDIR(st.st_mode)) throw OsError(EEXIST);
}

bool entryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void writeFileAtomic(const std::string& requested, std::string_view bytes) {
  std::string path = requested;
  // Replace a link's target, not the link.
  if (char* real = ::realpath(requested.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists) {
    if (S_ISDIR(old.st_mode)) throw OsError(EISDIR);
    // A rename would split this name from its other hard links, or put a regular file where a
    // device or pipe stood.
    if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return writeInPlace(path, bytes);
    // Renaming needs write permission on the folder only, so without this check a read-only file
    // would be replaced.
    if (::access(path.c_str(), W_OK) != 0) throw OsError(errno);
  }

  const std::string folder = parentPath(path);
  const std::string temp =
      joinPath(folder.empty() ? "." : folder, "." + fileName(path) + ".saving-" + randomSuffix());
  // The temporary file sits in the same folder because rename cannot cross file systems. O_EXCL
  // refuses a name already taken, and 0600 keeps the new contents private until the old mode is
  // copied.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666));
  if (fd.get() < 0) {
    // A folder we may not create files in can still hold a writable file.
    if (exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      return writeInPlace(path, bytes);
    }
    throw OsError(errno);
  }
  try {
    writeAll(fd.get(), bytes);
    if (exists) {
      if (::fchmod(fd.get(), old.st_mode & 07777) != 0) throw OsError(errno);
      // Only root can hand a file to another owner; anyone else keeps it as it comes.
      if (::geteuid() == 0) (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (::fsync(fd.get()) != 0) throw OsError(errno);
    if (::close(fd.release()) != 0) throw OsError(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) throw OsError(errno);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace marrow::platform
