// ProTracker modules (and the 15-sample Soundtracker layout before them) into the four lanes:
// channel n plays lane n, module patterns stay patterns, the samples the song plays become
// Amiga samples with their loops, volumes and finetunes, and every note keeps the period and
// channel volume the module gave it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "marrow/core/music/import.hpp"

namespace marrow::core::music {
namespace {

// Decodes a module held in memory into a Song plus a list of warnings. The signature, or a
// plausibility test when there is none, picks the byte layout; sample headers and the order table
// are read next, and the highest pattern number then tells where the sample data starts. The order
// list is walked four times: to find where patterns end, to time the song, to collect the samples
// in use, and to convert cells. The later walks rely on the pattern lengths found by the first.
// Unusable input leaves through refuse, which throws, while tolerable losses become warnings.
[[noreturn]] void refuse(const std::string& why) { throw ImportError("Could not convert ProTracker module: " + why); }

// One sample header, with sizes in bytes rather than the words the module stores. dataAt stays 0
// until the pattern count is known, and lengthBytes is later cut to what the file really holds.
struct ModSample {
  std::string name;
  int lengthBytes = 0, finetune = 0, volume = 64, loopStart = 0, loopLength = 0;
  std::size_t dataAt = 0;
};

// The defaults describe the 31-sample layout: a 20-byte title and 31 headers of 30 bytes put the
// song length at 20 + 930 = 950, and the 128 order bytes from 952 end at the signature at 1080.
// With 15 headers the length sits at 470 and, with no signature, patterns start at 600.
struct Layout {
  int samples = 31;
  int channels = 4;
  std::size_t songLengthAt = 950, orderAt = 952, patternsAt = 1084;
};

// Returns 0 for an unknown signature, which makes the caller try the older layout. Expects four
// characters, since it indexes sig[3]. Counts are read from the text: 6CHN gives 6, 12CH gives 12
// and TDZ3 gives 3.
int channelsOfSignature(const std::string& sig) {
  static const std::map<std::string, int> known{{"M.K.", 4}, {"M!K!", 4}, {"M&K!", 4}, {"FLT4", 4}, {"4CHN", 4},
                                                {"N.T.", 4}, {"FLT8", 8}, {"OKTA", 8}, {"OCTA", 8}, {"CD81", 8}};
  if (auto it = known.find(sig); it != known.end()) return it->second;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(sig[0]) && sig.substr(1) == "CHN" && sig[0] != '0') return sig[0] - '0';
  if (digit(sig[0]) && digit(sig[1]) && sig.substr(2) == "CH") {
    int n = (sig[0] - '0') * 10 + (sig[1] - '0');
    if (n >= 1 && n <= 32) return n;
  }
  if (sig.substr(0, 3) == "TDZ" && sig[3] >= '1' && sig[3] <= '9') return sig[3] - '0';
  return 0;
}

std::string cleanText(const std::uint8_t* p, std::size_t n) {
  std::string s;
  // The field ends at its first zero byte or after n bytes, so no terminator is needed.
  // Unprintable bytes become spaces, which lets the trimming below remove them at either end.
  for (std::size_t i = 0; i < n && p[i]; ++i) s += (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// The 15-sample layout has no signature, so it is recognised by being plausible.
bool plausibleSoundtracker(const std::vector<std::uint8_t>& f) {
  // 600 bytes cover the reads below: the last order byte is at 472 + 127 = 599.
  if (f.size() < 600) return false;
  const int length = f[470];
  if (length < 1 || length > 128) return false;
  for (int i = 0; i < 128; ++i)
    if (f[472 + i] > 63) return false;
  for (int s = 0; s < 15; ++s) {
    const std::uint8_t* h = &f[20 + 30 * s];
    if (h[25] > 64) return false;
    for (int c = 0; c < 22; ++c)
      if (h[c] && (h[c] < 32 || h[c] > 126)) return false;
  }
  return true;
}

// Only the first and last entries are read here, as the bounds beyond which a note counts as off
// the table.
constexpr std::array<int, 36> kStandardPeriods{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                               428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                               214, 202, 190, 180, 169, 160, 151, 143, 135, 127, 120, 113};

// The note a period names: note 48 is period 856, an octave a halving.
int noteOfPeriod(int period) { return 48 + static_cast<int>(std::lround(12 * std::log2(856.0 / period))); }

std::string hex2(int v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02X", v & 0xff);
  return b;
}

// An empty string means there is nothing to report. The parameter matters just for effect E, whose
// high nibble selects the sub-command, so E93 is reported as a retrigger.
const char* effectName(int effect, int param) {
  switch (effect) {
    case 0x5: return "5xy (tone portamento with volume slide)";
    case 0x6: return "6xy (vibrato with volume slide)";
    case 0x7: return "7xy (tremolo)";
    case 0x8: return "8xx (panning)";
    case 0x9: return "9xx (sample offset)";
    case 0xA: return "Axy (volume slide)";
    case 0xB: return "Bxx (position jump)";
    case 0xC: return "Cxx (volume change without a note)";
    case 0xE:
      switch (param >> 4) {
        case 0x0: return "E0x (filter)";
        case 0x1: return "E1x (fine slide up)";
        case 0x2: return "E2x (fine slide down)";
        case 0x3: return "E3x (glissando)";
        case 0x4: return "E4x (vibrato waveform)";
        case 0x5: return "E5x (finetune)";
        case 0x6: return "E6x (pattern loop)";
        case 0x7: return "E7x (tremolo waveform)";
        case 0x8: return "E8x (panning)";
        case 0x9: return "E9x (retrigger)";
        case 0xA: return "EAx (fine volume slide up)";
        case 0xB: return "EBx (fine volume slide down)";
        case 0xC: return "ECx (delayed note cut)";
        case 0xD: return "EDx (note delay)";
        case 0xE: return "EEx (pattern delay)";
        default: return "EFx (invert loop)";
      }
    default: return "";
  }
}

}  // namespace

// The stem is used just when the module's title is blank.
ImportResult importProTracker(const std::vector<std::uint8_t>& f, std::string_view stem) {
  if (f.size() < 600) refuse("This file is too short to be a ProTracker module.");
  if (f.size() >= 17 && std::string(f.begin(), f.begin() + 17) == "Extended Module: ")
    refuse("This is a FastTracker 2 module (.xm), not a ProTracker module, although its name ends in .mod.");
  Layout layout;
  int declaredChannels = 0;
  // The signature occupies bytes 1080 to 1083. Shorter files skip this and can still pass as the
  // 15-sample layout.
  if (f.size() >= 1084) declaredChannels = channelsOfSignature(std::string(f.begin() + 1080, f.begin() + 1084));
  if (declaredChannels) {
    layout.channels = declaredChannels;
  } else if (plausibleSoundtracker(f)) {
    layout = Layout{15, 4, 470, 472, 600};
  } else if (f.size() < 1084) {
    refuse("This file is too short to be a ProTracker module.");
  } else {
    refuse("This is not a ProTracker module: it has no signature a module tracker writes.");
  }

  ImportResult out;
  auto warn = [&](const std::string& w) {
    if (std::find(out.warnings.begin(), out.warnings.end(), w) == out.warnings.end()) out.warnings.push_back(w);
  };
  // Channels past the fourth still count for cell addressing, pattern ends and timing; their notes
  // are what is left out.
  if (layout.channels > 4)
    warn("The module declares " + std::to_string(layout.channels) +
         " channels; only the first four were converted, because Paula has four voices.");

  std::vector<ModSample> samples(static_cast<std::size_t>(layout.samples));
  for (int i = 0; i < layout.samples; ++i) {
    const std::uint8_t* h = &f[20 + 30 * static_cast<std::size_t>(i)];
    ModSample& s = samples[static_cast<std::size_t>(i)];
    s.name = cleanText(h, 22);
    // Lengths are big-endian counts of 16-bit words: bytes 0x10 0x00 give 4096 words, or 8192
    // bytes.
    s.lengthBytes = (h[22] << 8 | h[23]) * 2;
    // The finetune is a signed nibble: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    const int fine = h[24] & 15;
    s.finetune = fine > 7 ? fine - 16 : fine;
    s.volume = std::min<int>(h[25], 64);
    s.loopStart = (h[26] << 8 | h[27]) * 2;
    s.loopLength = (h[28] << 8 | h[29]) * 2;
    // Soundtracker stored the loop start in bytes, not words.
    if (layout.samples == 15) s.loopStart /= 2;
  }

  const int songLength = std::min<int>(f[layout.songLengthAt], 128);
  if (songLength == 0) refuse("This module has an empty order table, so there is nothing to play.");
  const int restart = f[layout.songLengthAt + 1];
  std::vector<int> order;
  int stored = 0;
  // The whole table is scanned, past the song length too, because patterns named there are still
  // stored and push the sample data further on.
  for (int i = 0; i < 128; ++i) {
    const int p = f[layout.orderAt + static_cast<std::size_t>(i)];
    stored = std::max(stored, p + 1);
    if (i < songLength) order.push_back(p);
  }
  const std::size_t patternBytes = 64u * static_cast<std::size_t>(layout.channels) * 4u;
  // This check is what lets cellAt read the patterns in the order without bounds tests.
  if (layout.patternsAt + static_cast<std::size_t>(stored) * patternBytes > f.size())
    refuse("This module names more patterns than the file contains; it is truncated.");
  if (order.size() > 256) {
    order.resize(256);
    warn("The song is longer than 256 patterns and was cut there.");
  }
  // Sample data follows the last stored pattern, in header order. If 12 is the highest number, 13
  // four-channel patterns of 1024 bytes give 1084 + 13312 = 14396.
  std::size_t at = layout.patternsAt + static_cast<std::size_t>(stored) * patternBytes;
  for (auto& s : samples) {
    s.dataAt = at;
    const std::size_t available = at < f.size() ? f.size() - at : 0;
    // Advances by the declared length before it is cut, so later samples keep their positions.
    // Once at passes the end of the file, the remaining samples get length 0 and count as absent.
    at += static_cast<std::size_t>(s.lengthBytes);
    // A file that ends inside its sample data keeps the part that is there.
    s.lengthBytes = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(s.lengthBytes), available));
  }

