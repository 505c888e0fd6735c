// Importing each real ProTracker module of the test data, side by side with openmpt123 loading
// and rendering the same module to a WAV file in the same run (openmpt123 also synthesises the
// whole song; the import only converts it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "marrow/core/music/import.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace marrow::core::music;

const fs::path kMods = fs::path(MARROW_TESTDATA_DIR) / "music/mod";
const char* const kModules[] = {
    "circuslinux/hiscreen.mod",     "tecnoballz/high-score.mod",  "circuslinux/hiscore.mod",
    "tecnoballz/area5-game.mod",    "tecnoballz/termigator_reg-zbb.mod", "tecnoballz/fridge-in-space_from_reg-zbb.mod",
    "circuslinux/klovninarki.mod",
};

// A file that cannot be opened yields an empty vector, not an error, because the iterator over a
// failed stream is at its end from the start.
std::vector<std::uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The module is read once, before the timed loop, so disk access stays out of the figure. Counting
// the rows happens inside the loop and is part of the measured time.
void importModule(benchmark::State& state, const char* name) {
  const auto bytes = readFile(kMods / name);
  std::size_t rows = 0;
  for (auto _ : state) {
    ImportResult r = importProTracker(bytes, "bench");
    rows = songRows(r.song).size();
    benchmark::DoNotOptimize(r.song.patterns.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void openmptToWav(benchmark::State& state, const char* name) {
  // The process id keeps two runs at once off each other's file. Iterations of one run share the
  // name, hence --force.
  const std::string wav = (fs::temp_directory_path() / ("marrow-music-bench-" + std::to_string(::getpid()) + ".wav")).string();
  for (auto _ : state) {
    marrow::platform::ProcessOutput out;
    try {
      out = marrow::platform::runProcess({"openmpt123", {"--batch", "-q", "--force", "-o", wav, (kMods / name).string()}, std::nullopt, {}});
    } catch (const std::exception&) {
      // SkipWithError only marks the run as failed; the break is what leaves the loop.
      state.SkipWithError("openmpt123 is not installed");
      break;
    }
    if (!out.status.success()) {
      state.SkipWithError("openmpt123 failed");
      break;
    }
  }
  // The error_code form keeps a missing file, as after a skipped run, from throwing.
  std::error_code ec;
  fs::remove(wav, ec);
}

// The initialiser registers a pair of benchmarks per module during static initialisation. The name
// pointers handed over stay valid because they point at string literals.
const bool kRegistered = [] {
  for (const char* m : kModules) {
    benchmark::RegisterBenchmark((std::string("BM_MusicImportMod/") + m).c_str(), importModule, m)->Unit(benchmark::kMicrosecond);
    // Wall time is measured because the work happens in a child process, whose CPU time is not
    // this process's.
    benchmark::RegisterBenchmark((std::string("BM_Openmpt123ModToWav/") + m).c_str(), openmptToWav, m)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
  return true;
}();

}  // namespace
