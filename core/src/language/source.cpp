/*
 * Turns the text of one source record into the procedures, includes and symbols it declares,
 * working line by line without a full parse. Block comments are first replaced by spaces of the
 * same byte length, so offsets found in the blanked text also hold in the original, from which
 * columns are counted. A line is tried as a procedure, then as an include, then as symbols, and
 * the first match wins. Parsing works in byte offsets, while results carry one-based lines and
 * UTF-16 columns. The path helpers at the end reduce a record's address to a comparable key.
 */
#include "marrow/core/language/source.hpp"

#include <algorithm>

#include "marrow/core/document/toolbar_edit.hpp"
#include "marrow/core/language/words.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::language {
namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed. These
// tests are ASCII only and do not depend on the locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordStart(char c) { return isLetter(c) || c == '_' || c == '$'; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::size_t skipSpace(std::string_view s, std::size_t i) {
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

// Matches `word` case-insensitively at `i`.
bool wordAt(std::string_view s, std::size_t i, std::string_view word) {
  // The length test comes first, so `i` may equal the size of `s` without substr throwing or a
  // short tail matching.
  return i + word.size() <= s.size() && equalsIgnoreCase(s.substr(i, word.size()), word);
}

// Matches `word` followed by at least one space; answers the position after the spaces.
std::optional<std::size_t> keywordThenSpace(std::string_view s, std::size_t i,
                                            std::string_view word) {
  // Comparing one letter first rejects most positions cheaply. `word` must not be empty, since its
  // first character is read.
  if (i >= s.size() || lowerAscii(s[i]) != lowerAscii(word[0]) || !wordAt(s, i, word)) {
    return std::nullopt;
  }
  const std::size_t after = i + word.size();
  // A keyword at the very end of the line, or one running on as in `PROCESS`, does not count.
  if (after >= s.size() || !isSpace(s[after])) return std::nullopt;
  return skipSpace(s, after);
}

std::size_t identifierEnd(std::string_view s, std::size_t i) {
  // Answering `i` itself means no identifier starts here; callers test for that.
  if (i >= s.size() || !isWordStart(s[i])) return i;
  ++i;
  while (i < s.size() && isWordChar(s[i])) ++i;
  return i;
}

