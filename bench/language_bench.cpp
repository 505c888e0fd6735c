// The language service's requests on a large project, through the same JSON door core.wasm
// offers the editor: a 20,000-line source with 500 procedures that includes 40 files.
// Each request parses its arguments and analyses every text afresh, as the editor's
// providers do on every keystroke, so the figures include that work.
#include <benchmark/benchmark.h>

#include <string>

#include "marrow/core/api.hpp"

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
};

Project makeProject() {
  Project p;
  std::string text;
  int line = 0;
  // Keeps `line` equal to the 1-based number of the line just added, which the request positions
  // rely on; each string must therefore hold exactly one line.
  auto add = [&](const std::string& s) {
    text += s;
    text += '\n';
    ++line;
  };
  add("@OPTION TARGET c64");
  for (int k = 0; k < kIncludes; ++k) add("@INCLUDE \"lib/part" + std::to_string(k) + ".mbi\"");
  // Resolves to hw/c64.mbi through the includeValues sent by `request`, one include on top of the
  // numbered ones.
  add("@INCLUDE \"hw/{target}.mbi\"");
  add("CONST SCREEN = $0400");
  add("DIM score AS WORD");
  // 44 lines are written by now, so (20000 - 44 - 2) / 500 - 2 = 37 body lines; the last 2 are the
  // PROC and ENDPROC lines. The division rounds down, and padding fills the rest.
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
          // As 7 and 500 share no factor, each `b` that lands here spreads its calls over all
          // procedures once. With b = 2, 8, 14, 20, 26 and 32, every procedure is called six
          // times.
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
    // Steps back from ENDPROC over the body to the PROC line: for procedure 250 that is 9833 - 37
    // - 1 = 9795.
    if (n == kProcedures / 2) p.declarationLine = line - body - 1;
  }
  while (line < kLines - 1) add("' padding");
  // The unfinished word becomes the last line, number 20000.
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

std::string request(int lineNumber, int column) {
  const Project& p = project();
  return Json{{"current", p.main},        {"open", Json::array()},
              {"project", p.includes},    {"includeValues", {{"target", "c64"}}},
              {"lineNumber", lineNumber}, {"column", column}}
      .dump();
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

}  // namespace

BENCHMARK(BM_OutlineAndSymbols)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Completion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUsages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignatureHelp)->Unit(benchmark::kMillisecond);
