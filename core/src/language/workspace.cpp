/*
 * Works out which sources include which others, and uses that graph to find definitions and usages
 * of a name. The constructor merges duplicate records and indexes the survivors by normalised
 * path; resolveInclude turns include text into candidate paths and looks them up there, and edges
 * caches the answer for each source. The walks over those edges feed the definition and usage
 * searches. Analyses and edge lists are filled in on first use from const methods, so an adopted
 * analysis has to be in place before the first query that follows includes.
 */
#include "marrow/core/language/workspace.hpp"

#include <algorithm>
#include <deque>

#include "marrow/core/project/text.hpp"

namespace marrow::core::language {
namespace {

// Accepts both slash styles: "src/lib/a.bas" gives "src/lib". A bare file name and a file directly
// under the root both give an empty string.
std::string folderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The closing brace has to come after the first opening one, so "}{" does not count.
bool hasPlaceholder(std::string_view text) {
  const std::size_t open = text.find('{');
  return open != std::string_view::npos && text.find('}', open) != std::string_view::npos;
}

// Looks names up in lower case, so the keys of `values` have to be lower case too. Unknown
// placeholders stay with their braces, which lets matchCandidate treat them as wildcards later.
// With target set to c64, "{Target}/{x}.bas" becomes "c64/{x}.bas". Inserted values are not
// scanned again.
std::string substitute(std::string_view text, const IncludeValues& values) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const auto it = values.find(project::lowerCase(text.substr(open + 1, close - open - 1)));
    if (it != values.end()) {
      out += it->second;
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  // Copies the tail after the last complete placeholder, including an opening brace that is never
  // closed.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// `pattern` against the whole of `text`: each `{…}` matches one path segment (one or more
// characters other than `/`), everything else literally.
bool matchesPattern(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '{') {
    const std::size_t close = pattern.find('}');
    if (close != std::string_view::npos) {
      const std::string_view rest = pattern.substr(close + 1);
      // Tries the shortest segment first and lengthens it on failure. For "{t}.bas" against
      // "c64.bas", lengths 1 and 2 leave "64.bas" and "4.bas", which fail; length 3 leaves ".bas"
      // and matches.
      for (std::size_t n = 1; n <= text.size() && text[n - 1] != '/'; ++n) {
        if (matchesPattern(rest, text.substr(n))) return true;
      }
      return false;
    }
  }
  // A brace without a partner also lands here and is compared as an ordinary character.
  return !text.empty() && pattern[0] == text[0] &&
         matchesPattern(pattern.substr(1), text.substr(1));
}

}  // namespace

// Gives byte offsets of whole-word matches, ignoring case. The first character is compared before
// the full name so that most positions are rejected cheaply.
std::vector<std::size_t> wordOccurrences(std::string_view line, std::string_view name) {
  std::vector<std::size_t> out;
  if (name.empty() || line.size() < name.size()) return out;
  // Setting bit 0x20 folds ASCII capitals to lower case ('A' 0x41 becomes 'a' 0x61). It would also
  // alter other characters, hence the `letter` test, which falls back to an exact comparison.
  const char first = static_cast<char>(name[0] | 0x20);
  const bool letter = first >= 'a' && first <= 'z';
  for (std::size_t i = 0; i + name.size() <= line.size(); ++i) {
    const char c = letter ? static_cast<char>(line[i] | 0x20) : line[i];
    if (c != (letter ? first : name[0])) continue;
    if (i > 0 && isWordChar(line[i - 1])) continue;
    const std::size_t end = i + name.size();
    if (end < line.size() && isWordChar(line[end])) continue;
    if (equalsIgnoreCase(line.substr(i, name.size()), name)) out.push_back(i);
  }
  return out;
}

// Overwrites string literals with spaces and cuts the line at an apostrophe outside a string.
// Nothing before the cut moves, so offsets found in the result also hold in the input line. An
// unclosed string is blanked to the end of the line.
std::string codeOfLine(std::string_view line) {
  std::string out(line);
  bool inString = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (inString) {
      // An escaped pair is blanked together; otherwise the quote in \" would end the string early.
      if (out[i] == '\\' && i + 1 < out.size()) {
        out[i] = out[i + 1] = ' ';
        ++i;
        continue;
      }
      if (out[i] == '"') inString = false;
      out[i] = ' ';
    } else if (out[i] == '"') {
      inString = true;
      out[i] = ' ';
    } else if (out[i] == '\'') {
      out.resize(i);
      break;
    }
  }
  return out;
}

