/*
 * Answers an editor's requests about source text: completion, signature help, definitions,
 * references, jump targets, and the placement and ordering of the lists shown for them. A service
 * that looks names up first reads the line or word under the cursor from the current document,
 * then lets takeSources move the request's texts into a Workspace, where the current document is
 * input 0. That order matters, because the request's texts are moved-from afterwards. Completion,
 * signature help and definitions also use the exported names of the separately analysed API
 * sources. Columns pass through byteOffsetOfColumn on the way in and utf16ColumnOf on the way out,
 * while the scanning between them works on bytes.
 */
#include "marrow/core/language/services.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>
#include <unordered_set>

#include "marrow/core/language/words.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::language {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// Besides the blank this accepts the whole run from tab to carriage return, so line feed, vertical
// tab and form feed count too.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

std::size_t skipSpace(std::string_view s, std::size_t i) {
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

// `word` (case-insensitive) at `i` followed by at least one space; the position after them.
std::optional<std::size_t> keywordThenSpace(std::string_view s, std::size_t i,
                                            std::string_view word) {
  // The first test demands a character after the word and also keeps `substr` and the index below
  // in range. The eight bytes of "@INCLUDE" alone give 8 >= 8 and no match; one space more gives a
  // match at position 9.
  if (i + word.size() >= s.size() || !equalsIgnoreCase(s.substr(i, word.size()), word) ||
      !isSpace(s[i + word.size()])) {
    return std::nullopt;
  }
  return skipSpace(s, i + word.size());
}

// The text of one line, found without splitting the whole text; its byte offset in `start`.
std::string_view lineOf(std::string_view text, int lineNumber, std::size_t* start = nullptr) {
  // Lines count from 1, and a CR LF pair is one break. A number past the last line returns an
  // empty view and leaves `*start` untouched, so callers must initialise it.
  std::size_t at = 0;
  for (int n = 1; n < lineNumber; ++n) {
    const std::size_t br = text.find_first_of("\r\n", at);
    if (br == std::string_view::npos) return {};
    at = br + ((text[br] == '\r' && br + 1 < text.size() && text[br + 1] == '\n') ? 2 : 1);
  }
  if (start) *start = at;
  const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
  return text.substr(at, end - at);
}

// Zero padding makes plain string order agree with numeric order within a group: group 1 with
// index 7 gives "100007", which sorts before "100012".
std::string sortKey(int group, std::size_t index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d%05zu", group, index);
  return buf;
}

std::string fileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool endsWithMbi(std::string_view name) {
  return name.size() >= 4 && equalsIgnoreCase(name.substr(name.size() - 4), ".mbi");
}

// Moves the request's texts out: the current document first, then the open documents and the
// project's files.
std::vector<SourceRecord> takeSources(Request& r) {
  // The positions are relied on by callers: the current document is input 0 and open document k,
  // counted from 1, is input k. The texts left in the request are moved-from, so read what you
  // need from them beforehand.
  std::vector<SourceRecord> all;
  all.reserve(1 + r.open.size() + r.project.size());
  all.push_back(std::move(r.current));
  for (SourceRecord& s : r.open) all.push_back(std::move(s));
  for (SourceRecord& s : r.project) all.push_back(std::move(s));
  return all;
}

// Empty segments are dropped, so "/a//b" and "a/b" both give "a" and "b". The views point into
// `path`, which must outlive them.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) out.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// The path of `to` as written from the folder of `from`, with `../` steps; none when they lie
// on different roots or drives.
std::optional<std::string> relativeFrom(std::string_view from, std::string_view to) {
  const std::string a = normaliseSourcePath(from, true);
  const std::string b = normaliseSourcePath(to, true);
  // Splitting drops a leading slash, so a mix of absolute and relative paths has to be rejected
  // here, while the difference still shows.
  if (isAbsoluteNormalised(a) != isAbsoluteNormalised(b)) return std::nullopt;
  auto fa = split(a);
  const auto fb = split(b);
  if (!fa.empty()) fa.pop_back();  // the folder of `from`
  auto drive = [](const std::vector<std::string_view>& s) {
    // A path without a drive yields an empty view, so two paths that both lack one compare equal
    // and go on.
    return !s.empty() && s[0].size() == 2 && s[0][1] == ':' ? s[0] : std::string_view();
  };
  if (!equalsIgnoreCase(drive(fa), drive(fb))) return std::nullopt;
  std::size_t common = 0;
  // Stopping one short of the end of `fb` keeps the target's file name out of the common part, so
  // the result is not empty. From "src/main/a.bas" to "src/lib/b.mbi" one folder is shared, one
  // "../" leaves "main", and the result is "../lib/b.mbi".
  while (common < fa.size() && common + 1 < fb.size() && equalsIgnoreCase(fa[common], fb[common])) {
    ++common;
  }
  std::string out;
  for (std::size_t i = common; i < fa.size(); ++i) out += "../";
  for (std::size_t i = common; i < fb.size(); ++i) {
    out += fb[i];
    if (i + 1 < fb.size()) out += '/';
  }
  return out;
}

// Full paths are compared if both records have one, otherwise relative paths if both have one.
// When that yields nothing, the target's own relative path is used as it is, and its name as the
// last resort.
std::string includeLabel(const SourceRecord& current, const SourceRecord& target) {
  std::optional<std::string> label;
  if (current.path && target.path) {
    label = relativeFrom(*current.path, *target.path);
  } else if (current.relativePath && target.relativePath) {
    label = relativeFrom(*current.relativePath, *target.relativePath);
  }
  if (label) return *label;
  if (target.relativePath) return normaliseSourcePath(*target.relativePath, true);
  return target.name;
}

// Case-insensitive order with code-point order breaking ties.
bool textLess(const std::string& a, const std::string& b) {
  const std::string la = project::lowerCase(a), lb = project::lowerCase(b);
  return la != lb ? la < lb : a < b;
}

// Returning none means the line is not an include being typed, and the caller tries the next kind
// of completion. An empty list means it is one but no file fits, which ends the search.
std::optional<std::vector<CompletionItem>> includeCompletion(const Request& r,
                                                             std::string_view line,
                                                             std::size_t cursor) {
  const std::string_view before = line.substr(0, cursor);
  const auto partial = keywordThenSpace(before, skipSpace(before, 0), "@INCLUDE");
  if (!partial) {
    // "@INCLUDE" with only the space typed so far ends the text before the cursor.
    return std::nullopt;
  }
  const std::string_view rest = before.substr(*partial);
  if (!rest.empty()) {
    const char q = rest[0];
    const std::string_view body = (q == '"' || q == '\'') ? rest.substr(1) : rest;
    // A second quote, or a space in an unquoted path, means the path is already finished before
    // the cursor, so nothing is offered. Spaces inside an opened quote are part of the path.
    for (const char c : body) {
      if (c == '"' || c == '\'' || ((q != '"' && q != '\'') && isSpace(c))) return std::nullopt;
    }
  }
  const std::size_t docLine = static_cast<std::size_t>(r.lineNumber);
  // The range begins at the opening quote if one was typed, because the inserted text carries both
  // of its quotes.
  Range range{static_cast<int>(docLine), utf16ColumnOf(line, *partial), static_cast<int>(docLine),
              utf16ColumnOf(line, cursor)};
  // The editor closes a typed quote itself; the inserted path brings its own.
  if (!rest.empty() && rest[0] == '"' && cursor < line.size() && line[cursor] == '"') {
    range.endColumn = utf16ColumnOf(line, cursor + 1);
  }
  const std::string currentKey = sourceKey(r.current);
  // Seeding the set with the current document's key keeps it from being offered as its own
  // include. Open documents are walked before project files, so a file present in both lists is
  // taken from the open one.
  std::set<std::string> seen{currentKey};
  std::vector<std::pair<std::string, const SourceRecord*>> files;
  for (const auto* list : {&r.open, &r.project}) {
    for (const SourceRecord& s : *list) {
      const std::string& name = s.relativePath ? *s.relativePath : (s.path ? *s.path : s.name);
      if (!endsWithMbi(name) && !endsWithMbi(s.name)) continue;
      if (!seen.insert(sourceKey(s)).second) continue;
      files.emplace_back(includeLabel(r.current, s), &s);
    }
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return textLess(a.first, b.first); });
  std::vector<CompletionItem> items;
  // Keys are numbered after the sort, so a client that orders by key shows the same order as this
  // list.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].first;
    items.push_back({path, "file", "Project .mbi include", "Insert @INCLUDE \"" + path + "\"",
                     "\"" + path + "\"", false, sortKey(0, i), range});
  }
  return items;
}

