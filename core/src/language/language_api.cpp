// core.wasm calls of the language service: coarse requests carrying every text they need
// (the front end reads project and API files; core touches no disk), answered with positions
// in the editor's terms (1-based lines, UTF-16 columns).
#include <array>
#include <cmath>
#include <limits>

#include "marrow/core/common/api.hpp"
#include "marrow/core/common/utf8.hpp"
#include "marrow/core/language/format.hpp"
#include "marrow/core/language/services.hpp"
#include "marrow/core/language/session.hpp"
#include "marrow/core/language/words.hpp"
#include "marrow/core/language/workspace.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core {
namespace {

using namespace language;

// The number is read as a double, so 3.0 passes while 2.5 and 0 are refused. The upper limit is
// tested before the cast, since a double too large for int has no defined result. The code after
// each fail call relies on it not returning.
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

// A missing field gives nullopt, while a field of another type is an error. Fractions go to the
// nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::optional<int> optionalInt(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) args.fail(key, "expected a number for");
  return static_cast<int>(std::lround(v->get<double>()));
}

SourceRecord recordOf(const Args& a) {
  SourceRecord s;
  s.id = a.string("id");
  s.name = a.string("name");
  s.content = a.string("content");
  // A missing modelPath becomes empty text, whereas path and relativePath stay unset, so later
  // code can tell that they were not sent.
  s.modelPath = a.optionalString("modelPath").value_or("");
  s.path = a.optionalString("path");
  s.relativePath = a.optionalString("relativePath");
  return s;
}

// Stricter than positiveInt: the value must be stored as an unsigned integer, so 0 passes but -1
// and 2.0 are refused.
std::size_t offsetOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number_unsigned()) a.fail(key, "expected a whole number for");
  return v->get<std::size_t>();
}

// With a session, a source given as its id alone is the text the session holds under that id;
// `{id, edit: {start, end, text}}` is that text with UTF-16 units [start, end) replaced, so
// typing sends a few characters instead of the whole text; a source given whole replaces the
// held one.
SourceRecord sourceOf(const Args& a, Session* session) {
  // Without a session there is no held text to fall back on, so the source must be given whole.
  if (!session) return recordOf(a);
  // The absence of content is what marks a source as held; an edit sent next to content is not
  // looked at.
  if (!a.find("content")) {
    const std::string id = a.string("id");
    // Tested before the edit so that an unknown id gets its own message, and so that the lookup in
    // the return below has something to find.
    if (!session->find(id)) a.fail("id", "no text is held for the source named by");
    if (a.find("edit")) {
      const Args edit = a.object("edit");
      if (!session->splice(id, offsetOf(edit, "start"), offsetOf(edit, "end"), edit.string("text")))
        a.fail("edit", "the held text does not have the range of");
    }
    // Looked up again after the splice and returned as a copy, so the caller gets the text with
    // the edit in it.
    return *session->find(id);
  }
  SourceRecord s = recordOf(a);
  // Stored before returning, so later sources and calls can name this one by its id alone.
  session->put(s);
  return s;
}

// Errors in an item name it as the front end writes it: "missing field `name` in `open[2]`".
std::vector<SourceRecord> sourcesOf(const Args& args, std::string_view key, std::string_view call,
                                    Session* session) {
  std::vector<SourceRecord> out;
  const Json* list = args.find(key);
  // A missing list means no sources; a value of another type is an error.
  if (!list) return out;
  if (!list->is_array()) args.fail(key, "expected an array of sources for");
  out.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string label = std::string(key) + "[" + std::to_string(i) + "]";
    // Wraps the item in an object whose single key is the label, so that object() finds it under
    // that name and its errors carry the label.
    Json wrapper = Json::object();
    wrapper[label] = (*list)[i];
    out.push_back(sourceOf(Args(wrapper, call).object(label), session));
  }
  return out;
}

// Names are lowered before they are stored, so "Path" and "PATH" fill one entry and the one
// visited later wins. Values must be text; a number is refused, not converted.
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

// Gathers what the position-based calls need. With a session, the order of reading counts: current
// comes first, then open, project and api, and each source is held as soon as it is read. A source
// sent whole in current can therefore be named by id alone in a later list, and a text sent again
// under the same id replaces the earlier one.
Request requestOf(const Args& a, std::string_view call, Session* session) {
  Request r;
  r.session = session;
  r.current = sourceOf(a.object("current"), session);
  r.open = sourcesOf(a, "open", call, session);
  r.project = sourcesOf(a, "project", call, session);
  r.api = sourcesOf(a, "api", call, session);
  r.includeValues = includeValuesOf(a);
  r.lineNumber = positiveInt(a, "lineNumber");
  r.column = positiveInt(a, "column");
  return r;
}

