// Project listing side by side with `find -printf | sort` over the same generated tree of
// 20,000 files in 2,000 folders. The "ratio" counter is studio time / find time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "files/file_service.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string& generatedProject() {
  static const std::string root = [] {
    const fs::path dir = fs::temp_directory_path() / "marrow-bench-listing";
    if (!fs::exists(dir / "done")) {
      fs::remove_all(dir);
      for (int f = 0; f < 2000; ++f) {
        const fs::path folder = dir / ("area" + std::to_string(f % 20)) / ("folder" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < 10; ++i) {
          std::ofstream(folder / ("file" + std::to_string(i) + ".mbs")) << "PROC MAIN\nENDPROC\n";
        }
      }
      std::ofstream(dir / "bench.marrow") << "{}";
      std::ofstream(dir / "done") << "";
    }
    return dir.string();
  }();
  return root;
}

void BM_ListProjectFileStatesVersusFind(benchmark::State& state) {
  const std::string& root = generatedProject();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto states = marrow::backend::files::listProjectFileStates(root + "/bench.marrow");
    benchmark::DoNotOptimize(states);
    auto t1 = Clock::now();
    // The folder goes in as an argument of the script, never into its text.
    auto find = marrow::platform::runProcess(
        {"/bin/sh", {"-c", "find \"$1\" -type f -printf '%P %T@ %s\\n' | sort", "sh", root}});
    auto t2 = Clock::now();
    if (states.size() != 20002 || find.out.empty()) state.SkipWithError("unexpected tree");
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["find_ms"] = theirs * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_ListProjectFileStatesVersusFind)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
