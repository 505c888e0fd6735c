#include "toolchain/probe.hpp"

#include <vector>

#include "marrow/core/toolchain_rules.hpp"
#include "marrow/core/utf8.hpp"
#include "platform/process.hpp"
#include "toolchain/compiler_contract.hpp"

namespace marrow::backend::toolchain {
namespace {

// Runs the program once per argument list until `pick` finds its line in the output.
template <typename Pick>
std::optional<std::string> probe(const std::string& program, std::chrono::milliseconds limit,
                                 const std::array<std::vector<std::string>, 3>& attempts, Pick pick) {
  platform::ProcessSpec spec;
  // A bare name would be looked up on PATH and so start a different program than the file
  // that was tested; name it relative to the current folder instead.
  spec.program = program.find('/') == std::string::npos ? "./" + program : program;
  for (const auto& args : attempts) {
    spec.args = args;
    platform::ProcessOutput out;
    try {
      out = platform::runProcess(spec, limit);
    } catch (const std::exception&) {
      continue;  // cannot be started: try the next form, as the contract says
    }
    if (auto line = pick(core::toLossyUtf8(out.out + out.err))) return line;
    // A program that hung once would hang again: the remaining forms would only add waiting.
    if (out.timedOut) return std::nullopt;
  }
  return std::nullopt;
}

const std::array<std::vector<std::string>, 3> kNasmProbeArguments = {
    std::vector<std::string>{"-v"}, std::vector<std::string>{"--version"}, std::vector<std::string>{}};

}  // namespace

std::optional<std::string> ToolProber::toolVersion(const std::string& program) {
  if (auto it = versions_.find(program); it != versions_.end()) return it->second;
  auto answer = probe(program, limit_, contract::kVersionProbeArguments,
                      [](const std::string& text) { return core::firstNonBlankLine(text); });
  versions_.emplace(program, answer);
  return answer;
}

std::optional<std::string> ToolProber::nasmBanner(const std::string& program) {
  if (auto it = nasmBanners_.find(program); it != nasmBanners_.end()) return it->second;
  auto answer = probe(program, limit_, kNasmProbeArguments,
                      [](const std::string& text) { return core::nasmBannerLine(text); });
  nasmBanners_.emplace(program, answer);
  return answer;
}

}  // namespace marrow::backend::toolchain
