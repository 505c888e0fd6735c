/*
 * Renders a tune to audio samples for listening, words the messages about long songs and packs
 * samples as a WAV. Control runs from renderSlice, which mixes blocks and passes them through the
 * output stage, to mixSample, which starts rows, moves the voices and applies filter and gain.
 * Oscillators, envelopes and filters carry state from sample to sample, so samples have to be made
 * once each and in order. The length of the output buffer serves as the clock.
 */
#include "marrow/core/sid/preview.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrow::core::sid {

// At the 44,100 samples a second named in the dialog text, 60 seconds come to 2,646,000 * 3 * 4 =
// 31,752,000 bytes.
double previewBufferBytes(double seconds) { return std::ceil(seconds * kPreviewRate) * 3 * 4; }

namespace {

// Buffer sizes are in binary megabytes, as the 64 MB limit is, rounded to the nearest.
std::string megabytes(double bytes) { return std::to_string(static_cast<long long>(std::llround(bytes / (1024.0 * 1024.0)))); }

std::string minutesOneDecimal(double seconds) {
  // A tenth of a minute is six seconds, so 200 seconds round to 33 tenths and print as 3.3.
  const long long tenths = std::llround(seconds / 6);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string minutesAndSeconds(double seconds) {
  // Rounding comes before the split so that 119.6 seconds print as 2:00 and not as 1:60.
  const long long whole = std::llround(seconds);
  const long long s = whole % 60;
  return std::to_string(whole / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

}  // namespace

PreviewPlan previewPlan(double seconds) {
  PreviewPlan plan;
  plan.bytes = previewBufferBytes(seconds);
  plan.isLong = plan.bytes > kLongPreviewBytes;
  // A short song returns with its message texts unset; a size exactly at the limit still counts as
  // short.
  if (!plan.isLong) return plan;
  const std::string mb = megabytes(plan.bytes);
  const std::string minutes = minutesOneDecimal(seconds);
  plan.dialogText = "The song is " + minutesAndSeconds(seconds) + " long, and the preview holds it as about " + mb + " MB of sample buffers.";
  plan.explanation =
      "The preview keeps 44,100 samples a second for each of three voices, at four bytes a sample: 529 KB for each "
      "second of music, all of it held while the song plays.";
  plan.longStatus = "This song is " + minutes + " minutes long - about " + mb + " MB of preview buffers. It can play the first 2 minutes.";
  plan.cappedStatus = "Playing the first 2 minutes of " + minutes + " minutes - the rest of the song is not rendered.";
  return plan;
}

std::string renderStatus(double seconds, std::optional<int> percent) {
  std::string extra;
  // Minutes are rounded up, so 61 seconds are announced as 2 min.
  if (seconds >= 60) extra += " " + std::to_string(static_cast<long long>(std::ceil(seconds / 60))) + " min";
  const double bytes = previewBufferBytes(seconds);
  if (bytes >= 32.0 * 1024 * 1024) extra += " · ~" + megabytes(bytes) + " MB audio buffers";
  const std::string done = percent ? " " + std::to_string(*percent) + "%" : "";
  return "Rendering SID preview…" + done + extra + " This may take a moment.";
}

PreviewRenderer::PreviewRenderer(const Tune& tune, const PreviewOptions& options)
    : tune_(tune), timing_(timing(tune)), refresh_(refreshRate(tune.ntsc())), fallbackHz_(options.fallbackHz),
      stage_(tune.model) {
  // A pattern number outside the list leaves rows_ empty and ends in the same error as a song
  // without rows.
  if (options.pattern) {
    if (*options.pattern >= 0 && *options.pattern < static_cast<int>(tune_.patterns.size()))
      rows_ = tune_.patterns[*options.pattern].rows;
  } else {
    rows_ = songRows(tune_);
  }
  if (rows_.empty()) throw TuneError("Add an enabled pattern with rows before playing");
  double seconds = rows_.size() * timing_.rowSeconds;
  if (options.seconds) seconds = std::min(seconds, std::max(0.0, *options.seconds));
  total_ = static_cast<std::size_t>(std::ceil(seconds * kPreviewRate));
  out_.reserve(total_);
  // The routing scan covers just the rows that can be heard, plus one to spare, so a filtered note
  // beyond a time limit does not affect the preview. Routing is then fixed per voice for the whole
  // render.
  const std::size_t renderedRows = std::min(rows_.size(), static_cast<std::size_t>(std::ceil(seconds / timing_.rowSeconds)) + 1);
  for (std::size_t r = 0; r < renderedRows; ++r)
    for (int v = 0; v < 3; ++v) {
      const Cell& c = rows_[r][v];
      if (c.note && *c.note != "OFF" && tune_.patch(c.instrument).filter) routed_[v] = true;
    }
  filterOn_ = tune_.filter.mode != "off";
  filterType_ = biquadTypeForMode(tune_.filter.mode);
  biquad_.configure(filterType_, cornerFrequency(tune_.model, tune_.filter.cutoff), filterQ(tune_.filter.resonance), kPreviewRate);
  // A voice routed to the filter while the filter mode is off has no path to the output, so its
  // gain is zero, as for a disabled voice.
  for (int v = 0; v < 3; ++v) gain_[v] = (!tune_.voiceEnabled[v] || (routed_[v] && !filterOn_)) ? 0 : 1;
}

// Runs when mixSample meets a new row. Effects are read before the checks below, so an F command
// still moves the cutoff on a disabled voice, and a cell without a note can bend the note already
// sounding. When several voices carry F, the first one wins.
void PreviewRenderer::startRow(int row, double time) {
  const Row& cells = rows_[row];
  bool cutoffMoved = false;
  for (int v = 0; v < 3; ++v) {
    Voice& voice = voices_[v];
    const Cell& c = cells[v];
    voice.effect = parseEffect(c.effect);
    if (voice.effect.command == 'F' && !cutoffMoved && filterOn_) {
      cutoffMoved = true;
      biquad_.configure(filterType_, cornerFrequency(tune_.model, voice.effect.param() * 8), filterQ(tune_.filter.resonance), kPreviewRate);
    }
    if (!tune_.voiceEnabled[v]) {
      voice.gated = false;
      continue;
    }
    if (!c.note) continue;
    if (*c.note == "OFF") {
      voice.gated = false;
      continue;
    }
    auto number = noteNumber(*c.note);
    if (!number) continue;
    const Patch& p = tune_.patch(c.instrument);
    // The subtraction yields an index, which requires patch() to return an element of
    // tune_.instruments itself.
    voice.patch = static_cast<int>(&p - tune_.instruments.data());
    voice.note = *number;
    voice.noteStart = time;
    voice.waveform = waveformBits(p.waveform).value_or(kPulse);
    voice.waveIndex = 0;
    voice.gated = true;
    voice.env.set(p.attack, p.decay, p.sustain, p.release);
    voice.env.gateOn();
    voice.gateOpen = true;
    const int gate = machineGateTicks(tune_, p);
    // A gate as long as the row or longer stays open until an OFF or another note. A shorter one
    // closes by time: 3 ticks at a refresh of 50 last 0.06 seconds.
    voice.gateClose = gate >= timing_.hardwareSpeed ? INFINITY : time + gate / refresh_;
  }
}

double PreviewRenderer::voiceFrequency(int v, double time, int tick) {
  Voice& voice = voices_[v];
  if (!voice.note || voice.patch < 0) return fallbackHz_;
  const Patch& p = tune_.instruments[voice.patch];
  int offset = 0;
  if (voice.effect.command == 'A') {
    const int arp[3] = {0, voice.effect.x, voice.effect.y};
    // At a rate of 2, ticks 0 and 1 play the note, 2 and 3 add x, and 4 and 5 add y. The effect
    // takes the place of the instrument's own arpeggio.
    offset = arp[(tick / std::max(1, p.arpeggioRate)) % 3];
  } else if (!p.arpeggio.empty()) {
    offset = p.arpeggio[(tick / std::max(1, p.arpeggioRate)) % p.arpeggio.size()];
  }
  const int pitched = *voice.note + offset;
  // The pitch is recomputed only when the note changes, since this method runs for each voice on
  // each sample.
  if (pitched != voice.pitchNote) {
    voice.pitchNote = pitched;
    voice.pitch = notePitch(pitched, tune_.tuningCents.value_or(0));
  }
  const double pitch = voice.pitch;
  double hz = pitch;
  double depth = p.vibratoDepth, speed = p.vibratoSpeed;
  if (voice.effect.command == 'V') depth = 3.0 * voice.effect.x, speed = std::max(1, voice.effect.y);
  if (depth > 0 && tick >= p.vibratoDelay) hz *= std::exp2(std::sin(2 * std::numbers::pi * speed * time) * depth / 1200);
  if (voice.effect.command == 'U' || voice.effect.command == 'D') {
    const double rowStart = currentRow_ * timing_.rowSeconds;
    const double fraction = std::clamp((time - rowStart) / timing_.rowSeconds, 0.0, 1.0);
    // The slide is measured in register units and reaches the parameter times speed - 1 at the
    // row's end. A parameter of 16 at speed 6 is 40 units halfway. Multiplying by pitch / reg
    // turns units into hertz.
    const double units = voice.effect.param() * fraction * (timing_.hardwareSpeed - 1);
    const int reg = std::max(1, frequencyRegister(pitch, tune_.ntsc()));
    hz += (voice.effect.command == 'U' ? 1 : -1) * units * pitch / reg;
  }
  return std::max(0.0, hz);
}

bool PreviewRenderer::renderSlice(std::size_t samples) {
  const std::size_t end = std::min(total_, out_.size() + samples);
  // The mix is made a block at a time and the output stage then runs over the whole block.
  constexpr std::size_t kBlock = 256;
  std::array<double, kBlock> mixed, shaped;
  while (out_.size() < end) {
    const std::size_t block = std::min(kBlock, end - out_.size());
    // out_ does not grow until the block is finished, so its size plus i is the true sample index.
    for (std::size_t i = 0; i < block; ++i) mixed[i] = mixSample(out_.size() + i);
    stage_.processBlock(mixed.data(), shaped.data(), block);
    for (std::size_t i = 0; i < block; ++i) out_.push_back(static_cast<float>(shaped[i] * 0.8));
  }
  return done();
}

double PreviewRenderer::mixSample(std::size_t index) {
  const double dt = 1.0 / kPreviewRate;
  {
    const double time = static_cast<double>(index) / kPreviewRate;
    // The small addition keeps a time that falls a rounding error short of a row boundary from
    // landing in the previous row.
    const int row = std::min(static_cast<int>(rows_.size()) - 1, static_cast<int>(std::floor(time / timing_.rowSeconds + 1e-9)));
    if (row != currentRow_) {
      currentRow_ = row;
      startRow(row, time);
    }
    std::array<int, 3> ticks{};
    for (int v = 0; v < 3; ++v) {
      ticks[v] = static_cast<int>(std::floor((time - voices_[v].noteStart) / timing_.tickSeconds + 1e-9));
      voices_[v].osc.advance(voiceFrequency(v, time, ticks[v]), kPreviewRate);
    }
    // All oscillators move first and their wraps are copied before any reset, so one voice's reset
    // cannot change what the next voice sees. The source is the voice before: 2 drives 0, 0 drives
    // 1 and 1 drives 2.
    std::array<bool, 3> wrapped{};
    for (int v = 0; v < 3; ++v) wrapped[v] = voices_[v].osc.wrapped;
    for (int v = 0; v < 3; ++v) {
      Voice& voice = voices_[v];
      if (voice.patch >= 0 && tune_.instruments[voice.patch].sync && wrapped[(v + 2) % 3]) voice.osc.syncReset();
    }
    double filtered = 0, direct = 0;
    for (int v = 0; v < 3; ++v) {
      Voice& voice = voices_[v];
      const Patch* p = voice.patch >= 0 ? &tune_.instruments[voice.patch] : nullptr;
      double wave = -1;
      if (p) {
        const int tick = ticks[v];
        // The loop catches up when several steps have fallen due, so the last due step sets the
        // waveform.
        while (voice.waveIndex < p->waveTable.size() && tick >= p->waveTable[voice.waveIndex].tick)
          voice.waveform = waveformBits(p->waveTable[voice.waveIndex++].waveform).value_or(0);
        const double motion = p->pulseModDepth ? std::sin(voice.pulsePhase) * p->pulseModDepth : 0.0;
        const double threshold = std::clamp((p->pulseWidth + motion) / 4095.0, 0.02, 0.98);
        voice.pulsePhase += 2 * std::numbers::pi * p->pulseModSpeed / kPreviewRate;
        wave = voice.osc.sample(voice.waveform, threshold, p->ringMod, voices_[(v + 2) % 3].osc);
      } else {
        wave = voice.osc.sample(0, 0.5, false, voices_[(v + 2) % 3].osc);
      }
      const bool open = voice.gated && time < voice.gateClose;
      // The release is triggered just on the change from open to closed, and before the envelope
      // steps for this sample.
      if (voice.gateOpen && !open) voice.env.gateOff();
      voice.gateOpen = open;
      const double level = voice.env.step(dt);
      const double x = wave * level * 0.22;
      // This high-pass removes the constant part of the signal; at 44,100 samples a second its
      // corner is near 4 Hz. It also runs for muted voices, as the gain is applied afterwards.
      const double y = x - voice.dcX + 0.99944 * voice.dcY;
      voice.dcX = x, voice.dcY = y;
      const double s = std::clamp(y, -1.0, 1.0) * gain_[v];
      if (routed_[v] && filterOn_) filtered += s;
      else direct += s;
    }
    return direct + (filterOn_ ? biquad_.process(filtered) : 0);
  }
}

std::vector<float> renderPreview(const Tune& tune, const PreviewOptions& options) {
  PreviewRenderer r(tune, options);
  while (!r.renderSlice()) {
  }
  return r.takeSamples();
}

// Writes 16-bit stereo PCM with the one input channel copied to both sides, hence four bytes per
// sample. The size at the front is the data plus 36, which is the whole file without its first
// eight bytes.
std::vector<std::uint8_t> encodeWav(const std::vector<float>& samples, int sampleRate) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  text("RIFF");
  u32(36 + dataBytes);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(2);
  u32(static_cast<std::uint32_t>(sampleRate));
  u32(static_cast<std::uint32_t>(sampleRate) * 4);
  u16(4);
  u16(16);
  text("data");
  u32(dataBytes);
  // The frames are written in place: a push per byte costs more than the samples' arithmetic.
  const std::size_t head = out.size();
  out.resize(head + dataBytes);
  std::uint8_t* at = out.data() + head;
  for (float f : samples) {
    const double s = std::clamp(static_cast<double>(f), -1.0, 1.0);
    // The two scales map -1 to -32768 and 1 to 32767; using 32768 for both would overflow at the
    // top.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s < 0 ? s * 32768 : s * 32767));
    const std::uint8_t lo = static_cast<std::uint8_t>(v), hi = static_cast<std::uint8_t>(v >> 8);
    at[0] = lo, at[1] = hi, at[2] = lo, at[3] = hi;
    at += 4;
  }
  return out;
}

}  // namespace marrow::core::sid
