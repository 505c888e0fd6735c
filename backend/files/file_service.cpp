/*
 * Carries out the file commands of a project directly on the file system and turns failures into
 * CommandError text. The commands registered at the end unpack their arguments, call the functions
 * above them and wrap the result as JSON, with null for those that only act. No state is kept
 * between calls, so a listing walks the folder again each time it is asked for. Saving, renaming
 * and copying first create the destination's parent folders, because the file step that follows
 * needs them.
 */
#include "files/file_service.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"
#include "platform/user_folders.hpp"

namespace marrow::backend::files {
namespace {

using platform::OsError;

// Regular files whose names start with this are left out of the listing; other hidden files are
// listed.
constexpr std::string_view kCheckPrefix = ".marrowstudio-check-";

// Every helper below throws OsError; the commands add the path where the message wants it.
std::string withPath(const std::string& path, const std::exception& e) {
  return path + ": " + e.what();
}

// Whole milliseconds, rounded down: 12 s and 345,678,901 ns give 12,000 + 345 = 12,345. A negative
// time would wrap to a huge number in the unsigned cast, so it becomes 0.
std::uint64_t modifiedMillis(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1'000'000u;
}

// Identifies a folder whatever path led to it. Both fields are needed, since inode numbers are
// unique only within one file system.
struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
};

// The recursive listing. Folders are opened relative to their parent's descriptor so each
// entry costs one stat, like find(1). A link back to a folder on the current path is not
// entered again, which guards against cycles while still listing every distinct path.
class Walker {
 public:
  std::vector<ProjectFileState> entries;

  // On entry `rel` is empty or ends in "/", and `ancestors` already holds this folder's own id.
  // Both are restored after each child. An exception leaves them as they are, because the caller
  // then abandons the whole listing.
  void walk(int parentFd, const char* name, std::string& rel, std::vector<FolderId>& ancestors) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw OsError(errno);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      // A failed fdopendir does not take over the descriptor, so it is closed here; errno is saved
      // first because close may change it.
      const int err = errno;
      ::close(fd);
      throw OsError(err);
    }
    // closedir also closes `fd`, so the descriptor must not be closed separately. It stays usable
    // for the relative calls in the loop until this object is destroyed, on a throw as well.
    struct Closer {
      DIR* d;
      ~Closer() { ::closedir(d); }
    } closer{dir};

    const std::size_t base = rel.size();
    for (;;) {
      // readdir returns null both at the end and on failure; only an errno cleared beforehand
      // tells the two apart.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) {
        if (errno != 0) throw OsError(errno);
        break;
      }
      const char* child = entry->d_name;
      if (child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0))) continue;
      const std::string_view childName(child);

      struct stat own {};
      struct stat target {};
      bool isLink = entry->d_type == DT_LNK;
      bool isDir = entry->d_type == DT_DIR;
      bool isReg = entry->d_type == DT_REG;
      // Files need a stat for their size and time, links to be told apart from what they lead to,
      // and DT_UNKNOWN because some file systems do not report a type. A known folder waits for
      // the stat further down.
      if (entry->d_type == DT_UNKNOWN || isLink || isReg) {
        if (::fstatat(fd, child, &own, AT_SYMLINK_NOFOLLOW) != 0) throw OsError(errno);
        isLink = S_ISLNK(own.st_mode);
        isDir = S_ISDIR(own.st_mode);
        isReg = S_ISREG(own.st_mode);
      }
      if (isLink) {
        if (::fstatat(fd, child, &target, 0) != 0) continue;  // dangling: skipped
        isDir = S_ISDIR(target.st_mode);
        isReg = S_ISREG(target.st_mode);
      }

      if (isDir) {
        // Hidden folders are skipped, but only when the name is valid UTF-8.
        if (core::isValidUtf8(childName) && child[0] == '.') continue;
        // For a link, `target` was already filled by following it; for a real folder it is filled
        // here, as the id below is read from it.
        if (!isLink && ::fstatat(fd, child, &target, AT_SYMLINK_NOFOLLOW) != 0) {
          throw OsError(errno);
        }
        const FolderId id{target.st_dev, target.st_ino};
        if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) continue;
        // With `rel` at "src/" and a child "gfx", the recursion sees "src/gfx/", and the resize to
        // `base` (4) brings back "src/".
        rel.append(childName);
        rel.push_back('/');
        ancestors.push_back(id);
        walk(fd, child, rel, ancestors);
        ancestors.pop_back();
        rel.resize(base);
      } else if (isReg) {
        if (childName.size() >= kCheckPrefix.size() && childName.starts_with(kCheckPrefix) &&
            core::isValidUtf8(childName)) {
          continue;
        }
        rel.append(childName);
        // `rel` keeps the raw bytes of the names; only the stored copy is converted to lossy
        // UTF-8.
        entries.push_back({core::toLossyUtf8(rel), modifiedMillis(own),
                           static_cast<std::uint64_t>(own.st_size)});
        rel.resize(base);
      }
    }
  }
};

