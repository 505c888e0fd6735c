// core.wasm calls of the document area: tab and file-name rules, the wordings of the switch
// guard and watchers, code size, the tab scrollbar and window and the Edit toolbar's line actions.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "marrow/core/common/api.hpp"
#include "marrow/core/document/documents.hpp"
#include "marrow/core/document/toolbar_edit.hpp"

namespace marrow::core {
namespace {

using namespace document;

// Takes integers and floats alike but not numeric strings; null is reported as a missing field
// because find hides it.
double numberArg(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) args.fail(key, "missing field");
  if (!v->is_number()) args.fail(key, "expected a number for");
  return v->get<double>();
}

std::vector<double> numbersArg(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) args.fail(key, "missing field");
  if (!v->is_array()) args.fail(key, "expected a list of numbers for");
  std::vector<double> out;
  out.reserve(v->size());
  for (const Json& n : *v) {
    if (!n.is_number()) args.fail(key, "expected a list of numbers for");
    // Negative widths count as 0, so the running sums in tabWindow and tabScrollTo can't go
    // backwards.
    out.push_back(std::max(0.0, n.get<double>()));
  }
  return out;
}

std::size_t countArg(const Args& args, std::string_view key) {
  const double n = numberArg(args, key);
  // Tests the value rather than the JSON type, so 3.0 passes as 3 while 2.5 and -1 fail.
  if (n < 0 || n != std::floor(n)) args.fail(key, "expected a whole number 0 or more for");
  return static_cast<std::size_t>(n);
}

int lineArg(const Args& args, std::string_view key) {
  const double n = numberArg(args, key);
  // Lines and columns count from 1. The upper bound keeps the cast to int defined: 2147483647
  // passes, 2147483648 fails.
  if (n < 1 || n != std::floor(n) || n > std::numeric_limits<int>::max()) {
    args.fail(key, "expected a whole number 1 or more for");
  }
  return static_cast<int>(n);
}

// Builds the input of toolbarEdit from the call's arguments. The first bad entry throws and ends
// the whole call, so no edits are worked out from a half-read request.
ToolbarRequest toolbarRequestOf(const Args& args) {
  ToolbarRequest request;
  const std::string action = args.string("action");
  const auto parsed = toolbarActionOf(action);
  if (!parsed) args.fail("action", "unknown action in");
  request.action = *parsed;
  request.asm_ = args.boolean("asm");
  request.lineCount = static_cast<int>(countArg(args, "lineCount"));
  const Json* selections = args.find("selections");
  if (!selections || !selections->is_array()) args.fail("selections", "expected an array for");
  for (const Json& s : *selections) {
    // This Args has no prefix, so an error names the key, such as startColumn, but not the
    // selection it belongs to. A null entry counts as an empty record and fails on
    // startLineNumber.
    const Args sel(s, "toolbarEdit");
    request.selections.push_back({lineArg(sel, "startLineNumber"), lineArg(sel, "startColumn"),
                                  lineArg(sel, "endLineNumber"), lineArg(sel, "endColumn")});
  }
  const Json* lines = args.find("lines");
  if (!lines || !lines->is_object()) args.fail("lines", "expected an object for");
  // JSON object keys are strings, so each line number arrives as text and has to be parsed.
  for (const auto& [key, text] : lines->items()) {
    char* end = nullptr;
    const long n = std::strtol(key.c_str(), &end, 10);
    // strtol leaves end at the first character it can't use, so 12a fails on end and 0 fails on n.
    if (key.empty() || *end != '\0' || n < 1 || !text.is_string()) {
      args.fail("lines", "expected line numbers mapped to texts in");
    }
    request.lines[static_cast<int>(n)] = text.get<std::string>();
  }
  return request;
}

