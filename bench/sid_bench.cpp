// The SID engine: rendering a three-voice song with filter (reported as times real time), and
// capturing 12,000 frames of a .sid player side by side with sidplayfp rendering the same tune
// for the same length to a WAV file (sidplayfp also synthesises the audio; the capture does not).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "marrow/core/common/api.hpp"
#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/preview.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace marrow::core::sid;

// Plays its whole 12,000 frames: no loop and no silence to stop the capture early.
const fs::path kTune = fs::path(MARROW_TESTDATA_DIR) / "tunes/sid/Tales_of_Mystery_end_tune.sid";

std::vector<std::uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void BM_SidRenderSongWithFilter(benchmark::State& state) {
  Tune tune = demoTune();  // three voices, low-pass filter, arpeggio, vibrato, wave programs
  const double seconds = 20;
  for (auto _ : state) {
    auto samples = renderPreview(tune, {std::nullopt, seconds, 0});
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SidRenderSongWithFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the workshop's crash keeping costs the window each time it looks at an edited tune: the
// three-minute demo through the file's own writer, arguments and answer as JSON text.
void BM_SidTuneWriteCall(benchmark::State& state) {
  const std::string args = "{\"tune\":" + writeTune(demoTune()) + "}";
  for (auto _ : state) {
    auto out = marrow::core::callApi("sidTuneWrite", args);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SidTuneWriteCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SidCapture12000Frames(benchmark::State& state) {
  const auto bytes = readFile(kTune);
  std::size_t frames = 0;
  for (auto _ : state) {
    Capture c = captureSid(bytes, {12000, 60, false});
    frames = c.frames.size();
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_SidCapture12000Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SidplayfpSameLengthToWav(benchmark::State& state) {
  const std::string wav = (fs::temp_directory_path() / ("marrow-sid-bench-" + std::to_string(::getpid()) + ".wav")).string();
  for (auto _ : state) {
    marrow::platform::ProcessOutput out;
    try {
      // 12,000 frames of a PAL tune are 240 seconds.
      out = marrow::platform::runProcess({"sidplayfp", {"-q", "-w" + wav, "-t240", kTune.string()}, std::nullopt, {}});
    } catch (const std::exception& e) {
      state.SkipWithError("sidplayfp is not installed");
      break;
    }
    if (!out.status.success()) {
      state.SkipWithError("sidplayfp failed");
      break;
    }
  }
  std::error_code ec;
  fs::remove(wav, ec);
}
BENCHMARK(BM_SidplayfpSameLengthToWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