Json statesJson(const std::vector<ProjectFileState>& states) {
  Json out = Json::array();
  for (const auto& s : states) {
    Json e = Json::object();
    e["path"] = s.path;
    e["modified"] = s.modified;
    e["size"] = s.size;
    out.push_back(std::move(e));
  }
  return out;
}

enum class Destination { Free, DanglingLink, Taken };

// Only what the destination resolves to counts: a link that leads nowhere is not in the way and
// is replaced by the rename, while a link to anything that exists is refused like the thing itself.
Destination destinationOf(const std::string& nextPath) {
  struct stat st {};
  if (::stat(nextPath.c_str(), &st) == 0) return Destination::Taken;
  // Saved now because the lstat below may overwrite errno.
  const int followErr = errno;
  // Nothing is there under that name, or it cannot be examined; in the second case the rename
  // itself reports the error.
  if (::lstat(nextPath.c_str(), &st) != 0) return Destination::Free;
  if (S_ISLNK(st.st_mode) && (followErr == ENOENT || followErr == ENOTDIR || followErr == ELOOP)) {
    return Destination::DanglingLink;
  }
  // Something is there that cannot be followed (no permission, an I/O error): keep it.
  return Destination::Taken;
}

}  // namespace

std::string defaultProjectsRoot() {
  struct stat st {};
  if (::stat("/Volumes/Data2/Programming", &st) == 0 && S_ISDIR(st.st_mode)) {
    return "/Volumes/Data2/Programming";
  }
  // Falls back from the documents folder to the current folder and then to ".". The result is only
  // a path: nothing is created here.
  const std::string base =
      platform::documentsFolder().value_or(platform::currentFolder().value_or("."));
  return platform::joinPath(base, "Programming");
}

std::string readSourceFile(const std::string& path) {
  std::string text;
  try {
    text = platform::readFile(path);
  } catch (const std::exception& e) {
    throw CommandError(withPath(path, e));
  }
  // Invalid text is refused rather than converted, so opening and saving a file cannot silently
  // replace its bytes.
  if (!core::isValidUtf8(text)) throw CommandError(path + ": stream did not contain valid UTF-8");
  return text;
}

std::vector<std::uint8_t> readBinaryFile(const std::string& path) {
  try {
    const std::string bytes = platform::readFile(path);
    return {bytes.begin(), bytes.end()};
  } catch (const std::exception& e) {
    throw CommandError(withPath(path, e));
  }
}

void saveFile(const std::string& path, std::string_view bytes) {
  try {
    platform::createDirectories(platform::parentPath(path));
    platform::writeFileAtomic(path, bytes);
  } catch (const std::exception& e) {
    throw CommandError(e.what());
  }
}

// unlink removes a link itself, not the file it leads to.
void deleteProjectFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throw CommandError(path + ": " + platform::osErrorMessage(errno));
}

void renameProjectFile(const std::string& path, const std::string& nextPath) {
  const auto alreadyExists = [&] {
    return CommandError("Cannot rename " + path + ": " + nextPath + " already exists");
  };
  // Checked before any folder is created, so a refused rename leaves no new folders behind.
  // Renaming a file to its own path is refused too, since the path is taken.
  const Destination destination = destinationOf(nextPath);
  if (destination == Destination::Taken) throw alreadyExists();
  try {
    platform::createDirectories(platform::parentPath(nextPath));
  } catch (const std::exception& e) {
    throw CommandError(std::string("Could not create rename destination: ") + e.what());
  }
#ifdef RENAME_NOREPLACE
  // Closes the window between the check above and the rename on file systems that support it.
  // A dangling link is meant to be replaced, so that case takes the plain rename below.
  if (destination == Destination::Free) {
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, nextPath.c_str(), RENAME_NOREPLACE) == 0) {
      return;
    }
    if (errno == EEXIST) throw alreadyExists();
    // These two mean that the kernel or file system lacks the flag, so the plain rename below
    // takes over. Other errors are final.
    if (errno != EINVAL && errno != ENOSYS) {
      throw CommandError(path + " -> " + nextPath + ": " + platform::osErrorMessage(errno));
    }
  }
