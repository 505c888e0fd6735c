// The C64 Sprite Workshop's heavy paths: converting a 4096 × 4096 picture into a frame, and
// writing the include for 256 frames. e2e/bench/sprite-wasm.mjs times the same two in
// core.wasm inside the real app and prints these native figures beside its own.
#include <benchmark/benchmark.h>

#include <vector>

#include "marrow/core/graphics/c64_sprite.hpp"

namespace {

using namespace marrow::core::assets;

// A bright disc with a reddish ring on black: every cell class occurs and the content box is
// smaller than the picture.
std::vector<std::uint8_t> picture(std::size_t side) {
  std::vector<std::uint8_t> px(side * side * 4);
  const double c = side / 2.0, r = side * 0.4;
  for (std::size_t y = 0; y < side; ++y)
    for (std::size_t x = 0; x < side; ++x) {
      const double d = (x - c) * (x - c) + (y - c) * (y - c);
      std::uint8_t* p = &px[(y * side + x) * 4];
      p[3] = 255;
      if (d < r * r * 0.5) p[0] = p[1] = p[2] = 230;
      else if (d < r * r) p[0] = 200, p[1] = 60, p[2] = 40;
    }
  return px;
}

void BM_SpriteImageToFrame4096(benchmark::State& state) {
  const auto px = picture(4096);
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
