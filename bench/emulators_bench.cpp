// The emulator scan side by side with `find <root> -maxdepth 5 -type f` over one generated tree
// of 100,000 entries, five levels deep, with a few emulators in it; and how quickly a scan
// answers once cancel_emulator_scan sets the flag (read the median).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "emulators/catalogue.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace {

namespace fs = std::filesystem;
using namespace marrow::backend::emulators;

// Ten folders per level down to level four (11,110 folders), files at level five and the
// rest spread over the upper levels: 100,000 entries in all.
class EmulatorTree {
 public:
  EmulatorTree() {
    root_ = fs::path(marrow::platform::tempFolder()) / ("marrow-emulator-bench-" + std::to_string(::getpid()));
    std::size_t entries = 0;
    std::vector<fs::path> leaves;
    std::vector<fs::path> level{root_};
    for (int depth = 1; depth <= 4; ++depth) {
      std::vector<fs::path> next;
      for (const auto& parent : level) {
        for (int i = 0; i < 10; ++i) {
          next.push_back(parent / ("d" + std::to_string(i)));
          fs::create_directories(next.back());
          ++entries;
        }
      }
      level = std::move(next);
    }
    std::size_t n = 0;
    while (entries < 100'000) {
      const fs::path& folder = level[n % level.size()];
      std::ofstream(folder / ("data" + std::to_string(n) + ".bin")) << "x";
      ++entries;
      ++n;
    }
    // A few emulators among them.
    std::ofstream(level[17] / "mame") << "";
    std::ofstream(level[4242] / "x64sc") << "";
    std::ofstream(level[9000] / "fceux") << "";
    fs::create_directories(root_ / "d3" / "Stella.app" / "Contents" / "MacOS");
    std::ofstream(root_ / "d3" / "Stella.app" / "Contents" / "MacOS" / "Stella") << "";
  }
  ~EmulatorTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

const EmulatorTree& tree() {
  static const EmulatorTree t;
  return t;
}

void BM_EmulatorScan_Studio(benchmark::State& state) {
  const std::vector<std::string> roots{tree().root()};
  std::atomic<bool> flag{false};
  std::size_t families = 0;
  for (auto _ : state) families = scanEmulators(roots, flag).scans.size();
  state.counters["families"] = static_cast<double>(families);
}
BENCHMARK(BM_EmulatorScan_Studio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmulatorScan_Find(benchmark::State& state) {
  // The listing goes to /dev/null so that find is not charged for a pipe the studio never has.
  const marrow::platform::ProcessSpec invocation{
      "/bin/sh", {"-c", "find \"$1\" -maxdepth 5 -type f >/dev/null", "sh", tree().root()}, {}, {}};
  for (auto _ : state) benchmark::DoNotOptimize(marrow::platform::runProcess(invocation).status.code);
}
BENCHMARK(BM_EmulatorScan_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

// From setting the flag, 5 to 25 ms into a scan, until the scan has answered.
void BM_EmulatorScan_CancelToAnswer(benchmark::State& state) {
  const std::vector<std::string> roots{tree().root()};
  std::mt19937 rng(7);
  for (auto _ : state) {
    std::atomic<bool> flag{false};
    std::atomic<bool> started{false};
    std::chrono::steady_clock::time_point answered;
    std::thread scan([&] {
      started = true;
      benchmark::DoNotOptimize(scanEmulators(roots, flag).cancelled);
      answered = std::chrono::steady_clock::now();
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 20));
    const auto cancelled = std::chrono::steady_clock::now();
    flag = true;
    scan.join();
    state.SetIterationTime(std::chrono::duration<double>(answered - cancelled).count());
  }
}
BENCHMARK(BM_EmulatorScan_CancelToAnswer)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
