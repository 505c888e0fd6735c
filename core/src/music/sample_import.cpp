// Recordings as Amiga instruments: RIFF/WAVE (uncompressed PCM) and IFF 8SVX files decoded to
// mono, fitted to what one Paula voice can fetch and replay, normalised to the 8-bit range and
// added to the song as a one-shot sample with an instrument that plays it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "marrow/core/music/import.hpp"

namespace marrow::core::music {
namespace {

// Reads a sound file into mono floats between -1 and 1 with a sample rate, then turns them into
// 8-bit Paula data inside a copy of the song. Both readers walk a list of tagged chunks, tolerate
// a file that ends inside its last one, and throw a plain message that importSampleInstrument
// prefixes with the file name. There the steps depend on their order: the rate is capped first,
// the length is then fitted by lowering the rate further, and the level is raised last, because
// interpolation can change the peak. The final rate gives the sample's home period.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t be32(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::string formatName(int tag) {
  switch (tag) {
    case 0x0002: return "Microsoft ADPCM";
    case 0x0006: return "A-law";
    case 0x0007: return "µ-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0050: return "MPEG audio";
    case 0x0055: return "MP3";
    default: {
      char b[32];
      std::snprintf(b, sizeof b, "format 0x%04X", static_cast<unsigned>(tag));
      return b;
    }
  }
}

std::string fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

std::string baseName(std::string_view path) {
  std::string b(path);
  if (auto s = b.find_last_of("/\\"); s != std::string::npos) b = b.substr(s + 1);
  return b;
}

std::string stemOf(std::string_view path) {
  std::string b = baseName(path);
  // The test d > 0 keeps a name whose sole dot comes first, so .wav stays .wav, while kick.v2.wav
  // becomes kick.v2.
  if (auto d = b.rfind('.'); d != std::string::npos && d > 0) b = b.substr(0, d);
  return b;
}

// Linear interpolation is enough here: the result is 8-bit and at most 28 kHz.
std::vector<float> resample(const std::vector<float>& in, double from, double to) {
  const std::size_t n = static_cast<std::size_t>(std::floor(static_cast<double>(in.size()) * to / from));
  // Non-empty input gives at least one sample. Empty input gives empty output, so the loop, where
  // in.size() - 1 would wrap around, does not run.
  std::vector<float> out(std::max<std::size_t>(n, in.empty() ? 0 : 1));
  const double step = from / to;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double pos = static_cast<double>(i) * step;
    // Both neighbours are held at the last sample, so the tail repeats it instead of reading past
    // the end. From 30000 to 20000 Hz the step is 1.5, and output 3 reads position 4.5, halfway
    // between samples 4 and 5.
    const std::size_t a = std::min(in.size() - 1, static_cast<std::size_t>(pos));
    const std::size_t b = std::min(in.size() - 1, a + 1);
    const double t = pos - static_cast<double>(a);
    out[i] = static_cast<float>(in[a] * (1 - t) + in[b] * t);
  }
  return out;
}

}  // namespace

