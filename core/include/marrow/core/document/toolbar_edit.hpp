// The Edit toolbar's line actions (comments, indent, duplicate, delete) computed as range edits
// for the code editor, which applies them as one undoable operation. Positions are the
// editor's: 1-based lines, and 1-based columns counted in UTF-16 code units.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core::document {

enum class ToolbarAction {
  LineComment,
  BlockComment,
  Indent,
  Outdent,
  DuplicateLines,
  DeleteLines
};
std::optional<ToolbarAction> toolbarActionOf(std::string_view name);

struct TextRange {
  int startLineNumber = 1;
  int startColumn = 1;
  int endLineNumber = 1;
  int endColumn = 1;
};

struct TextEdit {
  TextRange range;
  std::string text;
};

struct ToolbarRequest {
  ToolbarAction action = ToolbarAction::LineComment;
  bool asm_ = false;  // an .asm document: comments use ";"
  std::vector<TextRange> selections;
  int lineCount = 0;
  // Every selected line, plus the line before and after each run of them when it exists.
  std::map<int, std::string> lines;
};

// Throws std::invalid_argument when a line the action needs is not in `lines`.
std::vector<TextEdit> toolbarEdit(const ToolbarRequest& request);

// The editor column (1-based, UTF-16 code units) of a byte offset in a UTF-8 line.
int utf16Column(std::string_view line, std::size_t byteOffset);

}  // namespace marrow::core::document
