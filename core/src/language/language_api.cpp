// core.wasm calls of the language service: coarse requests carrying every text they need
// (the front end reads project and API files; core touches no disk), answered with positions
// in the editor's terms (1-based lines, UTF-16 columns).
#include <array>
#include <cmath>
#include <limits>

#include "marrow/core/api.hpp"
#include "marrow/core/language/words.hpp"
#include "marrow/core/language/format.hpp"
#include "marrow/core/language/services.hpp"
#include "marrow/core/language/workspace.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core {
namespace {

using namespace language;

int positiveInt(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) args.fail(key, "missing field");
  if (!v->is_number()) args.fail(key, "expected a number for");
  const double n = v->get<double>();
  if (n < 1 || n != std::floor(n) || n > std::numeric_limits<int>::max()) {
    args.fail(key, "expected a whole number 1 or more for");
  }
  return static_cast<int>(n);
}

std::optional<int> optionalInt(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) args.fail(key, "expected a number for");
  return static_cast<int>(std::lround(v->get<double>()));
}

SourceRecord sourceOf(const Args& a) {
  SourceRecord s;
  s.id = a.string("id");
  s.name = a.string("name");
  s.content = a.string("content");
  s.modelPath = a.optionalString("modelPath").value_or("");
  s.path = a.optionalString("path");
  s.relativePath = a.optionalString("relativePath");
  return s;
}

// Errors in an item name it as the front end writes it: "missing field `name` in `open[2]`".
std::vector<SourceRecord> sourcesOf(const Args& args, std::string_view key, std::string_view call) {
  std::vector<SourceRecord> out;
  const Json* list = args.find(key);
  if (!list) return out;
  if (!list->is_array()) args.fail(key, "expected an array of sources for");
  out.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string label = std::string(key) + "[" + std::to_string(i) + "]";
    Json wrapper = Json::object();
    wrapper[label] = (*list)[i];
    out.push_back(sourceOf(Args(wrapper, call).object(label)));
  }
  return out;
}

IncludeValues includeValuesOf(const Args& args) {
  IncludeValues values;
  const Json* v = args.find("includeValues");
  if (!v) return values;
  if (!v->is_object()) args.fail("includeValues", "expected an object for");
  for (const auto& [name, value] : v->items()) {
    if (!value.is_string()) args.fail("includeValues", "expected text values in");
    values[project::lowerCase(name)] = value.get<std::string>();
  }
  return values;
}

Request requestOf(const Args& a, std::string_view call) {
  Request r;
  r.current = sourceOf(a.object("current"));
  r.open = sourcesOf(a, "open", call);
  r.project = sourcesOf(a, "project", call);
  r.api = sourcesOf(a, "api", call);
  r.includeValues = includeValuesOf(a);
  r.lineNumber = positiveInt(a, "lineNumber");
  r.column = positiveInt(a, "column");
  return r;
}

Json rangeJson(const Range& r) {
  Json out = Json::object();
  out["startLineNumber"] = r.startLineNumber;
  out["startColumn"] = r.startColumn;
  out["endLineNumber"] = r.endLineNumber;
  out["endColumn"] = r.endColumn;
  return out;
}

// `withDocument` false leaves out the document's own fields, for answers about the one
// document the caller sent: a large outline would otherwise repeat them thousands of times.
void putPlace(Json& out, const Place& p, bool withDocument = true) {
  if (withDocument) {
    out["documentId"] = p.documentId;
    out["documentName"] = p.documentName;
    if (p.documentPath) out["documentPath"] = *p.documentPath;
    if (p.relativePath) out["relativePath"] = *p.relativePath;
    out["modelPath"] = p.modelPath;
  }
  out["lineNumber"] = p.lineNumber;
  out["startColumn"] = p.startColumn;
  out["endColumn"] = p.endColumn;
}