// As with includes, none hands the line on to the next completion. The whole value list is
// returned whatever has been typed so far; the typed part only sets the range to replace.
std::optional<std::vector<CompletionItem>> optionCompletion(const Request& r, std::string_view line,
                                                            std::size_t cursor) {
  static constexpr std::array<std::string_view, 4> kOutputTypes{"prg", "crt", "d64",
                                                                "cart-easy-flash"};
  static constexpr std::array<std::string_view, 14> kTargets{
      "c64",    "c128", "plus4", "vic20", "atari800", "atari5200", "atari2600",
      "apple2", "coco", "nes",   "amiga", "atarist",  "dos16",     "winx64"};
  const std::string_view before = line.substr(0, cursor);
  const auto name = keywordThenSpace(before, skipSpace(before, 0), "@OPTION");
  if (!name) return std::nullopt;
  for (const std::string_view option : {"TARGET", "SYSTEM", "OUTPUT_TYPE"}) {
    const auto value = keywordThenSpace(before, *name, option);
    if (!value) continue;
    // A space after the value's start means the cursor has moved beyond the value. In "@OPTION
    // TARGET c" the value starts at byte 15 and completion applies; with another space after the
    // "c" it does not.
    for (std::size_t i = *value; i < before.size(); ++i) {
      if (isSpace(before[i])) return std::nullopt;
    }
    const Range range{r.lineNumber, utf16ColumnOf(line, *value), r.lineNumber,
                      utf16ColumnOf(line, cursor)};
    std::vector<CompletionItem> items;
    const auto values = option == "OUTPUT_TYPE" ? std::span<const std::string_view>(kOutputTypes)
                                                : std::span<const std::string_view>(kTargets);
    for (std::size_t i = 0; i < values.size(); ++i) {
      items.push_back({std::string(values[i]), "value", std::string(option) + " value",
                       std::nullopt, std::string(values[i]), false, sortKey(0, i), range});
    }
    return items;
  }
  return std::nullopt;
}