std::string_view trimView(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Optional blanks, an optional `@EXPORT` and blanks; answers where the rest starts.
std::size_t afterExport(std::string_view line, bool& exported) {
  const std::size_t i = skipSpace(line, 0);
  if (const auto next = keywordThenSpace(line, i, "@EXPORT")) {
    exported = true;
    return *next;
  }
  exported = false;
  return i;
}

struct Parsed {
  std::string kind;
  std::size_t nameStart = 0, nameEnd = 0;
  std::vector<std::string> parameters;
  std::optional<std::string> returnType;
  bool exported = false;
};

// Accepts or rejects the line as a whole. `@EXPORT FUNCTION Area(w, h) AS FLOAT ' note` gives kind
// FUNCTION, parameters w and h, return type FLOAT and exported set.
std::optional<Parsed> parseProcedure(std::string_view line) {
  Parsed p;
  std::size_t i = afterExport(line, p.exported);
  std::optional<std::size_t> next;
  if ((next = keywordThenSpace(line, i, "PROC"))) {
    p.kind = "PROC";
  } else if ((next = keywordThenSpace(line, i, "FUNCTION"))) {
    p.kind = "FUNCTION";
  } else {
    return std::nullopt;
  }
  i = *next;
  p.nameStart = i;
  p.nameEnd = identifierEnd(line, i);
  if (p.nameEnd == i) return std::nullopt;
  i = skipSpace(line, p.nameEnd);
  if (i < line.size() && line[i] == '(') {
    const std::size_t close = line.find(')', i);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view list = line.substr(i + 1, close - i - 1);
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      // Without a comma the substr takes all that is left, which is the last parameter. Blank
      // parts are dropped, so `(a, , b)` gives two.
      const std::string_view part = trimView(list.substr(0, comma));
      if (!part.empty()) p.parameters.emplace_back(part);
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    i = skipSpace(line, close + 1);
  }
  if (const auto type = keywordThenSpace(line, i, "AS")) {
    // The type is everything up to a line comment, so it may hold several words.
    std::size_t end = line.find('\'', *type);
    if (end == std::string_view::npos) end = line.size();
    std::string_view text = trimView(line.substr(*type, end - *type));
    // A trailing NOOP marks the declaration, not the type.
    if (text.size() > 4 && equalsIgnoreCase(text.substr(text.size() - 4), "NOOP") &&
        isSpace(text[text.size() - 5])) {
      text = trimView(text.substr(0, text.size() - 4));
    }
    // `AS` followed by nothing but a comment leaves no type, and the line is then no declaration.
    if (text.empty()) return std::nullopt;
    p.returnType = std::string(text);
    return p;
  }
  if (wordAt(line, i, "NOOP") && (i + 4 == line.size() || !isWordChar(line[i + 4]))) {
    i = skipSpace(line, i + 4);
  }
  // Only a line comment may follow the name, the list or NOOP. Other text rejects the line, which
  // then goes on to the include and symbol parsers.
  if (i < line.size() && line[i] != '\'') return std::nullopt;
  return p;
}

// `text` is a view into the parsed line and must not outlive it; `start` is its byte offset in
// that line.
struct Name {
  std::size_t start;
  std::string_view text;
};

// Names of a CONST or DIM line, split at commas outside brackets and stripped of a trailing
// `(…)` or `[…]`.
std::vector<Name> declaredNames(std::string_view line, std::size_t from, std::size_t to) {
  std::vector<Name> names;
  int depth = 0;
  std::size_t start = from;
  // Trims one piece, cuts it at its first bracket and keeps it if an identifier is left.
  // `Grid(2,3)` becomes Grid, while an empty piece or an expression is dropped silently.
  auto flush = [&](std::size_t end) {
    std::size_t a = start, b = end;
    while (a < b && isSpace(line[a])) ++a;
    while (b > a && isSpace(line[b - 1])) --b;
    if (b > a && (line[b - 1] == ')' || line[b - 1] == ']')) {
      const std::size_t open = line.substr(a, b - a).find_first_of("([");
      if (open != std::string_view::npos) {
        b = a + open;
        while (b > a && isSpace(line[b - 1])) --b;
      }
    }
    const std::string_view text = line.substr(a, b - a);
    if (isIdentifier(text)) names.push_back({a, text});
  };
  for (std::size_t i = from; i < to; ++i) {
    const char c = line[i];
    if (c == '(' || c == '[') ++depth;
    // Holding depth at zero keeps a stray closing bracket from making it negative, which would
    // stop later commas from splitting names.
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      flush(i);
      start = i + 1;
    }
  }
  // The last name has no comma after it, so it is flushed by hand.
  flush(to);
  return names;
}

// Finds ` AS ` (white space on both sides) in [from, to); answers the position of `AS`.
std::optional<std::size_t> findSpacedAs(std::string_view line, std::size_t from, std::size_t to) {
  // Starting at from + 1 and stopping while i + 2 is below `to` keeps both neighbouring spaces
  // inside the range.
  for (std::size_t i = from + 1; i + 2 < to; ++i) {
    if (isSpace(line[i - 1]) && wordAt(line, i, "AS") && isSpace(line[i + 2])) return i;
  }
  return std::nullopt;
}

// `name` is a view into the blanked line, so analyse copies it while that text is still alive.
struct RawSymbol {
  std::string kind;
  std::size_t start;
  std::string_view name;
  std::optional<std::string> type;
  bool exported = false;
};

