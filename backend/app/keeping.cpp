/*
 * Keeps each unsaved text in a JSON file of its own and reads them all back. put and drop derive
 * the path from the key in the same way, so a key reaches the same file each time, and entries
 * accepts a file only if the key inside it encodes back to the file's name. One mutex covers the
 * disk work of all three. The registered commands hold a reference to the KeptFiles, which must
 * therefore outlive them.
 */
#include "app/keeping.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/command_table.hpp"
#include "platform/fs.hpp"
#include "platform/user_folders.hpp"

namespace marrow::backend {
namespace {

constexpr std::string_view kSuffix = ".kept";
// Well under the 255 bytes most file systems allow for one name.
constexpr std::size_t kMaxEncoded = 160;

// The dot is left out, so a key such as ".a" becomes "%2Ea" and its file is not skipped by entries
// as a hidden one.
bool plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// FNV-1a in 64 bits, where overflow simply wraps. Names on disk must come out the same in every
// run, which std::hash does not promise.
std::uint64_t fnv1a(const std::string& s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string describe(const std::exception& e) { return e.what(); }

}  // namespace

std::string keptFileName(const std::string& key) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : key) {
    if (plain(c)) {
      out += static_cast<char>(c);
    } else {
      // A slash becomes "%2F". A "%" in the key is itself escaped, as "%25", so two short keys
      // cannot share an encoding.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (out.size() > kMaxEncoded) {
    // A long key keeps a readable head and a hash of the whole; the file holds the key itself,
    // so put checks it and a clash can never hand one key's text to another.
    std::string tail = "~";
    std::uint64_t h = fnv1a(key);
    // The lowest four bits come first, so the digits run in reverse of the usual hex order; any
    // order serves as long as it stays fixed.
    for (int i = 0; i < 16; ++i, h >>= 4) tail += hex[h & 15];
    // An escape that starts at 157 just fits into 160 characters; one at 158 would need 161, so
    // the head is then cut to 158.
    out.resize(kMaxEncoded);
    // Never leave half of an escape at the cut.
    if (const auto p = out.rfind('%'); p != std::string::npos && p + 3 > out.size()) out.resize(p);
    out += tail;
  }
  return out + std::string(kSuffix);
}

std::optional<std::string> keptFolder() {
  const auto data = platform::dataFolder();
  if (!data) return std::nullopt;
  return platform::joinPath(platform::joinPath(*data, "MarrowStudio"), "kept");
}

KeptFiles::KeptFiles(std::optional<std::string> folder) : folder_(std::move(folder)) {}

void KeptFiles::put(const std::string& key, const std::string& text) {
  if (!folder_) throw CommandError("There is no data folder to keep unsaved work in.");
  Json record = Json::object();
  record["key"] = key;
  record["text"] = text;
  const std::string path = platform::joinPath(*folder_, keptFileName(key));
  std::lock_guard lock(mutex_);
  try {
    platform::createDirectories(*folder_);
    // With the replace handler, bytes in the text that are not UTF-8 are substituted instead of
    // making dump throw.
    platform::writeFileAtomic(path, record.dump(-1, ' ', false, Json::error_handler_t::replace));
  } catch (const std::exception& e) {
    throw CommandError("Could not keep unsaved work in " + path + ": " + describe(e));
  }
}

void KeptFiles::drop(const std::string& key) {
  if (!folder_) return;
  const std::string path = platform::joinPath(*folder_, keptFileName(key));
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // A missing file is no error to remove, so ec stays clear and the drop succeeds.
  std::filesystem::remove(path, ec);
  if (ec) throw CommandError("Could not remove " + path + ": " + ec.message());
}

std::vector<KeptEntry> KeptFiles::entries() const {
  std::vector<KeptEntry> out;
  if (!folder_) return out;
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // A folder that does not exist yet sets ec and gives an empty list; an error midway ends the
  // walk but keeps what was found.
  for (std::filesystem::directory_iterator it(*folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.' || name.size() <= kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
      continue;
    }
    try {
      // Broken JSON yields a discarded value here, not an exception, and the object test below
      // turns it away.
      const Json record = Json::parse(platform::readFile(it->path().string()), nullptr, false);
      if (!record.is_object()) continue;
      const auto key = record.find("key");
      const auto text = record.find("text");
      if (key == record.end() || !key->is_string() || text == record.end() || !text->is_string()) {
        continue;
      }
      // A file under another key's name (a hash clash, a file put there by hand) is not this key's.
      if (keptFileName(key->get<std::string>()) != name) continue;
      out.push_back({key->get<std::string>(), text->get<std::string>()});
    } catch (const std::exception&) {
      // An unreadable file offers nothing; the others are still offered.
    }
  }
  std::sort(out.begin(), out.end(), [](const KeptEntry& a, const KeptEntry& b) { return a.key < b.key; });
  return out;
}

void registerKeepingCommands(CommandTable& table, KeptFiles& kept) {
  table.add("keeping_put", [&kept](const Args& a) {
    const std::string key = a.string("key");
    const std::string text = a.string("text");
    if (key.empty()) a.fail("key", "expected a non-empty string for");
    kept.put(key, text);
    return Json(nullptr);
  });
  table.add("keeping_drop", [&kept](const Args& a) {
    kept.drop(a.string("key"));
    return Json(nullptr);
  });
  table.add("keeping_entries", [&kept](const Args&) {
    Json list = Json::array();
    for (const KeptEntry& e : kept.entries()) list.push_back({{"key", e.key}, {"text", e.text}});
    return list;
  });
}

}  // namespace marrow::backend
