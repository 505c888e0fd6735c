/*
 * Renders a song to floating-point samples by turning its rows into voices and adding them into
 * one shared buffer. mixVoices walks the grid and gives a note its start, its length up to the
 * next entry in the lane, its instrument and, if there is one, its sample. MixJob holds the song,
 * the voices and the buffer, and mixes a batch of voices per step, so that a caller can report
 * progress or stop in between. Voices with a sample are resampled; the others are generated from a
 * waveform. The sum is clamped once, after the last voice.
 */
#include "marrow/core/music/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "marrow/core/sid/preview.hpp"

namespace marrow::core::music::play {

namespace {

constexpr double kPaulaClock = 3546895;
constexpr double kTick = 0.02;  // an envelope tick
// The level a fade ends at, since an exponential decay does not reach zero itself.
constexpr double kFloor = 0.0001;

// OFF counts as sounding here: it plays nothing but ends the note before it in its lane.
bool sounds(const PlayCell& c) { return c.note && !c.note->empty(); }

// Null also when the id is unknown or the sample has no data; the voice then goes to mixSynth.
const PlaySample* sampleOf(const PlaySong& song, const PlayInstrument* inst) {
  if (!inst || !inst->sample) return nullptr;
  for (const auto& s : song.samples)
    if (s.id == *inst->sample && !s.data.empty()) return &s;
  return nullptr;
}

// The envelope's level (0-1) at the start of each 20 ms tick of a note released at releaseTick; the list ends
// where the voice falls silent for good.
std::vector<float> envelopeLevels(const PlayEnvelope& env, int releaseTick) {
  std::vector<float> out;
  double level = 0;
  bool released = false;
  int tick = 0;
  auto push = [&] {
    if (tick >= releaseTick) released = true;
    out.push_back(static_cast<float>(level / 64));
    ++tick;
  };
  for (int s = 0; s < 4; ++s) {
    const double target = std::clamp(env.levels[static_cast<std::size_t>(s)], 0, 64);
    const int rate = std::max(0, env.rates[static_cast<std::size_t>(s)]);
    if (rate == 0) level = target;
    const double step = rate ? (target - level) / rate : 0;
    // The rate is the number of ticks the stage takes. From 0 to 64 at rate 4 the stored levels
    // are 0, 0.25, 0.5 and 0.75, and 1 is left for whatever comes next.
    for (int i = 0; i < rate; ++i) {
      push();
      level += step;
    }
    // Sets the exact target, free of the rounding the steps have added up.
    level = target;
    if (s == env.sustain)
      while (!released && tick < releaseTick) push();
    // Without a sustain the note ends at its length however far the envelope got.
    if (env.sustain < 0 && tick >= releaseTick) return out;
  }
  if (level > 0)
    while (tick < releaseTick) push();
  // The closing zero gives levelAt something to fade to.
  if (out.empty() || out.back() > 0) out.push_back(0);
  return out;
}

// Levels between ticks are joined linearly so a step does not click.
float levelAt(const std::vector<float>& levels, double t) {
  const double at = t / kTick;
  const auto i = static_cast<std::size_t>(at);
  if (i + 1 >= levels.size()) return levels.empty() ? 0.f : levels.back();
  const double f = at - static_cast<double>(i);
  return static_cast<float>(levels[i] * (1 - f) + levels[i + 1] * f);
}

void mixSynth(const MixVoice& v, std::vector<float>& out, std::size_t limit) {
  const PlayInstrument& inst = *v.instrument;
  // The lower bound keeps the logarithm in decayFactor finite when sustain is 0.
  const double amp = std::min(0.24, std::max(0.02, inst.sustain * 0.3));
  const double rise = std::min(0.05, inst.attack > 0 ? inst.attack : 0.005);
  const double gate = std::max(v.duration * inst.gate, rise);
  const double decayLength = std::max(0.03, v.duration - gate + inst.release);
  const bool envelope = inst.envelope && !inst.envelope->none();
  std::vector<float> levels;
  double end = gate + decayLength;
  if (envelope) {
    // A length of 0.125 s is 6.25 ticks, so the release comes at tick 7.
    levels = envelopeLevels(*inst.envelope, static_cast<int>(std::ceil(v.duration / kTick)));
    end = static_cast<double>(levels.size()) * kTick;
  }
  const auto first = static_cast<std::size_t>(std::lround(v.start * kMixRate));
  // The inner min keeps the unsigned subtraction from wrapping when the voice starts past the
  // limit.
  const auto count = std::min(static_cast<std::size_t>(end * kMixRate), limit - std::min(limit, first));
  // A release can run past the song's last row, so the buffer grows to take it.
  if (out.size() < first + count) out.resize(first + count, 0.f);
  // Multiplied in once per sample, this brings amp down to kFloor over decayLength.
  const double decayFactor = std::exp(std::log(kFloor / amp) / (decayLength * kMixRate));
  const double vibratoStart = std::min(0.7 * v.duration, inst.vibratoDelay * kTick);
  const double vibratoCents = inst.vibratoDepth * 24;
  const double vibratoOmega = 2 * std::numbers::pi * inst.vibratoSpeed;
  const std::vector<int>& arp = inst.arpeggio.empty() ? std::vector<int>{0} : inst.arpeggio;
  std::vector<double> steps;  // phase increment per arpeggio step
  // Note 69 is 440 Hz; dividing by the rate turns cycles per second into cycles per sample.
  for (int semis : arp) steps.push_back(440 * std::exp2((v.note + semis - 69) / 12.0) / kMixRate);
  const int shape = inst.waveform == "triangle" ? 0 : inst.waveform == "pulse" ? 2 : 1;
  // Counted in samples rather than recomputed from the time on every sample: the arpeggio
  // steps every 40 ms, and the vibrato's pitch moves slowly enough to be set every 32 samples.
  const auto arpSamples = static_cast<std::size_t>(0.04 * kMixRate);
  const auto riseEnd = static_cast<std::size_t>(rise * kMixRate), gateEnd = static_cast<std::size_t>(gate * kMixRate);
  const auto vibratoFrom = static_cast<std::size_t>(vibratoStart * kMixRate);
  double phase = 0, decay = amp, inc = steps[0], bend = 1;
  std::size_t arpAt = 0, arpNext = arpSamples;
  float* dst = out.data() + first;
  for (std::size_t i = 0; i < count; ++i) {
    double a;
    if (envelope) a = amp * levelAt(levels, static_cast<double>(i) / kMixRate);
    else if (i < riseEnd) a = amp * static_cast<double>(i) / static_cast<double>(riseEnd);
    else if (i < gateEnd) a = amp;
    else a = (decay *= decayFactor);
    if (i == arpNext) {
      arpAt = (arpAt + 1) % steps.size();
      arpNext += arpSamples;
      inc = steps[arpAt];
    }
    if (vibratoCents > 0 && i > vibratoFrom && (i & 31) == 0)
      bend = std::exp2(vibratoCents * std::sin(vibratoOmega * static_cast<double>(i - vibratoFrom) / kMixRate) / 1200);
    phase += inc * bend;
    if (phase >= 1) phase -= std::floor(phase);
    double wave;
    if (shape == 0) wave = 1 - 4 * std::abs(phase - 0.5);
    else if (shape == 1) wave = 2 * phase - 1;
    else wave = phase < 0.5 ? 1 : -1;
    dst[i] += static_cast<float>(a * wave);
  }
}

void mixSampled(const MixVoice& v, std::vector<float>& out, std::size_t limit) {
  const PlayInstrument& inst = *v.instrument;
  const PlaySample& s = *v.sample;
  // A volume in the cell replaces both the instrument's sustain and the sample's own volume: 32
  // gives a level of 0.5 and so an amp of 0.2.
  const double level = v.volume ? std::clamp(*v.volume, 0, 64) / 64.0 : inst.sustain * std::clamp(s.volume, 0, 64) / 64.0;
  const double amp = std::min(0.3, std::max(0.02, level * 0.4));
  const int period = v.period ? std::clamp(*v.period, 124, 65535) : samplePeriod(s, v.note);
  // Period 428 reads 3546895 / 428, about 8287 bytes a second.
  const double step = kPaulaClock / period / kMixRate;  // sample bytes per output sample
  const auto size = static_cast<double>(s.data.size());
  // A loop that reaches past the data is ignored, and the sample plays once.
  const bool loops = s.loops() && s.loopStartBytes + s.loopLengthBytes <= static_cast<int>(s.data.size());
  const double loopStart = s.loopStartBytes, loopEnd = s.loopStartBytes + s.loopLengthBytes;
  const bool envelope = inst.envelope && !inst.envelope->none();
  std::vector<float> levels;
  const double decayAt = 0.8 * v.duration;
  const double decayLength = std::max(0.03, v.duration - decayAt);
  double end = decayAt + decayLength;
  if (envelope) {
    levels = envelopeLevels(*inst.envelope, static_cast<int>(std::ceil(v.duration / kTick)));
    end = static_cast<double>(levels.size()) * kTick;
  }
  // Without a loop the voice stops where its data ends, even if the note is longer.
  if (!loops) end = std::min(end, size / step / kMixRate);
  const auto first = static_cast<std::size_t>(std::lround(v.start * kMixRate));
  const auto count = std::min(static_cast<std::size_t>(std::max(0.0, end) * kMixRate),
                              limit - std::min(limit, first));
  if (out.size() < first + count) out.resize(first + count, 0.f);
  const double decayFactor = std::exp(std::log(kFloor / amp) / (decayLength * kMixRate));
  double pos = 0, decay = amp;
  float* dst = out.data() + first;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kMixRate;
    double a;
    if (envelope) a = amp * levelAt(levels, t);
    else if (t < 0.005) a = amp * t / 0.005;
    else if (t < decayAt) a = amp;
    else a = (decay *= decayFactor);
    const auto at = static_cast<std::size_t>(pos);
    const double f = pos - static_cast<double>(at);
    std::size_t next = at + 1;
    // What follows the loop's last byte is its first, so the interpolation carries across the
    // seam.
    if (loops && static_cast<double>(next) >= loopEnd) next = static_cast<std::size_t>(loopStart);
    const double x0 = s.data[at] / 128.0;
    const double x1 = next < s.data.size() ? s.data[next] / 128.0 : 0;
    dst[i] += static_cast<float>(a * (x0 + (x1 - x0) * f));
    pos += step;
    // Subtracting the loop's length, rather than jumping to its start, keeps the fraction: in a
    // loop from 60 to 100, position 101.5 becomes 61.5.
    if (loops) {
      while (pos >= loopEnd) pos -= loopEnd - loopStart;
    } else if (pos >= size) {
      break;
    }
  }
}

}  // namespace

