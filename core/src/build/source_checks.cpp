/*
 * Finds two problems in source text without running the compiler: DIM lines that have no AS, and a
 * MAIN procedure with nothing in it. Both checks go line by line through the text they are given
 * and compare keywords through the same helpers, ignoring ASCII case. liveProblems returns a
 * diagnostic for each such line, while emptyMainNote returns one sentence for the user or nothing.
 * Neither keeps any state.
 */
#include "marrow/core/build/source_checks.hpp"

#include <algorithm>

#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::build {
namespace {

using project::splitLines;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as part of a word, so a name
// with an accented letter is not split there.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string_view trimView(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// UTF-16 code units in a UTF-8 prefix.
long utf16Length(std::string_view utf8) {
  // Continuation bytes add nothing and each lead byte adds one. A lead byte of 0xF0 or more adds a
  // second unit for the surrogate pair, so a four-byte emoji counts 2 and a two-byte "é" counts 1.
  long units = 0;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++units;
    if (b >= 0xF0) ++units;
  }
  return units;
}

// Changes ASCII letters only, so the length in bytes stays the same and offsets in the result also
// fit the input.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The word at the start of `s` equals `word` (ASCII, any case) and ends there.
bool startsWithWord(std::string_view s, std::string_view word) {
  // `word` must be given in capitals, since only `s` is raised. "dim x" matches "DIM", but "DIMX"
  // does not.
  return s.size() >= word.size() && upper(s.substr(0, word.size())) == word &&
         (s.size() == word.size() || !isWordChar(s[word.size()]));
}

bool hasWholeWord(std::string_view s, std::string_view word) {
  const std::string u = upper(s);
  // A hit inside a longer word is passed over and the search goes on: in "DIM ALIAS AS BYTE" the
  // end of ALIAS is rejected and the separate AS is found.
  for (std::size_t at = u.find(word); at != std::string::npos; at = u.find(word, at + 1)) {
    const bool before = at == 0 || !isWordChar(u[at - 1]);
    const bool after = at + word.size() >= u.size() || !isWordChar(u[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

std::string_view withoutLineComment(std::string_view line) {
  // With no apostrophe, find returns npos and substr keeps the whole line.
  return line.substr(0, line.find('\''));
}

}  // namespace

std::vector<Diagnostic> liveProblems(std::string_view blankedText,
                                     const std::optional<std::string>& filePath) {
  std::vector<Diagnostic> out;
  const auto lines = splitLines(blankedText);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    std::size_t indent = 0;
    while (indent < line.size() && isSpace(line[indent])) ++indent;
    const std::string_view rest = line.substr(indent);
    // One AS anywhere on the line is enough, even when the line declares several names.
    if (!startsWithWord(rest, "DIM") || hasWholeWord(rest, "AS")) continue;
    Diagnostic d;
    d.lineNumber = static_cast<long>(i + 1);
    // Columns count from 1 in UTF-16 units, not bytes.
    d.startColumn = utf16Length(line.substr(0, indent)) + 1;
    std::string_view kept = line;
    while (!kept.empty() && isSpace(kept.back())) kept.remove_suffix(1);
    // The end column is exclusive and ignores trailing blanks. For "  dim x" the start is 3 and
    // the end is 8.
    d.endColumn = std::max(d.startColumn + 3, utf16Length(kept) + 1);
    d.message = kDimTypeMessage;
    if (filePath) {
      d.filePath = *filePath;
      d.fileName = project::fileName(*filePath);
    }
    out.push_back(std::move(d));
  }
  return out;
}

// Looks for the first PROC or FUNCTION named MAIN that takes no parameters, then at the first line
// of code after it. Any doubt, such as a body or a missing end, gives no note.
std::optional<std::string> emptyMainNote(std::string_view blankedText, std::string_view fileName) {
  const auto lines = splitLines(blankedText);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view code = trimView(withoutLineComment(lines[i]));
    std::string keyword;
    for (std::string_view word : {"PROC", "FUNCTION"}) {
      if (startsWithWord(code, word)) keyword = word;
    }
    if (keyword.empty()) continue;
    std::string_view rest = code.substr(keyword.size());
    // A blank must follow the keyword, so a bare "PROC" at the end of a line is passed over.
    if (rest.empty() || !isSpace(rest.front())) continue;
    rest = trimView(rest);
    if (!startsWithWord(rest, "MAIN")) continue;
    rest = trimView(rest.substr(4));
    if (!rest.empty()) {
      // Empty brackets are allowed, as in "MAIN( )"; a parameter or other text means this is not
      // the MAIN sought. A lone "(" fails the test for ")", so size() - 2 is not reached with a
      // size of 1.
      if (rest.front() != '(' || rest.back() != ')' ||
          !trimView(rest.substr(1, rest.size() - 2)).empty()) {
        continue;
      }
    }
    // Only the first MAIN counts; its body is empty when its end is the next line of code.
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const std::string_view next = trimView(withoutLineComment(lines[j]));
      // Blank lines and comments do not count as a body.
      if (next.empty() || startsWithWord(next, "REM")) continue;
      // Either end word is accepted for either keyword, but it must stand alone on its line.
      if (upper(next) != "ENDPROC" && upper(next) != "ENDFUNCTION") return std::nullopt;
      return std::string(fileName) + " has an empty " + keyword +
             " MAIN, so the built program stops at once and the emulator shows only the "
             "machine's idle screen. Put the code you want to run inside it, or press \u25B6 "
             "beside another source file in the project tree to build that one.";
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace marrow::core::build
