/*
 * Builds the toolchain report: one entry each for the compiler, VASM, NASM and the emulators,
 * later turned into JSON. An entry starts out as not ready, with a message to match, and is
 * changed as the search finds more. The compiler must be looked up first, because the path found
 * there is passed on to the VASM and NASM searches. Those three share one prober, and file paths
 * are converted to lossy UTF-8 only for the report, while the searches keep the original bytes.
 */
#include "toolchain/tool_report.hpp"

#include <algorithm>

#include "emulators/catalogue.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "marrow/core/common/utf8.hpp"
#include "platform/fs.hpp"
#include "toolchain/assemblers.hpp"
#include "toolchain/compiler.hpp"
#include "toolchain/probe.hpp"

namespace marrow::backend::toolchain {
namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

// `found` is a second result: checkTools passes it to the assembler and NASM entries, and it is
// empty when no compiler works.
ToolCheck compilerEntry(ToolProber& prober, const ToolSettings& s, std::optional<std::string>& found) {
  ToolCheck c{"compiler", "marrowBASIC", std::nullopt, std::nullopt, "missing",
              "A working marrowBASIC compiler was not found."};
  found = resolveCompiler(prober, s.compilerPath);
  if (!found) return c;
  c.path = core::toLossyUtf8(*found);
  // The whole banner line is shown here, not a parsed number as for VASM. The search has already
  // asked for it, so the prober answers from memory.
  c.version = prober.toolVersion(*found);
  // resolveCompiler returns a working configured path unchanged, so any difference means that it
  // fell back to another compiler. A blank setting asked for nothing in particular and gives no
  // warning.
  if (!core::isBlank(s.compilerPath) && s.compilerPath != *found) {
    c.status = "warning";
    c.message = "The configured compiler did not start correctly. Using " + *c.path + " instead.";
  } else {
    c.status = "ready";
    c.message = "marrowBASIC is ready.";
  }
  // Comes after the choice above on purpose: a quarantined helper replaces either message,
  // including the one about the fallback, and turns "ready" into "warning".
  if (const auto helper = quarantinedCompilerHelper(*found)) {
    const std::string name = platform::fileName(*helper);
    c.status = "warning";
    c.message = "macOS has quarantined " +
                (name.empty() || !core::isValidUtf8(name) ? std::string("a compiler helper") : name) +
                ". Review the download, then allow this helper with: xattr -d com.apple.quarantine \"" +
                core::toLossyUtf8(*helper) + "\"";
  }
  return c;
}

ToolCheck assemblerEntry(ToolProber& prober, const ToolSettings& s, const std::optional<std::string>& compiler) {
  ToolCheck c{"assembler", "VASM", std::nullopt, std::nullopt, "missing", ""};
  std::vector<std::string> foundNames, missingNames;
  // Runs parallel to foundNames, with an empty element for a build that gave no version. Once
  // foundNames is not empty, versions.front() therefore exists and belongs to firstPath.
  std::vector<std::optional<core::ToolVersion>> versions;
  std::optional<std::string> firstPath;
  for (const std::string_view build : core::kVasmBuilds) {
    const auto path = resolveVasmBuild(prober, build, s.assemblerPath, compiler);
    if (!path) {
      missingNames.emplace_back(build);
      continue;
    }
    if (!firstPath) firstPath = path;
    foundNames.emplace_back(build);
    const auto banner = prober.toolVersion(*path);
    versions.push_back(banner ? core::productVersion(*banner, "vasm") : std::nullopt);
  }

  const auto folder = vasmConfiguredDirectory(s.assemblerPath);
  if (foundNames.empty()) {
    if (folder) c.path = core::toLossyUtf8(*folder);
    // A setting that leads to no folder is quoted back to the user; a blank setting, or a folder
    // without any builds, gets the general advice instead.
    if (!core::isBlank(s.assemblerPath) && !folder) {
      c.message = "VASM was not found. The VASM folder setting names " +
                  core::toLossyUtf8(core::trimAscii(s.assemblerPath)) +
                  ", which is not a folder or a file on this machine.";
    } else {
      c.message =
          "VASM was not found. Point the VASM folder at a folder holding the vasm 2.x CPU builds, such as "
          "vasm6502_oldstyle and vasmz80_oldstyle - either as the author names them or with the platform "
          "suffix the downloads carry.";
    }
    return c;
  }

  const std::string names = joined(foundNames);
  // Names the missing builds only when a folder is configured, since otherwise there is no "this
  // folder" to speak of. The leading space lets it follow any of the messages below.
  const std::string folderNote =
      folder && !missingNames.empty() ? " " + joined(missingNames) + " not in this folder." : "";
  c.path = core::toLossyUtf8(*firstPath);
  // This is the version of the first build found, which can differ from the lowest one that
  // decides the status.
  if (versions.front()) c.version = core::formatVersion(*versions.front());

  // The oldest build decides for all of them, and builds without a version are passed over: 2.0,
  // none and 1.9 give 1.9, whose major number 1 leads to the warning below.
  std::optional<core::ToolVersion> lowest;
  for (const auto& v : versions) {
    if (v && (!lowest || *v < *lowest)) lowest = v;
  }
  // Files were found, but not one gave a readable version.
  if (!lowest) {
    c.status = "warning";
    c.message = "VASM was found (" + names +
                ") but none of them would run - a file that has just been downloaded usually needs `chmod +x`." +
                folderNote;
  } else if (lowest->major < 2) {
    c.status = "warning";
    c.message = "VASM 2.x is required; found " + names + "." + folderNote;
  } else if (foundNames.size() == 1) {
    c.status = "ready";
    c.message = "VASM is ready (" + names + ")." + folderNote;
  } else {
    c.status = "ready";
    c.message = "VASM is ready for " + std::to_string(foundNames.size()) + " CPUs (" + names + ")." + folderNote;
  }
  return c;
}

ToolCheck nasmEntry(ToolProber& prober, const ToolSettings& s, const std::optional<std::string>& compiler) {
  // Starts at "warning" where the other entries start at "missing", as only some targets need
  // NASM.
  ToolCheck c{"nasm", "NASM", std::nullopt, std::nullopt, "warning",
              "NASM was not found. The DOS, PC and x86-64 targets need it; install NASM or choose it in "
              "Toolchain settings."};
  const auto nasm = resolveNasm(prober, s.nasmPath, compiler);
  if (!nasm) return c;
  c.path = core::toLossyUtf8(*nasm);
  const auto banner = prober.nasmBanner(*nasm);
  c.version = banner;
  const auto version = banner ? core::nasmVersion(*banner) : std::nullopt;
  // The status is still "warning" from the start, so only the message changes. It quotes the
  // banner when there is one, even if no version could be read from it.
  if (!version || version->major < 2) {
    c.message = "NASM 2.x is required; found " + banner.value_or("an unknown version") + ".";
  } else {
    c.status = "ready";
    c.message = "NASM is ready.";
  }
  return c;
}

ToolCheck emulatorEntry(const ToolSettings& s) {
  ToolCheck c{"emulator", "Emulators", std::nullopt, std::nullopt, "missing",
              "No supported emulator executables were found in these folders."};
  // The report does not take part in scan cancellation.
  auto found = emulators::collectEmulators(s.emulatorPaths, [] { return false; });
  // unique drops only neighbours, so equal labels must be brought together first. The stable sort
  // keeps the first one found for each label: B, A, A becomes A, B and is reported as "2 found".
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.adapter.label < b.adapter.label;
  });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.adapter.label == b.adapter.label; }),
              found.end());
  if (found.empty()) {
    // With nothing found, the first configured folder is shown as the place that was searched.
    if (!s.emulatorPaths.empty()) c.path = core::toLossyUtf8(s.emulatorPaths.front());
    return c;
  }
  std::vector<std::string> labels;
  for (const auto& f : found) labels.emplace_back(f.adapter.label);
  // After the sort this is the path of the first label in order, not of the first emulator found.
  c.path = core::toLossyUtf8(found.front().path);
  c.version = std::to_string(found.size()) + " found";
  c.status = "ready";
  c.message = "Found " + joined(labels) + ".";
  return c;
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