// Speed 6 at 125 bpm gives 0.12 s a row.
double rowSeconds(const PlaySong& song) { return song.speed * 2.5 / std::max(1, song.bpm); }

// Voices come out in order of start time, which MixJob::step relies on. They hold pointers to
// samples inside song, so the song must outlive them.
std::vector<MixVoice> mixVoices(const PlaySong& song) {
  const double row = rowSeconds(song);
  const double songEnd = static_cast<double>(song.rows.size()) * row;
  std::vector<MixVoice> voices;
  for (std::size_t r = 0; r < song.rows.size(); ++r)
    for (int lane = 0; lane < 4; ++lane) {
      const auto l = static_cast<std::size_t>(lane);
      const PlayCell& c = song.rows[r][l];
      if (!song.enabled[l] || !sounds(c) || *c.note == "OFF") continue;
      MixVoice v;
      v.row = static_cast<int>(r);
      v.lane = lane;
      v.note = playerNote(*c.note).value_or(60);
      v.start = static_cast<double>(r) * row;
      // A lane plays one note at a time: the next note or OFF in it ends this one, and with
      // neither the note lasts to the end of the song.
      double until = songEnd;
      for (std::size_t n = r + 1; n < song.rows.size(); ++n)
        if (sounds(song.rows[n][l])) {
          until = static_cast<double>(n) * row;
          break;
        }
      v.duration = until - v.start;
      v.instrument = instrumentFor(song, c.instrument);
      if (!v.instrument) continue;
      v.sample = sampleOf(song, v.instrument);
      v.period = c.period;
      v.volume = c.volume;
      voices.push_back(v);
    }
  return voices;
}

