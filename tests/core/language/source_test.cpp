/*
 * These tests pin how source text is turned into an analysis that editor code can point back into.
 * The helper wraps a string in a source record, analyse reads it, and the checks compare the
 * procedures, symbols and includes found with their lines and columns. Blanking is tested first
 * because the later results depend on positions surviving it: comment text becomes spaces, so a
 * place in the blanked text is the same place in the original. The last tests cover path keys and
 * the conversion between byte offsets and UTF-16 columns.
 */
#include <gtest/gtest.h>

#include "marrow/core/language/source.hpp"

using namespace marrow::core::language;

namespace {

// The id and the model path name the same file, and path stays unset. Passing another id leaves
// the model path as it is, so a test that wants the id to decide must also clear the model path.
SourceRecord doc(std::string content, std::string id = "file:/p/src/main.mbs") {
  SourceRecord s;
  s.id = std::move(id);
  s.name = "main.mbs";
  s.content = std::move(content);
  s.modelPath = "marrowstudio://source/file%3A%2Fp%2Fsrc%2Fmain.mbs/main.mbs";
  return s;
}

}  // namespace

// Each expected text has the same byte length as its input and the same line breaks, since columns
// worked out on the blanked text are used on the original.
TEST(Blanking, BlanksBlockCommentsAndKeepsEveryPosition) {
  struct Case {
    const char* text;
    const char* blanked;
  };
  const Case cases[] = {
      {"a /* b */ c", "a         c"},
      // Nested blocks of both kinds; only the matching delimiter closes.
      {"/* x /' y */ z '/ w */PROC X", "                      PROC X"},
      {"/' a */ b '/c", "            c"},
      // Across lines: line breaks stay, the block goes on.
      {"x /* a\nb */ y\r\nz", "x     \n     y\r\nz"},
      // Strings and line comments do not open blocks; `""` and `\"` stay inside a string.
      {"PRINT \"/* no\" /* yes */", "PRINT \"/* no\"          "},
      {"PRINT \"a\"\"/*\" x", "PRINT \"a\"\"/*\" x"},
      {"PRINT \"a\\\"/*\" x", "PRINT \"a\\\"/*\" x"},
      {"x ' /* not a block\ny", "x ' /* not a block\ny"},
      // String state ends with the line.
      {"PRINT \"open\n/* c */y", "PRINT \"open\n       y"},
      // REM is no line comment here: a block it is followed by opens, and goes on past the line.
      {"REM /* c */ x", "REM         x"},
      {"REM /* c\nPROC X */ y", "REM     \n          y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blankBlockComments(c.text), c.blanked) << c.text;
  }
  // Byte for byte natively; one space per UTF-16 unit for the editor.
  EXPECT_EQ(blankBlockComments("/*é😀*/x"), std::string(10, ' ') + "x");
  // The comment holds two delimiters of two units each, one unit for é and two for the emoji, so 7
  // spaces; in UTF-8 the same text is 2+2+4+2 = 10 bytes.
  EXPECT_EQ(blankBlockCommentsUtf16("/*é😀*/x"), std::string(7, ' ') + "x");
}

TEST(Blanking, UnterminatedDeepAndLongInputKeepsItsPlaces) {
  std::vector<std::string> names;
  // The result vector is captured by reference and shared between calls, so it is cleared first or
  // names from an earlier text would be counted again.
  auto procedures = [&](const std::string& text) {
    names.clear();
    for (const ProcedureInfo& p : analyse(doc(text)).procedures) names.push_back(p.name);
    return names;
  };
  // An unterminated block runs to the end of the text.
  EXPECT_EQ(blankBlockComments("PROC A\n/* open\nPROC B\n"), "PROC A\n       \n      \n");
  EXPECT_EQ(procedures("PROC A\n/* open\nPROC B\n"), (std::vector<std::string>{"A"}));

  // Five thousand levels of both kinds: only the outermost closer ends the comment.
  std::string open, allButOuter;
  // Each pass opens two levels, so 2500 passes give 5000, with the /' kind innermost.
  for (int i = 0; i < 2500; ++i) open += "/* /' ";
  for (int i = 0; i < 2499; ++i) allButOuter += "'/ */ ";
  allButOuter += "'/";
  EXPECT_EQ(procedures(open + "\nPROC Hidden\n" + allButOuter + "\nPROC StillHidden\n*/ PROC Shown\n"),
            (std::vector<std::string>{"Shown"}));

  // A line of 100,000 characters with a block comment at its end keeps every column.
  const std::string longLine = "x = \"" + std::string(100000, 'a') + "\" /* c */ y";
  const std::string blanked = blankBlockComments(longLine + "\nPROC Next\n");
  // The 11 extra bytes are the appended line: two line breaks and the nine characters of PROC
  // Next.
  EXPECT_EQ(blanked.size(), longLine.size() + 11);
  // The text before the run of a's is 5 bytes long, so the closing quote sits at offset 100005.
  // The quote stays, the seven comment bytes turn into spaces beside the two real ones, and y
  // keeps its place.
  EXPECT_EQ(blanked.substr(100005, 11), "\"         y");
  const Analysis a = analyse(doc(longLine + "\nPROC Next\n"));
  ASSERT_EQ(a.procedures.size(), 1u);
  EXPECT_EQ(a.procedures[0].place.lineNumber, 2);
  EXPECT_EQ(a.procedures[0].place.startColumn, 6);
}

TEST(Outline, FindsProceduresWithNameColumnsParametersAndSignature) {
  const Analysis a =
      analyse(doc("/* outer /' inner '/ still */ PROC X\n"
                  "PROC DRAW(x AS U8, y AS U8) AS U8\n"
                  "  @export function Áfter\n"  // not an identifier start: no procedure
                  "  @EXPORT FUNCTION sum$(a, , b) AS WORD NOOP ' adds\n"
                  "proc Reset NOOP\n"
                  "PROC Broken(x\n"
                  "PROCX\n"
                  "/* é */ PROC Wide()\n"
                  "PROC Tail ENDPROC\n"));
  // Of nine lines, five count. Besides the accented name, the unclosed parameter list, the keyword
  // run together with its name and the PROC line ending in ENDPROC yield nothing.
  ASSERT_EQ(a.procedures.size(), 5u);
  const ProcedureInfo& x = a.procedures[0];
  EXPECT_EQ(x.name, "X");
  EXPECT_EQ(x.place.lineNumber, 1);
  // The comment and the space after it take 30 characters and the keyword with its space 5, so X
  // is at offset 35 and column 36. The end column is exclusive, and the id carries the zero-based
  // 35.
  EXPECT_EQ(x.place.startColumn, 36);
  EXPECT_EQ(x.place.endColumn, 37);
  EXPECT_EQ(x.id, "file:/p/src/main.mbs:X:35");

  const ProcedureInfo& draw = a.procedures[1];
  EXPECT_EQ(draw.parameters, (std::vector<std::string>{"x AS U8", "y AS U8"}));
  EXPECT_EQ(draw.returnType, "U8");
  EXPECT_EQ(draw.signature(), "PROC DRAW(x AS U8, y AS U8) AS U8");
  EXPECT_FALSE(draw.exported);

  const ProcedureInfo& sum = a.procedures[2];
  EXPECT_EQ(sum.name, "sum$");
  EXPECT_EQ(sum.kind, "FUNCTION");
  EXPECT_TRUE(sum.exported);
  // The empty entry between the two commas is dropped rather than kept as a blank parameter.
  EXPECT_EQ(sum.parameters, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(sum.returnType, "WORD");
  // The signature is rebuilt from the parsed parts, so the export mark, NOOP, the trailing comment
  // and the empty parameter are gone from it.
  EXPECT_EQ(sum.signature(), "FUNCTION sum$(a, b) AS WORD");
  EXPECT_EQ(sum.place.lineNumber, 4);

  EXPECT_EQ(a.procedures[3].name, "Reset");
  EXPECT_EQ(a.procedures[3].signature(), "PROC Reset");
  // Columns count UTF-16 units of the original text ("é" is one).
  EXPECT_EQ(a.procedures[4].name, "Wide");
  // Eight units of comment and space plus five for the keyword put the name at column 14; counting
  // bytes would give 15.
  EXPECT_EQ(a.procedures[4].place.startColumn, 14);
  EXPECT_EQ(a.procedures[4].place.lineNumber, 8);
}

TEST(Symbols, ConstDimVarAndLabels) {
  const Analysis a =
      analyse(doc("DIM a(10), b AS U8\n"
                  "@EXPORT CONST MAX_X = 320, ignored ' note\n"
                  "CONST A, B = 1\n"
                  "DIM grid[4, 4], 9bad AS BYTE\n"
                  "  score AS WORD = 0 ' points\n"
                  "speed(3) AS U8\n"
                  "x = y AS U8\n"
                  "loop_top:\n"
                  "  CLS: PRINT\n"
                  "/* z AS U8 */\n"));
  struct Expected {
    const char* name;
    const char* kind;
    std::optional<std::string> type;
    int line, column;
    bool exported;
  };
  // Entries follow source order. In the first line a takes U8 from the AS after b. Nothing is
  // expected for the constant listed after a value, the name starting with a digit, the
  // assignment, CLS: PRINT or the commented declaration.
  const Expected expected[] = {
      {"a", "DIM", "U8", 1, 5, false},
      {"b", "DIM", "U8", 1, 12, false},
      {"MAX_X", "CONST", std::nullopt, 2, 15, true},
      {"A", "CONST", std::nullopt, 3, 7, false},
      {"B", "CONST", std::nullopt, 3, 10, false},
      {"grid", "DIM", "BYTE", 4, 5, false},
      {"score", "VAR", "WORD", 5, 3, false},
      {"speed", "VAR", "U8", 6, 1, false},
      {"loop_top", "LABEL", std::nullopt, 8, 1, false},
  };
  ASSERT_EQ(a.symbols.size(), std::size(expected));
  for (std::size_t i = 0; i < a.symbols.size(); ++i) {
    const SymbolInfo& s = a.symbols[i];
    const Expected& e = expected[i];
    EXPECT_EQ(s.name, e.name);
    EXPECT_EQ(s.kind, e.kind) << e.name;
    EXPECT_EQ(s.type, e.type) << e.name;
    EXPECT_EQ(s.place.lineNumber, e.line) << e.name;
    EXPECT_EQ(s.place.startColumn, e.column) << e.name;
    // The names are plain ASCII, so their byte length equals their width in columns.
    EXPECT_EQ(s.place.endColumn, e.column + static_cast<int>(std::string(e.name).size()));
    EXPECT_EQ(s.exported, e.exported) << e.name;
  }
}

TEST(Includes, QuotedSingleQuotedAndBareForms) {
  const Analysis a =
      analyse(doc("@INCLUDE \"hw/{target}.mbi\"\n"
                  "  include 'lib/a b.mbi' ' note\n"
                  "@INCLUDE sprites.mbi; x\n"
                  "/* @INCLUDE \"hidden.mbi\" */\n"
                  "PRINT \"@INCLUDE x\"\n"
                  "@INCLUDEX \"no.mbi\"\n"));
  ASSERT_EQ(a.includes.size(), 3u);
  EXPECT_EQ(a.includes[0].text, "hw/{target}.mbi");
  // The column points at the path itself, after the ten characters of the directive, space and
  // quote.
  EXPECT_EQ(a.includes[0].startColumn, 11);
  EXPECT_EQ(a.includes[1].text, "lib/a b.mbi");
  EXPECT_EQ(a.includes[1].lineNumber, 2);
  EXPECT_EQ(a.includes[2].text, "sprites.mbi");
}

TEST(SourcePaths, KeysAndModelUriFilePaths) {
  // The file: prefix goes, backslashes become slashes, the dot and empty segments vanish, the
  // double dot removes Src, and the result is lower-cased.
  EXPECT_EQ(normaliseSourcePath("file:C:\\Games\\.\\Src\\..\\Lib//A.mbi"), "c:/games/lib/a.mbi");
  EXPECT_EQ(normaliseSourcePath("/p/./src/../x.mbi"), "/p/x.mbi");
  // A leading double dot has no segment to remove and is dropped.
  EXPECT_EQ(normaliseSourcePath("../hw/C64.mbi"), "hw/c64.mbi");
  EXPECT_EQ(normaliseSourcePath("Src/Main.mbs", true), "Src/Main.mbs");

  EXPECT_EQ(modelUriFilePath("MarrowStudio://source/file%3A%2FP%2Fmain.mbs/main.mbs"),
            "/P/main.mbs");
  EXPECT_EQ(modelUriFilePath("marrowstudio://source/untitled-1/untitled.mbs"), std::nullopt);
  EXPECT_EQ(modelUriFilePath("marrowstudio://compiler-api/x/y.mbi"), std::nullopt);

  SourceRecord s = doc("");
  EXPECT_EQ(sourceKey(s), "/p/src/main.mbs");
  s.modelPath = "";
  s.path = "/P/Src/Main.mbs";
  EXPECT_EQ(sourceKey(s), "/p/src/main.mbs");
  s.path.reset();
  // With no model path and no path left, the key falls back to the id.
  s.id = "untitled-1";
  EXPECT_EQ(sourceKey(s), "untitled-1");
}

TEST(SourcePaths, ColumnConversionsRoundTrip) {
  const std::string line = "aé😀b";
  EXPECT_EQ(utf16ColumnOf(line, 0), 1);
  EXPECT_EQ(utf16ColumnOf(line, 3), 3);  // after "aé"
  EXPECT_EQ(utf16ColumnOf(line, 7), 5);  // after the surrogate pair
  EXPECT_EQ(byteOffsetOfColumn(line, 5), 7u);
  // A column beyond the line is held to its end, here byte 8.
  EXPECT_EQ(byteOffsetOfColumn(line, 99), line.size());
}
