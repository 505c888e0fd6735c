// The toolchain report with empty settings on this machine: every place the compiler, the six
// VASM builds, NASM and the emulators may be is searched, and each tool found is asked once.
#include <benchmark/benchmark.h>

#include "toolchain/tool_report.hpp"

namespace {

void BM_CheckTools_EmptySettings(benchmark::State& state) {
  const marrow::backend::toolchain::ToolSettings empty;
  std::size_t ready = 0;
  for (auto _ : state) {
    ready = 0;
    for (const auto& check : marrow::backend::toolchain::checkTools(empty)) ready += check.status == "ready";
  }
  state.counters["ready"] = static_cast<double>(ready);
}
BENCHMARK(BM_CheckTools_EmptySettings)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