// The voices are built from song_, not from the argument, which has been moved from and would
// leave them nothing to point to.
MixJob::MixJob(PlaySong song, double seconds)
    : song_(std::move(song)),
      voices_(mixVoices(song_)),
      seconds_(std::clamp(seconds, 0.0, static_cast<double>(kMaxMixSeconds))),
      limit_(static_cast<std::size_t>(seconds_ * kMixRate)) {
  // Covers the rows alone; the mixing functions lengthen the buffer for tails, up to limit_.
  const double length = std::min(seconds_, static_cast<double>(song_.rows.size()) * rowSeconds(song_));
  samples_.assign(static_cast<std::size_t>(length * kMixRate), 0.f);
}

bool MixJob::step(std::size_t voices) {
  for (std::size_t n = 0; n < voices && next_ < voices_.size(); ++n, ++next_) {
    const MixVoice& v = voices_[next_];
    // Later voices start no earlier than this one, so the first past the cut-off finishes the
    // list.
    if (v.start >= seconds_) {
      next_ = voices_.size();
      break;
    }
    if (v.sample) mixSampled(v, samples_, limit_);
    else mixSynth(v, samples_, limit_);
  }
  // Clamping waits for the last voice, because a sum beyond 1 may come back into range as others
  // are added. done_ keeps further calls from repeating it.
  if (next_ >= voices_.size() && !done_) {
    for (auto& x : samples_) x = std::clamp(x, -1.f, 1.f);
    done_ = true;
  }
  return done_;
}

double MixJob::progress() const {
  // A song without voices counts as finished, which also avoids 0 / 0.
  return voices_.empty() ? 1.0 : static_cast<double>(next_) / static_cast<double>(voices_.size());
}

MixResult mixSong(const PlaySong& song, const MixProgress& progress) {
  MixJob job(song);
  MixResult result;
  while (!job.step(16)) {
    // Asked after each batch of 16 voices. A cancelled result carries no samples, not a partial
    // mix.
    if (progress && !progress(job.progress())) {
      result.cancelled = true;
      return result;
    }
  }
  if (progress) progress(1);
  result.samples = job.samples();
  return result;
}

std::string mixStatus(int rows, int percent) {
  std::string text = "Mixing " + std::to_string(rows) + " rows…";
  // A negative percent leaves the figure out.
  if (percent >= 0) text += " " + std::to_string(percent) + "%";
  return text;
}

std::vector<std::uint8_t> mixWav(const MixResult& mix) { return sid::encodeWav(mix.samples, kMixRate); }

}  // namespace marrow::core::music::play

namespace marrow::core::music {
play::MixResult mixSong(const Song& song, const play::MixProgress& progress) { return play::mixSong(playView(song), progress); }
}  // namespace marrow::core::music