Json procedureJson(const ProcedureInfo& p, bool withDocument) {
  Json out = Json::object();
  out["id"] = p.id;
  out["name"] = p.name;
  out["kind"] = p.kind;
  out["signature"] = p.signature();
  out["parameters"] = p.parameters;
  if (p.returnType) out["returnType"] = *p.returnType;
  out["exported"] = p.exported;
  putPlace(out, p.place, withDocument);
  return out;
}

Json symbolJson(const SymbolInfo& s, bool withDocument) {
  Json out = Json::object();
  out["id"] = s.id;
  out["name"] = s.name;
  out["kind"] = s.kind;
  if (s.type) out["type"] = *s.type;
  out["exported"] = s.exported;
  putPlace(out, s.place, withDocument);
  return out;
}

Json usageJson(const UsageInfo& u) {
  Json out = Json::object();
  putPlace(out, u.place);
  if (u.containerName) out["containerName"] = *u.containerName;
  return out;
}

template <typename T, typename F>
Json arrayOf(const std::vector<T>& items, F f) {
  Json out = Json::array();
  for (const T& item : items) out.push_back(f(item));
  return out;
}

Json analyseCall(const Args& a) {
  const SourceRecord source = sourceOf(a.object("source"));
  const Analysis analysis = analyse(source);
  Json out = Json::object();
  out["procedures"] =
      arrayOf(analysis.procedures, [](const ProcedureInfo& p) { return procedureJson(p, false); });
  out["symbols"] =
      arrayOf(analysis.symbols, [](const SymbolInfo& s) { return symbolJson(s, false); });
  out["includes"] = arrayOf(analysis.includes, [](const IncludeText& inc) {
    Json j = Json::object();
    j["text"] = inc.text;
    j["lineNumber"] = inc.lineNumber;
    j["startColumn"] = inc.startColumn;
    j["endColumn"] = inc.endColumn;
    return j;
  });
  return out;
}

