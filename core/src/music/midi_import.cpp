// Standard MIDI files into the four lanes: notes quantised to sixteenths, each row's chord
// spread low to Bass, high to Lead and middle to Harmony, drums on Rhythm.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "marrow/core/music/import.hpp"
#include "marrow/core/sid/import.hpp"
#include "marrow/core/sid/midi_file.hpp"

namespace marrow::core::music {

// Works from note starts alone: lengths are not carried over, and no OFF is written to end a note.
ImportResult importMidi(const std::vector<std::uint8_t>& file, std::string_view stem) {
  sid::MidiFile midi;
  try {
    midi = sid::readMidiFile(file);
  } catch (const sid::ImportError& e) {
    throw ImportError(std::string("Could not convert MIDI: ") + e.what());
  }
  ImportResult out;
  Song& s = out.song;
  s.name = stem.empty() ? "MIDI conversion" : std::string(stem);
  s.author = "Imported from MIDI";
  // tempo is in microseconds per quarter note, so 500000 gives 120. With speed 6 a row then lasts
  // 6 * 2.5 / 120 = 0.125 s, one sixteenth.
  s.bpm = static_cast<int>(std::clamp(std::round(60000000.0 / std::max<long long>(1, midi.tempo)), 30.0, 300.0));
  s.speed = 6;
  s.loop = false;

  const double sixteenth = midi.division / 4.0;
  long long earliest = midi.notes.front().tick;
  for (const auto& n : midi.notes) earliest = std::min(earliest, n.tick);
  std::map<long long, std::vector<const sid::MidiNoteOn*>> byRow;
  // Rows count from the earliest note, which drops any silence before it. With a division of 480 a
  // sixteenth is 120 ticks, so a note 70 ticks in rounds to row 1. The map keeps the rows sorted,
  // which lastRow and the break below depend on.
  for (const auto& n : midi.notes) byRow[std::llround((n.tick - earliest) / sixteenth)].push_back(&n);
  const long long lastRow = byRow.rbegin()->first;
  constexpr int kMaxRows = 2048;
  const int rowCount = static_cast<int>(std::clamp<long long>(lastRow + 1, 32, kMaxRows));
  if (lastRow >= kMaxRows) out.warnings.push_back("The MIDI file is longer than 2048 rows (64 patterns); the import stops there.");

  std::vector<Row> rows(static_cast<std::size_t>(rowCount));
  auto cell = [](int note, int instrument) { return Cell{noteName(std::clamp(note, kLowestNote, kHighestNote)), instrument, ""}; };
  for (const auto& [row, list] : byRow) {
    if (row >= rowCount) break;
    std::vector<int> pitches;
    bool drum = false;
    for (const auto* n : list) {
      // Channel 9, counted from 0, is the General MIDI drum channel. A pitch found twice on one
      // row is kept once, so it cannot fill two lanes.
      if (n->channel == 9) drum = true;
      else if (std::find(pitches.begin(), pitches.end(), n->note) == pitches.end()) pitches.push_back(n->note);
    }
    std::sort(pitches.begin(), pitches.end());
    Row& r = rows[static_cast<std::size_t>(row)];
    if (pitches.size() == 1) {
      if (pitches[0] < 60) r[kBass] = cell(pitches[0], 1);
      else r[kLead] = cell(pitches[0], 2);
    } else if (pitches.size() > 1) {
      r[kBass] = cell(pitches.front(), 1);
      r[kLead] = cell(pitches.back(), 2);
      // The lower middle note: index 1 of three or four pitches, 2 of five. The remaining ones are
      // dropped.
      if (pitches.size() >= 3) r[kHarmony] = cell(pitches[(pitches.size() - 1) / 2], 3);
    }
    if (drum) r[kRhythm] = cell(72, 4);
  }
  for (int at = 0; at < rowCount; at += kDefaultPatternRows) {
    Pattern p;
    p.id = at / kDefaultPatternRows;
    char name[32];
    std::snprintf(name, sizeof name, "MIDI phrase %02d", p.id);
    p.name = name;
    p.rows.assign(rows.begin() + at, rows.begin() + std::min(rowCount, at + kDefaultPatternRows));
    // Fills a short last pattern with blank rows.
    p.rows.resize(kDefaultPatternRows);
    s.order.push_back(p.id);
    s.patterns.push_back(std::move(p));
  }
  return out;
}

}  // namespace marrow::core::music