// The first fmt and data chunks win and may come in either order, since decoding starts after the
// walk. Unknown chunks are stepped over.
Recording readWav(const std::vector<std::uint8_t>& f) {
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(&f[8], "WAVE", 4) != 0)
    throw ImportError("This is not a RIFF/WAVE file.");
  const std::uint8_t* fmt = nullptr;
  std::size_t fmtSize = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t at = 12;
  while (at + 8 <= f.size()) {
    const std::size_t size = le32(&f[at + 4]);
    const std::size_t body = at + 8;
    // A size larger than what is left is cut to the bytes present, so a truncated recording still
    // loads. The loop condition keeps f.size() - body from going below zero.
    const std::size_t available = std::min(size, f.size() - body);
    if (std::memcmp(&f[at], "fmt ", 4) == 0 && !fmt) fmt = &f[body], fmtSize = available;
    else if (std::memcmp(&f[at], "data", 4) == 0 && !data) data = &f[body], dataSize = available;
    if (size > f.size() - body) break;
    // Chunks are padded to even length and the pad byte is not part of size: a 5-byte chunk moves
    // on by 6.
    at = body + size + (size & 1);
  }
  if (!fmt || fmtSize < 16) throw ImportError("The WAV file has no format chunk, so its samples cannot be read.");
  if (!data) throw ImportError("The WAV file has no data chunk.");
  int tag = le16(fmt);
  const int channels = le16(fmt + 2);
  const std::uint32_t rate = le32(fmt + 4);
  const int bits = le16(fmt + 14);
  if (tag == 0xFFFE && fmtSize >= 26) tag = le16(fmt + 24);  // the sub-format's own tag
  if (tag != 1 && tag != 3) throw ImportError("The WAV file is " + formatName(tag) + ", which is compressed. Export it as uncompressed PCM and try again.");
  if (bits % 8 != 0) throw ImportError("The WAV file declares " + std::to_string(bits) + "-bit samples, which is not a whole number of bytes.");
  // Leaves 8, 16, 24 and 32 bits for integers and 32 or 64 for floats, so frameBytes cannot be
  // zero once channels is checked too.
  if ((tag == 1 && (bits < 8 || bits > 32)) || (tag == 3 && bits != 32 && bits != 64))
    throw ImportError("The WAV file declares " + std::to_string(bits) + "-bit samples, which this importer does not read.");
  if (channels < 1 || rate == 0) throw ImportError("The WAV file has no format chunk, so its samples cannot be read.");
  const std::size_t bytes = static_cast<std::size_t>(bits / 8);
  const std::size_t frameBytes = bytes * static_cast<std::size_t>(channels);
  // Integer division drops an incomplete frame at the end.
  const std::size_t frames = dataSize / frameBytes;
  Recording r;
  r.rate = rate;
  r.samples.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) {
      const std::uint8_t* p = data + i * frameBytes + static_cast<std::size_t>(c) * bytes;
      double v;
      if (tag == 3 && bits == 32) {
        float x;
        std::memcpy(&x, p, 4);
        // A NaN would pass through std::clamp and spoil the mix, so non-finite values become
        // silence.
        v = std::isfinite(x) ? x : 0;
      } else if (tag == 3) {
        double x;
        std::memcpy(&x, p, 8);
        v = std::isfinite(x) ? x : 0;
      } else if (bits == 8) {
        // 8-bit WAV samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.99.
        v = (p[0] - 128) / 128.0;
      } else {
        // Little-endian two's complement of any whole-byte width: the top byte carries the sign.
        std::int64_t x = static_cast<std::int8_t>(p[bytes - 1]);
        // The remaining bytes are shifted in from high to low. For 24 bits, the bytes 00 00 80
        // give -8388608, and dividing by 2^23 gives -1.
        for (std::size_t k = bytes - 1; k-- > 0;) x = x << 8 | p[k];
        v = static_cast<double>(x) / static_cast<double>(std::int64_t{1} << (bits - 1));
      }
      // Limited per channel before averaging, so one overdriven channel cannot outweigh the others
      // and the mean stays within -1 to 1.
      sum += std::clamp(v, -1.0, 1.0);
    }
    r.samples[i] = static_cast<float>(sum / channels);
  }
  return r;
}