struct Snippet {
  std::string_view label, detail, text;
};
// The texts use editor snippet syntax: numbered stops are visited in order, `${0}` is where the
// cursor ends up, and the repeated `${1:I}` in the FOR block makes both places change together.
constexpr std::array<Snippet, 6> kSnippets{{
    {"PROC \u2026 ENDPROC", "Procedure block", "PROC ${1:NAME}(${2})\n\t${0}\nENDPROC"},
    {"IF \u2026 ENDIF", "Conditional block", "IF ${1:condition} THEN\n\t${0}\nENDIF"},
    {"FOR \u2026 NEXT", "Counting loop", "FOR ${1:I} = ${2:0} TO ${3:10}\n\t${0}\nNEXT ${1:I}"},
    {"WHILE \u2026 ENDWHILE", "While loop", "WHILE ${1:condition}\n\t${0}\nENDWHILE"},
    {"REPEAT \u2026 UNTIL", "Repeat loop", "REPEAT\n\t${0}\nUNTIL ${1:condition}"},
    {"SELECT CASE \u2026 ENDSELECT", "Select block",
     "SELECT CASE ${1:value}\n\tCASE ${2:0}\n\t\t${0}\nENDSELECT"},
}};

std::string symbolKind(const std::string& kind) {
  if (kind == "CONST") return "constant";
  if (kind == "LABEL") return "reference";
  return "variable";
}