// Recognises three shapes: a CONST or DIM list, a typed name, and a label. A line that fits none
// of them adds nothing to `out`.
void parseSymbols(std::string_view line, std::vector<RawSymbol>& out) {
  bool exported = false;
  const std::size_t i = afterExport(line, exported);
  for (const std::string_view kind : {"CONST", "DIM"}) {
    const auto rest = keywordThenSpace(line, i, kind);
    if (!rest) continue;
    std::size_t end = std::min(line.find('\'', *rest), line.size());
    // Names and type end at the first `=` or line comment, whichever comes first; a search that
    // finds nothing falls back to the line's length.
    end = std::min(end, std::min(line.find('=', *rest), line.size()));
    std::optional<std::string> type;
    std::size_t namesEnd = end;
    // One type serves the whole list: `DIM a, b(2) AS INT = 0` gives a and b, both of type INT.
    if (const auto as = findSpacedAs(line, *rest, end)) {
      const std::string_view t = trimView(line.substr(*as + 2, end - *as - 2));
      if (!t.empty()) type = std::string(t);
      namesEnd = *as;
    }
    for (const Name& n : declaredNames(line, *rest, namesEnd)) {
      out.push_back({std::string(kind), n.start, n.text, type, exported});
    }
    return;
  }
  // Typed names and labels are not read as exported declarations, so `@EXPORT` before anything but
  // CONST or DIM yields no symbol.
  if (exported) return;
  // name [(…)|[…]] AS type [= …] ['comment]
  const std::size_t nameEnd = identifierEnd(line, i);
  if (nameEnd == i) return;
  std::size_t j = nameEnd;
  const std::size_t bracket = skipSpace(line, nameEnd);
  if (bracket < line.size() && (line[bracket] == '(' || line[bracket] == '[')) {
    const std::size_t close = line.find(line[bracket] == '(' ? ')' : ']', bracket);
    if (close == std::string_view::npos) return;
    j = close + 1;
  }
  if (j < line.size() && isSpace(line[j])) {
    if (const auto t = keywordThenSpace(line, skipSpace(line, j), "AS")) {
      std::size_t typeEnd = *t;
      // Here the type is a single word, unlike in a CONST or DIM list.
      while (typeEnd < line.size() && !isSpace(line[typeEnd]) && line[typeEnd] != '=' &&
             line[typeEnd] != '\'') {
        ++typeEnd;
      }
      const std::size_t k = skipSpace(line, typeEnd);
      // Only a value or a comment may follow the type. `x AS INT y` is dropped, and the return
      // below also keeps it from being tried as a label.
      if (typeEnd > *t && (k == line.size() || line[k] == '=' || line[k] == '\'')) {
        out.push_back({"VAR", i, line.substr(i, nameEnd - i),
                       std::string(line.substr(*t, typeEnd - *t)), false});
      }
      return;
    }
  }
  // name:  — the language's own words followed by `:` are statements, not labels.
  const std::size_t colon = skipSpace(line, nameEnd);
  if (colon < line.size() && line[colon] == ':') {
    const std::string_view name = line.substr(i, nameEnd - i);
    if (!isLanguageWord(name)) out.push_back({"LABEL", i, name, std::nullopt, false});
  }
}

