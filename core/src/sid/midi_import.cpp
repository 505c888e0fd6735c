// Standard MIDI files: notes quantised to sixteenths and spread over the three voices.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/midi_file.hpp"

namespace marrow::core::sid {
namespace {

using MidiNote = MidiNoteOn;

}  // namespace

// Walks the chunks and gathers the note starts of each track as absolute ticks, along with the
// tempo and the ticks per quarter note. Notes come out track by track, not sorted by time.
// Problems it cannot read past are thrown as ImportError.
MidiFile readMidiFile(const std::vector<std::uint8_t>& f) {
  // Fourteen bytes hold the chunk header and the six header fields' bytes, so the fixed reads up
  // to f[13] stay in range.
  if (f.size() < 14 || std::string(f.begin(), f.begin() + 4) != "MThd") throw ImportError("This is not a Standard MIDI file.");
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3];
  };
  const std::uint32_t headerLength = be32(4);
  const int format = f[8] << 8 | f[9], tracks = f[10] << 8 | f[11], division = f[12] << 8 | f[13];
  // A set top bit in division means SMPTE time instead of ticks per quarter note, and importMidi
  // needs the latter to find its rows. Zero would make its step zero.
  if (format > 2 || tracks == 0 || (division & 0x8000) || division == 0)
    throw ImportError("Only PPQN-based MIDI files are supported.");
  const ImportError malformed("MIDI track data is malformed.");

  std::vector<MidiNote> notes;
  // Microseconds per quarter note; this is the MIDI default of 120 beats a minute, kept if no
  // tempo event follows.
  long long tempo = 500000;
  // Skips a header longer than usual, and treats a stated length below 6 as 6, so the first chunk
  // is never sought before byte 14.
  std::size_t at = 8 + static_cast<std::size_t>(std::max<std::uint32_t>(headerLength, 6));
  int found = 0;
  long long trackOffset = 0;
  while (found < tracks && at + 8 <= f.size()) {
    const std::string type(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 4);
    const std::size_t length = be32(at + 4);
    at += 8;
    // A track that claims more bytes than the file has is read as far as it goes, while an unknown
    // chunk that does so is refused below.
    const std::size_t end = std::min(f.size(), at + length);
    if (type != "MTrk") {
      // Unknown chunks are skipped, as the standard asks of readers.
      if (at + length > f.size()) throw malformed;
      at = end;
      continue;
    }
    ++found;
    long long tick = 0;
    // Starts at zero for each track, so a running status cannot carry over from the one before.
    int status = 0;
    std::size_t p = at;
    // Reads a variable-length number: seven bits a byte, with the high bit set while more follow.
    // The bytes 81 48 give 1 * 128 + 72 = 200. It fails at the track's end or when a fourth byte
    // still asks for more.
    auto vlq = [&](long long& value) {
      value = 0;
      for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        std::uint8_t b = f[p++];
        value = value << 7 | (b & 0x7f);
        if (!(b & 0x80)) return true;
      }
      return false;
    };
    while (p < end) {
      long long delta;
      if (!vlq(delta)) break;  // a track cut short keeps what it had
      tick += delta;
      if (p >= end) break;
      std::uint8_t b = f[p];
      if (b == 0xff) {
        if (p + 2 > end) break;
        int metaType = f[p + 1];
        p += 2;
        long long len;
        if (!vlq(len) || p + static_cast<std::size_t>(len) > end) break;
        // A single tempo serves the whole file, so a later tempo event replaces an earlier one.
        if (metaType == 0x51 && len == 3) tempo = f[p] << 16 | f[p + 1] << 8 | f[p + 2];
        p += static_cast<std::size_t>(len);
        if (metaType == 0x2f) break;
        continue;
      }
      if (b == 0xf0 || b == 0xf7) {
        ++p;
        long long len;
        if (!vlq(len) || p + static_cast<std::size_t>(len) > end) break;
        p += static_cast<std::size_t>(len);
        continue;
      }
      // A byte with the high bit set is a new status. Otherwise it is data under the previous
      // status, which is why p stays put; data before any status is an error.
      if (b & 0x80) {
        status = b;
        ++p;
      } else if (!status) {
        throw malformed;
      }
      const int kind = status & 0xf0, channel = status & 15;
      // Program change and channel pressure carry one data byte, the other channel messages two.
      const int size = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
      if (status >= 0xf0) throw malformed;
      if (p + size > end) break;
      // A note-on with velocity 0 is a note-off by convention and is left out. Note lengths are
      // not recorded at all.
      if (kind == 0x90 && f[p + 1] > 0) notes.push_back({trackOffset + tick, f[p] & 0x7f, channel});
      p += size;
    }
    // Format 2 tracks are separate sequences, so they are laid end to end; in the other formats
    // all tracks start at tick 0.
    if (format == 2) trackOffset += tick;
    // Moves to the chunk's end even if reading stopped early, so the next track is still found.
    at = end;
  }
  if (found == 0) throw malformed;
  if (notes.empty()) throw ImportError("The MIDI file contains no playable notes.");
  return MidiFile{division, tempo, std::move(notes)};
}

