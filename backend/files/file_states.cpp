/*
 * Stamps files with a single stat per path and answers the stamps as JSON, keeping null in the
 * place of a path without one so that positions still match the request.
 */
#include "files/file_states.hpp"

#include <sys/stat.h>

#include "app/command_table.hpp"

namespace marrow::backend::files {

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A time before 1970 would wrap in the unsigned cast, so it is stored as 0.
  const std::uint64_t modified =
      st.st_mtim.tv_sec < 0 ? 0
                            : static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
                                  static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1'000'000u;
  return FileStamp{modified, static_cast<std::uint64_t>(st.st_size)};
}

void registerFileStateCommands(CommandTable& table) {
  table.add("file_states", [](const Args& a) {
    Json out = Json::array();
    for (const auto& path : a.strings("paths")) {
      const auto stamp = fileStamp(path);
      out.push_back(stamp ? Json{{"modified", stamp->modified}, {"size", stamp->size}} : Json(nullptr));
    }
    return out;
  });
}

}  // namespace marrow::backend::files
