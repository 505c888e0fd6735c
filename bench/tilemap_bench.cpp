// The tile-map editors' heavy paths on the largest maps: the NES attribute repair and export of
// a full 256 × 120 map in which every 2 × 2 group is in conflict, the C64 export of 160 × 100,
// reading the NES file back, and what a stroke's commit asks of the map held in core (its cells
// sent as pairs, then the attribute check). e2e/bench/tilemap-wasm.mjs times the same in
// core.wasm inside the real app and prints these native figures beside its own.
#include <benchmark/benchmark.h>

#include "marrow/core/graphics/c64_tilemap.hpp"
#include "marrow/core/graphics/nes_tilemap.hpp"
#include "marrow/core/graphics/tilemap_session.hpp"

namespace {

using namespace marrow::core::graphics;

// Every group holds palettes 1, 2 and 0: the repair has work in all 7,680 groups.
NesTileMap fullNesMap() {
  NesTileMap map = newNesTileMap("Bench");
  resizeNesMap(map, 256, 120);
  auto& g = map.layers[0].grid;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) g.at(x, y) = (x + y) % 3 == 0 ? 2 : (x + y) % 3 == 1 ? 3 : 1;
  return map;
}

void BM_NesRepairFullMap(benchmark::State& state) {
  const NesTileMap map = fullNesMap();
  for (auto _ : state) {
    NesTileMap copy = map;
    benchmark::DoNotOptimize(repairNesPalettes(copy).groups);
  }
}
BENCHMARK(BM_NesRepairFullMap)->Unit(benchmark::kMillisecond);

void BM_NesExportFullMap(benchmark::State& state) {
  const NesTileMap map = fullNesMap();
  for (auto _ : state) benchmark::DoNotOptimize(nesTileMapExport(map).text.size());
}
BENCHMARK(BM_NesExportFullMap)->Unit(benchmark::kMillisecond);

void BM_NesReadFullMap(benchmark::State& state) {
  const std::string text = writeNesTileMap(fullNesMap());
  for (auto _ : state) benchmark::DoNotOptimize(readNesTileMap(text).metatiles.size());
}
BENCHMARK(BM_NesReadFullMap)->Unit(benchmark::kMillisecond);

// A 200-cell stroke across the held map, then the check the editor shows.
void BM_NesHeldStrokeAndCheck(benchmark::State& state) {
  HeldTileMap held = fullNesMap();
  std::vector<std::int32_t> pairs;
  for (int k = 0; k < 200; ++k) pairs.insert(pairs.end(), {(k * 120 / 200) * 256 + k, 1});
  for (auto _ : state) {
    putCells(held, pairs);
    const auto& map = std::get<NesTileMap>(held);
    benchmark::DoNotOptimize(nesConflictCount(map));
    benchmark::DoNotOptimize(nesAttributeBytes(map).size());
  }
}
BENCHMARK(BM_NesHeldStrokeAndCheck)->Unit(benchmark::kMillisecond);

void BM_C64ExportFullMap(benchmark::State& state) {
  C64TileMap map = newC64TileMap("Bench");
  resizeC64Map(map, 160, 100);
  for (std::size_t i = 0; i < map.layers[0].grid.cells.size(); ++i) map.layers[0].grid.cells[i] = static_cast<int>(i % 3);
  for (auto _ : state) benchmark::DoNotOptimize(c64TileMapInclude(map).size());
}
BENCHMARK(BM_C64ExportFullMap)->Unit(benchmark::kMillisecond);

}  // namespace