Json includeGraphCall(const Args& a) {
  const Workspace ws(sourcesOf(a, "sources", "languageIncludeGraph"), includeValuesOf(a));
  Json out = Json::array();
  for (std::size_t i = 0; i < ws.size(); ++i) {
    Json entry = Json::object();
    entry["key"] = ws.key(i);
    entry["id"] = ws.source(i).id;
    for (const bool possible : {false, true}) {
      Json keys = Json::array();
      for (const std::size_t to : ws.edges(i, possible)) keys.push_back(ws.key(to));
      entry[possible ? "possible" : "definite"] = std::move(keys);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Json completeCall(const Args& a) {
  return arrayOf(complete(requestOf(a, "languageComplete")), [](const CompletionItem& item) {
    Json j = Json::object();
    j["label"] = item.label;
    j["kind"] = item.kind;
    if (item.detail) j["detail"] = *item.detail;
    if (item.documentation) j["documentation"] = *item.documentation;
    j["insertText"] = item.insertText;
    j["insertTextIsSnippet"] = item.snippet;
    j["sortText"] = item.sortText;
    j["range"] = rangeJson(item.range);
    return j;
  });
}

Json signatureCall(const Args& a) {
  const auto help = signatureHelp(requestOf(a, "languageSignature"));
  if (!help) return nullptr;
  Json out = Json::object();
  out["signatures"] = arrayOf(help->signatures, [](const Signature& s) {
    Json j = Json::object();
    j["label"] = s.label;
    j["documentation"] = s.documentation;
    j["parameters"] = arrayOf(s.parameters, [](const std::string& p) {
      Json param = Json::object();
      param["label"] = p;
      return param;
    });
    return j;
  });
  out["activeSignature"] = help->activeSignature;
  out["activeParameter"] = help->activeParameter;
  return out;
}

Json definitionCall(const Args& a) {
  const Definitions d = definitions(requestOf(a, "languageDefinition"));
  Json out = arrayOf(d.procedures, [](const ProcedureInfo& p) { return procedureJson(p, true); });
  for (const SymbolInfo& s : d.symbols) out.push_back(symbolJson(s, true));
  return out;
}

Json goToCall(const Args& a) {
  const GoTo g = goTo(requestOf(a, "languageGoTo"));
  Json out = Json::object();
  out["mode"] = g.mode;
  out["title"] = g.title;
  out["accessibleName"] = g.accessibleName;
  Json results = Json::array();
  for (std::size_t i = 0; i < g.places.size(); ++i) {
    Json j = Json::object();
    putPlace(j, g.places[i]);
    if (g.mode == "usages" && g.containers[i]) j["containerName"] = *g.containers[i];
    j["label"] = g.entries[i].label;
    j["detail"] = g.entries[i].detail;
    j["tooltip"] = g.entries[i].tooltip;
    results.push_back(std::move(j));
  }
  out["results"] = std::move(results);
  return out;
}

Json formatCall(const Args& a) {
  const std::string casing = a.string("casing");
  if (casing != "upper" && casing != "proper")
    a.fail("casing", "expected \"upper\" or \"proper\" for");
  const auto edit =
      formatEdit(a.string("text"), casing == "upper" ? Casing::Upper : Casing::Proper);
  if (!edit) return nullptr;
  Json out = Json::object();
  out["label"] = "marrow-format";
  out["range"] = rangeJson(edit->range);
  out["text"] = edit->text;
  return out;
}

Json pickerCall(const Args& a) {
  const Analysis analysis = analyse(sourceOf(a.object("source")));
  Json out = Json::object();
  out["label"] = "Go to procedure";
  out["placeholder"] = "Go to procedure\u2026";
  out["procedures"] = arrayOf(pickerProcedures(analysis.procedures), [](const ProcedureInfo& p) {
    Json j = Json::object();
    j["name"] = p.name;
    j["lineNumber"] = p.place.lineNumber;
    return j;
  });
  return out;
}

Json chooserPlacementCall(const Args& a) {
  const Json* count = a.find("count");
  if (!count || !count->is_number_unsigned()) a.fail("count", "expected a whole number for");
  const auto p = chooserPlacement(optionalInt(a, "x"), optionalInt(a, "y"), count->get<int>(),
                                  positiveInt(a, "windowWidth"), positiveInt(a, "windowHeight"));
  Json out = Json::object();
  out["left"] = p.left;
  out["top"] = p.top;
  out["width"] = 260;
  out["height"] = p.height;
  return out;
}

Json wordList(std::span<const std::string_view> words) {
  Json out = Json::array();
  for (std::string_view w : words) out.push_back(std::string(w));
  return out;
}

constexpr std::array kCalls{
    ApiCall{"languageWords",
            [](const Args&) {
              return Json{{"keywords", wordList(keywords())},
                          {"control", wordList(controlKeywords())},
                          {"ends", wordList(endKeywords())},
                          {"options", wordList(optionNames())},
                          {"builtins", wordList(builtIns())},
                          {"directives", wordList(directives())}};
            }},
    ApiCall{"languageAnalyse", analyseCall},
    ApiCall{"languageBlank",
            [](const Args& a) { return Json(blankBlockCommentsUtf16(a.string("text"))); }},
    ApiCall{"languageIncludeGraph", includeGraphCall},
    ApiCall{"languageComplete", completeCall},
    ApiCall{"languageSignature", signatureCall},
    ApiCall{"languageDefinition", definitionCall},
    ApiCall{"languageUsages",
            [](const Args& a) {
              return arrayOf(references(requestOf(a, "languageUsages")), usageJson);
            }},
    ApiCall{"languageGoTo", goToCall},
    ApiCall{"languageChooserPlacement", chooserPlacementCall},
    ApiCall{"languageFormat", formatCall},
    ApiCall{"languageProcedurePicker", pickerCall},
};

}  // namespace

std::span<const ApiCall> languageCalls() { return kCalls; }

}  // namespace marrow::core
