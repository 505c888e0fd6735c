// The Charset/Tile Editor's heavy paths: the include for all 256 glyphs (both C64 modes and the
// Atari side), reading a full charset project and a full .64c. e2e/bench/charset-wasm.mjs times
// the export in core.wasm inside the real app and prints these native figures beside its own.
#include <benchmark/benchmark.h>

#include <vector>

#include "marrow/core/graphics/charset.hpp"
#include "marrow/core/graphics/shapes.hpp"

namespace {

using namespace marrow::core::assets;

CharsetProject busy(CharsetSide side, CharsetMode mode) {
  CharsetProject p = newCharsetProject(side);
  p.mode = mode;
  for (std::size_t g = 0; g < kCharsetGlyphs; ++g) {
    std::uint8_t bytes[8];
    for (std::size_t r = 0; r < 8; ++r) bytes[r] = static_cast<std::uint8_t>(g * 31 + r * 17);
    p.glyphs[g] = unpackGlyph(bytes, mode);
  }
  return p;
}

void BM_CharsetInclude256(benchmark::State& state) {
  const auto side = state.range(0) == 2 ? CharsetSide::Atari8 : CharsetSide::C64;
  const auto mode = state.range(0) == 1 ? CharsetMode::Multicolor : CharsetMode::Standard;
  const CharsetProject p = busy(side, mode);
  for (auto _ : state) {
    auto text = charsetInclude(p, {"font.mbi", "font", {0, 255}});
    benchmark::DoNotOptimize(text.data());
  }
}
// 0: C64 standard, 1: C64 multicolour, 2: Atari.
BENCHMARK(BM_CharsetInclude256)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CharsetReadProject(benchmark::State& state) {
  const std::string text = writeCharsetProject(busy(CharsetSide::C64, CharsetMode::Standard));
  for (auto _ : state) {
    auto p = readCharsetProject(text);
    benchmark::DoNotOptimize(p.glyphs.data());
  }
}
BENCHMARK(BM_CharsetReadProject)->Unit(benchmark::kMicrosecond);

void BM_CharsetReadDump256(benchmark::State& state) {
  std::vector<std::uint8_t> dump{0x00, 0x38};
  for (std::size_t i = 0; i < 256 * 8; ++i) dump.push_back(static_cast<std::uint8_t>(i * 13));
  for (auto _ : state) {
    auto d = readCharsetDump(dump.data(), dump.size(), CharsetMode::Standard);
    benchmark::DoNotOptimize(d.glyphs.data());
  }
}
BENCHMARK(BM_CharsetReadDump256)->Unit(benchmark::kMicrosecond);

void BM_ShapesInclude256(benchmark::State& state) {
  ShapeSet set = newShapeSet(ShapeRole::Tiles);
  set.shapes.clear();
  for (std::size_t i = 0; i < 256; ++i) set.shapes.push_back({"TILE " + std::to_string(i % 50), {}});
  for (auto _ : state) {
    auto text = shapesInclude(set, "level.shapes.json");
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ShapesInclude256)->Unit(benchmark::kMicrosecond);

}  // namespace
