// GoatTracker v2 songs (.sng, magic GTS5): subtune 0's order lists, patterns and instruments.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "marrow/core/sid/import.hpp"

namespace marrow::core::sid {
namespace {

// Reads the file strictly forwards and throws ImportError instead of running past the end. It
// keeps a reference, so the vector must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& b) : b_(b) {}
  std::uint8_t byte() {
    if (at_ >= b_.size()) throw ImportError("The GoatTracker SNG file is truncated or malformed.");
    return b_[at_++];
  }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    // at_ never exceeds the size, so this subtraction cannot wrap, as at_ + n might.
    if (b_.size() - at_ < n) throw ImportError("The GoatTracker SNG file is truncated or malformed.");
    std::vector<std::uint8_t> out(b_.begin() + static_cast<long>(at_), b_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return out;
  }
  // Always consumes n bytes, but drops zeros and non-ASCII bytes and trims the ends, so the result
  // may be shorter or empty.
  std::string text(std::size_t n) {
    std::string s;
    for (auto c : bytes(n))
      if (c && c < 128) s += static_cast<char>(c);
    std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
  }

 private:
  const std::vector<std::uint8_t>& b_;
  std::size_t at_ = 0;
};

struct GtInstrument {
  int ad = 0, sr = 0, wave = 0, pulse = 0, filter = 0, vibrato = 0, vibDelay = 0, gate = 0, firstWave = 0;
  std::string name;
};
// One table as two columns of equal length. Pointers into it count from 1, hence the "- 1" at each
// lookup.
struct Table {
  std::vector<std::uint8_t> left, right;
};
struct GtRow {
  int note = 0, instrument = 0, command = 0, data = 0;
};
// One row of one channel after the order list is unrolled. The instrument is still GoatTracker's
// number until the cells are written.
struct Event {
  int note = -2;  // -2 no event, kNoteOff, or a note number
  int instrument = 0;
  std::string effect;
};

}  // namespace