// JSON text written directly, as dumping the same values would write it, for the answers large
// enough (an outline, a completion list) that building them as Json values first costs more
// than the analysis behind them.
class JsonText {
 public:
  // Appends without escaping or checking, so s must already be JSON or a piece of it that fits the
  // place.
  JsonText& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  JsonText& string(std::string_view s) {
    // Text that is not valid UTF-8 goes through dumpValue, so it comes out the same as in the
    // answers built from Json values.
    if (!isValidUtf8(s)) return raw(dumpValue(Json(std::string(s))));
    out_ += '"';
    // plain marks the start of the stretch not yet copied. Ordinary characters are appended a
    // stretch at a time: for a"b, the quote at index 1 first copies "a", then writes its escape
    // and sets plain to 2, and the final append adds "b".
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // As a signed char, a byte of 0x80 or more would be negative and pass for a control
      // character below 0x20.
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(s.substr(plain, i - plain));
      plain = i + 1;
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 15];
        }
      }
    }
    out_.append(s.substr(plain));
    out_ += '"';
    return *this;
  }
  // `,"name":` (no comma for the first field of an object).
  JsonText& key(std::string_view name, bool first = false) {
    // Nothing tracks the position in the object, so the caller must pass first = true for the
    // opening field and for no other.
    if (!first) out_ += ',';
    string(name);
    out_ += ':';
    return *this;
  }
  JsonText& number(long long n) { return raw(std::to_string(n)); }
  JsonText& boolean(bool b) { return raw(b ? "true" : "false"); }
  // Writes the brackets and commas; each must write exactly one JSON value for its item, or the
  // list is malformed.
  template <typename T, typename F>
  JsonText& array(const std::vector<T>& items, F each) {
    out_ += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ',';
      each(items[i]);
    }
    out_ += ']';
    return *this;
  }
  // Moves the text out, so this must be the last use of the writer.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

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
    // The two optional paths are left out when unset, not written as null, while modelPath is
    // written even when it is empty.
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
  // The signature is worked out by a call, while the other fields are copied from the record.
  out["signature"] = p.signature();
  out["parameters"] = p.parameters;
  // A procedure without a return type has no returnType field at all, as with type in symbolJson.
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

// Each key starts with a comma, so at least one field of the object must have been written before
// this.
void putColumns(JsonText& j, const Place& p) {
  j.key("lineNumber").number(p.lineNumber).key("startColumn").number(p.startColumn);
  j.key("endColumn").number(p.endColumn);
}

std::string analyseCall(const Args& a, Session* session) {
  const SourceRecord source = sourceOf(a.object("source"), session);
  // The shared pointer is kept in a local because the reference below looks into the analysis and
  // would dangle if its last owner went away.
  const std::shared_ptr<const Analysis> held = analysisFor(source, session);
  const Analysis& analysis = *held;
  // Procedures and symbols without the document's own fields: a large outline would
  // otherwise repeat them thousands of times.
  JsonText j;
  // The fields mirror procedureJson without the document's part, so a field added there for the
  // front end needs adding here as well.
  j.raw("{").key("procedures", true).array(analysis.procedures, [&](const ProcedureInfo& p) {
    j.raw("{").key("id", true).string(p.id).key("name").string(p.name).key("kind").string(p.kind);
    j.key("signature").string(p.signature()).key("parameters");
    j.array(p.parameters, [&](const std::string& param) { j.string(param); });
    if (p.returnType) j.key("returnType").string(*p.returnType);
    j.key("exported").boolean(p.exported);
    putColumns(j, p.place);
    j.raw("}");
  });
  j.key("symbols").array(analysis.symbols, [&](const SymbolInfo& sym) {
    j.raw("{").key("id", true).string(sym.id).key("name").string(sym.name);
    j.key("kind").string(sym.kind);
    if (sym.type) j.key("type").string(*sym.type);
    j.key("exported").boolean(sym.exported);
    putColumns(j, sym.place);
    j.raw("}");
  });
  j.key("includes").array(analysis.includes, [&](const IncludeText& inc) {
    j.raw("{").key("text", true).string(inc.text).key("lineNumber").number(inc.lineNumber);
    j.key("startColumn").number(inc.startColumn).key("endColumn").number(inc.endColumn).raw("}");
  });
  return j.raw("}").take();
}

