/*
 * Keeps source records by id, together with an analysis that is made on first request and reused
 * until the record changes. Edits through put or splice drop the stored analysis, and analysisOf
 * builds it again from the stored copy when next asked. analysisFor serves callers that may have
 * no session, falling back to a fresh analysis that is not stored.
 */
#include "marrow/core/language/session.hpp"

#include <optional>

namespace marrow::core::language {
namespace {

bool sameRecord(const SourceRecord& a, const SourceRecord& b) {
  return a.id == b.id && a.name == b.name && a.modelPath == b.modelPath && a.path == b.path &&
         a.relativePath == b.relativePath && a.content == b.content;
}

// The byte offset of UTF-16 offset `units` in UTF-8 `text`, when it falls between characters.
std::optional<std::size_t> byteOffsetOfUnits(std::string_view text, std::size_t units) {
  std::size_t i = 0, counted = 0;
  while (counted < units && i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      ++counted;
      continue;
    }
    // A lead byte of 0xF0 or more starts a character that takes two UTF-16 units. Asking for
    // offset 1 inside such a character leaves `counted` at 2, so the answer is nothing.
    counted += b >= 0xF0 ? 2 : 1;
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  if (counted != units) return std::nullopt;
  return i;
}

}  // namespace

void Session::put(SourceRecord record) {
  const auto it = entries_.find(record.id);
  if (it == entries_.end()) {
    // The id is copied first because `record` is moved from in the call below.
    std::string id = record.id;
    entries_.emplace(std::move(id), Entry{std::move(record), nullptr});
    return;
  }
  if (sameRecord(it->second.record, record)) return;
  it->second.record = std::move(record);
  it->second.analysis.reset();
}

bool Session::splice(const std::string& id, std::size_t start, std::size_t end,
                     std::string_view text) {
  const auto it = entries_.find(id);
  if (it == entries_.end() || end < start) return false;
  std::string& content = it->second.record.content;
  const auto from = byteOffsetOfUnits(content, start);
  if (!from) return false;
  // Counted from `from`, so this is a byte length: with "a", a four-byte character and "b", units
  // 1 to 3 give from 1 and length 4.
  const auto to = byteOffsetOfUnits(std::string_view(content).substr(*from), end - start);
  if (!to) return false;
  content.replace(*from, *to, text);
  it->second.analysis.reset();
  return true;
}

bool Session::forget(const std::string& id) { return entries_.erase(id) > 0; }

const SourceRecord* Session::find(const std::string& id) const {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second.record;
}

std::shared_ptr<const Analysis> Session::analysisOf(const SourceRecord& record) {
  const auto it = entries_.find(record.id);
  if (it == entries_.end()) return nullptr;
  Entry& e = it->second;
  // Requests usually carry the session's own copy, so the text comparison is one memcmp.
  if (&e.record != &record && !sameRecord(e.record, record)) return nullptr;
  if (!e.analysis) {
    e.analysis = std::make_shared<const Analysis>(analyse(e.record));
    ++made_;
  }
  return e.analysis;
}

std::shared_ptr<const Analysis> analysisFor(const SourceRecord& record, Session* session) {
  if (session) {
    // Null here means the id is unknown or the stored record differs from the one passed.
    if (auto held = session->analysisOf(record)) return held;
  }
  return std::make_shared<const Analysis>(analyse(record));
}

}  // namespace marrow::core::language