  // Rows are stored one after another with their channels side by side, 4 bytes a cell. With four
  // channels and 31 samples, pattern 2, row 3, channel 1 is at 1084 + 2048 + 13 * 4 = 3184.
  auto cellAt = [&](int pattern, int row, int channel) {
    return &f[layout.patternsAt + static_cast<std::size_t>(pattern) * patternBytes +
              (static_cast<std::size_t>(row) * static_cast<std::size_t>(layout.channels) + static_cast<std::size_t>(channel)) * 4];
  };
  // A pattern ends at its first break or jump: the song moves on to the next order there.
  // Pattern numbers are bytes, so flat tables keep this cheap on large modules.
  std::array<int, 256> patternRows{};
  // Set when the row that ends the pattern holds a Dxx. A Bxx alone shortens the pattern without
  // setting it.
  std::array<bool, 256> hasBreak{};
  for (int p : order) {
    // A measured pattern has at least one row, so zero means not measured yet.
    if (patternRows[static_cast<std::size_t>(p)]) continue;
    int rows = 64;
    bool broke = false;
    // The outer loop stops after the first row that ends the pattern, but that row is read to its
    // last channel, so a break beside a jump is still noticed. A break on row 15 leaves 16 rows.
    for (int r = 0; r < 64 && rows == 64; ++r)
      for (int c = 0; c < layout.channels; ++c) {
        const int effect = cellAt(p, r, c)[2] & 15;
        if (effect == 0xD || effect == 0xB) {
          rows = r + 1;
          broke = broke || effect == 0xD;
        }
      }
    patternRows[static_cast<std::size_t>(p)] = rows;
    hasBreak[static_cast<std::size_t>(p)] = broke;
  }