// Chunk sizes are big-endian here. The last VHDR and CHAN chunks count, but the first BODY does.
Recording read8svx(const std::vector<std::uint8_t>& f) {
  if (f.size() < 12 || std::memcmp(f.data(), "FORM", 4) != 0) throw ImportError("This is not an IFF file.");
  const std::string type(f.begin() + 8, f.begin() + 12);
  if (type == "16SV") throw ImportError("This is a 16SV file. Convert it to 8SVX or WAV and try again.");
  if (type != "8SVX") {
    std::string shown;
    for (char c : type) shown += (c >= 32 && c < 127) ? c : '?';
    throw ImportError("This IFF file is " + shown + ", not an 8SVX sample.");
  }
  const std::uint8_t* vhdr = nullptr;
  const std::uint8_t* body = nullptr;
  std::size_t bodySize = 0;
  // 2 stands for a file without a CHAN chunk; just the value 6 is treated as stereo below.
  std::uint32_t chan = 2;
  std::size_t at = 12;
  while (at + 8 <= f.size()) {
    const std::size_t size = be32(&f[at + 4]);
    const std::size_t start = at + 8;
    const std::size_t available = std::min(size, f.size() - start);
    if (std::memcmp(&f[at], "VHDR", 4) == 0 && available >= 20) vhdr = &f[start];
    else if (std::memcmp(&f[at], "BODY", 4) == 0 && !body) body = &f[start], bodySize = available;
    else if (std::memcmp(&f[at], "CHAN", 4) == 0 && available >= 4) chan = be32(&f[start]);
    if (size > f.size() - start) break;
    at = start + size + (size & 1);
  }
  if (!vhdr) throw ImportError("The 8SVX file has no VHDR chunk, so its sample rate is unknown.");
  if (!body) throw ImportError("The 8SVX file has no BODY chunk.");
  const std::uint32_t oneShot = be32(vhdr), repeat = be32(vhdr + 4);
  const int rate = be16(vhdr + 12);
  const int compression = vhdr[15];
  if (rate == 0) throw ImportError("The 8SVX file has no VHDR chunk, so its sample rate is unknown.");
  std::vector<std::int8_t> raw;
  if (compression == 1) {
    // Fibonacci-delta: a pad byte, the first value, then one delta per nibble.
    static const int deltas[16] = {-34, -21, -13, -8, -5, -3, -2, -1, 0, 1, 2, 3, 5, 8, 13, 21};
    // A shorter body leaves raw empty, which importSampleInstrument reports as a file with no
    // samples.
    if (bodySize >= 2) {
      int v = static_cast<std::int8_t>(body[1]);
      for (std::size_t i = 2; i < bodySize; ++i)
        for (int nib : {body[i] >> 4, body[i] & 15}) {
          // The sum wraps within 8 bits. From 10, the byte 0x9C adds 1 and then 5, giving 11 and
          // 16.
          v = static_cast<std::int8_t>(v + deltas[nib]);
          raw.push_back(static_cast<std::int8_t>(v));
        }
    }
  } else if (compression == 0) {
    raw.assign(reinterpret_cast<const std::int8_t*>(body), reinterpret_cast<const std::int8_t*>(body) + bodySize);
  } else {
    throw ImportError("The 8SVX file uses compression " + std::to_string(compression) + ", which this importer does not read.");
  }
  const bool stereo = chan == 6;
  // The first octave of a multi-octave file is its whole sound; the others are copies.
  std::size_t length = oneShot + repeat ? std::min<std::size_t>(static_cast<std::size_t>(oneShot) + repeat, raw.size()) : raw.size();
  Recording r;
  r.rate = rate;
  if (stereo) {
    // A stereo BODY holds all of the left channel, then all of the right.
    const std::size_t half = raw.size() / 2;
    // half is taken from the full body so the right channel is found at its start even when length
    // is shorter.
    length = std::min(length, half);
    r.samples.resize(length);
    // Dividing by 256 averages the two channels and scales them in one step: 100 and 28 give 0.5.
    for (std::size_t i = 0; i < length; ++i) r.samples[i] = static_cast<float>((raw[i] + raw[half + i]) / 256.0);
  } else {
    r.samples.resize(length);
    for (std::size_t i = 0; i < length; ++i) r.samples[i] = static_cast<float>(raw[i] / 128.0);
  }
  // A loop that starts past the kept data is ignored and one that overruns it is cut: start 1000,
  // repeat 500 and length 1200 give 200. importSampleInstrument does not use the loop.
  if (repeat > 0 && oneShot < length) r.loopStart = static_cast<int>(oneShot), r.loopLength = static_cast<int>(std::min<std::size_t>(repeat, length - oneShot));
  return r;
}

