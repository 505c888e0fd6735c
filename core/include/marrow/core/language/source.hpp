// One marrowBASIC source as the language analysis sees it: its text with block comments
// blanked, its procedures (the outline), symbols and include texts, and the path rules that
// say when two sources are the same file. Positions are the editor's: 1-based line numbers
// and 1-based columns in UTF-16 code units; end columns point just past the name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core::language {

struct SourceRecord {
  std::string id;
  std::string name;
  std::string content;
  std::string modelPath;                    // the model URI
  std::optional<std::string> path;          // absolute
  std::optional<std::string> relativePath;  // project-relative
};

// Where a procedure, symbol or usage lies.
struct Place {
  std::string documentId;
  std::string documentName;
  std::optional<std::string> documentPath;
  std::optional<std::string> relativePath;
  std::string modelPath;
  int lineNumber = 0;
  int startColumn = 0;
  int endColumn = 0;
};

struct ProcedureInfo {
  std::string id;
  std::string name;
  std::string kind;  // "PROC" or "FUNCTION"
  std::vector<std::string> parameters;
  std::optional<std::string> returnType;
  bool exported = false;
  Place place;
  std::string signature() const;
};

struct SymbolInfo {
  std::string id;
  std::string name;
  std::string kind;  // "CONST", "DIM", "VAR" or "LABEL"
  std::optional<std::string> type;
  bool exported = false;
  Place place;
};

struct IncludeText {
  std::string text;
  int lineNumber = 0;
  int startColumn = 0;  // of the text, quotes excluded
  int endColumn = 0;
};

// Every character inside a block comment (`/* */`, `/' '/`, nesting, each closed only by its
// own delimiter), delimiters included, becomes a space, byte for byte, so byte offsets stay
// and line breaks are kept. Strings and line comments are left as they are.
std::string blankBlockComments(std::string_view text);

// The same, for a caller counting characters as JavaScript does: each UTF-16 code unit of a
// blanked character becomes one space.
std::string blankBlockCommentsUtf16(std::string_view text);

struct Line {
  std::size_t start = 0;  // byte offsets into the text; `end` excludes the line break
  std::size_t end = 0;
  std::size_t utf16Start = 0;  // UTF-16 offset of the line in the whole text
};
// Lines as the editor counts them: "\n", "\r\n" and a lone "\r" end a line.
std::vector<Line> splitLines(std::string_view text);

// The analysis of one source, computed at once from its current text.
struct Analysis {
  std::string blanked;
  std::vector<Line> lines;
  std::vector<ProcedureInfo> procedures;
  std::vector<SymbolInfo> symbols;
  std::vector<IncludeText> includes;

  std::string_view blankedLine(int lineNumber) const;  // empty beyond the text
};
Analysis analyse(const SourceRecord& source);

// Line-level rules, on one (blanked) line.
bool isWordChar(char c);                   // letters, digits, `_` and `$`
bool isIdentifier(std::string_view text);  // a letter, `_` or `$`, then word characters
bool isRemLine(std::string_view line);     // `REM` as the first word
// True when the line declares PROC or FUNCTION `name` (case-insensitive).
bool declaresProcedure(std::string_view line, std::string_view name);

// Path rules. `normaliseSourcePath`: a leading `file:` removed, `\` to `/`, empty and `.`
// segments dropped, `..` removing the one before, a leading `/` kept; lower-cased unless
// `keepCase`.
std::string normaliseSourcePath(std::string_view path, bool keepCase = false);
bool isAbsoluteNormalised(std::string_view normalised);
std::string percentDecode(std::string_view text);
// The file path a `marrowstudio://source/` model URI carries, when its id is a `file:` id.
std::optional<std::string> modelUriFilePath(std::string_view uri);
std::string sourceKey(const SourceRecord& source);

// ASCII case-insensitive equality (identifiers are ASCII).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string upperAscii(std::string_view text);

// Column and byte-offset conversions within one line of UTF-8 text.
int utf16ColumnOf(std::string_view line, std::size_t byteOffset);
std::size_t byteOffsetOfColumn(std::string_view line, int column);

}  // namespace marrow::core::language