std::optional<IncludeText> parseInclude(std::string_view line) {
  std::size_t i = skipSpace(line, 0);
  if (i < line.size() && line[i] == '@') ++i;
  const auto at = keywordThenSpace(line, i, "INCLUDE");
  if (!at) return std::nullopt;
  std::size_t start = *at, end = *at;
  // A quoted path may hold spaces and must have its closing quote; the offsets are moved inside
  // the quotes. An unquoted path ends at a space or semicolon and must not be empty.
  if (start < line.size() && (line[start] == '"' || line[start] == '\'')) {
    const std::size_t close = line.find(line[start], start + 1);
    if (close == std::string_view::npos) return std::nullopt;
    ++start;
    end = close;
  } else {
    while (end < line.size() && !isSpace(line[end]) && line[end] != ';') ++end;
    if (end == start) return std::nullopt;
  }
  IncludeText inc;
  inc.text = std::string(line.substr(start, end - start));
  inc.startColumn = static_cast<int>(start);  // converted by the caller
  inc.endColumn = static_cast<int>(end);
  return inc;
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The characters that can change the scan's state, per state.
struct CharSet {
  bool has[256] = {};
  constexpr explicit CharSet(std::string_view chars) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
    // indexes.
    for (const char c : chars) has[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool operator[](unsigned char c) const { return has[c]; }
};
constexpr CharSet kLineBreak("\r\n");
constexpr CharSet kInString("\r\n\"\\");
// A slash is listed because it may open a block; on its own it changes nothing and the scan steps
// over it.
constexpr CharSet kInCode("\r\n\"/'");

// The first position from `i` holding one of `set`, or the end.
std::size_t skipTo(std::string_view text, std::size_t i, const CharSet& set) {
  while (i < text.size() && !set[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

// Scans like the editor: a stack of open blocks kept across lines; string and line-comment
// state reset at each line break. `blankRun(from, to)` is called for each blanked stretch.
template <typename BlankRun>
void scanBlocks(std::string_view text, BlankRun blankRun) {
  std::vector<char> stack;  // '*' or '\''
  bool inString = false, inLineComment = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    // Breaks are handled before all else, so they are never part of a blanked stretch and the line
    // structure survives.
    if (c == '\n' || c == '\r') {
      ++i;
      inString = inLineComment = false;
      continue;
    }
    const char next = i + 1 < n ? text[i + 1] : '\0';
    if (!stack.empty()) {
      const std::size_t from = i;
      while (i < n && !stack.empty()) {
        const char a = text[i];
        const char b = i + 1 < n ? text[i + 1] : '\0';
        // Stopping at a break makes a block over several lines arrive as separate runs. The outer
        // loop has already ruled out a break at `from`, so each run moves the scan forward.
        if (a == '\n' || a == '\r') break;
        if ((a == stack.back() && b == '/')) {
          stack.pop_back();
          i += 2;
        } else if (a == '/' && (b == '*' || b == '\'')) {
          stack.push_back(b);
          i += 2;
        } else {
          ++i;
        }
      }
      blankRun(from, i);
      continue;
    }
    // Most characters change no state: runs of them are skipped without looking further.
    if (inLineComment) {
      i = skipTo(text, i + 1, kLineBreak);
      continue;
    }
    if (inString) {
      // An escaped or doubled quote is passed as a pair, so `"a""b"` is one string and a comment
      // mark inside it has no effect.
      if ((c == '\\' || c == '"') && next == '"') {
        i += 2;
        continue;
      }
      if (c == '"') inString = false;
      // After the closing quote the scan moves one character only, since the next one may already
      // open a comment.
      i = inString ? skipTo(text, i + 1, kInString) : i + 1;
      continue;
    }
    if (!kInCode[static_cast<unsigned char>(c)]) {
      i = skipTo(text, i + 1, kInCode);
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '/' && (next == '*' || next == '\'')) {
      // Stepping over both characters keeps the apostrophe of `/'` from being taken as a line
      // comment below. The opener is reported as a run of its own; the rest follows on the next
      // pass.
      stack.push_back(next);
      const std::size_t from = i;
      i += 2;
      blankRun(from, i);
      continue;
    } else if (c == '\'') {
      inLineComment = true;
    }
    ++i;
  }
}

}  // namespace

bool isWordChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }

bool isIdentifier(std::string_view text) {
  return !text.empty() && identifierEnd(text, 0) == text.size();
}

bool isRemLine(std::string_view line) {
  const std::size_t i = skipSpace(line, 0);
  // The word must end after REM, so `REMOTE` is not a remark.
  return wordAt(line, i, "REM") && (i + 3 == line.size() || !isWordChar(line[i + 3]));
}

// Reads only the head of the line, so unlike parseProcedure it also answers true while the
// parameter list is still unclosed.
bool declaresProcedure(std::string_view line, std::string_view name) {
  bool exported = false;
  const std::size_t i = afterExport(line, exported);
  auto at = keywordThenSpace(line, i, "PROC");
  if (!at) at = keywordThenSpace(line, i, "FUNCTION");
  if (!at) return false;
  const std::size_t end = identifierEnd(line, *at);
  return equalsIgnoreCase(line.substr(*at, end - *at), name);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded; other bytes must be identical.
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

int utf16ColumnOf(std::string_view line, std::size_t byteOffset) {
  return document::utf16Column(line, byteOffset);
}

// Columns count from 1, so 1 or less gives offset 0, and a column past the end gives the line's
// size. A column in the middle of a two-unit character gives the offset after it.
std::size_t byteOffsetOfColumn(std::string_view line, int column) {
  int units = 1;
  std::size_t i = 0;
  while (i < line.size() && units < column) {
    const auto b = static_cast<unsigned char>(line[i]);
    units += b >= 0xF0 ? 2 : 1;
    ++i;
    while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Writes one space per byte, so the result is as long as the input and offsets agree between the
// two. UTF-16 positions can shift: a two-byte character becomes two spaces.
std::string blankBlockComments(std::string_view text) {
  std::string out(text);
  scanBlocks(text, [&](std::size_t from, std::size_t to) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(from),
              out.begin() + static_cast<std::ptrdiff_t>(to), ' ');
  });
  return out;
}

// Keeps the UTF-16 length instead of the byte length: a three-byte character becomes one space and
// a four-byte one two. Use its offsets as UTF-16 units, not as bytes into the original.
std::string blankBlockCommentsUtf16(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  scanBlocks(text, [&](std::size_t from, std::size_t to) {
    out.append(text.substr(copied, from - copied));
    for (std::size_t i = from; i < to; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      // Continuation bytes add nothing, because the lead byte has already stood for the whole
      // character.
      if ((b & 0xC0) != 0x80) out.append(b >= 0xF0 ? 2 : 1, ' ');
    }
    copied = to;
  });
  out.append(text.substr(copied));
  return out;
}

std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0, utf16 = 0, lineUtf16 = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n' || b == '\r') {
      lines.push_back({start, i, lineUtf16});
      // A carriage return and line feed make one break but two UTF-16 units. For "a\r\nb" the
      // second line has start 3, end 4 and UTF-16 start 3.
      if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
        ++utf16;
      }
      ++utf16;
      start = i + 1;
      lineUtf16 = utf16;
      continue;
    }
    if ((b & 0xC0) != 0x80) utf16 += b >= 0xF0 ? 2 : 1;
  }
  // Runs even for empty text, so there is at least one line, and text ending in a break gets an
  // empty last one.
  lines.push_back({start, text.size(), lineUtf16});
  return lines;
}

