/*
 * Locates a working compiler on disk and reads what its installation offers. Candidate paths come
 * from the running executable's folder, PATH and the installation folders under the projects
 * roots; each must be a regular file before a ToolProber runs it, and the valid ones are ranked by
 * banner version. The API listing and the help lookup start from the folder of the resolved
 * compiler and report failure as CommandError, while the searches return an empty optional.
 * Validation and ranking must share one prober, since both ask for the same banner and the prober
 * remembers it.
 */
#include "toolchain/compiler.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "marrow/core/common/paths.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"
#include "toolchain/compiler_contract.hpp"

namespace marrow::backend::toolchain {
namespace {

constexpr std::string_view kFirstProjectsRoot = "/Volumes/Data2/Programming";

// The entries of a folder in the order the platform lists them; none when it cannot be read.
std::vector<std::string> listNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    // The name is copied because the entry belongs to the directory stream and may be overwritten
    // by the next readdir.
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// "a" has no folder; "/x" has "/".
std::optional<std::string> folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // For "/x" the general case below would return an empty string, which no longer names the root.
  if (slash == 0) return std::string("/");
  return path.substr(0, slash);
}

// Order and repeats are kept, because earlier folders win ties later. "/usr/bin::/bin" gives
// "/usr/bin", "." and "/bin"; an unset PATH gives no folders, while one set to nothing gives just
// ".".
std::vector<std::string> pathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  if (!path) return folders;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    // An empty PATH entry means the current folder, as shells read it.
    const std::string_view entry = rest.substr(0, colon);
    folders.emplace_back(entry.empty() ? "." : entry);
    // The entry is stored before this test, so a PATH without a colon still yields its one folder
    // and a trailing colon yields a final ".".
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

// None stands for two cases that the ranking treats alike: the program gave no banner, or its
// banner holds no version for `name`.
std::optional<core::ToolVersion> bannerVersion(ToolProber& prober, const std::string& path,
                                               std::string_view name) {
  const auto banner = prober.toolVersion(path);
  if (!banner) return std::nullopt;
  return core::productVersion(*banner, name);
}

// The folder of the resolved compiler, or the messages the two API commands share.
std::string compilerFolderFor(const std::string& compilerPath, std::string& compiler) {
  ToolProber prober;
  const auto found = resolveCompiler(prober, compilerPath);
  if (!found) throw CommandError("Marrow Basic was not found. Configure it in Toolchain settings first.");
  // Handed back so that the callers can name the compiler in their own error messages.
  compiler = *found;
  const auto folder = folderOf(compiler);
  // Reached when the setting is a bare file name found in the current folder: resolveCompiler
  // returns it as written, and it has no slash to cut at.
  if (!folder) throw CommandError("Could not determine the Marrow Basic folder from " + compiler + ".");
  return *folder;
}

// Collects each .mbi file reachable from the starting files, depth first. One walk can be given
// several starting files; seen_ is both the result and the guard against reading a file twice.
class IncludeWalk {
 public:
  explicit IncludeWalk(std::string includeFolder) : include_(std::move(includeFolder)) {}

  void collect(const std::string& path) {
    // The path is recorded before the file is read, so two files that include each other end the
    // recursion. A missing file is skipped without an error and never enters the result.
    if (!isRegularFile(path) || !seen_.insert(path).second) return;
    std::string text;
    try {
      text = platform::readFile(path);
    } catch (const std::exception& e) {
      throw CommandError(path + ": " + e.what());
    }
    if (!core::isValidUtf8(text)) throw CommandError(path + ": stream did not contain valid UTF-8");
    std::size_t start = 0;
    // With "x\n" start becomes 2, equal to the size; substr still accepts that and gives an empty
    // last line, after which the missing newline ends the loop.
    while (start <= text.size()) {
      const auto nl = text.find('\n', start);
      const std::string_view line =
          std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (const auto name = core::includeDirectiveName(line)) {
        const std::string file = platform::fileName(*name);  // the extension views into it
        const auto ext = core::fileExtension(file);
        // Names are resolved against the include folder, not the folder of the including file.
        // Only the extension test uses the bare file name; the path keeps the folders written in
        // the directive. Includes with another extension are neither followed nor listed.
        if (ext && core::equalsIgnoreAsciiCase(*ext, "mbi")) collect(platform::joinPath(include_, *name));
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }

  std::vector<std::string> sorted() const {
    std::vector<std::string> out(seen_.begin(), seen_.end());
    // The set orders paths as plain strings, so the list needs its own sort to follow
    // pathComponentLess.
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return core::pathComponentLess(a, b); });
    return out;
  }

 private:
  std::string include_;
  std::set<std::string> seen_;
};

}  // namespace

// A failed stat counts as false whatever the reason, so a file that cannot be reached is treated
// like one that does not exist.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> projectsRoots() {
  // Added without looking at the disk; a root that does not exist simply lists no names later.
  std::vector<std::string> roots = {std::string(kFirstProjectsRoot)};
  if (const auto documents = platform::documentsFolder()) {
    roots.push_back(platform::joinPath(*documents, "Programming"));
  }
  return roots;
}