  // Timing: the module's speed and tempo through the song as played, so the song's single
  // speed and tempo give it the module's length.
  int speed = 6, tempo = 125;
  bool sawTiming = false;
  double seconds = 0;
  long totalRows = 0;
  std::array<double, 32> rowsAtSpeed{};
  int breaks = 0;
  // Repeated order entries are walked again here, because speed and tempo carry over from whatever
  // played before.
  for (int p : order) {
    if (hasBreak[static_cast<std::size_t>(p)]) ++breaks;
    for (int r = 0; r < patternRows[static_cast<std::size_t>(p)]; ++r) {
      const int oldTempo = tempo;
      int delay = 0;
      for (int c = 0; c < layout.channels; ++c) {
        const std::uint8_t* cell = cellAt(p, r, c);
        const int effect = cell[2] & 15, param = cell[3];
        // Parameters below 32 set the ticks per row and the rest set the tempo: F06 is speed 6,
        // F7D is tempo 125.
        if (effect == 0xF && param > 0) {
          sawTiming = true;
          if (param < 32) speed = param;
          else tempo = param;
        }
        if (effect == 0xE && (param >> 4) == 0xE) delay = std::max(delay, param & 15);
      }
      // A tempo change takes effect after the row's first tick.
      const double row = 2.5 / oldTempo + (speed - 1) * 2.5 / tempo;
      // At speed 6 and tempo 125 a row lasts 6 * 0.02 = 0.12 s. A pattern delay of 2 plays it for
      // three times as long, 0.36 s.
      seconds += row * (1 + delay);
      rowsAtSpeed[static_cast<std::size_t>(speed)] += 1 + delay;
      // A delayed row counts once here although its time counts in full, so delays lower the final
      // tempo instead of adding rows.
      ++totalRows;
    }
  }

