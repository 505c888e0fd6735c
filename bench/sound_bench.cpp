// The Sound Editor's preview: a one-second sound of each chip (four steps of 250 ms sweeping
// down, the SID's with filter, vibrato and pulse motion) rendered with its 1.2 s tail to WAV,
// the figure the in-app benchmark (e2e/bench/sound-wasm.mjs) sets core.wasm beside.
#include <benchmark/benchmark.h>

#include "marrow/core/sound/preview.hpp"

namespace {

using namespace marrow::core::sound;

Sound oneSecond(Family family) {
  Sound s = blankSound(family, "Bench");
  s.steps.clear();
  const char* channels[] = {"pulse1", "triangle", "noise", "pulse2"};
  for (int i = 0; i < 4; ++i) {
    Step step;
    step.durationMs = 250;
    step.channel = channels[i];
    step.startHz = 1200 - i * 200;
    step.endHz = 200;
    s.steps.push_back(step);
  }
  auto& p = s.sid.instrument;
  p.filter = true;
  p.vibratoDepth = 30;
  p.pulseModDepth = 600;
  p.gateTicks = 45;
  s.sid.filter.mode = "lowpass";
  return s;
}

void BM_SoundRenderOneSecond(benchmark::State& state) {
  const auto family = static_cast<Family>(state.range(0));
  const Sound s = oneSecond(family);
  for (auto _ : state) {
    auto wav = renderSoundWav(s);
    benchmark::DoNotOptimize(wav.data());
  }
  state.SetLabel(std::string(familyId(family)));
}
BENCHMARK(BM_SoundRenderOneSecond)
    ->Arg(static_cast<int>(Family::C64))
    ->Arg(static_cast<int>(Family::Nes))
    ->Arg(static_cast<int>(Family::Atari7800))
    ->Arg(static_cast<int>(Family::Amiga))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
