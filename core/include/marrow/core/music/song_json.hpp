// The song as the JSON value the file holds, for callers that already hold JSON (the core.wasm
// calls): the same rules as readSong and writeSong without a round trip through text.
#pragma once

#include "marrow/core/common/json_args.hpp"
#include "marrow/core/music/song.hpp"

namespace marrow::core::music {

Song songFromJson(const Json& j);  // throws SongError as readSong does
Json songToJson(const Song& song);

}  // namespace marrow::core::music
