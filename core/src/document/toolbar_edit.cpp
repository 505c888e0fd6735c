/*
 * Computes the text edits for the Edit toolbar's line actions without changing any text itself.
 * toolbarEdit gathers the selected line numbers, sorted and without repeats, and hands them to the
 * function for the action, which reads line texts through Lines and returns replacement ranges.
 * Text is searched by byte offset, but the ranges use lines and columns counted from 1, with
 * columns in UTF-16 units, so offsets pass through utf16Column on the way out. The ranges refer to
 * the text as it was before the action.
 */
#include "marrow/core/document/toolbar_edit.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace marrow::core::document {
namespace {

// A carriage return counts as blank, so one left at the end of a line is not taken for content.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// For a blank line this returns line.size(), which is how nonBlankLines recognises one.
std::size_t firstNonBlank(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  return i;
}

// Returns the offset just past the last non-blank character, or 0 if there is none.
std::size_t endWithoutTrailingBlanks(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && isBlank(line[end - 1])) --end;
  return end;
}

// Looks up line texts by line number, counting from 1. It holds a reference, so the request must
// outlive it. A line is needed when an action reads it, not merely because it is selected; asking
// for an absent one throws instead of treating it as empty, which would produce wrong ranges.
class Lines {
 public:
  explicit Lines(const ToolbarRequest& request) : request_(request) {}
  const std::string& operator[](int n) const {
    const auto it = request_.lines.find(n);
    if (it == request_.lines.end()) {
      throw std::invalid_argument("The toolbar edit needs line " + std::to_string(n) +
                                  ", which is not in `lines`.");
    }
    return it->second;
  }
  // The column just past the end of line n.
  int endColumn(int n) const { return utf16Column((*this)[n], (*this)[n].size()); }

 private:
  const ToolbarRequest& request_;
};

TextEdit edit(int line, int startColumn, int endLine, int endColumn, std::string text) {
  return {{line, startColumn, endLine, endColumn}, std::move(text)};
}

// Start and end are the same point, so nothing is replaced.
TextEdit insertion(int line, int column, std::string text) {
  return edit(line, column, line, column, std::move(text));
}

// A selection may run upwards, so its ends are ordered first and then limited to 1 up to
// lineCount. The set merges overlaps and sorts: selections 5 to 3 and 4 to 6 give 3, 4, 5, 6. A
// selection entirely past the last line adds nothing.
std::vector<int> selectedLines(const ToolbarRequest& request) {
  std::set<int> lines;
  for (const TextRange& s : request.selections) {
    const int from = std::max(1, std::min(s.startLineNumber, s.endLineNumber));
    const int to = std::min(request.lineCount, std::max(s.startLineNumber, s.endLineNumber));
    for (int n = from; n <= to; ++n) lines.insert(n);
  }
  return {lines.begin(), lines.end()};
}

// Joins neighbouring numbers into blocks: 2, 3, 4, 7 gives (2, 4) and (7, 7). The input must be
// ascending and free of repeats, as selectedLines delivers it.
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& lines) {
  std::vector<std::pair<int, int>> runs;
  for (int n : lines) {
    if (!runs.empty() && runs.back().second + 1 == n) {
      runs.back().second = n;
    } else {
      runs.emplace_back(n, n);
    }
  }
  return runs;
}

// Keeps blank lines out of the comment toggles, so they receive no token and do not count as
// uncommented.
std::vector<int> nonBlankLines(const std::vector<int>& selected, const Lines& text) {
  std::vector<int> out;
  for (int n : selected) {
    if (firstNonBlank(text[n]) < text[n].size()) out.push_back(n);
  }
  return out;
}

// Removes the token if all the non-blank lines have it; otherwise adds it to all of them,
// including those that already have one. In a mixed selection a second toggle therefore takes off
// just the added layer and leaves the earlier comments in place.
std::vector<TextEdit> toggleLineComment(const std::vector<int>& selected, const Lines& text,
                                        std::string_view token) {
  const std::vector<int> lines = nonBlankLines(selected, text);
  const bool allCommented = !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](int n) {
    return std::string_view(text[n]).substr(firstNonBlank(text[n])).starts_with(token);
  });
  std::vector<TextEdit> edits;
  for (int n : lines) {
    const std::string& line = text[n];
    const std::size_t at = firstNonBlank(line);
    if (allCommented) {
      std::size_t end = at + token.size();
      // Takes at most one space, the one the insertion below adds, so any further indentation
      // inside the comment survives.
      if (end < line.size() && line[end] == ' ') ++end;
      edits.push_back(edit(n, utf16Column(line, at), n, utf16Column(line, end), ""));
    } else {
      edits.push_back(insertion(n, utf16Column(line, at), std::string(token) + " "));
    }
  }
  return edits;
}

