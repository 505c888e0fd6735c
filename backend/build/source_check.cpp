/*
 * Runs the compiler over unsaved editor text and returns its output, leaving the saved source
 * alone. checkSource() resolves the tools, writes the text into a shadow of the source's folder,
 * runs the compiler, takes the shadow away and sweeps up leftovers. If no shadow can be had, the
 * text goes into a specially named file beside the source instead. Overlapping checks share a
 * registry of tokens, which keeps the sweep of one from deleting the files of another. A token
 * must therefore be registered before its files exist and released only just before its own sweep.
 */
#include "build/source_check.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "build/check_shadow.hpp"
#include "marrow/core/build/build_rules.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "toolchain/assemblers.hpp"
#include "toolchain/compiler.hpp"
#include "toolchain/compiler_contract.hpp"

namespace marrow::backend::build {
namespace {

// Levels 0 to 4 are read, the starting folder being level 0.
constexpr int kTransientDepth = 5;

// Checks of one folder may overlap (a slow check and the next edit's), so each check names its
// temporary files with its own token: the process id and a number. The tokens of running
// checks are kept here so that one check's cleanup leaves the others' files alone.
class RunningChecks {
 public:
  std::string start() {
    const std::string token = std::to_string(::getpid()) + "-" + std::to_string(++counter_);
    std::lock_guard lock(mutex_);
    tokens_.insert(token);
    return token;
  }
  void finish(const std::string& token) {
    std::lock_guard lock(mutex_);
    tokens_.erase(token);
  }
  // The name carries the token of a running check: "-<token>" not followed by a digit.
  bool owned(std::string_view name) {
    std::lock_guard lock(mutex_);
    for (const std::string& token : tokens_) {
      // With token "12-3" the marker is "-12-3". It matches a name ending in "-12-3" or going on
      // with "-12-3.", but not "-12-31", which belongs to check 31. The search goes on after such
      // a near miss, as the marker may occur again.
      const std::string marker = "-" + token;
      for (std::size_t at = name.find(marker); at != std::string_view::npos;
           at = name.find(marker, at + 1)) {
        const std::size_t end = at + marker.size();
        if (end == name.size() || name[end] < '0' || name[end] > '9') return true;
      }
    }
    return false;
  }

 private:
  std::atomic<unsigned long> counter_{0};
  std::mutex mutex_;
  std::multiset<std::string> tokens_;
};

RunningChecks& runningChecks() {
  static RunningChecks checks;
  return checks;
}

// Ties a token's registration to a scope, so a check that ends by an exception still gives it up.
class CheckToken {
 public:
  CheckToken() : token_(runningChecks().start()) {}
  ~CheckToken() { release(); }
  const std::string& str() const { return token_; }
  // From here on the check's own leftovers are fair game for its cleanup.
  void release() {
    // The flag lets checkSource() release early without the destructor doing it a second time.
    if (!released_) runningChecks().finish(token_);
    released_ = true;
  }

