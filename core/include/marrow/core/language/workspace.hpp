// A set of sources analysed together: merged by source key, joined by the include graph, and
// searched for the definitions and usages of a name. Each source is analysed at most once, on
// first need, from the text given, or taken from a session that holds that very text.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "marrow/core/language/session.hpp"
#include "marrow/core/language/source.hpp"

namespace marrow::core::language {

// Placeholder name (lower case) to value; the studio passes {"target": <active target>}.
using IncludeValues = std::map<std::string, std::string>;

struct UsageInfo {
  Place place;
  std::optional<std::string> containerName;
};

class Workspace {
 public:
  // Sources with the same key are one file: the first keeps its text and takes path, relative
  // path and model URI from a later one when it lacks them. A session, when given, lends the
  // analyses of the texts it holds unchanged; it must outlive the workspace.
  Workspace(std::vector<SourceRecord> sources, IncludeValues values, Session* session = nullptr);

  std::size_t size() const { return sources_.size(); }
  const SourceRecord& source(std::size_t i) const { return sources_[i].record; }
  const std::string& key(std::size_t i) const { return sources_[i].key; }
  std::optional<std::size_t> indexOfKey(const std::string& key) const;
  // Where the k-th source given to the constructor went after merging.
  std::size_t indexOfInput(std::size_t k) const { return inputIndex_[k]; }
  const Analysis& analysis(std::size_t i) const;
  // Hands over an analysis already made of source i's current text.
  void adoptAnalysis(std::size_t i, std::shared_ptr<const Analysis> analysis);

  // The sources an include text of source `from` names; "possible" also keeps placeholders
  // as wildcards for one path segment.
  std::vector<std::size_t> resolveInclude(std::size_t from, const std::string& text,
                                          bool possible) const;
  const std::vector<std::size_t>& edges(std::size_t from, bool possible) const;
  // `from` and every source reachable from it, each once, nearest first.
  std::vector<std::size_t> reachable(std::size_t from, bool possible) const;
  // The sources from which `to` is reachable by possible edges, `to` first.
  std::vector<std::size_t> reachingByPossible(std::size_t to) const;

  // Procedures named `name` in the definition sources of `from`, one per source; else the
  // same over its possible definition sources.
  std::vector<ProcedureInfo> procedureDefinitions(std::size_t from, std::string_view name) const;
  std::vector<SymbolInfo> symbolDefinitions(std::size_t from, std::string_view name) const;

  // Every use of procedure `name` declared in source `declaredIn`, over the sources that may
  // include it. Declaration lines are never usages.
  std::vector<UsageInfo> procedureUsages(std::size_t declaredIn, std::string_view name) const;
  // Whole-word occurrences of `name` in the given sources.
  std::vector<UsageInfo> usagesIn(const std::vector<std::size_t>& sources,
                                  std::string_view name) const;

 private:
  struct Entry {
    SourceRecord record;
    std::string key;
    std::vector<std::string> identities;
    mutable std::shared_ptr<const Analysis> analysis;
    mutable std::optional<std::vector<std::size_t>> definite, possible;
  };
  std::vector<std::size_t> matchCandidate(const std::string& candidate) const;

  std::vector<Entry> sources_;
  std::vector<std::size_t> inputIndex_;
  IncludeValues values_;
  Session* session_ = nullptr;
  std::unordered_map<std::string, std::size_t> byKey_;
  std::unordered_map<std::string, std::vector<std::size_t>> byIdentity_;
};

// Whole-word, case-insensitive occurrences of `name` in one line (byte offsets), where word
// characters are letters, digits, `_` and `$`.
std::vector<std::size_t> wordOccurrences(std::string_view line, std::string_view name);

// The line as usages see it: string literals blanked (positions kept) and a `'` comment cut.
std::string codeOfLine(std::string_view line);

}  // namespace marrow::core::language
