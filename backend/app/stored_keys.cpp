/*
 * Holds one stamped set of texts in a JSON file and replaces it only with a newer one. The save
 * command checks its arguments, builds a snapshot and hands it to save, which compares stamps
 * under the mutex before writing. The stamp on file is read once, at the first save, and tracked
 * in memory from then on. pageScript reads the file afresh and wraps it as a script assignment.
 */
#include "app/stored_keys.hpp"

#include <limits>

#include "app/command_table.hpp"
#include "platform/fs.hpp"
#include "platform/user_folders.hpp"

namespace marrow::backend {

// All or nothing: a single value that is not a string rejects the whole snapshot, so a caller does
// not get half of the keys.
std::optional<StoredSnapshot> parseStoredSnapshot(const std::string& text) {
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto stamp = j.find("stamp");
  const auto keys = j.find("keys");
  if (stamp == j.end() || !stamp->is_number_integer() || keys == j.end() || !keys->is_object()) {
    return std::nullopt;
  }
  StoredSnapshot out;
  out.stamp = stamp->get<std::int64_t>();
  for (const auto& [name, value] : keys->items()) {
    if (!value.is_string()) return std::nullopt;
    out.keys[name] = value.get<std::string>();
  }
  return out;
}

std::string serializeStoredSnapshot(const StoredSnapshot& snapshot) {
  Json keys = Json::object();
  for (const auto& [name, value] : snapshot.keys) keys[name] = value;
  Json j = Json::object();
  j["stamp"] = snapshot.stamp;
  j["keys"] = std::move(keys);
  // ASCII only, so the text is also a safe script literal (no U+2028, no stray bytes).
  return j.dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::optional<std::string> storedKeysPath() {
  const auto data = platform::dataFolder();
  if (!data) return std::nullopt;
  return platform::joinPath(platform::joinPath(*data, "MarrowStudio"), "stored-keys.json");
}

StoredKeys::StoredKeys(std::optional<std::string> path) : path_(std::move(path)) {}

// Takes no lock, because save calls it while holding mutex_ and a std::mutex cannot be locked
// twice by one thread.
std::optional<StoredSnapshot> StoredKeys::load() const {
  if (!path_) return std::nullopt;
  try {
    return parseStoredSnapshot(platform::readFile(*path_));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool StoredKeys::save(const StoredSnapshot& snapshot) {
  if (!path_) throw CommandError("There is no data folder to keep the settings in.");
  std::lock_guard lock(mutex_);
  if (!stamp_) {
    const auto onFile = load();
    // Without a readable file the lowest integer stands in, so a first stamp of 0 is already
    // newer.
    stamp_ = onFile ? onFile->stamp : std::numeric_limits<std::int64_t>::min();
  }
  // With 7 on file, stamps 5 and 7 are declined and 8 is written.
  if (snapshot.stamp <= *stamp_) return false;
  try {
    platform::createDirectories(platform::parentPath(*path_));
    platform::writeFileAtomic(*path_, serializeStoredSnapshot(snapshot));
  } catch (const std::exception& e) {
    throw CommandError("Could not keep the settings in " + *path_ + ": " + e.what());
  }
  // Set only after the write succeeded, so a save that threw can be repeated with the same stamp.
  stamp_ = snapshot.stamp;
  return true;
}

std::string StoredKeys::pageScript() const {
  const auto snapshot = load();
  return "window.marrowStoredKeys = " + (snapshot ? serializeStoredSnapshot(*snapshot) : "null") + ";";
}

void registerStoredKeysCommands(CommandTable& table, StoredKeys& stored) {
  table.add("stored_keys_save", [&stored](const Args& a) {
    const Json* stamp = a.find("stamp");
    if (!stamp || !stamp->is_number_integer()) a.fail("stamp", "expected an integer for");
    const Json* keys = a.find("keys");
    if (!keys || !keys->is_object()) a.fail("keys", "expected an object for");
    StoredSnapshot snapshot;
    snapshot.stamp = stamp->get<std::int64_t>();
    for (const auto& [name, value] : keys->items()) {
      if (!value.is_string()) a.fail("keys", "expected texts in");
      snapshot.keys[name] = value.get<std::string>();
    }
    return Json(stored.save(snapshot));
  });
}

}  // namespace marrow::backend
