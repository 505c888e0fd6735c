// The size and time of files anywhere, so the document watcher can tell whether an open file
// outside the project changed without reading it (a 5 MB source read every poll is 5 MB through
// the channel and as much for the page's garbage collector).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marrow::backend {

class CommandTable;

namespace files {

struct FileStamp {
  std::uint64_t modified;  // ms since 1970, 0 when unknown or earlier
  std::uint64_t size;
  bool operator==(const FileStamp&) const = default;
};

// Nothing for a path that is not a regular file (after links) or cannot be examined.
std::optional<FileStamp> fileStamp(const std::string& path);

// file_states {paths} → [{modified, size} or null], one per path in order.
void registerFileStateCommands(CommandTable& table);

}  // namespace files
}  // namespace marrow::backend
