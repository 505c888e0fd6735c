// The Standard MIDI file reader shared by the SID Music Workshop's and the Music Workshop's MIDI
// imports: the same checks, the same messages, the note-ons with their ticks.
#pragma once

#include <cstdint>
#include <vector>

namespace marrow::core::sid {

struct MidiNoteOn {
  long long tick;
  int note;     // 0–127
  int channel;  // 0–15 (9 is the drum channel)
};

struct MidiFile {
  int division = 96;        // ticks per quarter note
  long long tempo = 500000;  // microseconds per quarter note, the last tempo event read
  std::vector<MidiNoteOn> notes;
};

// Throws ImportError ("This is not a Standard MIDI file.", "Only PPQN-based MIDI files are
// supported.", "MIDI track data is malformed.", "The MIDI file contains no playable notes.").
MidiFile readMidiFile(const std::vector<std::uint8_t>& file);

}  // namespace marrow::core::sid