// The names are the contract with the caller: findCall compares them exactly, case included.
// Handlers don't catch argument errors themselves, as runCall turns them into the error reply.
constexpr std::array kCalls{
    ApiCall{"untitledName",
            [](const Args& a) {
              // The extension comes without its dot, which untitledName adds. When it is absent or
              // null, the first free name tried is untitled.mbs.
              return Json(
                  untitledName(a.strings("names"), a.optionalString("extension").value_or("mbs")));
            }},
    ApiCall{"documentLanguage",
            [](const Args& a) { return Json(documentLanguage(a.string("path"))); }},
    ApiCall{"isTextFile", [](const Args& a) { return Json(isTextFile(a.string("path"))); }},
    ApiCall{"tabIcon", [](const Args& a) { return Json(tabIcon(a.string("name"))); }},
    ApiCall{"modelUri",
            [](const Args& a) { return Json(modelUri(a.string("id"), a.string("name"))); }},
    ApiCall{"documentId", [](const Args& a) { return Json(documentId(a.string("path"))); }},
    ApiCall{"tabTooltip",
            [](const Args& a) {
              // C++ leaves the evaluation order of function arguments open, so with two bad
              // arguments either one may be the one reported.
              return Json(tabTooltip(a.string("label"), a.boolean("external"), a.boolean("dirty")));
            }},
    ApiCall{"switchGuardTexts",
            [](const Args& a) {
              const auto texts = switchGuardTexts(countArg(a, "total"), countArg(a, "ticked"));
              Json out = Json::object();
              out["summary"] = texts.summary;
              out["button"] = texts.button;
              return out;
            }},
    ApiCall{"projectFilesChangedMessage",
            [](const Args& a) {
              return Json(projectFilesChangedMessage(countArg(a, "added"), countArg(a, "removed")));
            }},
    ApiCall{"reloadMenuLabel",
            [](const Args& a) { return Json(reloadMenuLabel(countArg(a, "n"))); }},
    ApiCall{"reloadQuestion",
            [](const Args& a) { return Json(reloadQuestion(countArg(a, "n"), countArg(a, "m"))); }},
    ApiCall{"unsavedNotLoadedMessage",
            [](const Args& a) {
              const auto text = unsavedNotLoadedMessage(a.strings("names"));
              // No message goes out as JSON null, which the caller can tell apart from a text.
              return text ? Json(*text) : Json(nullptr);
            }},
    ApiCall{"codeSize",
            [](const Args& a) {
              // A missing value is not an error here: null is passed on and codeSize answers with
              // its default, as it does for a value of the wrong type.
              const Json* v = a.find("value");
              return Json(codeSize(v ? *v : Json(nullptr)));
            }},
    ApiCall{"codeLineHeight",
            [](const Args& a) { return Json(codeLineHeight(numberArg(a, "size"))); }},
    ApiCall{"tabScrollbar",
            [](const Args& a) {
              const auto bar = tabScrollbar(numberArg(a, "track"), numberArg(a, "visible"),
                                            numberArg(a, "content"), numberArg(a, "scroll"));
              // thumb and offset are in the unit of track, not in that of content and scroll.
              Json out = Json::object();
              out["overflow"] = bar.overflow;
              out["thumb"] = bar.thumb;
              out["offset"] = bar.offset;
              return out;
            }},
    ApiCall{"tabWindow",
            [](const Args& a) {
              const auto w = tabWindow(numbersArg(a, "widths"), numberArg(a, "scroll"), numberArg(a, "visible"),
                                       numberArg(a, "overscan"));
              Json out = Json::object();
              // first and end bound a half-open range, with end itself excluded. before and after
              // are the summed widths of the tabs left out on each side, so padding by them keeps
              // the strip at its full length.
              out["first"] = w.first;
              out["end"] = w.end;
              out["before"] = w.before;
              out["after"] = w.after;
              return out;
            }},
    ApiCall{"tabScrollTo",
            [](const Args& a) {
              // An index past the last tab is accepted and gives the scroll position back
              // unchanged.
              return Json(tabScrollTo(numbersArg(a, "widths"), countArg(a, "index"), numberArg(a, "scroll"),
                                      numberArg(a, "visible")));
            }},
    ApiCall{"toolbarEdit",
            [](const Args& a) {
              // Starts as an array, so a request that yields no edits answers with an empty list
              // rather than null.
              Json out = Json::array();
              for (const TextEdit& e : toolbarEdit(toolbarRequestOf(a))) {
                Json entry = Json::object();
                entry["startLineNumber"] = e.range.startLineNumber;
                entry["startColumn"] = e.range.startColumn;
                entry["endLineNumber"] = e.range.endLineNumber;
                entry["endColumn"] = e.range.endColumn;
                entry["text"] = e.text;
                out.push_back(std::move(entry));
              }
              return out;
            }},
};

}  // namespace

// The table has static storage, so the pointer findCall takes into it stays valid after the span
// is gone.
std::span<const ApiCall> documentCalls() { return kCalls; }

}  // namespace marrow::core
