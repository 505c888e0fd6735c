/*
 * Checks the casing formatter, which puts words in upper or proper case and leaves comments,
 * strings and REM lines alone. One function answers the whole text, the other a single edit over
 * the lines that differ, or nothing.
 */
#include <gtest/gtest.h>

#include "marrow/core/language/format.hpp"

using namespace marrow::core::language;

TEST(CasingFormatter, CasesCodeAndLeavesCommentsStringsAndRemLines) {
  struct Case {
    const char* text;
    const char* upper;
    const char* proper;
  };
  const Case cases[] = {
      // REM protects only a line that starts with it.
      {"print$ x: REM hi", "PRINT$ X: REM HI", "Print$ X: Rem Hi"},
      {"  rem print x", "  rem print x", "  rem print x"},
      {"poke $ff, $d020 ' keep this", "POKE $ff, $d020 ' keep this", "Poke $ff, $d020 ' keep this"},
      {"x$ = \"say \"\"hi\"\" \\\" there\" + y$", "X$ = \"say \"\"hi\"\" \\\" there\" + Y$",
       "X$ = \"say \"\"hi\"\" \\\" there\" + Y$"},
      {"print \"open", "PRINT \"open", "Print \"open"},
      {"a /* b /' c */ d '/ e */ f", "A /* b /' c */ d '/ e */ F", "A /* b /' c */ d '/ e */ F"},
      {"$$ $ $X$ $FFG my_VAR 10abc", "$$ $ $X$ $FFG MY_VAR 10ABC", "$$ $ $X$ $Ffg My_var 10Abc"},
      {"PROC draw(x AS u8)", "PROC DRAW(X AS U8)", "Proc Draw(X As U8)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatCasing(c.text, Casing::Upper), c.upper) << c.text;
    EXPECT_EQ(formatCasing(c.text, Casing::Proper), c.proper) << c.text;
  }
}

TEST(CasingFormatter, CarriesBlockCommentsAcrossLinesAndKeepsLineBreaks) {
  // Being inside a block comment carries over line ends, so the rem there has no effect. A lone \r
  // also ends a line: it limits the later rem to its own line, and "print z" after it is cased.
  const std::string text =
      "x = 1 /* start\r\n"
      "rem inside a block is comment text\n"
      "still /' nested */ '/ comment */ y = 2\n"
      "rem print z\r"
      "print z";
  EXPECT_EQ(formatCasing(text, Casing::Upper),
            "X = 1 /* start\r\n"
            "rem inside a block is comment text\n"
            "still /' nested */ '/ comment */ Y = 2\n"
            "rem print z\r"
            "PRINT Z");
}

TEST(CasingFormatter, AnswersOneEditOverTheChangedLinesOrNothing) {
  EXPECT_FALSE(formatEdit("PRINT X\n' note\n", Casing::Upper));
  const auto edit = formatEdit("PRINT X\nrem ok\nprint \"é\" ; y\nPRINT Z\n", Casing::Upper);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->range.startLineNumber, 3);
  EXPECT_EQ(edit->range.startColumn, 1);
  EXPECT_EQ(edit->range.endLineNumber, 3);
  // The line has 13 units and the end column is exclusive.
  EXPECT_EQ(edit->range.endColumn, 14);  // "é" is one UTF-16 unit
  EXPECT_EQ(edit->text, "PRINT \"é\" ; Y");
  const auto wide = formatEdit("a\nB\nc", Casing::Upper);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->range.startLineNumber, 1);
  EXPECT_EQ(wide->range.endLineNumber, 3);
  EXPECT_EQ(wide->text, "A\nB\nC");
}