#endif
  if (::rename(path.c_str(), nextPath.c_str()) != 0) {
    throw CommandError(path + " -> " + nextPath + ": " + platform::osErrorMessage(errno));
  }
}

// Unlike renameProjectFile, this makes no check for an existing `nextPath`.
void copyProjectFile(const std::string& path, const std::string& nextPath) {
  try {
    platform::createDirectories(platform::parentPath(nextPath));
  } catch (const std::exception& e) {
    throw CommandError(e.what());
  }
  try {
    platform::writeFileAtomic(nextPath, platform::readFile(path));
    // The copy carries the source's permissions, as cp and the platform's copy calls do.
    struct stat st {};
    // The mask drops the file type bits: 0100644 becomes 0644. It keeps the set-id and sticky
    // bits.
    if (::stat(path.c_str(), &st) == 0) ::chmod(nextPath.c_str(), st.st_mode & 07777);
  } catch (const std::exception& e) {
    throw CommandError(path + " -> " + nextPath + ": " + e.what());
  }
}

std::vector<ProjectFileState> listProjectFileStates(const std::string& projectPath) {
  const std::string folder = platform::parentPath(projectPath);
  if (folder.empty()) throw CommandError("Project has no parent folder");
  Walker walker;
  try {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throw OsError(errno);
    // Seeding the list with the project folder itself keeps a link inside it that leads back to
    // the top from being entered.
    std::vector<FolderId> ancestors{{st.st_dev, st.st_ino}};
    std::string rel;
    walker.walk(AT_FDCWD, folder.c_str(), rel, ancestors);
  } catch (const std::exception& e) {
    throw CommandError(e.what());
  }
  // Different raw names can become the same lossy path; a stable sort leaves such entries in the
  // order they were found.
  std::stable_sort(walker.entries.begin(), walker.entries.end(),
                   [](const ProjectFileState& a, const ProjectFileState& b) { return a.path < b.path; });
  // The move is spelled out because `entries` is a member, not a local variable, and would
  // otherwise be copied.
  return std::move(walker.entries);
}

void registerFileCommands(CommandTable& table) {
  table.add("default_projects_root", [](const Args&) { return Json(defaultProjectsRoot()); });
  table.add("read_source_file",
            [](const Args& a) { return Json(readSourceFile(a.string("path"))); });
  table.add("read_binary_file", [](const Args& a) { return Json(readBinaryFile(a.string("path"))); });
  table.add("save_source_file", [](const Args& a) {
    const std::string path = a.string("path");
    saveFile(path, a.string("content"));
    return Json(nullptr);
  });
  table.add("save_binary_file", [](const Args& a) {
    const std::string path = a.string("path");
    const auto bytes = a.bytes("bytes");
    // The view borrows from `bytes`, which must stay alive until saveFile returns.
    saveFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return Json(nullptr);
  });
  table.add("delete_project_file", [](const Args& a) {
    deleteProjectFile(a.string("path"));
    return Json(nullptr);
  });
  table.add("rename_project_file", [](const Args& a) {
    renameProjectFile(a.string("path"), a.string("nextPath"));
    return Json(nullptr);
  });
  table.add("copy_project_file", [](const Args& a) {
    copyProjectFile(a.string("path"), a.string("nextPath"));
    return Json(nullptr);
  });
  table.add("list_project_file_states", [](const Args& a) {
    return statesJson(listProjectFileStates(a.string("projectPath")));
  });
  table.add("list_project_files", [](const Args& a) {
    Json out = Json::array();
    for (auto& s : listProjectFileStates(a.string("projectPath"))) out.push_back(std::move(s.path));
    return out;
  });
}

}  // namespace marrow::backend::files
