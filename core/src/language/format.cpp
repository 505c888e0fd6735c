/*
 * Changes the letter case of words in source text while leaving strings, comments and hexadecimal
 * numbers as they are. formatCasing walks the lines and hands each to formatLine, which copies
 * protected parts and sends the code between them through caseCode to caseWord. The stack of open
 * block comments is passed from line to line, so lines must be handled in order from the top.
 * Every step keeps the byte count, and formatEdit relies on that to find the changed lines.
 */
#include "marrow/core/language/format.hpp"

#include <vector>

namespace marrow::core::language {
namespace {

bool isWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

void caseWord(std::string& out, std::string_view word, Casing casing) {
  // A "$" followed only by hex digits is a number and keeps its case, so "$d0" stays while
  // "$start" is cased.
  bool hex = word.size() > 1 && word[0] == '$';
  for (std::size_t i = 1; hex && i < word.size(); ++i) hex = isHex(word[i]);
  const std::size_t lead = word[0] == '$' ? 1 : 0;
  const std::size_t trail = (word.size() > lead && word.back() == '$') ? 1 : 0;
  // Words made only of "$" signs are copied as well; past this point there is a character at the
  // lead position to change.
  if (hex || word.size() == lead + trail) {
    out.append(word);
    return;
  }
  const std::size_t at = out.size();
  out.append(word);
  if (casing == Casing::Upper) {
    for (std::size_t i = at; i < out.size(); ++i) out[i] = upper(out[i]);
    return;
  }
  // The other casing raises the first letter and lowers the rest, so "CHR$" becomes "Chr$".
  out[at + lead] = upper(out[at + lead]);
  for (std::size_t i = at + lead + 1; i < out.size() - trail; ++i) out[i] = lower(out[i]);
}

void caseCode(std::string& out, std::string_view code, Casing casing) {
  std::size_t i = 0;
  while (i < code.size()) {
    if (!isWordStart(code[i])) {
      out += code[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < code.size() && isWordChar(code[j])) ++j;
    caseWord(out, code.substr(i, j - i), casing);
    i = j;
  }
}

// The stack holds the second character of each open block comment, "*" or "'", so nested comments
// close only with their own kind. code marks where the text not yet written begins.
void formatLine(std::string& out, std::string_view line, std::vector<char>& stack, Casing casing) {
  // Inside an open block comment a line that looks like a remark is still scanned, since it may
  // close the comment.
  if (stack.empty() && isRemLine(line)) {
    out.append(line);
    return;
  }
  std::size_t i = 0, code = 0;
  auto flush = [&](std::size_t end) { caseCode(out, line.substr(code, end - code), casing); };
  while (i < line.size()) {
    const char c = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (!stack.empty()) {
      if ((stack.back() == '*' && c == '*' && next == '/') ||
          (stack.back() == '\'' && c == '\'' && next == '/')) {
        stack.pop_back();
        out.append(line.substr(i, 2));
        i += 2;
        code = i;
      } else if (c == '/' && (next == '*' || next == '\'')) {
        stack.push_back(next);
        out.append(line.substr(i, 2));
        i += 2;
        code = i;
      } else {
        out += c;
        // Moves along with i, so that the next flush starts after the comment and writes nothing
        // twice.
        code = ++i;
      }
      continue;
    }
    if (c == '"') {
      flush(i);
      std::size_t j = i + 1;
      while (j < line.size()) {
        if (line[j] == '"' && line[j - 1] != '\\') {
          // A doubled quote is part of the string and does not end it. A string without a closing
          // quote runs to the end of the line.
          if (j + 1 < line.size() && line[j + 1] == '"') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      out.append(line.substr(i, j - i));
      i = code = j;
    } else if (c == '\'') {
      flush(i);
      out.append(line.substr(i));
      return;
    } else if (c == '/' && (next == '*' || next == '\'')) {
      flush(i);
      stack.push_back(next);
      out.append(line.substr(i, 2));
      i = code = i + 2;
    } else {
      ++i;
    }
  }
  if (stack.empty()) flush(line.size());
}

}  // namespace

std::string formatCasing(std::string_view text, Casing casing) {
  std::string out;
  out.reserve(text.size());
  std::vector<char> stack;
  const std::vector<Line> lines = splitLines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    formatLine(out, text.substr(lines[n].start, lines[n].end - lines[n].start), stack, casing);
    // Line breaks are copied from the source, so mixed line endings survive.
    const std::size_t breakEnd = n + 1 < lines.size() ? lines[n + 1].start : text.size();
    out.append(text.substr(lines[n].end, breakEnd - lines[n].end));
  }
  return out;
}

std::optional<FormatEdit> formatEdit(std::string_view text, Casing casing) {
  const std::string formatted = formatCasing(text, casing);
  if (formatted == text) return std::nullopt;
  // Casing keeps every byte's place, so the changed lines are found by position.
  const std::vector<Line> lines = splitLines(text);
  std::size_t first = 0, last = lines.size() - 1;
  auto same = [&](const Line& l) {
    return text.substr(l.start, l.end - l.start) ==
           std::string_view(formatted).substr(l.start, l.end - l.start);
  };
  while (same(lines[first])) ++first;
  while (same(lines[last])) --last;
  FormatEdit edit;
  const Line& a = lines[first];
  const Line& b = lines[last];
  edit.range = {static_cast<int>(first + 1), 1, static_cast<int>(last + 1),
                utf16ColumnOf(text.substr(b.start, b.end - b.start), b.end - b.start)};
  edit.text = formatted.substr(a.start, b.end - a.start);
  return edit;
}

}  // namespace marrow::core::language