ToolSettings readToolSettings(const Args& args) {
  const Args settings = args.object("settings");
  ToolSettings s;
  s.projectsRoot = settings.string("projectsRoot");
  s.compilerPath = settings.string("compilerPath");
  s.assemblerPath = settings.string("assemblerPath");
  // The NASM path and the emulator folders may be absent from the request; they then become empty,
  // which the rest of the report reads as not set.
  s.nasmPath = settings.optionalString("nasmPath").value_or("");
  s.emulatorPaths = settings.optionalStrings("emulatorPaths").value_or(std::vector<std::string>{});
  return s;
}

std::vector<ToolCheck> checkTools(const ToolSettings& settings) {
  ToolProber prober;  // one per report: no tool is asked the same question twice
  std::optional<std::string> compiler;
  std::vector<ToolCheck> checks;
  // Fills `compiler`, which the next two calls read, so this call has to stay first. The order of
  // the calls is also the order of the entries in the JSON.
  checks.push_back(compilerEntry(prober, settings, compiler));
  checks.push_back(assemblerEntry(prober, settings, compiler));
  checks.push_back(nasmEntry(prober, settings, compiler));
  checks.push_back(emulatorEntry(settings));
  return checks;
}

Json toolChecksJson(const std::vector<ToolCheck>& checks) {
  Json out = Json::array();
  for (const ToolCheck& c : checks) {
    Json j = Json::object();
    j["id"] = c.id;
    j["label"] = c.label;
    // The key is present even without a value; it then holds null, as does "version".
    j["path"] = optionalText(c.path);
    j["version"] = optionalText(c.version);
    j["status"] = c.status;
    j["message"] = c.message;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace marrow::backend::toolchain
