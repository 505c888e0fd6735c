// The grid tools on the largest grids the workshops paint: a fill over a 512 × 512 map, and one
// stroke segment through core's call table as a screen makes it for each pointer move (the grid
// crosses as JSON both ways, so this is the cost a drag pays per reported position).
#include <benchmark/benchmark.h>

#include "marrow/core/common/api.hpp"
#include "marrow/core/graphics/grid.hpp"

namespace {

using namespace marrow::core;
using namespace marrow::core::graphics;

void BM_GridFill512(benchmark::State& state) {
  for (auto _ : state) {
    Grid g(512, 512);
    // A wall down the middle, so the fill has an edge to follow.
    for (std::size_t r = 0; r < 500; ++r) g.set(r, 256, 1);
    benchmark::DoNotOptimize(fill(g, {0, 0}, 2));
  }
}
BENCHMARK(BM_GridFill512)->Unit(benchmark::kMillisecond);

void BM_GridStrokeSegmentCall(benchmark::State& state) {
  const auto side = static_cast<std::size_t>(state.range(0));
  Json args = {{"cells", Grid(side, side).rows()}, {"tool", "draw"}, {"row", 0}, {"col", 0},
               {"toRow", side - 1}, {"toCol", side / 2}, {"value", 1}};
  const std::string text = args.dump();
  for (auto _ : state) benchmark::DoNotOptimize(callApi("gridApply", text));
}
BENCHMARK(BM_GridStrokeSegmentCall)->Arg(24)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
