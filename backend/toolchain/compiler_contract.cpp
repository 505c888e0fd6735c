/*
 * Turns build and check requests into argument lists for the compiler, and renders a command as
 * text for display. Each list element is one argument and carries no quoting, so paths with spaces
 * stay whole. Option values are checked while the list is built, so an unsupported one throws and
 * the caller gets no partial list.
 */
#include "toolchain/compiler_contract.hpp"

#include "app/command_table.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "marrow/core/common/utf8.hpp"

namespace marrow::backend::toolchain::contract {
namespace {

// The switch and its assignment are two separate arguments: "--set", then for example
// "array-base=1".
void addSet(std::vector<std::string>& args, std::string assignment) {
  args.emplace_back("--set");
  args.push_back(std::move(assignment));
}

}  // namespace

std::string targetAllInclude(std::string_view targetFolder) {
  return "targets/" + std::string(targetFolder) + "/all.mbi";
}

std::vector<std::string> buildArguments(const BuildInvocation& inv) {
  std::vector<std::string> args = {"build", inv.source, "--assembler", inv.assembler};
  // Blankness only decides whether the value is sent; the value itself goes on untrimmed.
  if (inv.target && !core::isBlank(*inv.target)) addSet(args, "target=" + *inv.target);
  if (inv.outputType && !core::isBlank(*inv.outputType)) {
    addSet(args, "output-type=" + *inv.outputType);
  }
  if (inv.options) {
    const BuildOptions& o = *inv.options;
    // Absent, empty and "default" all add nothing and leave the choice to the compiler. The
    // comparison is exact, so "Size" throws.
    const std::string optimize = o.optimize.value_or("");
    if (optimize == "size" || optimize == "speed") {
      addSet(args, "optimize=" + optimize);
    } else if (!optimize.empty() && optimize != "default") {
      throw CommandError("Unsupported optimization option: " + optimize);
    }
    const std::string arrayBase = o.arrayBase.value_or("");
    // Base 0 is accepted but not passed on; only 1 needs an assignment.
    if (arrayBase == "1") {
      addSet(args, "array-base=1");
    } else if (!arrayBase.empty() && arrayBase != "0") {
      throw CommandError("Unsupported array base: " + arrayBase);
    }
    const std::string region = o.region.value_or("");
    if (region == "REGION_NTSC" || region == "REGION_PAL") {
      addSet(args, "region=" + region);
    } else if (!region.empty()) {
      throw CommandError("Unsupported video region: " + region);
    }
    if (o.debug) args.emplace_back("--debug");
    if (o.showWarnings) args.emplace_back("--show-warnings");
    if (o.timings) args.emplace_back("--timings");
    if (o.sizeReport) args.emplace_back("--size-report");
  }
  if (inv.emitAsm) {
    args.emplace_back("--emit-asm");
    args.push_back(*inv.emitAsm);
  }
  return args;
}

// The target is passed on without the blank test that buildArguments makes, so an empty one
// becomes "target=".
std::vector<std::string> checkArguments(const std::string& temporarySource,
                                        const std::string& assembler, const std::string& target) {
  return {"build", temporarySource, "--assembler", assembler, "--set", "target=" + target,
          "--show-warnings"};
}

std::string displayCommand(const std::string& program, const std::vector<std::string>& args) {
  // The text is made valid UTF-8 first, then quoted only if it holds a space: my game becomes "my
  // game". Nothing inside is escaped, so the result is for reading, not for a shell.
  const auto piece = [](const std::string& text) {
    const std::string lossy = core::toLossyUtf8(text);
    return lossy.find(' ') == std::string::npos ? lossy : "\"" + lossy + "\"";
  };
  std::string out = piece(program);
  for (const std::string& a : args) {
    out.push_back(' ');
    out += piece(a);
  }
  return out;
}

}  // namespace marrow::backend::toolchain::contract
