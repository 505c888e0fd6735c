// A 4096 × 4096 picture converted into one frame of each machine's sprite (the NES tile, an
// Atari player, a 7800 kernel object at two bits a pixel and an Apple II hi-res bitmap), the
// way the workshops' import does it. e2e/bench/machine-sprites-wasm.mjs times the same in
// core.wasm inside the real app and prints these native figures beside its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "marrow/core/graphics/apple2_graphics.hpp"
#include "marrow/core/graphics/atari7800_sprite.hpp"
#include "marrow/core/graphics/atari8_sprite.hpp"
#include "marrow/core/graphics/machine_sprites.hpp"
#include "marrow/core/graphics/nes_sprite.hpp"

namespace {

using namespace marrow::core;
using namespace marrow::core::graphics;

// A bright disc with a reddish ring on black, as the C64 benchmark draws it.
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

Json spriteOf(const std::string& machine) {
  if (machine == "nes") return nesSpriteJson(newNesSprite());
  if (machine == "atari8") return atariSpriteJson(newAtariSprite());
  if (machine == "atari7800") return atari7800SpriteJson(newAtari7800Sprite(true));
  return apple2GraphicsJson(*apple2FromPreset("hgr-bitmap"));
}

void BM_MachinePicture4096(benchmark::State& state, const std::string& machine) {
  static const auto px = picture(4096);
  const Json sprite = spriteOf(machine);
  for (auto _ : state) {
    auto frame = machinePictureToFrame(machine, sprite, px.data(), px.size(), 4096, 4096);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK_CAPTURE(BM_MachinePicture4096, nes, std::string("nes"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MachinePicture4096, atari8, std::string("atari8"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MachinePicture4096, atari7800, std::string("atari7800"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MachinePicture4096, apple2, std::string("apple2"))->Unit(benchmark::kMillisecond);

}  // namespace