 private:
  std::string token_;
  bool released_ = false;
};

// Link targets are built from the folder's path, so it has to be absolute: a relative one would be
// resolved from inside the shadow.
std::optional<std::string> canonical(const std::string& folder) {
  char buf[PATH_MAX];
  if (!::realpath(folder.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool writeNewFile(const std::string& path, std::string_view content, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = platform::osErrorMessage(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < content.size()) {
    // One write may take only part of the text, so the loop continues from what was accepted; an
    // interrupted call is repeated.
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = platform::osErrorMessage(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on closing, so this result counts too.
  if (::close(fd) != 0) {
    error = platform::osErrorMessage(errno);
    return false;
  }
  return true;
}

// Device and inode together identify a folder whichever path or link led to it.
struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator<(const FolderId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

void removeTransient(const std::string& folder, int level, std::set<FolderId>& visited) {
  if (level >= kTransientDepth) return;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat self {};
  DIR* dir = ::fstat(fd, &self) == 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    ::close(fd);
    return;
  }
  // A folder met again through a link is not walked twice, so link cycles end at once.
  if (!visited.insert({self.st_dev, self.st_ino}).second) {
    ::closedir(dir);
    return;
  }
  std::vector<std::string> folders;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    const bool transient = core::isCheckTransientName(name);
    unsigned char type = e->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st {};
      // Flag 0 follows links, so a linked folder is walked as well; a dangling link counts as a
      // file.
      type = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR) {
      // The shadow of a check still running is removed by that check.
      if (!(transient && runningChecks().owned(name))) folders.emplace_back(name);
    } else if (transient && !runningChecks().owned(name)) {
      ::unlinkat(fd, e->d_name, 0);
    }
  }
  ::closedir(dir);
  // Recursion starts after the stream is closed, so only one folder is open at a time. Folders are
  // walked but not deleted here.
  for (const auto& f : folders) removeTransient(platform::joinPath(folder, f), level + 1, visited);
}

}  // namespace

void removeTransientCheckArtifacts(const std::string& folder) {
  std::set<FolderId> visited;
  removeTransient(folder, 0, visited);
}

CheckRequest readCheckRequest(const Args& args) {
  const Args r = args.object("request");
  CheckRequest req;
  req.sourcePath = r.string("sourcePath");
  req.content = r.string("content");
  req.target = r.optionalString("target");
  req.compilerPath = r.optionalString("compilerPath");
  req.assemblerPath = r.optionalString("assemblerPath");
  req.nasmPath = r.optionalString("nasmPath");
  return req;
}

CheckResult checkSource(const CheckRequest& req, ShadowStage& stage) {
  toolchain::ToolProber prober;
  const auto compiler = toolchain::resolveCompiler(prober, req.compilerPath.value_or(""));
  if (!compiler)
    throw CommandError("marrowBASIC was not found. Configure it in Toolchain settings.");

  std::string target(core::trimAscii(req.target.value_or("")));
  // An explicit target wins, then the one declared in the text being checked, then "c64". A target
  // of blanks counts as none.
  if (target.empty()) target = core::declaredTarget(req.content).value_or("c64");
  const auto assembler = toolchain::resolveTargetAssembler(
      prober, target, req.assemblerPath.value_or(""), req.nasmPath.value_or(""), compiler);
  if (const auto* error = std::get_if<toolchain::AssemblerError>(&assembler))
    throw CommandError(error->message);

  std::string folder = platform::parentPath(req.sourcePath);
  if (folder.empty()) folder = ".";
  const std::string stem = core::checkStem(platform::fileName(req.sourcePath));
  CheckToken token;

  std::optional<std::string> shadow;
  std::optional<ShadowPlan> plan;
  std::string copy;
  if (const auto real = canonical(folder)) {
    const std::string candidate =
        platform::joinPath(*real, std::string(core::kCheckPrefix) + token.str());
    // An earlier process with the same id may have left a folder of this name, which would make
    // placing the new shadow fail.
    removeCheckShadow(candidate);
    const std::string copyName = stem + ".mbs";
    plan = planShadow(*real, copyName);
    std::string error;
    // The copy is written after placing, since place() needs the path to be free. If either step
    // fails, whatever was made is removed and the check goes on without a shadow.
    if (plan && stage.place(*plan, candidate) &&
        writeNewFile(platform::joinPath(candidate, copyName), req.content, error)) {
      shadow = candidate;
      copy = platform::joinPath(candidate, copyName);
    } else {
      removeCheckShadow(candidate);
    }
  }
  if (!shadow) {
    copy = platform::joinPath(folder,
                              std::string(core::kCheckPrefix) + stem + "-" + token.str() + ".mbs");
    std::string error;
    if (!writeNewFile(copy, req.content, error)) {
      ::unlink(copy.c_str());
      throw CommandError("could not prepare compiler check: " + error);
    }
  }

  platform::ProcessSpec invocation;
  invocation.program = *compiler;
  invocation.args =
      toolchain::contract::checkArguments(copy, std::get<std::string>(assembler), target);
  // The compiler still starts in the source's folder, not in the shadow.
  invocation.workingDir = folder;
  std::optional<platform::ProcessOutput> out;
  std::string startError;
  // The exception is held back until the temporary files are gone; it becomes a CommandError
  // further down.
  try {
    out = platform::runProcess(invocation);  // as long as the compiler needs, like a build
  } catch (const std::exception& e) {
    startError = e.what();
  }

  if (shadow) {
    stage.dispose(*shadow, *plan);
  } else {
    ::unlink(copy.c_str());
  }
  // Must come before the sweep, which skips names carrying a registered token and would pass over
  // this check's own leftovers.
  token.release();
  removeTransientCheckArtifacts(folder);

  if (!out) throw CommandError("Could not start " + *compiler + ": " + startError);
  CheckResult result;
  // A compiler that ran and rejected the source is a normal result with success false; only
  // failing to start it throws.
  result.success = out->status.success();
  result.stdoutText = core::toLossyUtf8(out->out);
  result.stderrText = core::toLossyUtf8(out->err);
  result.temporarySourcePath = core::toLossyUtf8(copy);
  return result;
}

CheckResult checkSource(const CheckRequest& req) {
  return checkSource(req, ShadowStage::forProcess());
}

Json checkResultJson(const CheckResult& r) {
  Json out = Json::object();
  out["success"] = r.success;
  out["stdout"] = r.stdoutText;
  out["stderr"] = r.stderrText;
  out["temporarySourcePath"] = r.temporarySourcePath;
  return out;
}

}  // namespace marrow::backend::build
