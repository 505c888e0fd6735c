// Project search side by side with grep and ripgrep over one generated project of about 3,000
// source and text files (about 150 MB), looking for a word that occurs in a handful of lines.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/search.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace {

namespace fs = std::filesystem;
using marrow::backend::files::searchProjectFiles;

// Times three ways of finding one rare word in the same generated folder tree: the project search
// in-process, and grep and ripgrep as child processes. The benchmarks share a single corpus, built
// on first use and kept until the program exits, so no timed loop includes writing files. Each run
// reports throughput against the corpus's text size, and the extension list below limits all of
// the searches to the same file types.
const std::vector<std::string> kExtensions = {"mbs", "mbi", "txt", "md"};
constexpr const char* kRare = "Quetzalcoatl";

// Created once per run and removed when the benchmarks end.
class SearchCorpus {
 public:
  SearchCorpus() {
    // The process id in the name keeps two runs at the same time from sharing, and then deleting,
    // one folder.
    root_ = fs::path(marrow::platform::tempFolder()) / ("marrow-search-bench-" + std::to_string(::getpid()));
    // The fixed seed gives the same text on every run, so results stay comparable.
    std::mt19937 rng(42);
    const std::vector<std::string> words = {
        "PRINT", "POKE",  "PEEK",   "GOSUB", "RETURN", "sprite", "score",  "DIM",   "AS",
        "U8",    "FOR",   "NEXT",   "IF",    "THEN",   "ELSE",   "ENDIF",  "x",     "y",
        "=",     "+",     "1",      "255",   "$D020",  "colour", "Ärger",  "señal", "naïve",
        "wait",  "frame", "border", "PROC",  "ENDPROC", "' note", "player", "alien", "bomb"};
    const char* exts[] = {"mbs", "mbi", "txt", "md"};
    std::size_t total = 0;
    for (int f = 0; f < 3000; ++f) {
      const fs::path dir = root_ / ("dir" + std::to_string(f % 40)) / ("sub" + std::to_string(f % 7));
      fs::create_directories(dir);
      std::string text;
      // Between 30,000 and 69,999 bytes, about 50 KB on average, which over 3,000 files makes the
      // 150 MB.
      const std::size_t target = 30'000 + rng() % 40'000;
      while (text.size() < target) {
        const int n = 3 + static_cast<int>(rng() % 12);
        text += "    ";
        for (int w = 0; w < n; ++w) {
          text += words[rng() % words.size()];
          text += ' ';
        }
        text += '\n';
      }
      // True for files 17, 617, 1217, 1817 and 2417, so five lines hold the word. Each of those
      // numbers leaves 1 when divided by 4, so all five are .mbi files.
      if (f % 600 == 17) text += "    ' the " + std::string(kRare) + " easter egg\n";
      total += text.size();
      std::ofstream(dir / ("file" + std::to_string(f) + "." + exts[f % 4]), std::ios::binary) << text;
    }
    // Files the search must pass over: other extensions and a hidden folder.
    fs::create_directories(root_ / ".git");
    // It has a listed extension and holds the word, so only its hidden folder sets it apart.
    std::ofstream(root_ / ".git" / "pack.txt") << kRare << "\n";
    std::ofstream(root_ / "image.bin") << std::string(1 << 20, 'x');
    std::ofstream(root_ / "game.marrow") << "{}\n";
    bytes_ = total;
  }
  ~SearchCorpus() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string root() const { return root_.string(); }
  std::size_t bytes() const { return bytes_; }

 private:
  fs::path root_;
  std::size_t bytes_ = 0;
};

const SearchCorpus& corpus() {
  static const SearchCorpus c;
  return c;
}

// The caller supplies the program and its options; the word and the folder are appended in that
// order, as both tools expect. The corpus is fetched before the loop, so building it is not timed.
void runTool(benchmark::State& state, std::vector<std::string> args) {
  const auto& c = corpus();
  args.push_back(kRare);
  args.push_back(c.root());
  marrow::platform::ProcessSpec invocation;
  invocation.program = args.front();
  invocation.args.assign(args.begin() + 1, args.end());
  for (auto _ : state) {
    const auto out = marrow::platform::runProcess(invocation);
    benchmark::DoNotOptimize(out.out.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes()));
}

std::vector<std::string> withIncludes(std::vector<std::string> args, const std::string& flag) {
  for (const auto& e : kExtensions) args.push_back(flag + "*." + e);
  return args;
}

void BM_Search_Studio(benchmark::State& state) {
  const auto& c = corpus();
  const bool matchCase = state.range(0) != 0;
  std::uint32_t total = 0;
  for (auto _ : state) {
    const auto r = searchProjectFiles(c.root() + "/game.marrow", kRare, matchCase, kExtensions);
    // Overwritten on each pass, so the counter shows one search's total and not a sum over
    // iterations.
    total = r.total;
  }
  state.counters["lines"] = total;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes()));
}
BENCHMARK(BM_Search_Studio)->ArgName("matchCase")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Search_Grep(benchmark::State& state) {
  runTool(state, withIncludes({"grep", "-rnF"}, "--include="));
}
// Real time matters here because the work happens in a child process, which this thread's CPU time
// leaves out.
BENCHMARK(BM_Search_Grep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Search_GrepIgnoreCase(benchmark::State& state) {
  runTool(state, withIncludes({"grep", "-rniF"}, "--include="));
}
BENCHMARK(BM_Search_GrepIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Search_Ripgrep(benchmark::State& state) {
  // Held to one thread with -j1, since ripgrep otherwise searches in parallel.
  runTool(state, withIncludes({"rg", "-j1", "-nF"}, "--glob="));
}
BENCHMARK(BM_Search_Ripgrep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