// Gives one entry per source, in the workspace's order. Edges come as source indices and are
// turned into keys, which keep their meaning outside this call.
Json includeGraphCall(const Args& a, Session* session) {
  const Workspace ws(sourcesOf(a, "sources", "languageIncludeGraph", session), includeValuesOf(a),
                     session);
  Json out = Json::array();
  for (std::size_t i = 0; i < ws.size(); ++i) {
    Json entry = Json::object();
    entry["key"] = ws.key(i);
    entry["id"] = ws.source(i).id;
    // Asks for the edges twice, false filling "definite" and true filling "possible", so both
    // lists are present even when empty.
    for (const bool possible : {false, true}) {
      Json keys = Json::array();
      for (const std::size_t to : ws.edges(i, possible)) keys.push_back(ws.key(to));
      entry[possible ? "possible" : "definite"] = std::move(keys);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::string completeCall(const Args& a, Session* session) {
  JsonText j;
  j.array(complete(requestOf(a, "languageComplete", session)), [&](const CompletionItem& item) {
    j.raw("{").key("label", true).string(item.label).key("kind").string(item.kind);
    if (item.detail) j.key("detail").string(*item.detail);
    if (item.documentation) j.key("documentation").string(*item.documentation);
    j.key("insertText").string(item.insertText).key("insertTextIsSnippet").boolean(item.snippet);
    j.key("sortText").string(item.sortText).key("range");
    const Range& r = item.range;
    j.raw("{").key("startLineNumber", true).number(r.startLineNumber);
    j.key("startColumn").number(r.startColumn).key("endLineNumber").number(r.endLineNumber);
    // Two braces, the first closing the range and the second closing the item.
    j.key("endColumn").number(r.endColumn).raw("}}");
  });
  return j.take();
}

Json signatureCall(const Args& a, Session* session) {
  const auto help = signatureHelp(requestOf(a, "languageSignature", session));
  // Null tells the front end that there is no help at this position, as opposed to help with an
  // empty list.
  if (!help) return nullptr;
  Json out = Json::object();
  out["signatures"] = arrayOf(help->signatures, [](const Signature& s) {
    Json j = Json::object();
    j["label"] = s.label;
    j["documentation"] = s.documentation;
    // Each parameter is wrapped in an object with a label, where the record holds just its text.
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

Json definitionCall(const Args& a, Session* session) {
  const Definitions d = definitions(requestOf(a, "languageDefinition", session));
  // Procedures come before symbols. Both carry their document's fields, since a definition may lie
  // in another source than the current one.
  Json out = arrayOf(d.procedures, [](const ProcedureInfo& p) { return procedureJson(p, true); });
  for (const SymbolInfo& s : d.symbols) out.push_back(symbolJson(s, true));
  return out;
}

Json usagesCall(const Args& a, Session* session) {
  return arrayOf(references(requestOf(a, "languageUsages", session)), usageJson);
}

Json goToCall(const Args& a, Session* session) {
  const GoTo g = goTo(requestOf(a, "languageGoTo", session));
  Json out = Json::object();
  out["mode"] = g.mode;
  out["title"] = g.title;
  out["accessibleName"] = g.accessibleName;
  Json results = Json::array();
  for (std::size_t i = 0; i < g.places.size(); ++i) {
    Json j = Json::object();
    putPlace(j, g.places[i]);
    // places, containers and entries are matched by index. The mode is tested first, so containers
    // is read for "usages" alone and need not be filled otherwise.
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
  // Any other casing is refused here; without this test the choice below would treat it as
  // "proper".
  if (casing != "upper" && casing != "proper")
    a.fail("casing", "expected \"upper\" or \"proper\" for");
  const auto edit =
      formatEdit(a.string("text"), casing == "upper" ? Casing::Upper : Casing::Proper);
  // Null means that there is no edit to apply, so the front end can leave the text alone.
  if (!edit) return nullptr;
  Json out = Json::object();
  out["label"] = "marrow-format";
  out["range"] = rangeJson(edit->range);
  out["text"] = edit->text;
  return out;
}

Json pickerCall(const Args& a, Session* session) {
  const SourceRecord source = sourceOf(a.object("source"), session);
  // Held for the whole call, as in analyseCall, because the procedures are read through a
  // reference into it.
  const std::shared_ptr<const Analysis> held = analysisFor(source, session);
  const Analysis& analysis = *held;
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
  // Zero is allowed for the count, while both window sizes must be 1 or more. x and y may be
  // missing and reach chooserPlacement unset.
  if (!count || !count->is_number_unsigned()) a.fail("count", "expected a whole number for");
  const auto p = chooserPlacement(optionalInt(a, "x"), optionalInt(a, "y"), count->get<int>(),
                                  positiveInt(a, "windowWidth"), positiveInt(a, "windowHeight"));
  Json out = Json::object();
  out["left"] = p.left;
  out["top"] = p.top;
  // The width is fixed here, while the height comes from chooserPlacement; a change to one width
  // must be made in both places if the placement reckons with it.
  out["width"] = 260;
  out["height"] = p.height;
  return out;
}

Json wordList(std::span<const std::string_view> words) {
  Json out = Json::array();
  for (std::string_view w : words) out.push_back(std::string(w));
  return out;
}

// The calls that read sources, each usable with a session or without one.
using SessionRun = std::string (*)(const Args&, Session*);
// Pairs a public name with a plain function pointer, which lets the whole table be a compile-time
// constant.
struct SessionCall {
  std::string_view name;
  SessionRun run;
};

// Adapts a call that answers with Json to the text-returning SessionRun. The function is a
// template argument, so each use is a separate plain function that needs no capture. analyseCall
// and completeCall write text themselves and go into the table directly.
template <Json (*F)(const Args&, Session*)>
std::string asText(const Args& a, Session* session) {
  return dumpValue(F(a, session));
}

// Only through callLanguage, so the session is always there.
Json forgetCall(const Args& a, Session* session) {
  std::size_t forgotten = 0;
  // Counts only the ids for which forget answers true. With three ids of which two are held, the
  // answer is 2.
  for (const std::string& id : a.strings("ids")) forgotten += session->forget(id) ? 1 : 0;
  return forgotten;
}

// The order is part of the contract, because withoutSession picks its entry by position. A new
// entry at the front would make languageAnalyse run that entry, so add new ones at the end or
// renumber kCalls.
constexpr std::array kSessionCalls{
    SessionCall{"languageAnalyse", analyseCall},
    SessionCall{"languageIncludeGraph", asText<includeGraphCall>},
    SessionCall{"languageComplete", completeCall},
    SessionCall{"languageSignature", asText<signatureCall>},
    SessionCall{"languageDefinition", asText<definitionCall>},
    SessionCall{"languageUsages", asText<usagesCall>},
    SessionCall{"languageGoTo", asText<goToCall>},
    SessionCall{"languageProcedurePicker", asText<pickerCall>},
    SessionCall{"languageForget", asText<forgetCall>},
};

// Turns a table position into a function of its own that runs the call with a null session, so
// every source must then come whole.
template <std::size_t I>
std::string withoutSession(const Args& a) {
  return kSessionCalls[I].run(a, nullptr);
}
// Pins the last two positions, so an entry put in before them stops the build. The order of the
// first seven is not checked and must be matched with kCalls by hand.
static_assert(kSessionCalls[7].name == "languageProcedurePicker" &&
              kSessionCalls[8].name == "languageForget");

// Entries with nullptr in second place supply finished text through the third member; the others
// return a Json value. languageForget has no entry because forgetCall uses its session without a
// null test.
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
    ApiCall{"languageAnalyse", nullptr, withoutSession<0>},
    ApiCall{"languageBlank",
            [](const Args& a) { return Json(blankBlockCommentsUtf16(a.string("text"))); }},
    ApiCall{"languageIncludeGraph", nullptr, withoutSession<1>},
    ApiCall{"languageComplete", nullptr, withoutSession<2>},
    ApiCall{"languageSignature", nullptr, withoutSession<3>},
    ApiCall{"languageDefinition", nullptr, withoutSession<4>},
    ApiCall{"languageUsages", nullptr, withoutSession<5>},
    ApiCall{"languageGoTo", nullptr, withoutSession<6>},
    ApiCall{"languageChooserPlacement", chooserPlacementCall},
    ApiCall{"languageFormat", formatCall},
    ApiCall{"languageProcedurePicker", nullptr, withoutSession<7>},
};

}  // namespace

// The span looks into a constant with static storage, so it stays valid for the whole run of the
// program.
std::span<const ApiCall> languageCalls() { return kCalls; }

// Looks among the session calls first, so a name found in both tables runs with the session. Names
// found only elsewhere, such as languageFormat, go on to callApi with their arguments untouched.
std::string callLanguage(language::Session& session, std::string_view name,
                         std::string_view argsJson) {
  for (const SessionCall& call : kSessionCalls) {
    if (call.name != name) continue;
    // The lambda passes the address of a reference, so the session is not null here, which
    // forgetCall depends on.
    return runCall(name, argsJson, [&](const Args& a) { return call.run(a, &session); });
  }
  return callApi(name, argsJson);
}

}  // namespace marrow::core
