// A FamiTracker song into the four lanes: pulse 1 leads, the triangle is the bass, pulse 2 the
// harmony and the noise channel the rhythm. Every approximation says so once.
#include <algorithm>
#include <cmath>
#include <set>

#include "famitracker_song.hpp"

namespace marrow::core::music::famitracker {
namespace {

// Indexed by note number modulo 12; the octave digit is appended to complete a name such as "A-3".
constexpr const char* kSemitones[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
// FamiTracker channel → lane.
constexpr int kLaneOfChannel[4] = {kLead, kHarmony, kBass, kRhythm};
// Indexed by FamiTracker channel. These are both the waveform values and the words used in
// instrument names.
constexpr const char* kKinds[4] = {"pulse", "pulse", "triangle", "noise"};

// Keeps only the low eight bits, so the result has two digits: 26 gives "1A".
std::string hex2(int v) {
  const char* d = "0123456789ABCDEF";
  return {d[(v >> 4) & 15], d[v & 15]};
}

}  // namespace

// Converts the first track only and requires that one exists, which the module importer checks
// before calling. Settings come first, then each frame becomes one or more patterns, with
// instruments created as notes need them.
ImportResult convert(const Module& m, std::string_view stem, const std::string& extraTracksWarning) {
  ImportResult out;
  auto warn = [&](const std::string& w) {
    if (std::find(out.warnings.begin(), out.warnings.end(), w) == out.warnings.end()) out.warnings.push_back(w);
  };
  const Track& track = m.tracks.front();
  if (m.tracks.size() > 1) warn(extraTracksWarning);
  Song& song = out.song;
  song.name = !m.title.empty() ? m.title : stem.empty() ? "FamiTracker song" : std::string(stem);
  song.author = m.author.empty() ? "Imported from FamiTracker" : m.author;
  song.loop = true;
  if (m.dpcmSamples > 0 || m.expansionInstruments || m.expansion != 0 ||
      std::any_of(m.instruments.begin(), m.instruments.end(), [](auto& i) { return i.second.usesDpcm; }))
    warn("DPCM or expansion-chip data was not imported into the portable four-lane model.");
  if (track.speed > 16) warn("FamiTracker speed " + std::to_string(track.speed) + " was clamped to Music Workshop's maximum of 16.");
  song.speed = std::clamp(track.speed, 1, 16);
  if (track.tempo < 30 || track.tempo > 300)
    warn("FamiTracker tempo " + std::to_string(track.tempo) + " was clamped to Music Workshop's 30–300 BPM range.");
  song.bpm = std::clamp(track.tempo, 30, 300);
  const int length = std::clamp(track.rows, 1, 256);

  // Declared outside the lambda because cellAt returns a reference to it for a missing pattern or
  // row.
  const Cell empty;
  auto cellAt = [&](int channel, int pattern, int row) -> const Cell& {
    auto p = track.patterns.find({channel, pattern});
    if (p == track.patterns.end()) return empty;
    auto c = p->second.find(row);
    return c == p->second.end() ? empty : c->second;
  };

  // Instruments are made as the lanes use them: one FamiTracker instrument can play on a pulse,
  // the triangle and the noise channel, and each of those is its own waveform here.
  song.instruments.clear();
  std::map<std::pair<int, int>, int> made;
  // Both pulse channels share a key, so instrument 3 used on channels 0, 1 and 2 becomes two
  // instruments, a pulse and a triangle. Ids start at 1. An unknown index, including -1 when no
  // instrument was named yet, gets a generic name and the base settings.
  auto instrumentFor = [&](int ftInstrument, int channel) {
    const auto key = std::make_pair(ftInstrument, channel == 1 ? 0 : channel);
    if (auto it = made.find(key); it != made.end()) return it->second;
    const int id = static_cast<int>(song.instruments.size()) + 1;
    made[key] = id;
    auto src = m.instruments.find(ftInstrument);
    std::string name = src != m.instruments.end() && !src->second.name.empty() ? src->second.name
                                                                                : std::string("FamiTracker ") + kKinds[channel];
    // "Lead" used on a pulse and then on the triangle becomes "Lead" and "Lead (triangle)".
    bool sameName = std::any_of(song.instruments.begin(), song.instruments.end(), [&](auto& i) { return i.name == name; });
    if (sameName) name += std::string(" (") + kKinds[channel] + ")";
    music::Instrument in = baseInstrument(id, name);
    in.waveform = kKinds[channel];
    in.gate = 0.95;
    in.decay = 4;
    in.sustain = 1;
    in.release = 0.05;
    if (src != m.instruments.end()) {
      // Returns null for disabled, missing and empty macros alike, so the code below may call
      // front() without checking.
      auto macro = [&](int type) -> const Macro* {
        const int index = src->second.macros[static_cast<std::size_t>(type)];
        if (index < 0) return nullptr;
        auto it = m.macros.find({type, index});
        return it == m.macros.end() || it->second.values.empty() ? nullptr : &it->second;
      };
      if (const Macro* v = macro(kVolume)) {
        // Scales 0 to 15 onto 0 to 1: a starting level of 12 gives 0.8.
        in.sustain = std::clamp(v->values.front(), 0, 15) / 15.0;
        if (std::any_of(v->values.begin(), v->values.end(), [&](int x) { return x != v->values.front(); }))
          warn("FamiTracker volume envelopes were reduced to each instrument's starting level.");
      }
      if (const Macro* a = macro(kArpeggio)) {
        in.arpeggio.clear();
        for (int x : a->values)
          if (in.arpeggio.size() < 64) in.arpeggio.push_back(std::clamp(x, -96, 96));
      }
      if (const Macro* p = macro(kPitch)) {
        // Only the largest swing survives, as vibrato depth: a peak of 8 gives 0.25, and 32 or
        // more gives 1.0. An all-zero macro adds no vibrato.
        int peak = 0;
        for (int x : p->values) peak = std::max(peak, std::abs(x));
        if (peak > 0) {
          in.vibratoDepth = std::clamp(peak / 32.0, 0.01, 1.0);
          in.vibratoDelay = 0;
          warn("FamiTracker pitch envelopes were approximated as vibrato.");
        }
      }
      if (const Macro* h = macro(kHiPitch)) {
        if (std::any_of(h->values.begin(), h->values.end(), [](int x) { return x != 0; }))
          warn("FamiTracker pitch envelopes were approximated as vibrato.");
      }
      if (const Macro* d = macro(kDuty)) {
        // Only the first duty value is used. On the noise channel it selects the mode, and
        // elsewhere the pulse width.
        const int duty = std::clamp(d->values.front(), 0, 3);
        if (channel == 3) in.noiseMode = duty ? "periodic" : "white";
        else in.duty = duty == 0 ? 0.125 : duty == 1 ? 0.25 : duty == 2 ? 0.5 : 0.75;
      }
    }
    song.instruments.push_back(std::move(in));
    return id;
  };

  bool expansionNotes = false, dpcmNotes = false;
  // Carries each channel's last instrument across rows and frames, since a note need not name one.
  std::array<int, 4> current{-1, -1, -1, -1};
  std::array<int, 4> lastNote{0, 0, 0, 0};
  std::map<std::vector<int>, std::vector<int>> shared;  // frame patterns and length → song patterns
  for (const auto& frame : track.frames) {
    // The first row with D, B or C in any channel, including those beyond the fourth, shortens the
    // whole frame: D on row 31 leaves 32 rows. The outer loop condition stops the search after
    // that row.
    int rows = length;
    for (int r = 0; r < length && rows == length; ++r)
      for (int ch = 0; ch < static_cast<int>(frame.size()); ++ch)
        for (auto& [letter, param] : cellAt(ch, frame[static_cast<std::size_t>(ch)], r).effects)
          if (letter == 'D' || letter == 'B' || letter == 'C') rows = r + 1;
    // Looks only at rows that will play, so notes after the cut cause no warning.
    for (int ch = 4; ch < static_cast<int>(frame.size()); ++ch)
      for (int r = 0; r < rows; ++r)
        if (cellAt(ch, frame[static_cast<std::size_t>(ch)], r).note) (ch == 4 ? dpcmNotes : expansionNotes) = true;
    // The row count is part of the key, because an effect on a fifth channel can shorten one use
    // of the same four patterns and not another.
    std::vector<int> key(frame.begin(), frame.begin() + std::min<std::size_t>(4, frame.size()));
    key.push_back(rows);
    if (auto it = shared.find(key); it != shared.end()) {
      song.order.insert(song.order.end(), it->second.begin(), it->second.end());
      continue;
    }
    std::vector<int> ids;
    // A frame longer than kMaxPatternRows is split into consecutive patterns, all entered in the
    // order list.
    for (int start = 0; start < rows; start += kMaxPatternRows) {
      Pattern p;
      p.id = static_cast<int>(song.patterns.size());
      p.name = defaultPatternName(p.id);
      const int count = std::min(kMaxPatternRows, rows - start);
      p.rows.resize(static_cast<std::size_t>(count));
      for (int ch = 0; ch < 4 && ch < static_cast<int>(frame.size()); ++ch) {
        for (int r = 0; r < count; ++r) {
          const Cell& c = cellAt(ch, frame[static_cast<std::size_t>(ch)], start + r);
          music::Cell& cell = p.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(kLaneOfChannel[ch])];
          // Done before the note test, so an instrument on a row without a note still applies to
          // the next note.
          if (c.instrument >= 0) current[static_cast<std::size_t>(ch)] = c.instrument;
          if (c.note >= 1 && c.note <= 12) {
            int number;
            if (ch == 3) {
              // Noise notes name one of sixteen noise pitches.
              const int pitch = (c.octave * 12 + c.note - 1) & 15;
              // Spreads the sixteen pitches over C-3 to D#4. Octave 2, note 1 gives 24 & 15 = 8,
              // hence number 56, written "G#3".
              number = 48 + pitch;
            } else {
              // Octave 3, note 10 gives 4 * 12 + 9 = 57, written "A-3". The clamp keeps the octave
              // within one digit, 0 to 8.
              number = std::clamp((c.octave + 1) * 12 + c.note - 1, 12, 119);
            }
            cell.note = std::string(kSemitones[number % 12]) + static_cast<char>('0' + number / 12 - 1);
            cell.instrument = instrumentFor(current[static_cast<std::size_t>(ch)], ch);
            // Rescales 0 to 15 onto 0 to 64, so 8 becomes 34.
            if (c.volume >= 0) cell.volume = static_cast<int>(std::lround(std::clamp(c.volume, 0, 15) * 64 / 15.0));
            if (ch != 3) {
              // Read before lastNote is overwritten, as it decides the slide direction. Zero means
              // no earlier note, so the first note gets no slide.
              const int before = lastNote[static_cast<std::size_t>(ch)];
              lastNote[static_cast<std::size_t>(ch)] = number;
              for (auto& [letter, param] : c.effects)
                if (letter == '3' && param > 0 && before) {
                  cell.effect = (number >= before ? "U" : "D") + hex2(param);
                  warn("FamiTracker portamento was approximated as a pitch slide.");
                }
            }
          } else if (c.note == 13 || c.note == 14) {
            cell.note = "OFF";
          }
          // A cell holds one effect, so a later column replaces an earlier one.
          for (auto& [letter, param] : c.effects) {
            switch (letter) {
              case '0': if (param) cell.effect = "A" + hex2(param); break;
              case '1': cell.effect = "U" + hex2(param); break;
              case '2': cell.effect = "D" + hex2(param); break;
              case '4': cell.effect = "V" + hex2(param); break;
              case '3':
                // When the note branch has already written a slide, the effect is set and the
                // warning given.
                if (cell.effect.empty()) warn("FamiTracker portamento was approximated as a pitch slide.");
                break;
              case 'Q':
              case 'R':
                cell.effect = (letter == 'Q' ? "U" : "D") + hex2(param);
                warn("FamiTracker portamento was approximated as a pitch slide.");
                break;
              // Below 32 the value becomes a speed, otherwise a tempo: 6 gives "S06" and 150 gives
              // "T96".
              case 'F': cell.effect = (param < 32 ? "S" : "T") + hex2(param); break;
              case 'D': break;  // the pattern ends there
              default: warn(std::string("FamiTracker effect ") + letter + " was not reproduced in the portable tracker.");
            }
          }
        }
      }
      ids.push_back(p.id);
      song.patterns.push_back(std::move(p));
      // Patterns made so far still reach the order list below before the outer loop stops.
      if (song.patterns.size() >= kMaxPatterns) break;
    }
    shared[key] = ids;
    song.order.insert(song.order.end(), ids.begin(), ids.end());
    if (song.patterns.size() >= kMaxPatterns || song.order.size() >= kMaxOrder) break;
  }
  // One frame can add several entries at once and overshoot the limit.
  if (song.order.size() > kMaxOrder) song.order.resize(kMaxOrder);
  if (m.channels > 5 || m.expansion != 0 || expansionNotes)
    warn("Expansion-chip channels were ignored; only the native 2A03 pulse, triangle, and noise lanes were imported.");
  if (dpcmNotes) warn("The FamiTracker DPCM channel was ignored because Music Workshop currently has four portable lanes.");
  if (song.instruments.empty()) song.instruments = defaultInstruments();
  // With no frames converted, a blank pattern and a single order entry keep the song usable.
  if (song.patterns.empty()) {
    song.patterns.push_back(Pattern{0, defaultPatternName(0), std::vector<Row>(kDefaultPatternRows)});
    song.order = {0};
  }
  return out;
}

}  // namespace marrow::core::music::famitracker