  // The samples the song plays, renumbered from 1 in module order.
  std::set<int> used;
  for (int p : order)
    for (int r = 0; r < patternRows[static_cast<std::size_t>(p)]; ++r)
      for (int c = 0; c < std::min(4, layout.channels); ++c) {
        const std::uint8_t* cell = cellAt(p, r, c);
        // The sample number is split over two high nibbles: 0x10 in the first byte and 0x1 at the
        // top of the third make 17.
        const int s = (cell[0] & 0xF0) | (cell[2] >> 4);
        if (s >= 1 && s <= layout.samples && samples[static_cast<std::size_t>(s - 1)].lengthBytes > 0) used.insert(s);
      }
  // Maps a module sample number to its imported id, with 0 for not imported. Entry 0 stays 0 for
  // channels that have named no sample yet.
  std::array<int, 32> instrumentOf{};
  Song& song = out.song;
  song.name = cleanText(&f[0], 20);
  if (song.name.empty()) song.name = stem.empty() ? "ProTracker module" : std::string(stem);
  song.author = "Imported from ProTracker";
  song.loop = true;
  // With no sample in use, the song keeps the instruments it was constructed with.
  if (!used.empty()) {
    song.instruments.clear();
    std::size_t sampleBytesTotal = 0;
    for (int s : used) {
      const ModSample& m = samples[static_cast<std::size_t>(s - 1)];
      // Sample and instrument share one id, counted from 1 without gaps, so module samples 3 and 7
      // become 1 and 2.
      const int id = static_cast<int>(song.amigaSamples.size()) + 1;
      instrumentOf[static_cast<std::size_t>(s)] = id;
      std::vector<std::int8_t> bytes(f.begin() + static_cast<long>(m.dataAt), f.begin() + static_cast<long>(m.dataAt) + m.lengthBytes);
      AmigaSample a = makeSample(id, m.name.empty() ? "Sample " + std::to_string(s) : m.name, bytes);
      a.volume = m.volume;
      a.finetune = m.finetune;
      // A loop of one word or less is how a module marks a one-shot sample. A loop running past
      // the data is shortened: start 1000 and length 3000 in 3500 bytes leaves 2500.
      if (m.loopLength > 2 && m.loopStart < m.lengthBytes) {
        a.loopStartBytes = m.loopStart;
        a.loopLengthBytes = std::min(m.loopLength, m.lengthBytes - m.loopStart);
      }
      sampleBytesTotal += bytes.size() + bytes.size() % 2;
      song.amigaSamples.push_back(std::move(a));
      Instrument in = baseInstrument(id, m.name.empty() ? "Sample " + std::to_string(s) : m.name);
      in.sample = id;
      in.sustain = m.volume / 64.0;
      in.gate = 1;
      in.attack = 0;
      in.release = 0.05;
      song.instruments.push_back(std::move(in));
    }
    bool unused = false;
    for (int i = 0; i < layout.samples; ++i)
      if (samples[static_cast<std::size_t>(i)].lengthBytes > 2 && !used.count(i + 1)) unused = true;
    if (unused) warn("Only the samples the song actually plays were imported; unused slots were left behind.");
    (void)sampleBytesTotal;
  }