// Line numbers count from 1 and any other number gives an empty view. The view points into
// `blanked`, so it must not outlive this Analysis.
std::string_view Analysis::blankedLine(int lineNumber) const {
  if (lineNumber < 1 || lineNumber > static_cast<int>(lines.size())) return {};
  const Line& l = lines[lineNumber - 1];
  return std::string_view(blanked).substr(l.start, l.end - l.start);
}

std::string ProcedureInfo::signature() const {
  std::string out = kind + " " + name;
  // Without parameters the brackets are left out, even if the source had an empty pair.
  if (!parameters.empty()) {
    out += "(";
    for (std::size_t i = 0; i < parameters.size(); ++i) out += (i ? ", " : "") + parameters[i];
    out += ")";
  }
  if (returnType) out += " AS " + *returnType;
  return out;
}

Analysis analyse(const SourceRecord& source) {
  Analysis a;
  a.blanked = blankBlockComments(source.content);
  // Split from the original, yet valid for `blanked` too, because blanking keeps both the byte
  // length and the breaks.
  a.lines = splitLines(source.content);
  Place base;
  base.documentId = source.id;
  base.documentName = source.name;
  base.documentPath = source.path;
  base.relativePath = source.relativePath;
  base.modelPath = source.modelPath;
  const std::string_view text = source.content;
  std::vector<RawSymbol> raw;
  for (std::size_t n = 0; n < a.lines.size(); ++n) {
    const Line& l = a.lines[n];
    const std::string_view line = std::string_view(a.blanked).substr(l.start, l.end - l.start);
    const std::size_t first = skipSpace(line, 0);
    if (first == line.size()) continue;
    const std::string_view original = text.substr(l.start, l.end - l.start);
    auto placeAt = [&](std::size_t start, std::size_t end) {
      Place p = base;
      p.lineNumber = static_cast<int>(n + 1);
      // Columns are counted on the original line. After a blanked comment holding a two-byte
      // character, the blanked line would put the name one column too far right.
      p.startColumn = utf16ColumnOf(original, start);
      p.endColumn = utf16ColumnOf(original, end);
      return p;
    };
    auto idOf = [&](std::string_view name, const Place& p) {
      // The id ends in the name's UTF-16 offset in the whole document: Area at column 10 of the
      // first line of record m gives `m:AREA:9`. Text added before it therefore changes the id.
      return source.id + ":" + upperAscii(name) + ":" +
             std::to_string(l.utf16Start + static_cast<std::size_t>(p.startColumn - 1));
    };
    // Most lines are statements; only a few first letters can start a declaration.
    const char lead = lowerAscii(line[first]);
    if (lead != '@' && lead != 'p' && lead != 'f' && lead != 'i' && !isWordStart(lead)) continue;
    // `@` can begin an exported procedure, an include or an exported symbol, so such a line may
    // pass through all three parsers.
    auto proc = (lead == '@' || lead == 'p' || lead == 'f') ? parseProcedure(line) : std::nullopt;
    if (proc) {
      ProcedureInfo info;
      info.name = std::string(line.substr(proc->nameStart, proc->nameEnd - proc->nameStart));
      info.kind = proc->kind;
      info.parameters = std::move(proc->parameters);
      info.returnType = std::move(proc->returnType);
      info.exported = proc->exported;
      info.place = placeAt(proc->nameStart, proc->nameEnd);
      info.id = idOf(info.name, info.place);
      a.procedures.push_back(std::move(info));
      continue;
    }
    if (auto inc = (lead == '@' || lead == 'i') ? parseInclude(line) : std::nullopt) {
      inc->lineNumber = static_cast<int>(n + 1);
      // parseInclude left byte offsets in these two fields; they become UTF-16 columns here.
      inc->startColumn = utf16ColumnOf(original, static_cast<std::size_t>(inc->startColumn));
      inc->endColumn = utf16ColumnOf(original, static_cast<std::size_t>(inc->endColumn));
      a.includes.push_back(std::move(*inc));
      continue;
    }
    raw.clear();
    parseSymbols(line, raw);
    for (RawSymbol& r : raw) {
      SymbolInfo info;
      info.name = std::string(r.name);
      info.kind = std::move(r.kind);
      info.type = std::move(r.type);
      info.exported = r.exported;
      info.place = placeAt(r.start, r.start + r.name.size());
      info.id = idOf(info.name, info.place);
      a.symbols.push_back(std::move(info));
    }
  }
  return a;
}

