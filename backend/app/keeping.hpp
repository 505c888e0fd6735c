// Work the user has not saved yet, kept in the studio's own data folder so that a studio that is
// killed can offer it back at the next start. One file per key, each replaced atomically, so a
// crash in the middle of a write leaves the previous text rather than a torn one.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace marrow::backend {

class CommandTable;

struct KeptEntry {
  std::string key;
  std::string text;
  bool operator==(const KeptEntry&) const = default;
};

class KeptFiles {
 public:
  // `folder` is created at the first put; nothing when the platform has no data folder, and
  // then every put fails and the store reads as empty.
  explicit KeptFiles(std::optional<std::string> folder);

  void put(const std::string& key, const std::string& text);
  // Forgetting a key that holds nothing is fine.
  void drop(const std::string& key);
  // Sorted by key; files that cannot be read or were not written by put are left out.
  std::vector<KeptEntry> entries() const;

  const std::optional<std::string>& folder() const { return folder_; }

 private:
  std::optional<std::string> folder_;
  mutable std::mutex mutex_;
};

// The file name a key is kept under: safe on every file system, distinct for distinct keys, and
// never starting with a dot (the atomic write's temporaries do).
std::string keptFileName(const std::string& key);

// $data/MarrowStudio/kept, or nothing without a data folder.
std::optional<std::string> keptFolder();

// keeping_put {key, text}, keeping_drop {key}, keeping_entries {} → [{key, text}].
void registerKeepingCommands(CommandTable& table, KeptFiles& kept);

}  // namespace marrow::backend