  if (restart > 0 && restart < songLength)
    warn("The module's restart position (order " + std::to_string(restart) + ") is not used; the whole song loops instead.");

  // Cells.
  std::set<std::string> dropped;
  // The set filters repeats, while this vector keeps the order in which effects were met for the
  // warning text.
  std::vector<std::string> droppedOrder;
  auto drop = [&](int effect, int param) {
    std::string name = effectName(effect, param);
    if (!name.empty() && dropped.insert(name).second) droppedOrder.push_back(name);
  };
  bool anyNote = false, offTable = false;
  // Channel state carries across rows and patterns, since a note may rely on a sample or volume
  // set earlier. A pattern is converted once, so what it inherits comes from its first place in
  // the order.
  std::array<int, 4> channelSample{0, 0, 0, 0};
  std::array<int, 4> channelVolume{64, 64, 64, 64};
  std::array<bool, 256> converted{};
  for (int p : order) {
    if (std::exchange(converted[static_cast<std::size_t>(p)], true)) continue;
    Pattern pattern;
    pattern.id = p;
    pattern.name = defaultPatternName(p);
    // Sizing the pattern to its played rows is what carries out a break, so Dxx needs no effect of
    // its own below.
    pattern.rows.resize(static_cast<std::size_t>(patternRows[static_cast<std::size_t>(p)]));
    for (int r = 0; r < patternRows[static_cast<std::size_t>(p)]; ++r) {
      for (int c = 0; c < layout.channels; ++c) {
        const std::uint8_t* raw = cellAt(p, r, c);
        const int sample = (raw[0] & 0xF0) | (raw[2] >> 4);
        // The period is 12 bits wide: 0x3 and 0x58 make 0x358, or 856.
        const int period = (raw[0] & 0x0F) << 8 | raw[1];
        const int effect = raw[2] & 15, param = raw[3];
        if (c >= 4) continue;
        Cell& cell = pattern.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        // A sample number resets the channel to that sample's volume even when the row has no
        // note.
        if (sample >= 1 && sample <= layout.samples) {
          channelSample[c] = sample;
          channelVolume[c] = samples[static_cast<std::size_t>(sample - 1)].volume;
        }
        // Applied after the sample's own volume so that a Cxx on the same row wins: a sample at 64
        // with C20 plays at 32.
        if (effect == 0xC) channelVolume[c] = std::min(param, 64);
        const int instrument = instrumentOf[static_cast<std::size_t>(channelSample[c])];
        // Imported ids start at 1, so 0 means no match and falls back to instrument 1.
        cell.instrument = instrument ? instrument : 1;
        if (period > 0) {
          anyNote = true;
          cell.note = noteName(std::clamp(noteOfPeriod(period), 12, 119));
          cell.period = period;
          cell.volume = channelVolume[c];
          // Two units of slack are allowed, so a period below 111 or above 858 counts as outside.
          if (period < kStandardPeriods.back() - 2 || period > kStandardPeriods.front() + 2) offTable = true;
        }
        switch (effect) {
          case 0x0:
            if (param) cell.effect = "A" + hex2(param);
            break;
          case 0x1: cell.effect = "U" + hex2(param); break;
          case 0x2: cell.effect = "D" + hex2(param); break;
          case 0x3: cell.effect = "P" + hex2(param); break;
          case 0x4: cell.effect = "V" + hex2(param); break;
          case 0xC:
            // With a note, the volume already went into cell.volume. Without one it is dropped
            // from this row, but channelVolume keeps it for later notes.
            if (period == 0) drop(effect, param);
            break;
          case 0xD: break;
          case 0xF:
            if (param > 0) cell.effect = (param < 32 ? "S" : "T") + hex2(param);
            break;
          case 0xE:
            // A cut at tick 0 silences the row at once, so it replaces a note set above. Cuts at
            // later ticks are dropped.
            if (param == 0xC0) {
              cell.note = "OFF";
              cell.period.reset();
              cell.volume.reset();
            } else {
              drop(effect, param);
            }
            break;
          // Bxx lands here: it has already shortened the pattern, but its target is not followed,
          // so it is listed as dropped.
          default: drop(effect, param);
        }
      }
    }
    song.patterns.push_back(std::move(pattern));
  }
  std::sort(song.patterns.begin(), song.patterns.end(), [](const Pattern& a, const Pattern& b) { return a.id < b.id; });
  song.order = order;

