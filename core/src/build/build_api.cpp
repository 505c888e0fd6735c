// core.wasm calls of building in the interface: the compiler output read into problems, the
// Problems list, the stored options and verified targets, the request records and the build
// reports.
#include <array>

#include "marrow/core/common/api.hpp"
#include "marrow/core/build/build_interface.hpp"
#include "marrow/core/build/problems.hpp"
#include "marrow/core/build/source_checks.hpp"
#include "marrow/core/language/source.hpp"

namespace marrow::core {
namespace {

using namespace build;

// The empty object is static because the function returns a reference, which must outlive the
// call. A missing field therefore reads as "no settings", while a field of another type is
// reported as an error.
const Json& objectOf(const Args& args, std::string_view key) {
  static const Json kEmpty = Json::object();
  const Json* v = args.find(key);
  if (!v) return kEmpty;
  if (!v->is_object()) args.fail(key, "expected an object for");
  return *v;
}

// Unlike objectOf, a missing list is an error here, so a forgotten argument is not mistaken for
// "no problems". The null test has to come first, as the next test dereferences the pointer.
std::vector<Diagnostic> diagnosticsOf(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) args.fail(key, "missing field");
  if (!v->is_array()) args.fail(key, "expected an array for");
  return diagnosticsFromJson(*v, key);
}

// Absence becomes an explicit null, so the interface can tell "no value" from an empty string.
Json optionalJson(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json stringsJson(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& s : list) out.push_back(s);
  return out;
}

// Each entry pairs a call's name with a function that unpacks the arguments, runs the build code
// and packs the result as JSON. The lambdas capture nothing, which lets the table be a constant.
// No state is kept between calls: lists such as the verified targets arrive as arguments and go
// back in the result.
constexpr std::array kCalls{
    ApiCall{"parseCompilerOutput",
            [](const Args& a) { return toJson(parseCompilerOutput(a.string("output"))); }},
    ApiCall{"checkProblems",
            [](const Args& a) {
              // Output that was not passed counts as empty text. An empty temporary path switches
              // off the comparison with it in fixDiagnosticPaths.
              return toJson(checkProblems(a.optionalString("stdout").value_or(""),
                                          a.optionalString("stderr").value_or(""),
                                          a.boolean("success"), a.string("sourcePath"),
                                          a.optionalString("temporarySourcePath").value_or("")));
            }},
    ApiCall{"fixDiagnosticPaths",
            [](const Args& a) {
              // The list is decoded into a local copy, changed in place and encoded again, so the
              // result is a complete replacement for the list passed in.
              auto list = diagnosticsOf(a, "diagnostics");
              fixDiagnosticPaths(list, a.string("sourcePath"),
                                 a.optionalString("temporarySourcePath").value_or(""));
              return toJson(list);
            }},
    ApiCall{"mergeProblems",
            [](const Args& a) {
              // The argument order matters: live problems give way to compiler problems on the
              // same line, not the other way round.
              return toJson(mergeProblems(diagnosticsOf(a, "live"), diagnosticsOf(a, "compiler")));
            }},
    ApiCall{"sortProblems",
            [](const Args& a) {
              auto list = diagnosticsOf(a, "diagnostics");
              sortProblems(list);
              return toJson(list);
            }},
    ApiCall{"liveProblems",
            [](const Args& a) {
              // A big text is checked in a worker in one call: handing the blanked copy back
              // and forth through JSON would cost as much as the check itself.
              const std::string text = a.string("text");
              // A missing flag counts as false, and the text is then checked exactly as it came.
              if (a.optionalBoolean("blankComments").value_or(false))
                return toJson(
                    liveProblems(language::blankBlockCommentsUtf16(text), a.optionalString("filePath")));
              return toJson(liveProblems(text, a.optionalString("filePath")));
            }},
    ApiCall{"emptyMainNote",
            [](const Args& a) {
              return optionalJson(emptyMainNote(a.string("text"), a.string("fileName")));
            }},
    ApiCall{"compilerOptionsRead",
            [](const Args& a) { return readCompilerOptions(a.optionalString("text")); }},
    ApiCall{"compilerOptionsBadge",
            [](const Args& a) { return Json(changedOptionCount(objectOf(a, "options"))); }},
    ApiCall{"previewBuildCommand",
            [](const Args& a) {
              // A missing target is passed on as empty, which the preview shows as c64. A missing
              // output type leaves its setting out of the command.
              return Json(
                  previewBuildCommand(a.string("source"), a.optionalString("target").value_or(""),
                                      a.optionalString("outputType"), objectOf(a, "options")));
            }},
    ApiCall{
        "verifiedTargetsRead",
        [](const Args& a) { return stringsJson(readVerifiedTargets(a.optionalString("text"))); }},
    ApiCall{"verifiedTargetsUpdate",
            [](const Args& a) {
              auto verified = a.strings("verified");
              // The update needs its own statement before the result is built. Braced initialisers
              // are evaluated left to right, so an update written inside them would run after the
              // old list had been encoded.
              const bool changed =
                  updateVerifiedTargets(verified, a.string("target"), a.boolean("built"));
              return Json{{"verified", stringsJson(verified)}, {"changed", changed}};
            }},
    ApiCall{"isPreviewTargetFailure",
            [](const Args& a) { return Json(isPreviewTargetFailure(a.string("stderr"))); }},
    ApiCall{"previewTargetMessage",
            [](const Args& a) { return Json(previewTargetMessage(a.string("target"))); }},
    ApiCall{"outputTypeFor",
            [](const Args& a) {
              return optionalJson(outputTypeFor(a.string("text"), a.string("target")));
            }},
    ApiCall{"buildRequest",
            [](const Args& a) {
              // The mirroring is handed over as a pointer to the raw JSON value, so that
              // buildRequest can leave the key out when there is none.
              return buildRequest(a.string("sourcePath"), a.string("target"),
                                  objectOf(a, "settings"),
                                  a.optionalString("activeText").value_or(""),
                                  a.find("nesMirroring"), objectOf(a, "options"));
            }},
    ApiCall{"checkRequest",
            [](const Args& a) {
              return checkRequest(a.string("sourcePath"), a.string("content"),
                                  objectOf(a, "settings"), a.string("target"));
            }},
    ApiCall{"runRequest",
            [](const Args& a) {
              // A missing list of detected emulators is the same as an empty one: no emulator is
              // picked on the user's behalf.
              return runRequest(a.string("artifactPath"), a.string("target"),
                                objectOf(a, "settings"),
                                a.optionalStrings("detected").value_or(std::vector<std::string>{}));
            }},
    ApiCall{"buildReport",
            [](const Args& a) {
              // When the build call itself failed, `error` is enough: a missing `result` reads as
              // an empty object, and buildReport returns before looking at it.
              const BuildReport report =
                  buildReport(objectOf(a, "result"), a.optionalString("error"), a.string("target"),
                              a.strings("verified"));
              Json entries = Json::array();
              for (const auto& [kind, text] : report.entries) {
                entries.push_back({{"kind", kind}, {"text", text}});
              }
              // The list goes back in full even when it is unchanged; `verifiedChanged` tells the
              // caller whether a stored copy is out of date.
              return Json{{"entries", std::move(entries)},
                          {"verified", stringsJson(report.verified)},
                          {"verifiedChanged", report.verifiedChanged}};
            }},
};

}  // namespace

// The span points into the constant table, so it stays valid for as long as the program runs.
std::span<const ApiCall> buildCalls() { return kCalls; }

}  // namespace marrow::core
