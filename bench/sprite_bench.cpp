// The C64 Sprite Workshop's heavy paths: converting a 4096 × 4096 picture into a frame, and
// writing the include for 256 frames. e2e/bench/sprite-wasm.mjs times the same two in
// core.wasm inside the real app and prints these native figures beside its own.
#include <benchmark/benchmark.h>

#include <vector>

#include "marrow/core/graphics/c64_sprite.hpp"
#include "bench_pictures.hpp"

namespace {

using namespace marrow::core::assets;
using marrow::bench::discPicture;

void BM_SpriteImageToFrame4096(benchmark::State& state) {
  const auto px = discPicture(4096);
  for (auto _ : state) {
    auto frame = imageToFrame(px.data(), px.size(), 4096, 4096, SpriteMode::Multicolor);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_SpriteImageToFrame4096)->Unit(benchmark::kMillisecond);

void BM_SpriteInclude256Frames(benchmark::State& state) {
  SpriteProject p = newSpriteProject();
  p.frames.assign(256, blankFrame(SpriteMode::Standard));
  for (std::size_t f = 0; f < p.frames.size(); ++f)
    for (std::size_t r = 0; r < kSpriteRows; ++r) p.frames[f][r][(f + r) % 24] = 1;
  for (auto _ : state) {
    auto text = spriteInclude({{"ship.c64sprite.json", p}});
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_SpriteInclude256Frames)->Unit(benchmark::kMillisecond);

}  // namespace