  // One speed and tempo for the whole song: the speed most rows play at, and the tempo that
  // makes the song as long as the module.
  int bestSpeed = 6;
  double most = -1;
  // The strict comparison lets the lower speed win a tie.
  for (int s = 1; s < 32; ++s)
    if (const double n = rowsAtSpeed[static_cast<std::size_t>(s)]; n > 0 && n > most) most = n, bestSpeed = s;
  // A row lasts 2.5 * speed / bpm seconds, solved here for bpm. 64 rows in 7.68 s at speed 6 give
  // 2.5 * 6 * 64 / 7.68 = 125.
  auto bpmFor = [&](int s) { return totalRows > 0 && seconds > 0 ? 2.5 * s * static_cast<double>(totalRows) / seconds : 125.0; };
  int chosen = std::clamp(bestSpeed, 1, 16);
  if (bpmFor(chosen) < 30 || bpmFor(chosen) > 300) {
    for (int s = 1; s <= 16; ++s)
      if (bpmFor(s) >= 30 && bpmFor(s) <= 300 && std::abs(s - bestSpeed) < std::abs(chosen - bestSpeed)) chosen = s;
  }
  song.speed = chosen;
  song.bpm = static_cast<int>(std::clamp(std::round(bpmFor(chosen)), 30.0, 300.0));
  if (!sawTiming) warn("No speed or tempo command was found, so the default 6 / 125 BPM was used.");
  // Counts plays, not patterns: one broken pattern listed three times in the order counts as
  // three.
  if (breaks > 0)
    warn(std::to_string(breaks) + " pattern break(s) are honoured: the pattern ends there and the song moves to the next order, as the module asks.");
  if (!droppedOrder.empty()) {
    std::string list;
    for (const auto& d : droppedOrder) list += (list.empty() ? "" : ", ") + d;
    warn("Effects with no equivalent here were dropped: " + list + ".");
  }
  if (anyNote)
    warn("The module's own periods and channel volumes are carried on the notes, so a tune tuned off the standard table and a sliced recording's dynamics both survive.");
  if (offTable)
    warn("Some notes sit outside the standard period table; the note column names the nearest note, but each one plays at the module's own period.");
  if (used.empty()) {
    warn("The module names no samples, so its notes play the editor's default patch.");
  } else {
    std::size_t total = 0;
    // Odd lengths are rounded up to a whole word, and the total below to a whole KB, so 1025 bytes
    // are reported as 2 KB.
    for (const auto& a : song.amigaSamples) total += static_cast<std::size_t>(a.lengthBytes + a.lengthBytes % 2);
    warn("That is " + std::to_string((total + 1023) / 1024) +
         " KB of sample data; an Amiga 500 has 512 KB of chip RAM and DMA can only read from chip RAM, so trim the song or the samples if it will not load.");
  }
  return out;
}

}  // namespace marrow::core::music
