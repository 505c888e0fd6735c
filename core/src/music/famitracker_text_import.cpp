// FamiTracker's "Export Text" files: line by line, keeping the song information, macros, 2A03
// instruments and the tracks with their orders, patterns and rows.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "famitracker_song.hpp"

namespace marrow::core::music {
namespace {

using namespace famitracker;

// Also takes off the carriage return left on a line when a file with CRLF endings is split at the
// line feed. The result is a view into the caller's text, not a copy.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The text between the first and the last double quote; a doubled quote inside stands for one.
std::string quoted(std::string_view line) {
  const auto a = line.find('"');
  const auto b = line.rfind('"');
  if (a == std::string_view::npos || b <= a) return "";
  std::string out;
  std::string_view inner = line.substr(a + 1, b - a - 1);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    // The first quote of a pair has just been copied, so its twin is stepped over.
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Views into the line: a text export is mostly rows, and copying every token costs more than
// reading it.
void splitWords(std::string_view s, std::vector<std::string_view>& out) {
  // Clearing keeps the vector's capacity, so a caller that passes the same list for every line
  // stops allocating once it has held the longest one.
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !blank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  splitWords(s, out);
  return out;
}

// Succeeds when the entire token is a number, so 12x and .. are refused. from_chars does not
// accept a leading plus, hence its removal. On failure v may still have changed, as 12x leaves 12
// there, so callers must go by the return value.
bool toInt(std::string_view s, int& v, int base = 10) {
  if (s.empty() || s.size() > 9) return false;
  if (s.front() == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return ec == std::errc() && end == s.data() + s.size();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one channel's words, from w[from] up to but not including w[to], in the order note,
// instrument, volume, effects. A word that does not parse leaves its field at the default, which
// is how the dots of an empty column come to mean "not set".
famitracker::Cell readCell(const std::vector<std::string_view>& w, std::size_t from, std::size_t to) {
  famitracker::Cell c;
  if (from >= to) return c;
  const std::string_view n = w[from];
  if (n == "---") c.note = 14;
  else if (n == "===") c.note = 13;
  else if (n.size() == 3 && n[1] == '-' && n[2] == '#' && hexDigit(n[0]) >= 0) {
    // A noise pitch 0–F, written as if it were note C + pitch of octave 0.
    const int pitch = hexDigit(n[0]);
    // Pitch F is 15, which gives 15 % 12 + 1 = 4 and 15 / 12 = 1, so D# of octave 1.
    c.note = pitch % 12 + 1;
    c.octave = pitch / 12;
  } else if (n.size() == 3 && n[2] >= '0' && n[2] <= '9') {
    // C#4 matches entry 1 and becomes note 2, octave 4. The digit at the end tells the note A-3
    // from the noise pitch A-#.
    static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int i = 0; i < 12; ++i)
      if (n.substr(0, 2) == names[i]) c.note = i + 1, c.octave = n[2] - '0';
  }
  int v;
  if (to - from > 1 && toInt(w[from + 1], v, 16)) c.instrument = v;
  if (to - from > 2 && w[from + 2].size() == 1 && hexDigit(w[from + 2][0]) >= 0) c.volume = hexDigit(w[from + 2][0]);
  for (std::size_t i = from + 3; i < to; ++i) {
    const std::string_view e = w[i];
    // The letter is stored in upper case and the two hex digits as one number: P80 becomes P with
    // 128.
    if (e.size() == 3 && e != "..." && hexDigit(e[1]) >= 0 && hexDigit(e[2]) >= 0)
      c.effects.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(e[0]))), hexDigit(e[1]) * 16 + hexDigit(e[2]));
  }
  return c;
}

}  // namespace

