// A copy of the front end's stored keys (settings, the first-run answer, the last project, the
// recent list) in a file of the studio's data folder. The web view writes its local storage to
// disk only now and then, so a studio that is killed can lose a minute of changes there; this
// file is replaced atomically at every change, and the page takes it back at the next start
// when it is newer than what the web view kept.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace marrow::backend {

class CommandTable;

struct StoredSnapshot {
  // Grows with every change the front end makes; a save with a smaller or equal stamp is an
  // older one arriving late and is ignored.
  std::int64_t stamp = 0;
  std::map<std::string, std::string> keys;
};

class StoredKeys {
 public:
  // Nothing when the platform has no data folder: saves then fail and nothing is read.
  explicit StoredKeys(std::optional<std::string> path);

  // False when `snapshot` is not newer than the one on file.
  bool save(const StoredSnapshot& snapshot);
  // What the file holds; nothing when it is missing or not a snapshot.
  std::optional<StoredSnapshot> load() const;
  // The script the shell puts into the page before the front end's own: it sets
  // `window.marrowStoredKeys` to the snapshot on file, or to null.
  std::string pageScript() const;

 private:
  std::optional<std::string> path_;
  mutable std::mutex mutex_;
  mutable std::optional<std::int64_t> stamp_;  // of the file, once read
};

std::optional<StoredSnapshot> parseStoredSnapshot(const std::string& text);
std::string serializeStoredSnapshot(const StoredSnapshot& snapshot);

// $data/MarrowStudio/stored-keys.json, or nothing without a data folder.
std::optional<std::string> storedKeysPath();

// stored_keys_save {stamp, keys: {name: text}} → whether it was newer than the file's.
void registerStoredKeysCommands(CommandTable& table, StoredKeys& stored);

}  // namespace marrow::backend
