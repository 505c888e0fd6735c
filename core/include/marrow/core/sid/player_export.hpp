// The generated players of a tune: the tracker player (`SIDM_…`) built from the song rows,
// patches and effects, and the exact register player (`SIDEX_…`) that replays a kept stream.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "marrow/core/sid/tune.hpp"

namespace marrow::core::sid {

class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// includeName: the include's own file name, for the @INCLUDE line ("sid-player.mbi" when empty).
std::string trackerPlayer(const Tune& tune, std::string_view includeName = {});
// Throws ExportError when the tune carries no stream.
std::string exactPlayer(const Tune& tune);
// "song-exact.mbi" for "song.mbi".
std::string exactIncludeName(std::string_view includeName);

struct PlayerCost {
  int tables = 0;
  int player = 0;
  int total() const { return tables + player; }
};
PlayerCost trackerPlayerCost(const Tune& tune);
int exactPlayerCost(const Tune& tune);  // stream bytes + 566; 0 without a stream
std::string formatBytes(int bytes);     // "812 B", "3.4 KB"
std::string memoryFigure(const Tune& tune);  // "<total> (<tables> of tables, <player> of player)"

}  // namespace marrow::core::sid