std::string normaliseSourcePath(std::string_view path, bool keepCase) {
  if (path.size() >= 5 && equalsIgnoreCase(path.substr(0, 5), "file:")) path.remove_prefix(5);
  // Noted before splitting, because empty segments are dropped and the leading slash would be
  // lost.
  const bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // Runs one step past the end so that the last segment is handled like the others.
  // `file:/a/./b/../C` becomes `/a/C`, in lower case unless keepCase is set.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string_view seg = path.substr(start, i - start);
    start = i + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // With nothing left to remove, `..` is ignored, so `../a` becomes `a`.
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(seg);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  return keepCase ? out : project::lowerCase(out);
}

bool isAbsoluteNormalised(std::string_view p) {
  if (!p.empty() && p[0] == '/') return true;
  // Takes `c:` and `c:/x` but not `c:x`. Backslashes are not recognised, so the path must be
  // normalised first.
  return p.size() >= 2 && isLetter(p[0]) && p[1] == ':' && (p.size() == 2 || p[2] == '/');
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it is. `%2F` gives 2 * 16 + 15 =
    // 47, a slash; decoded text is not decoded again, so `%2541` ends as `%41`.
    if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> modelUriFilePath(std::string_view uri) {
  constexpr std::string_view kPrefix = "marrowstudio://source/";
  if (uri.size() < kPrefix.size() || !equalsIgnoreCase(uri.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  // Decoded before the search for the last slash, so an encoded slash also separates.
  // `file:/p/main/Mod` loses its last segment and gives `/p/main`.
  const std::string rest = percentDecode(uri.substr(kPrefix.size()));
  if (rest.size() < 5 || !equalsIgnoreCase(std::string_view(rest).substr(0, 5), "file:")) {
    return std::nullopt;
  }
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string::npos || slash < 5) return std::nullopt;
  return rest.substr(5, slash - 5);
}

// Prefers the file named in the model path, then the record's own path, then its id. Since the
// last segment of the model path is dropped, records that differ only there share a key.
std::string sourceKey(const SourceRecord& source) {
  if (auto file = modelUriFilePath(source.modelPath)) return normaliseSourcePath(*file);
  if (source.path && !source.path->empty()) return normaliseSourcePath(*source.path);
  return normaliseSourcePath(source.id);
}

}  // namespace marrow::core::language