using Analyses = std::vector<std::shared_ptr<const Analysis>>;

// Copies are returned, so the result stays valid after the analyses are released.
std::vector<ProcedureInfo> exportedApiProcedures(const Analyses& api, std::string_view name) {
  std::vector<ProcedureInfo> out;
  for (const auto& a : api) {
    for (const ProcedureInfo& p : a->procedures) {
      if (p.exported && equalsIgnoreCase(p.name, name)) out.push_back(p);
    }
  }
  return out;
}

Analyses analyseAll(const std::vector<SourceRecord>& sources, Session* session) {
  Analyses out;
  out.reserve(sources.size());
  for (const SourceRecord& s : sources) out.push_back(analysisFor(s, session));
  return out;
}

// Builds the list in groups: 0 snippets, 1 procedures and symbols, 2 directives, 3 built-ins, 4
// keywords. After a typed `@` just the directives are produced, and no workspace is built.
std::vector<CompletionItem> generalCompletion(Request r, const Range& range,
                                              bool directivesOnly) {
  std::vector<CompletionItem> items;
  auto add = [&](int group, std::string label, std::string kind, std::optional<std::string> detail,
                 std::optional<std::string> doc, std::string insert, bool snippet = false) {
    // The index is the size of the whole list, not of the group, so it keeps rising across groups.
    // The first procedure after the six snippets gets "100006".
    items.push_back({std::move(label), std::move(kind), std::move(detail), std::move(doc),
                     std::move(insert), snippet, sortKey(group, items.size()), range});
  };
  if (!directivesOnly) {
    for (const Snippet& s : kSnippets) {
      add(0, std::string(s.label), "snippet", std::string(s.detail), std::nullopt,
          std::string(s.text), true);
    }
    const std::size_t openCount = r.open.size();
    const Workspace ws(takeSources(r), r.includeValues, r.session);
    const Analyses api = analyseAll(r.api, r.session);
    // The order decides which definition is shown, since addProcedure keeps the first one for a
    // name: the current document, then the open documents, then sources reachable from the current
    // one. A source can occur in more than one of these, hence `visited`.
    std::vector<std::size_t> procSources{0};
    for (std::size_t k = 1; k <= openCount; ++k) procSources.push_back(ws.indexOfInput(k));
    const std::vector<std::size_t> definitionSources = ws.reachable(0, false);
    procSources.insert(procSources.end(), definitionSources.begin(), definitionSources.end());
    std::unordered_set<std::string> names;
    std::vector<char> visited(ws.size(), 0);
    auto addProcedure = [&](const ProcedureInfo& p) {
      if (!names.insert(upperAscii(p.name)).second) return;
      add(1, p.name, "function", p.signature(), "Defined in " + p.place.documentName, p.name);
    };
    for (const std::size_t s : procSources) {
      if (visited[s]) continue;
      visited[s] = 1;
      for (const ProcedureInfo& p : ws.analysis(s).procedures) addProcedure(p);
    }
    for (const auto& a : api) {
      for (const ProcedureInfo& p : a->procedures) {
        if (p.exported) addProcedure(p);
      }
    }
    // Clearing the names lets a symbol appear beside a procedure of the same name; duplicates are
    // dropped within each kind, ignoring ASCII case.
    names.clear();
    auto addSymbol = [&](const SymbolInfo& s) {
      if (!names.insert(upperAscii(s.name)).second) return;
      std::string detail = s.kind;
      if (s.type) detail += " \u00b7 " + *s.type;
      detail += " in " + s.place.documentName;
      add(1, s.name, symbolKind(s.kind), detail, std::nullopt, s.name);
    };
    // Symbols come from the reachable sources alone, whereas procedures above are also taken from
    // open documents that are not reachable.
    for (const std::size_t s : definitionSources) {
      for (const SymbolInfo& sym : ws.analysis(s).symbols) addSymbol(sym);
    }
    for (const auto& a : api) {
      for (const SymbolInfo& s : a->symbols) {
        if (s.exported) addSymbol(s);
      }
    }
  }
  for (const std::string_view d : directives()) {
    add(2, std::string(d), "property", "Compiler directive", std::nullopt, std::string(d));
  }
  if (directivesOnly) return items;
  for (const std::string_view b : builtIns()) {
    add(3, std::string(b), "function", "marrowBASIC built-in", std::nullopt, std::string(b));
  }
  // A word that occurs in several of the lists is offered once, at its first position.
  std::set<std::string_view> keywordsSeen;
  for (const auto list : {keywords(), controlKeywords(), endKeywords(), optionNames()}) {
    for (const std::string_view k : list) {
      if (!keywordsSeen.insert(k).second) continue;
      add(4, std::string(k), "keyword", std::nullopt, std::nullopt, std::string(k));
    }
  }
  return items;
}