// Wraps the span from the first to the last non-blank line in one comment, or unwraps it if it
// already is one. Selected lines in between are not examined.
std::vector<TextEdit> toggleBlockComment(const std::vector<int>& selected, const Lines& text) {
  const std::vector<int> lines = nonBlankLines(selected, text);
  if (lines.empty()) return {};
  const int first = lines.front();
  const int last = lines.back();
  const std::string& head = text[first];
  const std::string& tail = text[last];
  const std::size_t open = firstNonBlank(head);
  const std::size_t end = endWithoutTrailingBlanks(tail);
  const bool opens = std::string_view(head).substr(open).starts_with("/*");
  const bool closes = std::string_view(tail).substr(0, end).ends_with("*/");
  bool commented = opens && closes;
  if (commented && first == last) {
    commented = end >= open + 4;  // "/*/" is no comment
  } else if (commented) {
    commented = head.find("*/") == std::string::npos && tail.find("/*") == std::string::npos;
  }

  if (!commented) {
    // The opener goes after the indentation and the closer at the full end of the line. On a
    // single line both columns are measured before either insertion, so the second does not allow
    // for the first.
    return {insertion(first, utf16Column(head, open), "/* "),
            insertion(last, utf16Column(tail, tail.size()), " */")};
  }
  const std::size_t close = end - 2;
  if (first == last) {
    std::string inner = head.substr(open + 2, close - open - 2);
    if (!inner.empty() && inner.front() == ' ') inner.erase(0, 1);
    if (!inner.empty() && inner.back() == ' ') inner.pop_back();
    return {edit(first, utf16Column(head, open), first, utf16Column(head, end), inner)};
  }
  // Each mark takes one adjoining space with it if there is one, undoing what wrapping added.
  const std::size_t openEnd = open + 2 + (open + 2 < head.size() && head[open + 2] == ' ' ? 1 : 0);
  const std::size_t closeStart = close - (close > 0 && tail[close - 1] == ' ' ? 1 : 0);
  return {edit(first, utf16Column(head, open), first, utf16Column(head, openEnd), ""),
          edit(last, utf16Column(tail, closeStart), last, utf16Column(tail, end), "")};
}

// Blank lines are indented too. No line text is read, so the request may leave `lines` empty for
// this action.
std::vector<TextEdit> indent(const std::vector<int>& selected) {
  std::vector<TextEdit> edits;
  for (int n : selected) edits.push_back(insertion(n, 1, "    "));
  return edits;
}

// Removes one leading tab, or else up to four spaces: two leading spaces lose both, and a space
// followed by a tab loses just the space. Lines with neither get no edit. Tabs and spaces are one
// byte and one UTF-16 unit, so remove serves directly as a column distance.
std::vector<TextEdit> outdent(const std::vector<int>& selected, const Lines& text) {
  std::vector<TextEdit> edits;
  for (int n : selected) {
    const std::string& line = text[n];
    int remove = 0;
    if (!line.empty() && line[0] == '\t') {
      remove = 1;
    } else {
      while (remove < 4 && remove < static_cast<int>(line.size()) && line[remove] == ' ') ++remove;
    }
    if (remove > 0) edits.push_back(edit(n, 1, n, 1 + remove, ""));
  }
  return edits;
}

// Copies each block below itself. The copy starts with a line break and is inserted at the end of
// the block's last line, so it also works on the final line of the text. Going from the bottom up
// means an edit does not shift the line numbers of those after it.
std::vector<TextEdit> duplicate(const std::vector<int>& selected, const Lines& text) {
  std::vector<TextEdit> edits;
  const auto runs = runsOf(selected);
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    std::string copy;
    for (int n = it->first; n <= it->second; ++n) copy += "\n" + text[n];
    edits.push_back(insertion(it->second, text.endColumn(it->second), copy));
  }
  return edits;
}

std::vector<TextEdit> deleteLines(const std::vector<int>& selected, const Lines& text,
                                  int lineCount) {
  std::vector<TextEdit> edits;
  const auto runs = runsOf(selected);
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const auto [from, to] = *it;
    if (to < lineCount) {
      edits.push_back(edit(from, 1, to + 1, 1, ""));
    } else if (from > 1) {
      // Line from - 1 is outside the selection, yet its length is needed, so `lines` must contain
      // it as well.
      edits.push_back(edit(from - 1, text.endColumn(from - 1), to, text.endColumn(to), ""));
    } else {
      edits.push_back(edit(1, 1, to, text.endColumn(to), ""));
    }
  }
  return edits;
}

}  // namespace

// Names must match exactly, including case. toolbarRequestOf turns nullopt into a failed call.
std::optional<ToolbarAction> toolbarActionOf(std::string_view name) {
  if (name == "lineComment") return ToolbarAction::LineComment;
  if (name == "blockComment") return ToolbarAction::BlockComment;
  if (name == "indent") return ToolbarAction::Indent;
  if (name == "outdent") return ToolbarAction::Outdent;
  if (name == "duplicateLines") return ToolbarAction::DuplicateLines;
  if (name == "deleteLines") return ToolbarAction::DeleteLines;
  return std::nullopt;
}

// Converts a byte offset in UTF-8 text to a column counted from 1. With "é😀x" and offset 6, é adds
// 1 and the emoji 2, so x is at column 4. An offset past the end gives the column after the last
// character.
int utf16Column(std::string_view line, std::size_t byteOffset) {
  int units = 0;
  for (std::size_t i = 0; i < byteOffset && i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    units += (b >= 0xF0) ? 2 : 1;      // four-byte sequences are surrogate pairs
  }
  return units + 1;
}

std::vector<TextEdit> toolbarEdit(const ToolbarRequest& request) {
  const Lines text(request);
  const std::vector<int> selected = selectedLines(request);
  if (selected.empty()) return {};
  switch (request.action) {
    case ToolbarAction::LineComment:
      return toggleLineComment(selected, text, request.asm_ ? ";" : "'");
    case ToolbarAction::BlockComment:
      if (request.asm_) return toggleLineComment(selected, text, ";");
      return toggleBlockComment(selected, text);
    case ToolbarAction::Indent:
      return indent(selected);
    case ToolbarAction::Outdent:
      return outdent(selected, text);
    case ToolbarAction::DuplicateLines:
      return duplicate(selected, text);
    case ToolbarAction::DeleteLines:
      return deleteLines(selected, text, request.lineCount);
  }
  return {};
}

}  // namespace marrow::core::document
