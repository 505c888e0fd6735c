/*
 * Cleans stored compiler options, turns them into command flags, keeps the list of verified
 * preview targets, builds the request records and turns a build result into report entries.
 * Options pass through compilerOptionsOf before use, which gives a complete record of accepted
 * values, so later code can index it without checks. Verified targets are tracked by family: a
 * successful build adds a preview family, and a failure recognised by isPreviewTargetFailure
 * removes it. Nothing is kept between calls; settings and lists come in as arguments and results
 * are returned.
 */
#include "marrow/core/build/build_interface.hpp"

#include <algorithm>
#include <array>

#include "marrow/core/machines/machines.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::build {
namespace {

using project::lowerCase;
using project::trim;

// The on/off options. A name added here gets its default, its cleaning and its place in the
// changed count from the loops below, but reaches the compiler only once optionFlags has a line
// for it.
constexpr std::array<std::string_view, 4> kFlags = {"debug", "showWarnings", "timings",
                                                    "sizeReport"};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Only a JSON true counts. A missing key, the string "true" and the number 1 all read as false.
bool isTrue(const Json& record, std::string_view key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

// A missing key and a value of another type both give an empty string, so callers treat empty as
// "not set".
std::string stringField(const Json& record, std::string_view key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The result is a view into the argument, so the text behind it has to stay alive while the view
// is used.
std::string_view trimView(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

Json defaultCompilerOptions() {
  Json out = Json::object();
  out["optimize"] = "default";
  out["arrayBase"] = "0";
  out["region"] = "";
  for (std::string_view flag : kFlags) out[std::string(flag)] = false;
  return out;
}

// Starts from the defaults and copies over accepted values, so unknown keys vanish and one bad
// field does not spoil the others. For example, {"optimize": "fast", "debug": true} gives optimize
// "default" with debug still true.
Json compilerOptionsOf(const Json& stored) {
  Json out = defaultCompilerOptions();
  if (!stored.is_object()) return out;
  const std::string optimize = stringField(stored, "optimize");
  if (optimize == "speed" || optimize == "size") out["optimize"] = optimize;
  if (stringField(stored, "arrayBase") == "1") out["arrayBase"] = "1";
  const std::string region = stringField(stored, "region");
  if (region == "REGION_NTSC" || region == "REGION_PAL") out["region"] = region;
  for (std::string_view flag : kFlags) out[std::string(flag)] = isTrue(stored, flag);
  return out;
}

Json readCompilerOptions(const std::optional<std::string>& text) {
  if (!text) return defaultCompilerOptions();
  // With exceptions switched off, malformed text parses to a discarded value. It is swapped for
  // null, which compilerOptionsOf turns into the defaults, so damaged storage does not stop the
  // interface.
  const Json stored = Json::parse(*text, nullptr, false);
  return compilerOptionsOf(stored.is_discarded() ? Json() : stored);
}

int changedOptionCount(const Json& options) {
  const Json o = compilerOptionsOf(options);
  const Json d = defaultCompilerOptions();
  int count = 0;
  // Compares cleaned values, so a stored value that is not accepted counts as unchanged.
  // {"arrayBase": "1", "debug": true} gives 2.
  for (const auto& [key, value] : d.items()) count += o[key] != value ? 1 : 0;
  return count;
}

// An option at its default adds no flag, so default options give an empty list. Since the record
// is cleaned first, just the accepted spellings of the three text options can end up in a command.
std::vector<std::string> optionFlags(const Json& options) {
  const Json o = compilerOptionsOf(options);
  std::vector<std::string> flags;
  if (o["optimize"] != "default")
    flags.push_back("--set optimize=" + o["optimize"].get<std::string>());
  if (o["arrayBase"] == "1") flags.emplace_back("--set array-base=1");
  if (o["region"] != "") flags.push_back("--set region=" + o["region"].get<std::string>());
  if (o["debug"] == true) flags.emplace_back("--debug");
  if (o["showWarnings"] == true) flags.emplace_back("--show-warnings");
  if (o["timings"] == true) flags.emplace_back("--timings");
  if (o["sizeReport"] == true) flags.emplace_back("--size-report");
  return flags;
}

std::string previewBuildCommand(std::string_view source, std::string_view target,
                                const std::optional<std::string>& outputType, const Json& options) {
  // With the source main.mbs, no target, no output type and optimize set to "size", this gives
  // "marrowbasic build main.mbs --set target=c64 --set optimize=size".
  std::string command = "marrowbasic build " + std::string(source) +
                        " --set target=" + std::string(target.empty() ? "c64" : target);
  if (outputType) command += " --set output-type=" + *outputType;
  for (const std::string& flag : optionFlags(options)) command += " " + flag;
  return command;
}

std::vector<std::string> readVerifiedTargets(const std::optional<std::string>& text) {
  std::vector<std::string> out;
  if (!text) return out;
  const Json stored = Json::parse(*text, nullptr, false);
  if (stored.is_discarded() || !stored.is_array()) return out;
  for (const Json& item : stored) {
    // Items that are not strings are skipped and the rest kept in order, repeats included.
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

bool updateVerifiedTargets(std::vector<std::string>& verified, std::string_view target,
                           bool built) {
  // Variants of one target share a single entry, because the family is what gets stored and
  // compared. The result is true only if the list changed, which callers use to decide whether to
  // report or save it.
  const std::string family = targetFamily(trimView(target));
  if (!isPreviewFamily(family)) return false;
  const auto it = std::find(verified.begin(), verified.end(), family);
  if (built && it == verified.end()) {
    verified.push_back(family);
    return true;
  }
  if (!built && it != verified.end()) {
    // Removes every copy, since a stored list may hold the same family more than once; erasing
    // just `it` could leave one behind.
    verified.erase(std::remove(verified.begin(), verified.end(), family), verified.end());
    return true;
  }
  return false;
}

bool isPreviewTargetFailure(std::string_view stderrText) {
  constexpr std::string_view kName = "TILE_BACKEND";
  // The name may appear earlier in the output in another context, so the search goes on until one
  // occurrence is followed by the telling words. A closing quote after the name is allowed for, so
  // the name matches quoted or bare.
  for (std::size_t at = stderrText.find(kName); at != std::string_view::npos;
       at = stderrText.find(kName, at + 1)) {
    std::string_view rest = stderrText.substr(at + kName.size());
    if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"')) rest.remove_prefix(1);
    if (rest.starts_with(" has no default")) return true;
  }
  return false;
}

std::string previewTargetMessage(std::string_view target) {
  return "marrowBASIC does not implement the " + targetFamily(target) +
         " target yet, so this cannot build. It stops while reading its own target metadata, "
         "before the assembler runs, so nothing in the project or the toolchain needs fixing. "
         "The target is in the list as a preview of what is coming; choose a supported system "
         "to build for.";
}

std::optional<std::string> outputTypeFor(std::string_view sourceText, std::string_view target) {
  // Lowering the whole text makes the match ignore case, and it also means the type returned is in
  // lower case. The lines below are views into this copy.
  const std::string lowered = lowerCase(sourceText);
  std::size_t from = 0;
  while (from <= lowered.size()) {
    std::size_t end = lowered.find('\n', from);
    if (end == std::string::npos) end = lowered.size();
    const std::string_view line = std::string_view(lowered).substr(from, end - from);
    for (std::size_t at = line.find("@option"); at != std::string_view::npos;
         at = line.find("@option", at + 1)) {
      // 7 is the length of "@option", and the 11 added below is that of "output_type". "@option
      // output_type prg" gives "prg". White space is required after both words, so "@option
      // output_types prg" is passed over, and a directive with no value on its own line is
      // ignored.
      std::size_t k = at + 7;
      const auto skipSpace = [&] {
        const std::size_t start = k;
        while (k < line.size() && isSpace(line[k])) ++k;
        return k > start;
      };
      if (!skipSpace() || !line.substr(k).starts_with("output_type")) continue;
      k += 11;
      if (!skipSpace() || k >= line.size()) continue;
      std::size_t stop = k;
      while (stop < line.size() && !isSpace(line[stop])) ++stop;
      return std::string(line.substr(k, stop - k));
    }
    from = end + 1;
  }
  // Reached when no line names a type, so a directive in the source wins over this default.
  if (targetFamily(target) == "coco") return "cart";
  return std::nullopt;
}

Json buildRequest(std::string_view sourcePath, std::string_view target, const Json& settings,
                  std::string_view activeText, const Json* nesMirroring, const Json& options) {
  Json out = Json::object();
  out["sourcePath"] = sourcePath;
  out["target"] = target;
  for (const char* tool : {"compilerPath", "assemblerPath", "nasmPath"}) {
    const std::string path = stringField(settings, tool);
    // An unset tool path is left out of a build request, while checkRequest sends the same keys
    // with empty strings. Code reading both records has to accept both forms.
    if (!path.empty()) out[tool] = path;
  }
  if (const auto type = outputTypeFor(activeText, target)) out["outputType"] = *type;
  // A null pointer and a JSON null both mean that no mirroring was chosen.
  if (nesMirroring && !nesMirroring->is_null()) out["nesMirroring"] = *nesMirroring;
  out["keepAssembly"] = isTrue(settings, "keepAssembly");
  out["compilerOptions"] = compilerOptionsOf(options);
  return out;
}

Json checkRequest(std::string_view sourcePath, std::string_view content, const Json& settings,
                  std::string_view target) {
  Json out = Json::object();
  out["sourcePath"] = sourcePath;
  out["content"] = content;
  for (const char* tool : {"compilerPath", "assemblerPath", "nasmPath"}) {
    out[tool] = stringField(settings, tool);
  }
  out["target"] = target;
  return out;
}

Json runRequest(std::string_view artifactPath, std::string_view target, const Json& settings,
                const std::vector<std::string>& detected) {
  Json out = Json::object();
  out["artifactPath"] = artifactPath;
  Json folders = Json::array();
  if (const auto it = settings.find("emulatorPaths"); it != settings.end() && it->is_array()) {
    for (const Json& folder : *it) {
      if (folder.is_string()) folders.push_back(folder);
    }
  }
  // The key is left out when no usable folder is left, so a receiver does not see an empty list.
  if (!folders.empty()) out["emulatorPaths"] = std::move(folders);
  std::string chosen;
  if (const auto it = settings.find("emulatorSelections");
      it != settings.end() && it->is_object()) {
    // Selections are stored per target family, so the variants of a system share one emulator.
    // Trimming makes a blank entry count as no choice.
    chosen = trim(stringField(*it, targetFamily(target)));
  }
  // With exactly one detected emulator there is nothing to choose between. With none or several,
  // `emulatorPath` stays out of the request rather than being guessed.
  if (chosen.empty() && detected.size() == 1) chosen = detected.front();
  if (!chosen.empty()) out["emulatorPath"] = chosen;
  const std::string roms = trim(stringField(settings, "mameRomsPath"));
  if (!roms.empty()) out["mameRomsPath"] = roms;
  out["target"] = target;
  return out;
}

BuildReport buildReport(const Json& result, const std::optional<std::string>& callError,
                        std::string_view target, std::vector<std::string> verified) {
  BuildReport report;
  const auto add = [&report](std::string kind, std::string text) {
    report.entries.emplace_back(std::move(kind), std::move(text));
  };
  // The call failed before giving a result, so there is nothing to learn about the target and the
  // verified list goes back as it came.
  if (callError) {
    add("error", "Build failed: " + *callError);
    report.verified = std::move(verified);
    return report;
  }
  const bool success = isTrue(result, "success");
  const std::string command = stringField(result, "command");
  if (!command.empty()) add("command", command);
  const std::string out = trim(stringField(result, "stdout"));
  if (!out.empty()) add("info", out);
  const std::string err = trim(stringField(result, "stderr"));
  if (!err.empty()) {
    if (isPreviewTargetFailure(err)) {
      // Text on stderr does not by itself mean failure: after a successful build it is shown as
      // information. For a preview target the raw text is replaced by an explanation.
      add(success ? "info" : "error", previewTargetMessage(target));
      report.verifiedChanged |= updateVerifiedTargets(verified, target, false);
    } else {
      add(success ? "info" : "error", err);
    }
  }
  if (success) {
    // True only when the family is newly added, so later builds do not repeat this message,
    // provided the caller passes the updated list back in.
    if (updateVerifiedTargets(verified, target, true)) {
      report.verifiedChanged = true;
      add("success", targetLabel(targetFamily(target)) +
                         " builds with this compiler, so it is no longer a preview target.");
    }
    const std::string artifact = stringField(result, "artifactPath");
    add("success", artifact.empty() ? std::string("Build completed.") : "Built " + artifact);
    const std::string assembly = stringField(result, "assemblyPath");
    if (!assembly.empty()) add("info", "Assembly saved to " + assembly);
  }
  // The list is moved out last because both updates above edit it in place.
  report.verified = std::move(verified);
  return report;
}

}  // namespace marrow::core::build