// Reads the sections in file order: header texts, order lists, instruments, four tables, patterns.
// It then unrolls the orders into rows per channel, builds patches for the instruments that were
// played, and cuts the rows into 32-row patterns.
ImportResult importGoatTracker(const std::vector<std::uint8_t>& file) {
  if (file.size() < 4 || std::string(file.begin(), file.begin() + 4) != "GTS5")
    throw ImportError("This is not a GoatTracker v2 SNG file (expected GTS5).");
  Reader r(file);
  r.bytes(4);
  ImportResult out;
  Tune& t = out.tune;
  t = blankTune();
  t.name = r.text(32);
  t.author = r.text(32);
  // The third text is not kept, but must be read to reach the subtune count.
  r.text(32);
  const int subtunes = r.byte();
  if (subtunes < 1) throw ImportError("The GoatTracker file does not contain a subtune.");
  std::array<std::vector<std::uint8_t>, 3> orders;
  for (int s = 0; s < subtunes; ++s)
    for (int c = 0; c < 3; ++c) {
      int length = r.byte();
      // The list holds length + 1 bytes: entries, the 255 marker at length - 1, and one final byte
      // that is not used.
      auto list = r.bytes(static_cast<std::size_t>(length) + 1);
      if (length < 1 || list[length - 1] != 255)
        throw ImportError("GoatTracker channel " + std::to_string(c + 1) + " has no restart marker.");
      // Later subtunes are read and checked too, since the instruments follow them in the file.
      if (s == 0) orders[c] = std::vector<std::uint8_t>(list.begin(), list.begin() + length - 1);
    }
  // Slot 0 is a blank instrument, so the file's numbers, which start at 1, index the vector
  // directly. It also stands in for numbers beyond the end.
  std::vector<GtInstrument> instruments(1);
  const int instrumentCount = r.byte();
  for (int i = 0; i < instrumentCount; ++i) {
    GtInstrument in;
    in.ad = r.byte(), in.sr = r.byte(), in.wave = r.byte(), in.pulse = r.byte(), in.filter = r.byte();
    in.vibrato = r.byte(), in.vibDelay = r.byte(), in.gate = r.byte(), in.firstWave = r.byte();
    in.name = r.text(16);
    instruments.push_back(in);
  }
  std::array<Table, 4> tables;
  for (auto& table : tables) {
    int n = r.byte();
    table.left = r.bytes(n);
    table.right = r.bytes(n);
  }
  const Table &waveT = tables[0], &pulseT = tables[1], &filterT = tables[2], &speedT = tables[3];
  std::vector<std::vector<GtRow>> patterns;
  const int patternCount = r.byte();
  for (int p = 0; p < patternCount; ++p) {
    int rows = r.byte();
    std::vector<GtRow> pattern;
    for (int i = 0; i < rows; ++i) {
      // Braces evaluate from left to right, which keeps the four reads in file order.
      GtRow row{r.byte(), r.byte(), r.byte(), r.byte()};
      if (row.note == 255) break;
      pattern.push_back(row);
    }
    patterns.push_back(std::move(pattern));
  }

  // Remembers the messages already given, so each one reaches the user once however many rows
  // cause it.
  std::set<std::string> warned;
  auto warn = [&](const std::string& w) {
    if (warned.insert(w).second) out.warnings.push_back(w);
  };
  // Joins a speed table row into 16 bits, left byte high: 0x03 and 0x40 give 0x0340. A pointer of
  // 0 or past the end gives -1.
  auto speedValue = [&](int pointer) -> int {
    if (pointer < 1 || pointer > static_cast<int>(speedT.left.size())) return -1;
    return speedT.left[pointer - 1] << 8 | speedT.right[pointer - 1];
  };

  // Channels into rows.
  std::array<std::vector<Event>, 3> channels;
  std::map<int, int> usedInstruments;  // GoatTracker number → first use order
  for (int c = 0; c < 3; ++c) {
    // The instrument carries over from row to row and pattern to pattern, because a row with
    // instrument 0 keeps the current one. Transpose likewise lasts until the next transpose entry.
    int repeat = 1, transpose = 0, instrument = 0;
    for (int entry : orders[c]) {
      if (entry >= 208 && entry <= 223) {
        // 211 means 3 plays of the next pattern; 208 has a zero low half and means 16.
        repeat = (entry & 15) == 0 ? 16 : entry & 15;
        continue;
      }
      if (entry >= 224 && entry <= 254) {
        // The transpose range is $E0-$FE around $F0: $E0 is -16, $EF is -1, $F2 is +2.
        transpose = entry - 240;
        continue;
      }
      if (entry > 207 || entry >= static_cast<int>(patterns.size())) continue;
      // The cap bounds memory for long repeats. It is tested between plays, so a channel can pass
      // 4096 by part of a pattern; the excess is clipped later.
      for (int rep = 0; rep < repeat && channels[c].size() < 4096; ++rep) {
        for (const GtRow& row : patterns[entry]) {
          Event e;
          if (row.instrument) instrument = row.instrument;
          if (row.note >= 96 && row.note <= 188) {
            // Without transpose, 96 maps to 12 and 188 to 104. The clamp matters once transpose is
            // added: 108 with -16 would be 8 and becomes 12.
            e.note = std::clamp(row.note - 84 + transpose, 12, 107);
            // Ids are given from 1 upwards as notes first use an instrument, channel by channel,
            // and stop at 32.
            if (instrument && !usedInstruments.count(instrument) && usedInstruments.size() < 32)
              usedInstruments.emplace(instrument, static_cast<int>(usedInstruments.size()) + 1);
          } else if (row.note == 190) {
            e.note = kNoteOff;
          }
          e.instrument = instrument;
          // Room for exactly three characters and the terminator, so the values printed below must
          // fit their hex digits.
          char fx[4] = "";
          switch (row.command) {
            case 0: break;
            case 1: case 2: case 3: {
              int v = speedValue(row.data);
              // A table value is preferred, with the raw data byte as fallback. 0x0040 is 64, so
              // the amount is 16 and command 1 gives "U10"; command 2 gives "D10".
              int amount = std::clamp((v >= 0 ? v : row.data) / 4, 0, 255);
              std::snprintf(fx, sizeof fx, "%c%02X", row.command == 2 ? 'D' : 'U', amount);
              warn("GoatTracker portamento commands became Workshop slides, whose speed is only approximate.");
              break;
            }
            case 4: {
              int v = speedValue(row.data);
              // Table value 0x0340 gives speed 3 and depth 4, hence "V43". Without a table row,
              // the data byte's low half is the speed and its high half the depth.
              int speed = v >= 0 ? (v >> 8) & 15 : row.data & 15, depth = v >= 0 ? std::min(15, (v & 0xff) / 16) : row.data >> 4;
              std::snprintf(fx, sizeof fx, "V%X%X", depth & 15, speed & 15);
              warn("GoatTracker vibrato commands became Workshop vibrato effects, whose depth and speed are only approximate.");
              break;
            }
            case 12: std::snprintf(fx, sizeof fx, "F%02X", row.data & 0xff); break;
            case 15: break;
            default:
              warn("Some GoatTracker pattern commands (attack/decay, sustain/release, wave, pulse and filter table jumps, "
                   "resonance, volume and their kin) have no Workshop effect and were dropped.");
          }
          e.effect = fx;
          channels[c].push_back(e);
        }
      }
      repeat = 1;
    }
  }

  // Instruments into patches.
  t.instruments.clear();
  std::map<int, int> renumber;
  for (auto [gt, id] : usedInstruments) renumber[gt] = id;
  // The map is ordered by GoatTracker number; flipping the pairs and sorting puts the patches in
  // id order.
  std::vector<std::pair<int, int>> byId;
  for (auto [gt, id] : usedInstruments) byId.push_back({id, gt});
  std::sort(byId.begin(), byId.end());
  for (auto [id, gt] : byId) {
    const GtInstrument& in = gt < static_cast<int>(instruments.size()) ? instruments[gt] : instruments[0];
    Patch p;
    p.id = id;
    p.name = in.name.empty() ? "Instrument " + std::to_string(id) : in.name;
    p.waveform = waveformName(in.firstWave & 0xf0);
    p.attack = in.ad >> 4, p.decay = in.ad & 15, p.sustain = in.sr >> 4, p.release = in.sr & 15;
    // Counts the ticks at which wave steps fall. Rows 0x41, 0x03, 0x11 place a step at tick 0,
    // move to 1, wait 3 more, and place the next step at tick 4.
    int tick = 0;
    for (int i = in.wave; i >= 1 && i <= static_cast<int>(waveT.left.size()) && p.waveTable.size() < 16; ++i) {
      int left = waveT.left[i - 1];
      if (left == 0xff) break;
      if (left >= 1 && left <= 15) {
        tick += left;
        continue;
      }
      if (left >= 0x10 && left <= 0xdf) {
        p.waveTable.push_back({std::min(tick, 255), waveformName(left & 0xf0)});
        // These bits are patch-wide here, so a single step that has one turns it on for the whole
        // patch.
        if (left & 4) p.ringMod = true;
        if (left & 2) p.sync = true;
      }
      ++tick;
    }
    // A silent first wave would hide the instrument's real sound, so the first table step supplies
    // the waveform.
    if (p.waveform == "silent" && !p.waveTable.empty()) p.waveform = p.waveTable.front().waveform;
    if (!p.waveTable.empty()) warn("GoatTracker wave tables became wave programs; note steps and table jumps inside them were left out.");
    int depth = 0;
    for (int i = in.pulse; i >= 1 && i <= static_cast<int>(pulseT.left.size()); ++i) {
      int left = pulseT.left[i - 1];
      if (left == 0xff) break;
      if (left >= 0x80) {
        // The low half of the left byte is the top of a 12-bit width: 0x88 and 0x00 give 2048. If
        // several rows set a width, the last one wins.
        p.pulseWidth = std::clamp((left & 15) << 8 | pulseT.right[i - 1], 1, 4094);
      } else if (left > 0) {
        // The right byte is a signed speed. Depth grows by half the distance travelled in either
        // direction: 32 ticks at -16 add 256.
        int speed = static_cast<std::int8_t>(pulseT.right[i - 1]);
        depth += left * std::abs(speed) / 2;
      }
    }
    p.pulseModDepth = std::min(depth, 1800);
    if (depth) warn("GoatTracker pulse tables became a pulse width and a pulse-motion depth, which approximate the sweep.");
    // Skips both a missing table row (-1) and an all-zero one.
    if (int v = speedValue(in.vibrato); v > 0) {
      // A high byte of 2 gives 50 / 8 = 6.25. The lower limit of 1 avoids dividing by zero.
      p.vibratoSpeed = std::clamp(50.0 / (4 * std::max(1, v >> 8)), 0.1, 20.0);
      p.vibratoDepth = std::clamp(static_cast<double>(v & 0xff), 0.0, 100.0);
      p.vibratoDelay = std::min(32, in.vibDelay);
      warn("GoatTracker instrument vibrato became patch vibrato, whose depth and speed are only approximate.");
    }
    p.filter = in.filter != 0;
    // The low six bits are the gate time; the top bit switches hard restart off.
    p.gateTicks = std::clamp(in.gate & 63, 1, 16);
    p.hardRestart = !(in.gate & 0x80);
    t.instruments.push_back(p);
  }
  if (t.instruments.empty()) t.instruments = {Patch{}};

  // The song's filter from the filter table.
  for (std::size_t i = 0; i < filterT.left.size(); ++i) {
    int left = filterT.left[i];
    // The first row in this range fixes the mode and resonance for the whole song, and the next
    // row with a left byte of 0 supplies the cutoff. Later filter changes are not followed.
    if (left >= 144 && left <= 207) {
      t.filter.mode = left < 160 ? "lowpass" : left < 176 ? "bandpass" : left < 192 ? "highpass" : "notch";
      t.filter.resonance = filterT.right[i] >> 4;
      for (std::size_t j = i + 1; j < filterT.left.size(); ++j)
        if (filterT.left[j] == 0) {
          t.filter.cutoff = std::min(2047, filterT.right[j] * 8);
          break;
        }
      break;
    }
  }

  std::size_t length = std::max({channels[0].size(), channels[1].size(), channels[2].size()});
  if (length > 2048) {
    out.warnings.push_back("The converted arrangement was clipped to 2,048 rows (64 Workshop patterns).");
    length = 2048;
  }
  length = std::max<std::size_t>(length, 32);
  // Rounds up to whole patterns: 33 rows become 64. With the minimum of 32 above, even an empty
  // song gets one pattern.
  length = (length + 31) / 32 * 32;
  length = std::min<std::size_t>(length, 2048);
  t.patterns.clear();
  t.order.clear();
  t.patternEnabled.clear();
  for (std::size_t at = 0; at < length; at += 32) {
    Pattern p;
    p.id = static_cast<int>(at / 32);
    char name[32];
    std::snprintf(name, sizeof name, "GoatTracker phrase %02X", p.id);
    p.name = name;
    p.rows.resize(32);
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 3; ++c) {
        std::size_t index = at + r;
        // Channels can differ in length; the shorter ones leave their remaining cells blank.
        if (index >= channels[c].size()) continue;
        const Event& e = channels[c][index];
        Cell& cell = p.rows[r][c];
        if (e.note != -2) cell.note = noteName(e.note);
        // Rows with no instrument yet, or one that received no id, fall back to patch 1.
        cell.instrument = renumber.count(e.instrument) ? renumber[e.instrument] : 1;
        cell.effect = e.effect;
      }
    t.order.push_back(p.id);
    t.patternEnabled.push_back(p.id);
    t.patterns.push_back(std::move(p));
  }
  t.loop = true;
  t.masterVolume = 15;
  if (t.name.empty()) t.name = "GoatTracker song";
  return out;
}

}  // namespace marrow::core::sid