Workspace::Workspace(std::vector<SourceRecord> sources, IncludeValues values, Session* session)
    : values_(std::move(values)), session_(session) {
  // The first record with a given key keeps its content, and later duplicates only fill in paths
  // it lacks. inputIndex_ maps each input position to the surviving entry: keys a, b, a give 0, 1,
  // 0.
  for (SourceRecord& record : sources) {
    std::string key = sourceKey(record);
    if (const auto it = byKey_.find(key); it != byKey_.end()) {
      inputIndex_.push_back(it->second);
      SourceRecord& kept = sources_[it->second].record;
      if (!kept.path && record.path) kept.path = record.path;
      if (!kept.relativePath && record.relativePath) kept.relativePath = record.relativePath;
      if (kept.modelPath.empty()) kept.modelPath = record.modelPath;
      continue;
    }
    inputIndex_.push_back(sources_.size());
    byKey_.emplace(key, sources_.size());
    Entry entry;
    entry.record = std::move(record);
    entry.key = std::move(key);
    sources_.push_back(std::move(entry));
  }
  // Identities need a second pass, because a later duplicate may have supplied a path to an
  // earlier entry.
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Entry& e = sources_[i];
    std::vector<std::string>& ids = e.identities;
    auto add = [&](std::string id) {
      if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) {
        ids.push_back(std::move(id));
      }
    };
    if (e.record.relativePath) add(normaliseSourcePath(*e.record.relativePath));
    if (e.record.path) add(normaliseSourcePath(*e.record.path));
    if (auto file = modelUriFilePath(e.record.modelPath)) add(normaliseSourcePath(*file));
    if (isAbsoluteNormalised(e.key)) add(e.key);
    // Several sources can share an identity, so each one maps to a list, in ascending source
    // order.
    for (const std::string& id : ids) byIdentity_[id].push_back(i);
  }
}

std::optional<std::size_t> Workspace::indexOfKey(const std::string& key) const {
  const auto it = byKey_.find(key);
  if (it == byKey_.end()) return std::nullopt;
  return it->second;
}

// Computes the analysis on first request and keeps it in the entry. The reference may dangle once
// adoptAnalysis replaces the pointer.
const Analysis& Workspace::analysis(std::size_t i) const {
  const Entry& e = sources_[i];
  if (!e.analysis) e.analysis = analysisFor(e.record, session_);
  return *e.analysis;
}

// Edge lists already cached for this source are not cleared, so adopt before querying includes.
// Adopting null makes the next analysis() call compute one.
void Workspace::adoptAnalysis(std::size_t i, std::shared_ptr<const Analysis> analysis) {
  sources_[i].analysis = std::move(analysis);
}

// Plain paths take one map lookup, while a remaining placeholder forces a scan of all identities.
// The break keeps a source with several matching identities from being listed twice.
std::vector<std::size_t> Workspace::matchCandidate(const std::string& candidate) const {
  if (!hasPlaceholder(candidate)) {
    const auto it = byIdentity_.find(candidate);
    return it == byIdentity_.end() ? std::vector<std::size_t>{} : it->second;
  }
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    for (const std::string& id : sources_[i].identities) {
      if (matchesPattern(candidate, id)) {
        out.push_back(i);
        break;
      }
    }
  }
  return out;
}

// Gathers every source the text can name, not just the first hit. "lib/a.bas" included from
// "src/main.bas" is tried as written and then as "src/lib/a.bas"; matches follow that order.
std::vector<std::size_t> Workspace::resolveInclude(std::size_t from, const std::string& text,
                                                   bool possible) const {
  std::vector<std::string> variants{substitute(text, values_)};
  // The possible mode also matches the unsubstituted text, so "{target}.bas" reaches the files of
  // other targets. Text that substitution left unchanged would only repeat the first variant.
  if (possible && hasPlaceholder(text) && variants[0] != text) variants.push_back(text);
  const SourceRecord& s = sources_[from].record;
  std::vector<std::string> candidates;
  for (const std::string& v : variants) {
    const std::string own = normaliseSourcePath(v);
    candidates.push_back(own);
    if (isAbsoluteNormalised(own)) continue;
    for (const auto* base : {&s.relativePath, &s.path}) {
      if (!*base) continue;
      const std::string folder = folderOf(**base);
      candidates.push_back(normaliseSourcePath(folder.empty() ? v : folder + "/" + v));
    }
  }
  std::vector<std::size_t> out;
  for (const std::string& c : candidates) {
    for (const std::size_t i : matchCandidate(c)) {
      if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    }
  }
  return out;
}

// Definite and possible edges are cached separately, and an empty list counts as cached.
const std::vector<std::size_t>& Workspace::edges(std::size_t from, bool possible) const {
  auto& cached = possible ? sources_[from].possible : sources_[from].definite;
  if (!cached) {
    std::vector<std::size_t> out;
    for (const IncludeText& inc : analysis(from).includes) {
      for (const std::size_t i : resolveInclude(from, inc.text, possible)) {
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
      }
    }
    cached = std::move(out);
  }
  return *cached;
}

