// Which importer reads a file: by its name's suffix, as the Workshop's Open and Import offer them.
#include <cctype>

#include "marrow/core/music/import.hpp"

namespace marrow::core::music {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower takes an int that must fit unsigned char or be EOF, so a negative char from a
  // non-ASCII name is cast first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(const std::string& s, std::string_view suffix) {
  // The length test must come first: with a shorter name the unsigned subtraction would wrap and
  // compare would throw.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string stemOf(std::string_view fileName) {
  std::string base(fileName);
  if (auto slash = base.find_last_of("/\\"); slash != std::string::npos) base = base.substr(slash + 1);
  // A dot at position 0 is part of the name, so ".mod" stays whole, while "songs/Theme.v2.mid"
  // gives "Theme.v2".
  if (auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  return base;
}

}  // namespace

bool isImportableSong(std::string_view fileName) {
  const std::string l = lower(fileName);
  return endsWith(l, ".mid") || endsWith(l, ".midi") || endsWith(l, ".txt") || endsWith(l, ".ftm") || endsWith(l, ".mod");
}

// Picks by suffix alone, never by content, and throws ImportError for any other name. A suffix
// added here must be added to isImportableSong too, or the two disagree.
ImportResult importSongFile(std::string_view fileName, const std::vector<std::uint8_t>& bytes) {
  const std::string l = lower(fileName);
  const std::string stem = stemOf(fileName);
  if (endsWith(l, ".mid") || endsWith(l, ".midi")) return importMidi(bytes, stem);
  // The text importer gets a view onto the caller's bytes, not a copy.
  if (endsWith(l, ".txt")) return importFamiTrackerText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), stem);
  if (endsWith(l, ".ftm")) return importFamiTrackerModule(bytes, stem);
  if (endsWith(l, ".mod")) return importProTracker(bytes, stem);
  throw ImportError("This is not a file the Music Workshop imports. Open a MIDI file (.mid), a FamiTracker text export (.txt) or module (.ftm), or a ProTracker module (.mod).");
}

}  // namespace marrow::core::music
