// The Music Workshop's preview: a song's note events mixed into one buffer, one voice per event,
// synthesised or replayed from its sample, and encoded as a WAV for the web view to play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "marrow/core/music/players.hpp"

namespace marrow::core::music::play {

inline constexpr int kMixRate = 44100;
// The preview of a longer song stops here rather than asking for gigabytes of audio.
inline constexpr int kMaxMixSeconds = 20 * 60;

// A row lasts speed ticks of 2.5 / bpm seconds, as a tracker counts them.
double rowSeconds(const PlaySong& song);

// One voice of the mix: an enabled lane's note, held until that lane's next note or OFF cell,
// or the song's end.
struct MixVoice {
  int row = 0, lane = 0, note = 60;
  double start = 0, duration = 0;
  std::optional<int> period, volume;  // a module's own, when the cell carries them
  const PlayInstrument* instrument = nullptr;
  const PlaySample* sample = nullptr;  // set when the instrument plays a sample of the song
};
std::vector<MixVoice> mixVoices(const PlaySong& song);

// Called now and then with the share done (0-1); returning false cancels the mix.
using MixProgress = std::function<bool(double)>;

struct MixResult {
  std::vector<float> samples;  // mono, kMixRate
  bool cancelled = false;
};
MixResult mixSong(const PlaySong& song, const MixProgress& progress = {});

// A mix done a few voices at a time, so a worker can report progress and take a cancel
// between steps. It keeps its own copy of the song. `seconds` cuts the mix there: the first
// seconds of a song are mixed on their own so the preview is heard while the rest is mixed.
class MixJob {
 public:
  explicit MixJob(PlaySong song, double seconds = kMaxMixSeconds);
  // Mixes up to `voices` more voices; true once the whole song is mixed.
  bool step(std::size_t voices);
  double progress() const;
  int rows() const { return static_cast<int>(song_.rows.size()); }
  const std::vector<float>& samples() const { return samples_; }

 private:
  PlaySong song_;
  std::vector<MixVoice> voices_;
  std::vector<float> samples_;
  double seconds_;
  std::size_t limit_;
  std::size_t next_ = 0;
  bool done_ = false;
};

// The status texts of a mix in progress: "Mixing <n> rows…", then with " <p>%".
std::string mixStatus(int rows, int percent = -1);

// The mix as a 16-bit WAV.
std::vector<std::uint8_t> mixWav(const MixResult& mix);

}  // namespace marrow::core::music::play

namespace marrow::core::music {
play::MixResult mixSong(const Song& song, const play::MixProgress& progress = {});
}  // namespace marrow::core::music
