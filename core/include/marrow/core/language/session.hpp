// The texts an editor keeps sending, held between requests by whoever owns the session, each
// with its analysis made once and reused until the text changes. A request then carries only
// what changed, and a large project is not parsed and analysed again on every keystroke.
// Nothing here is shared between sessions: the caller owns the object and its lifetime.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "marrow/core/language/source.hpp"

namespace marrow::core::language {

class Session {
 public:
  // Holds `record` under its id. A record equal to the one held keeps its analysis; any
  // change (text, name, paths, model URI) drops it.
  void put(SourceRecord record);
  // Replaces UTF-16 units [start, end) of the held text `id` (the editor's offsets) with
  // `text`; false, changing nothing, when no text is held or the range does not fall on
  // character boundaries within it.
  bool splice(const std::string& id, std::size_t start, std::size_t end, std::string_view text);
  // Lets go of a text; answers whether it was held.
  bool forget(const std::string& id);
  const SourceRecord* find(const std::string& id) const;
  std::size_t size() const { return entries_.size(); }

  // The analysis of `record` when the session holds exactly that record, made on first need;
  // null for any other record, which the caller analyses itself.
  std::shared_ptr<const Analysis> analysisOf(const SourceRecord& record);

  // How many analyses the session has made over its life.
  std::size_t analysesMade() const { return made_; }

 private:
  struct Entry {
    SourceRecord record;
    std::shared_ptr<const Analysis> analysis;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::size_t made_ = 0;
};

// The analysis of `record`: the session's when it holds that record, else made afresh.
std::shared_ptr<const Analysis> analysisFor(const SourceRecord& record, Session* session);

}  // namespace marrow::core::language