std::vector<std::string> compilerInstallDirectories() {
  std::vector<std::string> folders;
  for (const std::string& root : projectsRoots()) {
    for (const std::string& name : listNames(root)) {
      // The name is tested before the folder check, so unrelated entries cost no stat call.
      if (!name.starts_with(contract::kInstallFolderPrefix) || !core::isValidUtf8(name)) continue;
      const std::string folder = platform::joinPath(root, name);
      if (!isDirectory(folder)) continue;
      // A linear search instead of a set keeps the listing order, which later decides between
      // equal versions.
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
  }
  return folders;
}

std::vector<std::string> compilerCommonPaths() {
  std::vector<std::string> paths;
  for (const std::string& folder : compilerInstallDirectories()) {
    const std::string path = platform::joinPath(folder, contract::kCompilerName);
    if (isRegularFile(path)) paths.push_back(path);
  }
  // Looks at the whole path, so the name of the installation folder normally decides. The rank
  // matters because bestByVersion keeps the first of equal versions: with the same version in
  // both, an aarch64 build (0) wins over a universal2 one (1).
  const auto rank = [](const std::string& p) {
    if (p.find("aarch64-apple-darwin") != std::string::npos) return 0;
    if (p.find("universal2-apple-darwin") != std::string::npos) return 1;
    return 2;
  };
  std::stable_sort(paths.begin(), paths.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  return paths;
}

// Builds paths only and tests none of them. Folders form the outer loop: names a and b with
// folders x and y give x/a, x/b, y/a, y/b, so an earlier folder comes before an earlier name.
std::vector<std::string> toolCandidates(const std::vector<std::string>& names,
                                        const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  if (const auto exe = platform::executablePath()) {
    if (const auto folder = folderOf(*exe)) {
      for (const auto& name : names) out.push_back(platform::joinPath(*folder, name));
    }
  }
  for (const std::string& folder : pathFolders()) {
    for (const auto& name : names) out.push_back(platform::joinPath(folder, name));
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// May start the program, so callers check for a regular file first.
bool compilerIsValid(ToolProber& prober, const std::string& path) {
  const auto banner = prober.toolVersion(path);
  return banner && core::isCompilerBanner(*banner);
}

std::optional<std::string> bestByVersion(ToolProber& prober, const std::vector<std::string>& candidates,
                                         std::string_view name) {
  std::optional<std::string> best;
  std::optional<core::ToolVersion> bestVersion;
  for (const std::string& path : candidates) {
    if (!isRegularFile(path)) continue;
    const auto version = bannerVersion(prober, path, name);
    // The first regular file is taken even without a version; after that only a strictly higher
    // version replaces it. For none, 2.1, 2.1, 1.9 the first is taken, then replaced by the first
    // 2.1, which stays.
    if (!best || (version && (!bestVersion || *version > *bestVersion))) {
      best = path;
      bestVersion = version;
    }
  }
  return best;
}

std::optional<std::string> resolveCompiler(ToolProber& prober, const std::string& configured) {
  // A working configured compiler ends the search here, even when a newer one is installed
  // elsewhere. The cheap file test comes first, so nothing is started for a blank or stale
  // setting.
  if (!core::isBlank(configured) && isRegularFile(configured) && compilerIsValid(prober, configured)) {
    return configured;
  }
  std::vector<std::string> valid;
  for (const std::string& path : toolCandidates({std::string(contract::kCompilerName)}, compilerCommonPaths())) {
    // Filtering has to happen before the ranking, because bestByVersion would also accept a file
    // whose banner is not a compiler's.
    if (isRegularFile(path) && compilerIsValid(prober, path)) valid.push_back(path);
  }
  return bestByVersion(prober, valid, contract::kBannerWord);
}

std::optional<std::string> quarantinedCompilerHelper(const std::string& compiler) {
#ifdef __APPLE__
  const auto folder = folderOf(compiler);
  if (!folder) return std::nullopt;
  const std::string helper = platform::joinPath(*folder, contract::kCartridgeHelper);
  if (!isRegularFile(helper)) return std::nullopt;
  platform::ProcessSpec invocation;
  invocation.program = "/usr/bin/xattr";
  invocation.args = {"-p", "com.apple.quarantine", helper};
  try {
    // xattr answers at once; the limit only keeps a broken system from holding the build.
    const auto out = platform::runProcess(invocation, kProbeTimeLimit);
    // xattr -p succeeds only when the file carries the attribute, so the exit status is the whole
    // answer. A timeout or a failed start counts as not quarantined.
    if (!out.timedOut && out.status.success()) return helper;
  } catch (const std::exception&) {
  }
  return std::nullopt;
#else
  (void)compiler;
  return std::nullopt;
#endif
}

std::vector<std::string> listMarrowBasicApiFiles(const std::string& compilerPath, const std::string& target) {
  std::string compiler;
  const std::string folder = compilerFolderFor(compilerPath, compiler);
  const std::string include = platform::joinPath(folder, contract::kIncludeFolder);
  if (!isDirectory(include)) {
    throw CommandError("No Marrow Basic include folder was found beside " + compiler + ".");
  }
  // One walk serves both starting files, so a file reached from each is listed once. A starting
  // file that does not exist adds nothing, and the list may be empty.
  IncludeWalk walk(include);
  walk.collect(platform::joinPath(include, contract::kApiAllInclude));
  walk.collect(platform::joinPath(include, contract::targetAllInclude(core::apiTargetFolder(target))));
  return walk.sorted();
}

std::string marrowBasicHelpDocument(const std::string& compilerPath) {
  std::string compiler;
  const std::string folder = compilerFolderFor(compilerPath, compiler);
  // The order of kHelpDocuments is the preference: the first one present is returned.
  for (const std::string_view doc : contract::kHelpDocuments) {
    const std::string path = platform::joinPath(folder, doc);
    if (isRegularFile(path)) return path;
  }
  throw CommandError("No Marrow Basic help file was found beside " + compiler + ".");
}

}  // namespace marrow::backend::toolchain