ImportResult importFamiTrackerText(std::string_view text, std::string_view stem) {
  const ImportError unreadable(
      "Could not convert FamiTracker text: This does not contain a readable FamiTracker text export. Use FamiTracker's Export Text command.");
  Module m;
  m.channels = 5;
  famitracker::Track* track = nullptr;
  int pattern = -1;
  bool anyRows = false;
  // One word list for every line: a text export is tens of thousands of rows.
  std::vector<std::string_view> w;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Sample data is most of a file with DPCM samples, and nothing here uses it.
    if (line.substr(0, 6) == "DPCM :") continue;
    splitWords(line, w);
    const std::string_view key = w[0];
    int a = 0, b = 0, c = 0;
    if (key == "TITLE") {
      m.title = quoted(line);
    } else if (key == "AUTHOR") {
      m.author = quoted(line);
    } else if (key == "EXPANSION" && w.size() > 1 && toInt(w[1], a)) {
      m.expansion = a;
    } else if (key == "MACRO" && w.size() > 6 && toInt(w[1], a) && toInt(w[2], b)) {
      Macro macro;
      const auto colon = line.find(':');
      if (colon != std::string_view::npos)
        for (const auto v : words(line.substr(colon + 1)))
          if (toInt(v, c) && macro.values.size() < 256) macro.values.push_back(c);
      m.macros[{a, b}] = std::move(macro);
    } else if (key == "INST2A03" && w.size() > 6 && toInt(w[1], a)) {
      famitracker::Instrument in;
      // Words 2 to 6 are the macro indices in the order of MacroType. A failed parse may have
      // written to the slot, so it is put back to -1.
      for (int i = 0; i < 5; ++i)
        if (!toInt(w[static_cast<std::size_t>(i + 2)], in.macros[static_cast<std::size_t>(i)])) in.macros[static_cast<std::size_t>(i)] = -1;
      in.name = quoted(line);
      if (m.instruments.size() < 256) m.instruments[a] = in;
    } else if (key.substr(0, 4) == "INST" && key != "INST2A03") {
      m.expansionInstruments = true;
    } else if (key == "KEYDPCM" && w.size() > 1 && toInt(w[1], a)) {
      // Creates the instrument if there is none yet. An INST2A03 line replaces the entry as a
      // whole, so the flag lasts only if the key lines come after their instrument.
      m.instruments[a].usesDpcm = true;
    } else if (key == "DPCMDEF") {
      ++m.dpcmSamples;
    } else if (key == "TRACK" && w.size() > 3 && toInt(w[1], a) && toInt(w[2], b) && toInt(w[3], c)) {
      // track points into this vector, which push_back may reallocate, so it is set anew straight
      // after each push: to the first track, then to null from the second on. With null, the
      // COLUMNS, ORDER, PATTERN and ROW lines that follow match no branch.
      m.tracks.push_back(famitracker::Track{quoted(line), a, b, c, {}, {}});
      // Only the first track is converted; the others are counted and skipped.
      track = m.tracks.size() == 1 ? &m.tracks.back() : nullptr;
      pattern = -1;
    } else if (key == "COLUMNS" && track) {
      const auto colon = line.find(':');
      if (colon != std::string_view::npos) m.channels = std::max(1, static_cast<int>(words(line.substr(colon + 1)).size()));
    } else if (key == "ORDER" && track) {
      const auto colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::vector<int> frame;
      // Pattern numbers are hexadecimal. Frames are kept in the order of their lines; the frame
      // number before the colon is not read.
      for (const auto v : words(line.substr(colon + 1)))
        if (toInt(v, a, 16) && a >= 0) frame.push_back(a);
      if (!frame.empty() && track->frames.size() < 256) track->frames.push_back(std::move(frame));
    } else if (key == "PATTERN" && track && w.size() > 1 && toInt(w[1], a, 16)) {
      pattern = a;
    } else if (key == "ROW" && track && pattern >= 0 && w.size() > 1 && toInt(w[1], a, 16)) {
      if (a < 0 || a >= 256) continue;
      // Channels are separated by " : ".
      std::size_t from = 3;
      // Words 0 to 2 are ROW, the row number and the first colon, so channel 0 starts at word 3.
      // After the last channel to equals w.size(), which puts from one past it and ends the loop.
      for (int ch = 0; from <= w.size() && ch < 32; ++ch) {
        std::size_t to = from;
        while (to < w.size() && w[to] != ":") ++to;
        famitracker::Cell cell = readCell(w, from, to);
        from = to + 1;
        if (cell.note || cell.instrument >= 0 || cell.volume >= 0 || !cell.effects.empty())
          track->patterns[{ch, pattern}][a] = std::move(cell);
      }
      // Set even when the cells were all empty, so that a track of blank rows still counts as
      // readable below.
      anyRows = true;
    }
  }
  if (m.tracks.empty() || m.tracks.front().frames.empty() || (!anyRows && m.tracks.front().patterns.empty())) throw unreadable;
  (void)anyRows;
  return famitracker::convert(m, stem, "Only the first FamiTracker track was imported.");
}

}  // namespace marrow::core::music
