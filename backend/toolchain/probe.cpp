#include "toolchain/probe.hpp"

#include <sys/stat.h>

#include <mutex>
#include <tuple>
#include <vector>

#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/process.hpp"
#include "toolchain/compiler_contract.hpp"

namespace marrow::backend::toolchain {
namespace {

// What a program answered, remembered for as long as the file is the same file: same path,
// same inode, size, modification and change time. Replacing, rebuilding, touching or chmod-ing
// the program makes it a new file that is asked again, and every search still looks at the
// disk afresh, so a tool installed meanwhile is found; only the process starts are saved.
struct ProbeKey {
  int kind;
  std::string path;
  dev_t dev;
  ino_t ino;
  off_t size;
  long long mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
  auto tie() const { return std::tie(kind, path, dev, ino, size, mtimeSec, mtimeNsec, ctimeSec, ctimeNsec); }
  bool operator<(const ProbeKey& o) const { return tie() < o.tie(); }
};

class ProbeMemory {
 public:
  std::optional<std::optional<std::string>> find(const ProbeKey& key) {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(key);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
  }
  void remember(const ProbeKey& key, const std::optional<std::string>& answer) {
    std::lock_guard lock(mutex_);
    if (answers_.size() > 4096) answers_.clear();  // a bound, not a policy: tools are few
    answers_[key] = answer;
  }

 private:
  std::mutex mutex_;
  std::map<ProbeKey, std::optional<std::string>> answers_;
};

ProbeMemory& probeMemory() {
  static ProbeMemory memory;
  return memory;
}

std::optional<ProbeKey> probeKey(int kind, const std::string& program) {
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return std::nullopt;
  return ProbeKey{kind,
                  program,
                  st.st_dev,
                  st.st_ino,
                  st.st_size,
                  static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long long>(st.st_mtim.tv_nsec),
                  static_cast<long long>(st.st_ctim.tv_sec),
                  static_cast<long long>(st.st_ctim.tv_nsec)};
}

// Runs the program once per argument list until `pick` finds its line in the output.
template <typename Pick>
std::optional<std::string> probe(const std::string& program, std::chrono::milliseconds limit,
                                 const std::array<std::vector<std::string>, 3>& attempts, Pick pick,
                                 bool& timedOut) {
  platform::ProcessSpec invocation;
  // A bare name would be looked up on PATH and so start a different program than the file
  // that was tested; name it relative to the current folder instead.
  invocation.program = program.find('/') == std::string::npos ? "./" + program : program;
  for (const auto& args : attempts) {
    invocation.args = args;
    platform::ProcessOutput out;
    try {
      out = platform::runProcess(invocation, limit);
    } catch (const std::exception&) {
      continue;  // cannot be started: try the next form, as the contract says
    }
    if (auto line = pick(core::toLossyUtf8(out.out + out.err))) return line;
    // A program that hung once would hang again: the remaining forms would only add waiting.
    if (out.timedOut) {
      timedOut = true;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

const std::array<std::vector<std::string>, 3> kNasmProbeArguments = {
    std::vector<std::string>{"-v"}, std::vector<std::string>{"--version"}, std::vector<std::string>{}};

template <typename Pick>
std::optional<std::string> remembered(int kind, const std::string& program, std::chrono::milliseconds limit,
                                      const std::array<std::vector<std::string>, 3>& attempts, Pick pick) {
  const auto key = probeKey(kind, program);
  if (key) {
    if (auto known = probeMemory().find(*key)) return *known;
  }
  bool timedOut = false;
  auto answer = probe(program, limit, attempts, pick, timedOut);
  // A program that hung may only have been slow this once: it is asked again next time.
  if (key && !timedOut) probeMemory().remember(*key, answer);
  return answer;
}

}  // namespace

std::optional<std::string> ToolProber::toolVersion(const std::string& program) {
  if (auto it = versions_.find(program); it != versions_.end()) return it->second;
  auto answer = remembered(0, program, limit_, contract::kVersionProbeArguments,
                           [](const std::string& text) { return core::firstNonBlankLine(text); });
  versions_.emplace(program, answer);
  return answer;
}

std::optional<std::string> ToolProber::nasmBanner(const std::string& program) {
  if (auto it = nasmBanners_.find(program); it != nasmBanners_.end()) return it->second;
  auto answer = remembered(1, program, limit_, kNasmProbeArguments,
                           [](const std::string& text) { return core::nasmBannerLine(text); });
  nasmBanners_.emplace(program, answer);
  return answer;
}

}  // namespace marrow::backend::toolchain