// Takes the song as const and returns a changed copy, so a failure leaves the caller's song as it
// was.
SampleImport importSampleInstrument(const Song& song, std::string_view fileName, const std::vector<std::uint8_t>& bytes, bool amigaProject) {
  const std::string file = baseName(fileName);
  const std::string name = stemOf(fileName);
  auto fail = [&](const std::string& why) -> ImportError { return ImportError("Could not import " + file + ": " + why); };
  if (!amigaProject) throw fail("this project is not an Amiga project.");
  std::string lower = file;
  // std::tolower is undefined for negative values other than EOF, hence the cast for bytes above
  // 127.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](std::string_view s) { return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0; };
  Recording rec;
  try {
    // Content decides before the extension. A file that gets as far as the extension tests lacks
    // both magic words, so its reader will refuse it, with a message suited to the format.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) rec = readWav(bytes);
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "FORM", 4) == 0) rec = read8svx(bytes);
    else if (ends(".wav") || ends(".wave")) rec = readWav(bytes);
    else if (ends(".8svx") || ends(".svx") || ends(".iff")) rec = read8svx(bytes);
    else throw ImportError(file + " is not a WAV or an IFF 8SVX sample, so it cannot be read as an Amiga instrument.");
  } catch (const ImportError& e) {
    throw fail(e.what());
  }
  if (rec.samples.empty()) throw fail(name + " has no samples in it.");
  if (song.instruments.empty()) throw fail("This song has no instruments to base an imported one on.");

  SampleImport out;
  std::vector<float> pcm = std::move(rec.samples);
  double rate = rec.rate;
  if (rate > kPaulaMaxRate) {
    out.notes.push_back("Resampled " + fixed(rate, 0) + " Hz down to 28604 Hz, the fastest Paula can fetch.");
    pcm = resample(pcm, rate, kPaulaMaxRate);
    rate = kPaulaMaxRate;
  }
  if (pcm.size() > static_cast<std::size_t>(kPaulaMaxPassBytes)) {
    const double seconds = static_cast<double>(pcm.size()) / rate;
    // The rate falls in proportion to the overrun, which keeps the duration. 100000 samples at
    // 20000 Hz give 20000 * 65534 / 100000, floored to 13106 Hz, and then 65530 samples.
    const double fit = std::floor(rate * kPaulaMaxPassBytes / static_cast<double>(pcm.size()));
    // Below this a recording keeps little more than its rhythm.
    constexpr double kLowestUsefulRate = 4000;
    // At 4000 Hz, 65534 bytes last about 16.4 s, so longer recordings are refused.
    if (fit < kLowestUsefulRate)
      throw fail(name + " is " + fixed(seconds, 1) + " s (" + std::to_string(pcm.size()) +
                 " bytes), and Paula can replay at most 65534 bytes in one pass - which would mean resampling it to " + fixed(fit, 0) +
                 " Hz. Trim it to a couple of seconds and import it again.");
    pcm = resample(pcm, rate, fit);
    if (pcm.size() > static_cast<std::size_t>(kPaulaMaxPassBytes)) pcm.resize(kPaulaMaxPassBytes);
    rate = fit;
    out.notes.push_back("Resampled to " + fixed(rate, 0) + " Hz so the " + fixed(seconds, 1) + " s sample fits the 65534 bytes one Paula voice can replay.");
  }
  float peak = 0;
  for (float v : pcm) peak = std::max(peak, std::fabs(v));
  double gain = 1;
  // Silence is skipped to avoid dividing by zero, and a peak of 0.99 or more is left as it is. A
  // peak of 0.5 gives gain 2, shown as 6.0 dB.
  if (peak > 0 && peak < 0.99f) {
    gain = 1.0 / peak;
    out.notes.push_back("Normalised by " + fixed(20 * std::log10(gain), 1) + " dB to use the 8-bit range.");
  }
  std::vector<std::int8_t> data(pcm.size());
  // Scaling by 127 keeps the range symmetric: full scale gives -127 or 127, and -128 does not
  // occur.
  for (std::size_t i = 0; i < pcm.size(); ++i) data[i] = static_cast<std::int8_t>(std::lround(std::clamp(pcm[i] * gain, -1.0, 1.0) * 127));

  out.song = song;
  // New ids are one above the highest in use, so gaps are not refilled: 1, 2 and 5 give 6. An
  // empty sample list gives 1.
  int sampleId = 1, instrumentId = 1;
  for (const auto& s : song.amigaSamples) sampleId = std::max(sampleId, s.id + 1);
  for (const auto& i : song.instruments) instrumentId = std::max(instrumentId, i.id + 1);
  AmigaSample sample = makeSample(sampleId, name, data);
  // Paula's period is clock ticks per sample. It is taken from the final rate, after both
  // resampling steps, or the sample would play at the wrong pitch.
  const double period = std::round(kPaulaClock / rate);
  sample.homePeriod = period;
  out.song.amigaSamples.push_back(sample);
  // The song's first instrument supplies whatever is not overwritten here. Envelope, arpeggio and
  // vibrato are cleared so that they do not colour the recording.
  Instrument in = song.instruments.front();
  in.id = instrumentId;
  in.name = name;
  in.sample = sampleId;
  in.envelope.reset();
  in.arpeggio = {0};
  in.vibratoDepth = 0;
  in.gate = 1;
  in.sustain = 1;
  out.song.instruments.push_back(in);
  out.sampleId = sampleId;
  out.instrumentId = instrumentId;
  // Note 60 plays at the home period and an octave up halves it, so a period of four times the
  // minimum gives 60 + 24 = 84. The tiny addend keeps an exact ratio from being floored one note
  // too low.
  const int highest = static_cast<int>(std::floor(60 + 12 * std::log2(period / kPaulaMinPeriod) + 1e-9));
  out.notes.push_back("Imported " + name + ": " + std::to_string(data.size()) + " bytes, " + fixed(static_cast<double>(data.size()) / rate, 2) +
                      " s at " + fixed(rate, 0) + " Hz, one shot.");
  out.notes.push_back("It plays at its recorded speed on middle C (period " + fixed(period, 0) + ") and transposes from there; notes above " +
                      noteName(highest) + " would need a period Paula cannot fetch.");
  return out;
}

}  // namespace marrow::core::music