// The file a place lies in, as the source key names it.
std::string fileKeyOf(const Place& p) {
  // The model's file path wins, then a non-empty document path, then the document id, so a place
  // without a file still gets a key to compare.
  if (auto file = modelUriFilePath(p.modelPath)) return normaliseSourcePath(*file);
  if (p.documentPath && !p.documentPath->empty()) return normaliseSourcePath(*p.documentPath);
  return normaliseSourcePath(p.documentId);
}

// Several results in one file say nothing about which file is meant; only another file of the
// same name calls for the longer path.
std::string entryLabel(const Place& p, const std::vector<Place>& all) {
  const std::string key = fileKeyOf(p);
  const bool shared = std::any_of(all.begin(), all.end(), [&](const Place& o) {
    return o.documentName == p.documentName && fileKeyOf(o) != key;
  });
  // Without a relative path the plain name is used even if another file shares it.
  if (shared && p.relativePath) return *p.relativePath;
  return p.documentName;
}

std::string tooltipOf(const Place& p) {
  if (p.documentPath) return *p.documentPath;
  if (p.relativePath) return *p.relativePath;
  return p.documentName;
}

}  // namespace

// Grows the word to both sides of the cursor, so a cursor directly behind the last letter still
// finds it. The text is copied into the result, which therefore survives the move of the document
// into a workspace.
std::optional<Word> wordAt(std::string_view text, int lineNumber, int column) {
  const std::string_view line = lineOf(text, lineNumber);
  const std::size_t at = byteOffsetOfColumn(line, column);
  std::size_t start = at, end = at;
  while (start > 0 && isWordChar(line[start - 1])) --start;
  while (end < line.size() && isWordChar(line[end])) ++end;
  while (start < end && !isWordStart(line[start])) ++start;
  // Leading characters that cannot start a word were skipped above, which can carry `start` past
  // the cursor. In "10PRINT" a cursor at byte 1 gives start 2 and no word, while one at byte 2
  // gives "PRINT".
  if (start >= end || start > at) return std::nullopt;
  return Word{std::string(line.substr(start, end - start)),
              {lineNumber, utf16ColumnOf(line, start), lineNumber, utf16ColumnOf(line, end)}};
}

