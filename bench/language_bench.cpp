// The language service's requests on a large project, through the same JSON doors core.wasm
// offers the editor: a 20,000-line source with 500 procedures that includes 40 files.
// BM_OutlineAndSymbols, BM_Completion and BM_FindUsages send every text with each request and
// analyse it afresh (the stateless door). The Session variants keep the texts in a language
// session as the editor's worker does: "Unchanged" sends only the ids, "Edited" sends a
// one-character edit of the big source with each request (typing), so that source is analysed
// again while the 41 includes are reused.
#include <benchmark/benchmark.h>

#include <string>

#include "marrow/core/common/api.hpp"
#include "marrow/core/language/session.hpp"

namespace {

using marrow::core::Json;

constexpr int kLines = 20'000;
constexpr int kProcedures = 500;
constexpr int kIncludes = 40;

// The whole id is packed into one segment of the model path, so its slashes and colons are
// escaped: "file:/bench/src/main.mbs" becomes "file%3A%2Fbench%2Fsrc%2Fmain.mbs".
Json source(const std::string& relative, std::string content) {
  const std::string path = "/bench/" + relative;
  std::string encoded;
  for (const char c : "file:" + path)
    encoded += c == '/' ? "%2F" : c == ':' ? "%3A" : std::string(1, c);
  const std::string name = relative.substr(relative.rfind('/') + 1);
  return {{"id", "file:" + path},
          {"name", name},
          {"content", std::move(content)},
          {"modelPath", "marrowstudio://source/" + encoded + "/" + name},
          {"path", path},
          {"relativePath", relative}};
}

struct Project {
  Json main;
  Json includes = Json::array();
  int completionLine = 0;
  int declarationLine = 0;
  int paddingLine = 0;  // typed into by the Edited benchmarks, away from the requests' lines
};

Project makeProject() {
  Project p;
  std::string text;
  int line = 0;
  auto add = [&](const std::string& s) {
    text += s;
    text += '\n';
    ++line;
  };
  add("@OPTION TARGET c64");
  for (int k = 0; k < kIncludes; ++k) add("@INCLUDE \"lib/part" + std::to_string(k) + ".mbi\"");
  add("@INCLUDE \"hw/{target}.mbi\"");
  add("CONST SCREEN = $0400");
  add("DIM score AS WORD");
  const int body = (kLines - line - 2) / kProcedures - 2;
  for (int n = 0; n < kProcedures; ++n) {
    add("/* procedure " + std::to_string(n) + " */ PROC Step" + std::to_string(n) +
        "(x AS U8, y AS U8)");
    for (int b = 0; b < body; ++b) {
      switch (b % 6) {
        case 0:
          add("  DIM t" + std::to_string(b) + " AS U8 ' scratch");
          break;
        case 1:
          add("  IF x > " + std::to_string(b) + " THEN PRINT \"step " + std::to_string(n) + "\"");
          break;
        case 2:
          add("  Step" + std::to_string((n * 7 + b) % kProcedures) + "(x, y)");
          break;
        case 3:
          add("  POKE SCREEN + y, PartProc" + std::to_string(b % kIncludes) + "_1(x)");
          break;
        case 4:
          add("  score = score + 1 : REM count");
          break;
        default:
          add("  FOR i = 0 TO 10 : NEXT i");
          break;
      }
    }
    add("ENDPROC");
    if (n == kProcedures / 2) p.declarationLine = line - body - 1;
  }
  p.paddingLine = line + 1;
  while (line < kLines - 1) add("' padding");
  p.completionLine = line + 1;
  add("  Ste");
  p.main = source("src/main.mbs", std::move(text));
  for (int k = 0; k < kIncludes; ++k) {
    std::string inc = "' part " + std::to_string(k) + "\n";
    for (int f = 0; f < 10; ++f) {
      inc += "@EXPORT FUNCTION PartProc" + std::to_string(k) + "_" + std::to_string(f) +
             "(a AS U8) AS U8\n  RETURN a + 1\nENDFUNCTION\n";
      inc += "@EXPORT CONST PART" + std::to_string(k) + "_" + std::to_string(f) + " = " +
             std::to_string(f) + "\n";
    }
    p.includes.push_back(source("src/lib/part" + std::to_string(k) + ".mbi", std::move(inc)));
  }
  p.includes.push_back(source("src/hw/c64.mbi", "PROC HwInit\nCONST BORDER = $D020\n"));
  return p;
}

// Built on first use and then shared, so repeated runs of a benchmark do not generate the project
// again.
const Project& project() {
  static const Project p = makeProject();
  return p;
}

Json requestJson(const Json& current, const Json& includes, int lineNumber, int column) {
  return Json{{"current", current},       {"open", Json::array()},
              {"project", includes},      {"includeValues", {{"target", "c64"}}},
              {"lineNumber", lineNumber}, {"column", column}};
}

std::string request(int lineNumber, int column) {
  const Project& p = project();
  return requestJson(p.main, p.includes, lineNumber, column).dump();
}

Json idOnly(const Json& source) { return Json{{"id", source["id"]}}; }

// Typing into the main source's padding line: `variant` 0 or 1 give two edits that each
// change one character, so alternating them changes the text on every request, and the
// worker sends such an edit, not the text.
Json editedMain(int variant) {
  const std::string& text = project().main["content"].get_ref<const std::string&>();
  std::size_t at = 0;
  for (int n = 1; n < project().paddingLine; ++n) at = text.find('\n', at) + 1;
  at += 2;  // ASCII: bytes are UTF-16 units
  return Json{{"id", project().main["id"]},
              {"edit", {{"start", at}, {"end", at + 1}, {"text", variant ? "P" : "p"}}}};
}

// `args` is serialised before the loop, so only the call itself is timed. An answer under 40 bytes
// is taken as a failure, which keeps a quick error from passing as a good time.
void run(benchmark::State& state, const char* call, const std::string& args) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = marrow::core::callApi(call, args);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  if (bytes < 40) state.SkipWithError("the call failed");
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// The session is first given every text in full (as the worker is by its first request);
// then the timed requests alternate between `even` and `odd`.
void runSession(benchmark::State& state, const char* call, const std::string& full,
                const std::string& even, const std::string& odd) {
  marrow::core::language::Session session;
  marrow::core::callLanguage(session, call, full);
  std::size_t bytes = 0;
  std::string error;
  std::size_t k = 0;
  for (auto _ : state) {
    const std::string out = marrow::core::callLanguage(session, call, (k++ & 1) ? odd : even);
    bytes = out.size();
    if (out.compare(0, 11, "{\"ok\":false") == 0) error = out;
    benchmark::DoNotOptimize(out.data());
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

Json includeIds() {
  Json out = Json::array();
  for (const Json& inc : project().includes) out.push_back(idOnly(inc));
  return out;
}

// A request of `call` at a position, as the worker sends it with the texts resident.
void sessionRequest(benchmark::State& state, const char* call, int lineNumber, int column,
                    bool edited) {
  const Project& p = project();
  const std::string full = requestJson(p.main, p.includes, lineNumber, column).dump();
  if (!edited) {
    const std::string ids = requestJson(idOnly(p.main), includeIds(), lineNumber, column).dump();
    runSession(state, call, full, ids, ids);
    return;
  }
  runSession(state, call, full, requestJson(editedMain(0), includeIds(), lineNumber, column).dump(),
             requestJson(editedMain(1), includeIds(), lineNumber, column).dump());
}

void sessionSource(benchmark::State& state, const char* call, bool edited) {
  const Json main = project().main;
  const std::string full = Json{{"source", main}}.dump();
  if (!edited) {
    const std::string ids = Json{{"source", idOnly(main)}}.dump();
    runSession(state, call, full, ids, ids);
    return;
  }
  runSession(state, call, full, Json{{"source", editedMain(0)}}.dump(),
             Json{{"source", editedMain(1)}}.dump());
}

void BM_OutlineAndSymbols(benchmark::State& state) {
  run(state, "languageAnalyse", Json{{"source", project().main}}.dump());
}

// Column 6 is just behind the five characters of "  Ste".
void BM_Completion(benchmark::State& state) {
  run(state, "languageComplete", request(project().completionLine, 6));
}

// Column 30 lies within the name, as Step250 fills columns 26 to 32 of its line.
void BM_FindUsages(benchmark::State& state) {
  // F12 on a procedure declaration: every call of it in the project.
  run(state, "languageGoTo", request(project().declarationLine, 30));
}

// Three lines below the declaration stands the body line for b = 2, "  Step252(x, y)", since (250
// * 7 + 2) % 500 = 252. Column 14 is at its second argument. Changing the order of the body lines
// would move this target.
void BM_SignatureHelp(benchmark::State& state) {
  run(state, "languageSignature", request(project().declarationLine + 3, 14));
}

void BM_SessionUnchanged_OutlineAndSymbols(benchmark::State& state) {
  sessionSource(state, "languageAnalyse", false);
}
void BM_SessionEdited_OutlineAndSymbols(benchmark::State& state) {
  sessionSource(state, "languageAnalyse", true);
}
// The outline the editor shows (the procedure picker: names and lines only).
void BM_ProcedurePicker(benchmark::State& state) {
  run(state, "languageProcedurePicker", Json{{"source", project().main}}.dump());
}
void BM_SessionUnchanged_ProcedurePicker(benchmark::State& state) {
  sessionSource(state, "languageProcedurePicker", false);
}
void BM_SessionEdited_ProcedurePicker(benchmark::State& state) {
  sessionSource(state, "languageProcedurePicker", true);
}
void BM_SessionUnchanged_Completion(benchmark::State& state) {
  sessionRequest(state, "languageComplete", project().completionLine, 6, false);
}
void BM_SessionEdited_Completion(benchmark::State& state) {
  sessionRequest(state, "languageComplete", project().completionLine, 6, true);
}
void BM_SessionUnchanged_FindUsages(benchmark::State& state) {
  sessionRequest(state, "languageGoTo", project().declarationLine, 30, false);
}
void BM_SessionEdited_FindUsages(benchmark::State& state) {
  sessionRequest(state, "languageGoTo", project().declarationLine, 30, true);
}
void BM_SessionEdited_SignatureHelp(benchmark::State& state) {
  sessionRequest(state, "languageSignature", project().declarationLine + 3, 14, true);
}

}  // namespace

BENCHMARK(BM_OutlineAndSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Completion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUsages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignatureHelp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionUnchanged_OutlineAndSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionEdited_OutlineAndSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcedurePicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionUnchanged_ProcedurePicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionEdited_ProcedurePicker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionUnchanged_Completion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionEdited_Completion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionUnchanged_FindUsages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionEdited_FindUsages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionEdited_SignatureHelp)->Unit(benchmark::kMillisecond);