ImportResult importMidi(const std::vector<std::uint8_t>& file, std::string_view stem) {
  const MidiFile midi = readMidiFile(file);
  const std::vector<MidiNote>& notes = midi.notes;
  const long long tempo = midi.tempo;
  const int division = midi.division;
  ImportResult out;
  Tune demo = demoTune();
  Tune& t = out.tune;
  t.model = demo.model;
  t.clock = demo.clock;
  t.filter = demo.filter;
  t.name = stem.empty() ? "MIDI conversion" : std::string(stem);
  t.author = "Imported from MIDI";
  // 60,000,000 divided by the tempo gives beats a minute: 500000 gives 120. A tempo of 0 is raised
  // to 1 to avoid dividing by zero, and then clamps to 300.
  t.bpm = std::clamp(std::round(60000000.0 / std::max<long long>(1, tempo)), 30.0, 300.0);
  t.speed = 6;
  t.masterVolume = 13;
  t.loop = false;
  auto patch = [](int id, const char* name, const char* wave, int a, int d, int s, int r, int gate) {
    Patch p;
    p.id = id;
    p.name = name;
    p.waveform = wave;
    p.attack = a, p.decay = d, p.sustain = s, p.release = r, p.gateTicks = gate;
    return p;
  };
  // The ids 1 to 4 are the ones the cells below refer to, so the two must change together.
  t.instruments = {patch(1, "MIDI bass pulse", "pulse", 0, 6, 10, 4, 5), patch(2, "MIDI lead saw", "sawtooth", 1, 6, 9, 5, 5),
                   patch(3, "MIDI square counter", "pulse", 1, 5, 8, 4, 4), patch(4, "MIDI drum noise", "noise", 0, 4, 0, 2, 2)};
  t.instruments[2].pulseWidth = 1024;

  // Ticks in a sixteenth note, kept as a double because division need not be a multiple of 4.
  const double step = division / 4.0;
  long long earliest = notes.front().tick;
  for (const auto& n : notes) earliest = std::min(earliest, n.tick);
  std::map<int, std::vector<MidiNote>> byRow;
  int lastRow = 0;
  for (const auto& n : notes) {
    // Counting from the earliest note drops leading silence. With 96 ticks a quarter the step is
    // 24, so a note 35 ticks in lands on row 1 and one 36 ticks in on row 2.
    int row = static_cast<int>(std::llround((n.tick - earliest) / step));
    lastRow = std::max(lastRow, row);
    byRow[row].push_back(n);
  }
  const int needed = lastRow + 1;
  // At least one full pattern, at most 64 patterns of 32 rows; notes on later rows are skipped
  // below.
  const int rowCount = std::clamp(needed, 32, 2048);
  out.limitedTo64Patterns = needed >= 2048;
  std::vector<Row> rows(static_cast<std::size_t>(rowCount));
  for (auto& [row, list] : byRow) {
    if (row >= rowCount) continue;
    std::vector<int> pitches;
    bool drum = false;
    for (const auto& n : list) {
      // Channel 9, counted from 0, is the General MIDI percussion channel. Drum pitches are
      // ignored: a row either has a drum hit or not.
      if (n.channel == 9) drum = true;
      else if (std::find(pitches.begin(), pitches.end(), n.note) == pitches.end()) pitches.push_back(n.note);
    }
    std::sort(pitches.begin(), pitches.end());
    Row& r = rows[static_cast<std::size_t>(row)];
    auto cell = [](int note, int patchId) { return Cell{noteName(std::clamp(note, 12, 119)), patchId, ""}; };
    // A single pitch goes to the bass or the lead by its height. A chord gives its lowest note to
    // the first voice, its highest to the second and a middle one to the third: 48, 52, 55, 60
    // becomes 48, 60 and 52, and 55 is lost.
    if (pitches.size() == 1) {
      if (pitches[0] < 48) r[0] = cell(pitches[0], 1);
      else r[1] = cell(pitches[0], 2);
    } else if (pitches.size() > 1) {
      r[0] = cell(pitches.front(), 1);
      r[1] = cell(pitches.back(), 2);
      if (pitches.size() >= 3) r[2] = cell(pitches[(pitches.size() - 1) / 2], 3);
    }
    // Set last on purpose, so a drum replaces a chord's middle note in the third voice.
    if (drum) r[2] = cell(48, 4);
  }
  for (int at = 0; at < rowCount; at += 32) {
    Pattern p;
    p.id = at / 32;
    char name[32];
    std::snprintf(name, sizeof name, "MIDI phrase %02d", p.id);
    p.name = name;
    p.rows.assign(rows.begin() + at, rows.begin() + std::min(rowCount, at + 32));
    // Fills up a short last pattern: 40 rows give one full pattern and one with 8 rows of music
    // and 24 empty ones.
    p.rows.resize(32);
    t.order.push_back(p.id);
    t.patternEnabled.push_back(p.id);
    t.patterns.push_back(std::move(p));
  }
  return out;
}

// The extension alone, in any case, picks the reader; the bytes are checked by that reader. A MIDI
// file also passes on its name without folder and last extension, so "songs/My.Tune.MID" is named
// "My.Tune".
ImportResult importTuneFile(std::string_view fileName, const std::vector<std::uint8_t>& bytes) {
  std::string lower(fileName);
  // The cast to unsigned char is required, as tolower is undefined for negative values other than
  // EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](std::string_view s) { return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0; };
  std::string base(fileName);
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos) base = base.substr(slash + 1);
  if (ends(".sid")) return importSid(bytes);
  if (ends(".sng")) return importGoatTracker(bytes);
  if (ends(".mid") || ends(".midi")) {
    std::string stem = base.substr(0, base.rfind('.'));
    return importMidi(bytes, stem);
  }
  throw ImportError("This is not a tune this Workshop reads. Open a MIDI file, a GoatTracker .sng, a .sid file or a saved SID music project.");
}

}  // namespace marrow::core::sid