// The special lines for includes and options are tried first, and even an empty list from them is
// final. `line` is a view into the request's text, so everything taken from it must be computed
// before the request is moved at the end.
std::vector<CompletionItem> complete(Request r) {
  const std::string_view line = lineOf(r.current.content, r.lineNumber);
  const std::size_t cursor = byteOffsetOfColumn(line, r.column);
  if (auto items = includeCompletion(r, line, cursor)) return *items;
  if (auto items = optionCompletion(r, line, cursor)) return *items;
  // Nothing is offered right after a space, but at the very start of a line the full list is.
  if (cursor > 0 && isSpace(line[cursor - 1])) return {};
  // The replaced range: the word at the cursor, or from an `@` typed before it.
  std::size_t start = cursor, end = cursor;
  while (start > 0 && isWordChar(line[start - 1])) --start;
  while (end < line.size() && isWordChar(line[end])) ++end;
  // This second walk accepts letters and underscores only, to see whether they lead back to an
  // `@`. For "@INC" it stops just behind the `@`, and the replaced range is then widened to
  // include that sign.
  std::size_t at = cursor;
  while (at > 0 &&
         (std::isalpha(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_')) {
    --at;
  }
  const bool directive = at > 0 && line[at - 1] == '@';
  if (directive) start = at - 1;
  const Range range{r.lineNumber, utf16ColumnOf(line, start), r.lineNumber,
                    utf16ColumnOf(line, end)};
  return generalCompletion(std::move(r), range, directive);
}

// Finds the innermost parenthesis still open at the cursor, takes the word before it as the
// procedure name, and counts the commas at that level to choose the active parameter. The scan
// crosses line breaks, so a call may span lines.
std::optional<SignatureHelp> signatureHelp(Request r) {
  std::size_t lineStart = 0;
  const std::string_view line = lineOf(r.current.content, r.lineNumber, &lineStart);
  const std::size_t cursor = lineStart + byteOffsetOfColumn(line, r.column);
  // Blanking runs left to right, so the text up to the cursor is enough.
  const std::string blanked =
      blankBlockComments(std::string_view(r.current.content).substr(0, cursor));
  // The scan uses offsets of the original text as indices here, so blankBlockComments must keep
  // the length unchanged.
  const std::string_view text = blanked;
  int depth = 0, commas = 0;
  std::optional<std::size_t> open;
  // Going backwards, `)` enters a nested call and `(` leaves it, so inner commas are not counted.
  // For "FOO(A, BAR(1, 2), " the two outer commas count, the one inside BAR does not, and the
  // third parameter of FOO becomes active.
  for (std::size_t i = cursor; i-- > 0;) {
    const char c = text[i];
    if (c == ')') {
      ++depth;
    } else if (c == '(') {
      if (depth == 0) {
        open = i;
        break;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      ++commas;
    }
  }
  if (!open) return std::nullopt;
  // Spaces and tabs may stand between the name and the parenthesis, but a line break may not.
  std::size_t end = *open;
  while (end > 0 && isBlank(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && isWordChar(text[start - 1])) --start;
  while (start < end && !isWordStart(text[start])) ++start;
  // A parenthesis with no name before it, as in a grouped expression, gets no help; the search
  // does not go on to an outer call.
  if (start == end) return std::nullopt;
  const std::string name(text.substr(start, end - start));

  SignatureHelp help;
  const Workspace ws(takeSources(r), r.includeValues, r.session);
  std::vector<ProcedureInfo> procs = ws.procedureDefinitions(0, name);
  // API procedures are a fallback for names the workspace does not define. Equal signatures
  // exported by several API sources are listed once.
  if (procs.empty()) {
    std::set<std::string> seen;
    for (ProcedureInfo& p : exportedApiProcedures(analyseAll(r.api, r.session), name)) {
      if (seen.insert(p.signature()).second) procs.push_back(std::move(p));
    }
  }
  if (procs.empty()) return std::nullopt;
  for (const ProcedureInfo& p : procs) {
    help.signatures.push_back({p.signature(), "Defined in " + p.place.documentName, p.parameters});
  }
  // The size is cast to int before subtracting, so an empty parameter list gives -1 and then 0
  // instead of wrapping around. The first signature sets the limit: with three parameters, five
  // commas still select index 2.
  const int last = std::max(0, static_cast<int>(procs[0].parameters.size()) - 1);
  help.activeParameter = std::min(commas, last);
  return help;
}

// Returns the first non-empty result of four lookups: workspace procedures, exported API
// procedures, workspace symbols, exported API symbols. A procedure thus hides a symbol of the same
// name, even when the procedure is in the API and the symbol in the workspace.
Definitions definitions(Request r) {
  Definitions out;
  const auto word = wordAt(r.current.content, r.lineNumber, r.column);
  if (!word) return out;
  const Workspace ws(takeSources(r), r.includeValues, r.session);
  out.procedures = ws.procedureDefinitions(0, word->text);
  if (!out.procedures.empty()) return out;
  const Analyses api = analyseAll(r.api, r.session);
  out.procedures = exportedApiProcedures(api, word->text);
  if (!out.procedures.empty()) return out;
  out.symbols = ws.symbolDefinitions(0, word->text);
  if (!out.symbols.empty()) return out;
  for (const auto& a : api) {
    for (const SymbolInfo& s : a->symbols) {
      if (s.exported && equalsIgnoreCase(s.name, word->text)) out.symbols.push_back(s);
    }
  }
  return out;
}

// Answers for procedure names alone: a word without a procedure definition in the workspace, such
// as a variable, gives an empty list. Usages are gathered from the sources reachable from the
// current document.
std::vector<UsageInfo> references(Request r) {
  const auto word = wordAt(r.current.content, r.lineNumber, r.column);
  if (!word) return {};
  const Workspace ws(takeSources(r), r.includeValues, r.session);
  if (ws.procedureDefinitions(0, word->text).empty()) return {};
  return ws.usagesIn(ws.reachable(0, false), word->text);
}

// Puts the project files that the includes appear to name first. For "lib/a.mbi" the file
// "src/lib/a.mbi" ranks 0, "old/a.mbi" ranks 1 by its file name, and "b.mbi" ranks 2.
std::vector<SourceRecord> orderProjectSources(const std::vector<IncludeText>& includes,
                                              std::vector<SourceRecord> project) {
  std::vector<std::string> texts, names;
  for (const IncludeText& inc : includes) {
    // An include text containing `{` takes no part in the ranking.
    if (inc.text.find('{') != std::string::npos) continue;
    texts.push_back(normaliseSourcePath(inc.text));
    names.push_back(project::lowerCase(fileNameOf(texts.back())));
  }
  auto rank = [&](const SourceRecord& s) {
    const std::string rel = s.relativePath ? normaliseSourcePath(*s.relativePath) : "";
    for (const std::string& t : texts) {
      // The slash makes the match begin at a folder boundary, so "mylib/a.mbi" does not count as
      // "lib/a.mbi".
      if (!rel.empty() && (rel == t || project::endsWith(rel, "/" + t))) return 0;
    }
    const std::string name = project::lowerCase(
        fileNameOf(s.relativePath ? *s.relativePath : (s.path ? *s.path : s.name)));
    for (const std::string& n : names) {
      if (name == n) return 1;
    }
    return 2;
  };
  std::vector<std::pair<int, SourceRecord>> ranked;
  ranked.reserve(project.size());
  for (SourceRecord& s : project) {
    // The rank must be taken before the record is moved, as it reads the record's paths and name.
    // The stable sort then keeps the given order among equal ranks.
    const int k = rank(s);
    ranked.emplace_back(k, std::move(s));
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SourceRecord> out;
  out.reserve(ranked.size());
  for (auto& [k, s] : ranked) out.push_back(std::move(s));
  return out;
}

// Chooses the direction by the cursor's line: on a line that declares a procedure it lists that
// procedure's usages, wherever in the line the cursor stands, and elsewhere it lists definitions
// of the word under the cursor. Without such a word the result has no entries.
GoTo goTo(Request r) {
  GoTo out;
  std::shared_ptr<const Analysis> current = analysisFor(r.current, r.session);
  const auto declared =
      std::find_if(current->procedures.begin(), current->procedures.end(),
                   [&](const ProcedureInfo& p) { return p.place.lineNumber == r.lineNumber; });
  if (declared != current->procedures.end()) {
    out.mode = "usages";
    out.title = "Choose usage";
    out.accessibleName = "Choose procedure usage";
    // The name is copied because `declared` points into the analysis that is handed over below.
    const std::string name = declared->name;
    Workspace ws(takeSources(r), r.includeValues, r.session);
    // Hands over the analysis already made of the current document as that of input 0, the
    // position takeSources gives it.
    ws.adoptAnalysis(0, std::move(current));
    for (UsageInfo& u : ws.procedureUsages(0, name)) {
      out.places.push_back(std::move(u.place));
      out.containers.push_back(std::move(u.containerName));
    }
  } else {
    out.mode = "definitions";
    out.title = "Choose definition";
    out.accessibleName = "Choose procedure definition";
    if (const auto word = wordAt(r.current.content, r.lineNumber, r.column)) {
      // This reads the includes through `current`, so it has to come before the pointer is moved
      // into the workspace.
      r.project = orderProjectSources(current->includes, std::move(r.project));
      Workspace ws(takeSources(r), r.includeValues, r.session);
      ws.adoptAnalysis(0, std::move(current));
      for (ProcedureInfo& p : ws.procedureDefinitions(0, word->text)) {
        out.places.push_back(std::move(p.place));
      }
      // Symbols are looked up only when no procedure has the name.
      if (out.places.empty()) {
        for (SymbolInfo& s : ws.symbolDefinitions(0, word->text)) {
          out.places.push_back(std::move(s.place));
        }
      }
    }
  }
  // Labels are built once the places are complete, because entryLabel compares a place with all
  // the others to detect equal file names.
  for (std::size_t i = 0; i < out.places.size(); ++i) {
    const Place& p = out.places[i];
    std::string detail = "line " + std::to_string(p.lineNumber);
    if (out.mode == "usages") {
      // `containers` is filled in step with `places` in usages mode only, so the index is valid
      // under this condition alone. A usage without a container is shown as "top level".
      detail = out.containers[i].value_or("top level") + " \u00b7 " + detail;
    }
    out.entries.push_back({entryLabel(p, out.places), std::move(detail), tooltipOf(p)});
  }
  return out;
}

// The height grows with the entries up to a cap: 9 give 354, 10 would give 388 and are held at
// 360. It is computed first because the top position depends on it. A missing coordinate falls
// back to 100 independently of the other.
ChooserPlacement chooserPlacement(std::optional<int> x, std::optional<int> y, int count,
                                  int windowWidth, int windowHeight) {
  ChooserPlacement out;
  out.height = std::min(360, 48 + 34 * std::max(0, count));
  const int left = x ? *x + 6 : 100;
  const int top = y ? *y + 6 : 100;
  // The lower bound is applied last, so in a window too small for the list the position stays at 8
  // and the list runs over the far edge. With a width of 1000 and x at 900, the wanted 906 is
  // reduced to 732.
  out.left = std::max(8, std::min(left, windowWidth - 260 - 8));
  out.top = std::max(8, std::min(top, windowHeight - out.height - 8));
  return out;
}

std::vector<ProcedureInfo> pickerProcedures(std::vector<ProcedureInfo> procedures) {
  // Base-letter order as a collator gives it for identifiers: `_`, then `$`, then digits,
  // then letters regardless of case.
  auto weight = [](char c) {
    // The ranges do not overlap: digits take 2 to 11, letters 20 to 45, and other bytes start at
    // 60. Digits are compared one by one, not as numbers, so "Print10" comes before "PRINT2".
    if (c == '_') return 0;
    if (c == '$') return 1;
    if (c >= '0' && c <= '9') return 2 + (c - '0');
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c >= 'a' && c <= 'z') return 20 + (c - 'a');
    return 60 + static_cast<unsigned char>(c);
  };
  std::stable_sort(procedures.begin(), procedures.end(),
                   [&](const ProcedureInfo& a, const ProcedureInfo& b) {
                     const std::size_t n = std::min(a.name.size(), b.name.size());
                     for (std::size_t i = 0; i < n; ++i) {
                       const int wa = weight(a.name[i]), wb = weight(b.name[i]);
                       if (wa != wb) return wa < wb;
                     }
                     // Reached when one name is a prefix of the other, ignoring case: the shorter
                     // goes first, and names of equal length fall back to their line numbers.
                     if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
                     return a.place.lineNumber < b.place.lineNumber;
                   });
  return procedures;
}

}  // namespace marrow::core::language
