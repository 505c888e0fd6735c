// The Music Workshop's preview mix: a three-minute four-lane song (1,536 rows at 125 BPM and
// speed 6) mixed as the Workshop previews it, reported as times real time; and the player
// include of the same song for each machine.
#include <benchmark/benchmark.h>

#include "marrow/core/music/mixer.hpp"
#include "marrow/core/music/players.hpp"
#include "marrow/core/music/song.hpp"

namespace {

using namespace marrow::core::music;

// One 64-row pattern played 24 times: a note on every lane every other row, each lane with its
// own default instrument (the lead's vibrato, the chord's arpeggio, the noise hit).
Song threeMinuteSong() {
  Song s = blankSong();
  s.name = "Bench Song";
  Pattern p;
  p.id = 0;
  p.name = "Pattern 00";
  p.rows.assign(64, Row{});
  static const char* kNotes[] = {"C-4", "E-4", "G-4", "A#4", "D-5", "F-3", "A-3", "C-3"};
  for (int r = 0; r < 64; r += 2)
    for (int lane = 0; lane < kLanes; ++lane) {
      Cell& c = p.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(lane)];
      c.note = kNotes[(r / 2 + lane * 3) % 8];
      c.instrument = lane == kLead ? 2 : lane == kBass ? 1 : lane == kHarmony ? 3 : 4;
    }
  s.patterns = {p};
  s.order.assign(24, 0);
  return s;
}

void BM_MusicMixThreeMinuteSong(benchmark::State& state) {
  const Song song = threeMinuteSong();
  const double seconds = static_cast<double>(songRows(song).size()) * rowSeconds(song);
  for (auto _ : state) {
    auto mix = mixSong(song);
    benchmark::DoNotOptimize(mix.samples.data());
  }
  state.counters["song_seconds"] = seconds;
  state.counters["x_realtime"] = benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicMixThreeMinuteSong)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MusicPlayerIncludes(benchmark::State& state) {
  const Song song = threeMinuteSong();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const char* target : {"portable", "atari7800", "amiga", "coco"}) bytes += exportPlayer(song, target, "c64").text.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["include_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MusicPlayerIncludes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
