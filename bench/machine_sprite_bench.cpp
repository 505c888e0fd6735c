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
#include "bench_pictures.hpp"

namespace {

using namespace marrow::core;
using namespace marrow::core::graphics;

using marrow::bench::discPicture;

Json spriteOf(const std::string& machine) {
  if (machine == "nes") return nesSpriteJson(newNesSprite());
  if (machine == "atari8") return atariSpriteJson(newAtariSprite());
  if (machine == "atari7800") return atari7800SpriteJson(newAtari7800Sprite(true));
  return apple2GraphicsJson(*apple2FromPreset("hgr-bitmap"));
}

void BM_MachinePicture4096(benchmark::State& state, const std::string& machine) {
  static const auto px = discPicture(4096);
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
