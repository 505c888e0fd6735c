// The preview: one chip's three voices clocked sample by sample from the tune's rows, mixed
// through the filter and the output stage, rendered in slices so a screen can render two
// seconds a frame; and the 16-bit stereo WAV that plays it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "marrow/core/sid/envelope.hpp"
#include "marrow/core/sid/filter.hpp"
#include "marrow/core/sid/oscillator.hpp"
#include "marrow/core/sid/output_stage.hpp"
#include "marrow/core/sid/tune.hpp"

namespace marrow::core::sid {

inline constexpr int kPreviewRate = 44100;
inline constexpr int kSliceSamples = 88200;

struct PreviewOptions {
  std::optional<int> pattern;      // a pattern's index in the list; the song when absent
  std::optional<double> seconds;   // at most this long
  double fallbackHz = 0;           // a voice without a note (130.81 for an audition)
};

// What ceil(seconds * 44100) samples of three voices cost in four-byte sample buffers.
double previewBufferBytes(double seconds);

// A song whose buffers would pass 64 MB is offered its first two minutes instead.
inline constexpr double kLongPreviewBytes = 64.0 * 1024 * 1024;
inline constexpr double kCappedPreviewSeconds = 120;

// What the screen says of a song's preview before it renders: whether it is long, and the
// dialog's and the status line's words when it is.
struct PreviewPlan {
  double bytes = 0;
  bool isLong = false;
  std::string dialogText;     // "The song is m:ss long, ..."
  std::string explanation;    // where the figure comes from
  std::string longStatus;     // shown with the dialog
  std::string cappedStatus;   // shown once the first two minutes play
};
PreviewPlan previewPlan(double seconds);

// The status while `seconds` of preview render; `percent` once the first slice is in.
std::string renderStatus(double seconds, std::optional<int> percent);

class PreviewRenderer {
 public:
  // Throws TuneError("Add an enabled pattern with rows before playing") when there is nothing.
  PreviewRenderer(const Tune& tune, const PreviewOptions& options = {});

  // Renders up to `samples` more; returns true when the whole preview is done.
  bool renderSlice(std::size_t samples = kSliceSamples);
  bool done() const { return out_.size() >= total_; }
  double progress() const { return total_ ? static_cast<double>(out_.size()) / total_ : 1; }
  std::size_t totalSamples() const { return total_; }
  const std::vector<float>& samples() const { return out_; }
  std::vector<float> takeSamples() { return std::move(out_); }  // leaves the renderer empty

 private:
  struct Voice {
    Oscillator osc;
    Envelope env;
    int patch = -1;  // index in the tune's patches
    std::optional<int> note;
    double noteStart = 0;
    int waveform = 0;
    std::size_t waveIndex = 0;
    double pulsePhase = 0;
    double gateClose = 0;
    bool gated = false;
    bool gateOpen = false;
    double dcX = 0, dcY = 0;
    Effect effect;
    int pitchNote = -1000;  // the note whose pitch is cached
    double pitch = 0;
  };
  void startRow(int row, double time);
  double voiceFrequency(int v, double time, int tick);  // tick: whole ticks since the note started
  double mixSample(std::size_t index);  // the voices mixed and filtered, before the output stage

  Tune tune_;
  std::vector<Row> rows_;
  Timing timing_;
  double refresh_;
  double fallbackHz_;
  std::size_t total_;
  std::vector<float> out_;
  std::array<Voice, 3> voices_;
  std::array<bool, 3> routed_{};
  std::array<double, 3> gain_{};
  bool filterOn_;
  Biquad biquad_;
  BiquadType filterType_;
  OutputStage stage_;
  int currentRow_ = -1;
};

// Renders a whole preview at once.
std::vector<float> renderPreview(const Tune& tune, const PreviewOptions& options = {});

// 16-bit stereo at 44100 Hz, both channels equal.
std::vector<std::uint8_t> encodeWav(const std::vector<float>& samples, int sampleRate = kPreviewRate);

}  // namespace marrow::core::sid
