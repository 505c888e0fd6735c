// Asking a tool who it is: the version banner of the compiler and VASM, and NASM's banner.
// A prober belongs to one command call, so no program is asked the same question twice
// within the call. Across calls an answer is reused only while the program's file is
// unchanged (same inode, size and times), which spares builds and checks their probe starts.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace marrow::backend::toolchain {

// A version probe is a quick question; a program still running after this long is taken to
// be stuck (or waiting for input it will never get), is killed with its process group, and
// counts as having answered nothing. Generous enough for a first start on a slow disk.
inline constexpr std::chrono::milliseconds kProbeTimeLimit{5000};

class ToolProber {
 public:
  explicit ToolProber(std::chrono::milliseconds limit = kProbeTimeLimit) : limit_(limit) {}

  // The first non-blank line of the program's output with `--version`, then `-version`, then
  // no argument; none when it cannot be started, prints nothing or hangs.
  std::optional<std::string> toolVersion(const std::string& program);

  // The first line naming NASM, with `-v`, then `--version`, then no argument.
  std::optional<std::string> nasmBanner(const std::string& program);

 private:
  std::chrono::milliseconds limit_;
  std::map<std::string, std::optional<std::string>> versions_;
  std::map<std::string, std::optional<std::string>> nasmBanners_;
};

}  // namespace marrow::backend::toolchain
