/*
 * Picks the assembler executable for a build target and refuses one whose version is unknown or
 * below 2. resolveTargetAssembler maps the target to a family, which selects the NASM or the VASM
 * resolver. Each resolver tries the configured path first and otherwise gathers files from the
 * common install folders, passes them through toolCandidates and keeps the best by version. The
 * caller's ToolProber goes through every step that needs a banner, and the chosen path is probed
 * once more for the final version check.
 */
#include "toolchain/assemblers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "marrow/core/emulators/emulator_names.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "platform/fs.hpp"
#include "toolchain/compiler.hpp"
#include "toolchain/compiler_contract.hpp"

namespace marrow::backend::toolchain {
namespace {

constexpr int kScanDepthLimit = 4;

// Both flags describe the entry itself, so a symbolic link has neither set, whatever it points to.
struct Entry {
  std::string name;
  bool isFile = false;    // own type
  bool isFolder = false;  // own type
};

// None means the folder could not be opened; an empty list means it was opened and held nothing
// usable.
std::optional<std::vector<Entry>> listEntries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<Entry> entries;
  const int fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    Entry entry{std::string(name)};
    unsigned char type = e->d_type;
    // Some file systems do not fill in d_type. The fallback does not follow links, which keeps its
    // answer in line with d_type, and an entry that can no longer be examined is skipped.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    entry.isFile = type == DT_REG;
    entry.isFolder = type == DT_DIR;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

bool nameMatches(std::string_view fileName, const std::vector<std::string>& names) {
  const std::vector<std::string_view> views(names.begin(), names.end());
  return core::executableFileNameMatches(fileName, views);
}

// Keeps the order of first discovery, which a set would lose; the linear search suits short lists.
void pushUnique(std::vector<std::string>& list, const std::string& path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

std::vector<std::string> vasmNames(std::string_view build) {
  return core::vasmAcceptedNames(build, kVasmPlatformSuffix);
}

std::optional<std::string> bestNasm(ToolProber& prober, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  std::optional<core::ToolVersion> bestVersion;
  for (const std::string& path : candidates) {
    if (!isRegularFile(path)) continue;
    const auto banner = prober.nasmBanner(path);
    if (!banner) continue;
    const auto version = core::nasmVersion(*banner);
    // A candidate with a banner but no readable version is taken only while nothing else is held,
    // and any readable version then replaces it. The comparison is strict, so of 2.14, 2.16 and
    // 2.16 the first 2.16 stays.
    if (!best || (version && (!bestVersion || *version > *bestVersion))) {
      best = path;
      bestVersion = version;
    }
  }
  return best;
}

}  // namespace

std::optional<std::string> vasmConfiguredDirectory(const std::string& assemblerPath) {
  const std::string trimmed(core::trimAscii(assemblerPath));
  if (trimmed.empty()) return std::nullopt;
  struct stat st {};
  // stat follows links, so a link to a folder counts as that folder. A path that does not exist
  // gives none, and resolveVasmBuild moves on to its other places.
  if (::stat(trimmed.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return trimmed;
  const std::string parent = platform::parentPath(trimmed);
  // A bare file name lives in the current folder.
  return parent.empty() ? std::string(".") : parent;
}

void collectNamedFiles(const std::string& folder, const std::vector<std::string>& names, int depth,
                       std::vector<std::string>& found) {
  if (depth >= kScanDepthLimit) return;
  const auto entries = listEntries(folder);
  if (!entries) return;
  // Files are taken before any sub-folder is entered, so a match directly in this folder is listed
  // ahead of those deeper in it.
  for (const Entry& e : *entries) {
    if (!e.isFile) continue;
    const std::string path = platform::joinPath(folder, e.name);
    if (nameMatches(e.name, names)) pushUnique(found, path);
  }
  for (const Entry& e : *entries) {
    // Linked folders are not entered because isFolder is the entry's own type, so a link back to a
    // parent cannot cause a loop.
    if (e.isFolder) collectNamedFiles(platform::joinPath(folder, e.name), names, depth + 1, found);
  }
}

std::vector<std::string> assemblerCommonPaths(const std::optional<std::string>& compiler,
                                              std::string_view toolFolder,
                                              const std::vector<std::string>& names) {
  std::vector<std::string> roots;
  if (compiler) {
    // The compiler's own folder goes first, so its assemblers lead the result. A bare compiler
    // name has no parent and adds no root.
    const std::string folder = platform::parentPath(*compiler);
    if (!folder.empty()) roots.push_back(folder);
  }
  for (const std::string& install : compilerInstallDirectories()) pushUnique(roots, install);

  std::vector<std::string> found;
  const std::string relative = std::string(contract::kAssemblersFolder) + "/" + std::string(toolFolder);
  for (const std::string& root : roots) {
    const std::string base = platform::joinPath(root, relative);
    // The base folder comes before its sub-folders, and within each folder the order of `names`
    // decides. If the base cannot be listed it stays the only entry.
    std::vector<std::string> searched = {base};
    if (const auto entries = listEntries(base)) {
      for (const Entry& e : *entries) {
        const std::string sub = platform::joinPath(base, e.name);
        if (isDirectory(sub)) searched.push_back(sub);  // links to folders count too
      }
    }
    for (const std::string& folder : searched) {
      for (const std::string& name : names) {
        const std::string path = platform::joinPath(folder, name);
        if (isRegularFile(path)) pushUnique(found, path);
      }
    }
  }
  return found;
}

std::optional<std::string> resolveVasmBuild(ToolProber& prober, std::string_view build,
                                            const std::string& assemblerPath,
                                            const std::optional<std::string>& compiler) {
  const std::vector<std::string> names = vasmNames(build);
  if (const auto folder = vasmConfiguredDirectory(assemblerPath)) {
    std::vector<std::string> scanned;
    collectNamedFiles(*folder, names, 0, scanned);
    // One match under the configured folder settles the search: the function returns here and the
    // common install folders are not consulted.
    if (!scanned.empty()) return bestByVersion(prober, toolCandidates(names, scanned), "vasm");
  }
  // Reached when the scan matched nothing. The path is returned as configured, with no version
  // probe here; resolveTargetAssembler does that afterwards.
  if (!core::isBlank(assemblerPath) && nameMatches(platform::fileName(assemblerPath), names) && isRegularFile(assemblerPath)) {
    return assemblerPath;
  }
  return bestByVersion(prober, toolCandidates(names, assemblerCommonPaths(compiler, "vasm", names)), "vasm");
}

std::optional<std::string> resolveNasm(ToolProber& prober, const std::string& nasmPath,
                                       const std::optional<std::string>& compiler) {
  // A configured NASM needs only to give a banner to win. Its version is not compared here, so a
  // 1.x file set by the user ends in the version error instead of a search for a newer one.
  if (!core::isBlank(nasmPath) && isRegularFile(nasmPath) && prober.nasmBanner(nasmPath)) return nasmPath;
  const std::vector<std::string> names = {std::string(kNasmName)};
  return bestNasm(prober, toolCandidates(names, assemblerCommonPaths(compiler, "nasm", names)));
}

std::variant<std::string, AssemblerError> resolveTargetAssembler(
    ToolProber& prober, const std::string& target, const std::string& assemblerPath,
    const std::string& nasmPath, const std::optional<std::string>& compiler) {
  const std::string family = core::assemblerFamily(target);
  if (core::isNasmFamily(family)) {
    const auto nasm = resolveNasm(prober, nasmPath, compiler);
    if (!nasm) {
      return AssemblerError{"NASM was not found. The " + target +
                            " target builds with it; install NASM or choose it in Toolchain settings."};
    }
    const auto banner = prober.nasmBanner(*nasm);
    const auto version = banner ? core::nasmVersion(*banner) : std::nullopt;
    // An unreadable version is refused like an old one. The message quotes the banner when there
    // is one, so the user sees what the tool reported.
    if (version && version->major >= 2) return *nasm;
    return AssemblerError{"NASM 2.x is required, but " + *nasm + " reported " +
                          banner.value_or("an unknown version") + "."};
  }
  const std::string_view build = core::vasmBuildForFamily(family);
  const auto vasm = resolveVasmBuild(prober, build, assemblerPath, compiler);
  if (!vasm) {
    return AssemblerError{std::string(build) + " was not found. The " + target +
                          " target assembles with it; install VASM 2.x or choose it in Toolchain settings."};
  }
  // VASM follows the same rule as NASM, but its version is read from the toolVersion banner under
  // the product name "vasm".
  const auto banner = prober.toolVersion(*vasm);
  const auto version = banner ? core::productVersion(*banner, "vasm") : std::nullopt;
  if (version && version->major >= 2) return *vasm;
  return AssemblerError{"VASM 2.x is required, but " + *vasm + " reported " +
                        banner.value_or("an unknown version") + "."};
}

}  // namespace marrow::backend::toolchain
