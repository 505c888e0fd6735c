#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "marrow/core/document/toolbar_edit.hpp"

using namespace marrow::core::document;

namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  if (text.empty() || text.back() == '\n') lines.push_back("");
  return lines;
}

// The byte offset in the whole text of an editor position (UTF-16 column).
std::size_t offsetOf(const std::vector<std::string>& lines, int lineNumber, int column) {
  std::size_t offset = 0;
  for (int n = 1; n < lineNumber; ++n) offset += lines[n - 1].size() + 1;
  const std::string& line = lines[lineNumber - 1];
  std::size_t at = 0;
  while (at <= line.size() && utf16Column(line, at) < column) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  EXPECT_EQ(utf16Column(line, at), column) << "column " << column << " of line " << lineNumber;
  return offset + at;
}

struct Selection {
  int startLine, startColumn, endLine, endColumn;
};

// Runs an action the way the front end does: only the lines it needs are sent, and the
// answer's edits are applied together to the document.
std::string run(ToolbarAction action, const std::string& text, std::vector<Selection> selections,
                bool asm_ = false) {
  const std::vector<std::string> lines = splitLines(text);
  ToolbarRequest request;
  request.action = action;
  request.asm_ = asm_;
  request.lineCount = static_cast<int>(lines.size());
  for (const auto& s : selections) {
    request.selections.push_back({s.startLine, s.startColumn, s.endLine, s.endColumn});
    for (int n = std::max(1, s.startLine - 1); n <= std::min<int>(lines.size(), s.endLine + 1);
         ++n) {
      request.lines[n] = lines[n - 1];
    }
  }
  std::vector<TextEdit> edits = toolbarEdit(request);
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const auto& e : edits) {
    spans.emplace_back(offsetOf(lines, e.range.startLineNumber, e.range.startColumn),
                       offsetOf(lines, e.range.endLineNumber, e.range.endColumn));
  }
  std::vector<std::size_t> order(edits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](auto a, auto b) { return spans[a].first > spans[b].first; });
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  for (auto i : order)
    joined.replace(spans[i].first, spans[i].second - spans[i].first, edits[i].text);
  return joined;
}

Selection lines(int from, int to) { return {from, 1, to, 1}; }

}  // namespace

TEST(ToolbarEdit, LineComment) {
  const auto A = ToolbarAction::LineComment;
  EXPECT_EQ(run(A, "a\n  b\n\nc", {lines(1, 4)}), "' a\n  ' b\n\n' c");
  EXPECT_EQ(run(A, "' a\n  '  b\n\n'c", {lines(1, 4)}), "a\n   b\n\nc");
  // One uncommented line means every line gains the token.
  EXPECT_EQ(run(A, "' a\nb", {lines(1, 2)}), "' ' a\n' b");
  EXPECT_EQ(run(A, "lda #1\n; x", {lines(1, 1), lines(2, 2)}, true), "; lda #1\n; ; x");
  EXPECT_EQ(run(A, "; x\n  ;y", {lines(1, 2)}, true), "x\n  y");
  EXPECT_EQ(run(A, "  \n\t", {lines(1, 2)}), "  \n\t");  // blank lines only: nothing
}

TEST(ToolbarEdit, ColumnsCountUtf16Units) {
  // "é" is one UTF-16 unit (two bytes), the clef two units (four bytes).
  const std::string text = "\t\u00e9\U0001D11E ' x\n    ' y";
  EXPECT_EQ(run(ToolbarAction::LineComment, text, {lines(2, 2)}), "\t\u00e9\U0001D11E ' x\n    y");
  std::vector<std::string> l = splitLines("\u00e9\U0001D11E ' x");
  EXPECT_EQ(utf16Column(l[0], l[0].find('\'')), 5);

  ToolbarRequest request;
  request.action = ToolbarAction::BlockComment;
  request.lineCount = 1;
  request.selections = {{1, 1, 1, 1}};
  request.lines[1] = "\u00e9\U0001D11E/* a */";
  // Text before the marker means the line is no comment: it is wrapped, " */" after the clef.
  EXPECT_EQ(run(ToolbarAction::BlockComment, request.lines[1], {lines(1, 1)}),
            "/* \u00e9\U0001D11E/* a */ */");
  request.lines[1] = "  /* \u00e9\U0001D11E */";
  const auto edits = toolbarEdit(request);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].range.startColumn, 3);
  EXPECT_EQ(edits[0].range.endColumn, 12);  // 2 + "/* " 3 + é 1 + clef 2 + " */" 3, plus 1
  EXPECT_EQ(edits[0].text, "\u00e9\U0001D11E");
}

TEST(ToolbarEdit, BlockComment) {
  const auto A = ToolbarAction::BlockComment;
  EXPECT_EQ(run(A, "/* a */", {lines(1, 1)}), "a");
  EXPECT_EQ(run(A, "  /*a*/  ", {lines(1, 1)}), "  a  ");
  EXPECT_EQ(run(A, "/* */", {lines(1, 1)}), "");
  EXPECT_EQ(run(A, "/*/", {lines(1, 1)}), "/* /*/ */");
  EXPECT_EQ(run(A, "  a\n  b ", {lines(1, 2)}), "  /* a\n  b  */");
  EXPECT_EQ(run(A, "\n  /* a\n  b */\n", {lines(1, 4)}), "\n  a\n  b\n");
  EXPECT_EQ(run(A, "/*a\nb*/", {lines(1, 2)}), "a\nb");
  // A first line that also closes a comment is not one comment: wrap again.
  EXPECT_EQ(run(A, "/* a */\n/* b */", {lines(1, 2)}), "/* /* a */\n/* b */ */");
  // Assembly sources have no block comments: the line toggle with ";".
  EXPECT_EQ(run(A, "/* a */\nnop", {lines(1, 2)}, true), "; /* a */\n; nop");
}

TEST(ToolbarEdit, IndentAndOutdent) {
  EXPECT_EQ(run(ToolbarAction::Indent, "a\n\nb", {lines(1, 3)}), "    a\n    \n    b");
  EXPECT_EQ(run(ToolbarAction::Outdent, "\t\ta\n      b\n  c\nd", {lines(1, 4)}), "\ta\n  b\nc\nd");
}

TEST(ToolbarEdit, DuplicateLines) {
  const auto A = ToolbarAction::DuplicateLines;
  EXPECT_EQ(run(A, "a\nb\nc\nd", {lines(1, 2), {4, 2, 4, 2}}), "a\nb\na\nb\nc\nd\nd");
  // Overlapping selections touch each line once.
  EXPECT_EQ(run(A, "a\nb", {lines(1, 2), lines(2, 2)}), "a\nb\na\nb");
}

TEST(ToolbarEdit, DeleteLines) {
  const auto A = ToolbarAction::DeleteLines;
  EXPECT_EQ(run(A, "a\nb\nc\nd", {lines(2, 3)}), "a\nd");
  EXPECT_EQ(run(A, "a\nb\nc", {lines(3, 3)}), "a\nb");
  EXPECT_EQ(run(A, "a\nb\nc", {lines(1, 3)}), "");  // the whole document
  EXPECT_EQ(run(A, "a\nb\nc\nd\ne", {lines(1, 1), lines(3, 3), lines(5, 5)}), "b\nd");
  EXPECT_EQ(run(A, "a\nb\nc\nd", {lines(1, 2), lines(4, 4)}), "c");

  ToolbarRequest request;
  request.action = A;
  request.lineCount = 3;
  request.selections = {{3, 1, 3, 1}};
  request.lines[3] = "c";  // line 2 missing
  EXPECT_THROW(toolbarEdit(request), std::invalid_argument);
}