// Breadth-first, starting with `from` itself; `seen` stops include cycles. The loop uses an index
// because `order` grows while it is being read.
std::vector<std::size_t> Workspace::reachable(std::size_t from, bool possible) const {
  std::vector<char> seen(sources_.size(), 0);
  std::vector<std::size_t> order{from};
  seen[from] = 1;
  for (std::size_t k = 0; k < order.size(); ++k) {
    for (const std::size_t next : edges(order[k], possible)) {
      if (!seen[next]) {
        seen[next] = 1;
        order.push_back(next);
      }
    }
  }
  return order;
}

// Follows possible edges backwards. Building the reverse lists needs the edges of all sources, so
// the first call analyses the whole workspace.
std::vector<std::size_t> Workspace::reachingByPossible(std::size_t to) const {
  std::vector<std::vector<std::size_t>> reverse(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    for (const std::size_t next : edges(i, true)) reverse[next].push_back(i);
  }
  std::vector<char> seen(sources_.size(), 0);
  std::vector<std::size_t> order{to};
  seen[to] = 1;
  for (std::size_t k = 0; k < order.size(); ++k) {
    for (const std::size_t prev : reverse[order[k]]) {
      if (!seen[prev]) {
        seen[prev] = 1;
        order.push_back(prev);
      }
    }
  }
  return order;
}

// Possible includes are consulted only when the definite ones yield nothing. Each source
// contributes at most its first match, nearest sources first.
std::vector<ProcedureInfo> Workspace::procedureDefinitions(std::size_t from,
                                                           std::string_view name) const {
  for (const bool possible : {false, true}) {
    std::vector<ProcedureInfo> out;
    for (const std::size_t s : reachable(from, possible)) {
      for (const ProcedureInfo& p : analysis(s).procedures) {
        if (equalsIgnoreCase(p.name, name)) {
          out.push_back(p);
          break;
        }
      }
    }
    if (!out.empty()) return out;
  }
  return {};
}

// Uses the same definite-then-possible fallback as procedureDefinitions.
std::vector<SymbolInfo> Workspace::symbolDefinitions(std::size_t from,
                                                     std::string_view name) const {
  for (const bool possible : {false, true}) {
    std::vector<SymbolInfo> out;
    for (const std::size_t s : reachable(from, possible)) {
      for (const SymbolInfo& sym : analysis(s).symbols) {
        if (equalsIgnoreCase(sym.name, name)) {
          out.push_back(sym);
          break;
        }
      }
    }
    if (!out.empty()) return out;
  }
  return {};
}

std::vector<UsageInfo> Workspace::usagesIn(const std::vector<std::size_t>& sources,
                                           std::string_view name) const {
  std::vector<UsageInfo> out;
  std::vector<char> seen(sources_.size(), 0);
  for (const std::size_t s : sources) {
    if (seen[s]) continue;
    seen[s] = 1;
    const Analysis& a = analysis(s);
    const SourceRecord& record = sources_[s].record;
    const std::string_view blanked = a.blanked;
    std::size_t container = 0;  // procedures declared above the current line
    for (std::size_t n = 0; n < a.lines.size(); ++n) {
      const Line& l = a.lines[n];
      // Line offsets are applied to both the blanked text and the record's content, so the two
      // must line up byte for byte.
      const std::string_view line = blanked.substr(l.start, l.end - l.start);
      const int lineNumber = static_cast<int>(n + 1);
      while (container < a.procedures.size() &&
             a.procedures[container].place.lineNumber < lineNumber) {
        ++container;
      }
      if (wordOccurrences(line, name).empty()) continue;
      if (isRemLine(line) || declaresProcedure(line, name)) continue;
      const std::string code = codeOfLine(line);
      const std::string_view original =
          std::string_view(record.content).substr(l.start, l.end - l.start);
      // Searches again in the stripped code, since the earlier hit may have been inside a string
      // or comment.
      for (const std::size_t at : wordOccurrences(code, name)) {
        UsageInfo u;
        u.place.documentId = record.id;
        u.place.documentName = record.name;
        u.place.documentPath = record.path;
        u.place.relativePath = record.relativePath;
        u.place.modelPath = record.modelPath;
        u.place.lineNumber = lineNumber;
        // Columns count UTF-16 units while `at` is a byte offset, so they are measured on the
        // original text.
        u.place.startColumn = utf16ColumnOf(original, at);
        u.place.endColumn = utf16ColumnOf(original, at + name.size());
        if (container > 0) u.containerName = a.procedures[container - 1].name;
        out.push_back(std::move(u));
      }
    }
  }
  return out;
}

// Starts from every source that may include the declaring one, plus that source itself. Matching
// is by name alone.
std::vector<UsageInfo> Workspace::procedureUsages(std::size_t declaredIn,
                                                  std::string_view name) const {
  return usagesIn(reachingByPossible(declaredIn), name);
}

}  // namespace marrow::core::language
