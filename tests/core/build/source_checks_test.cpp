// The live DIM check and the empty-MAIN note, on text whose block comments are blanked.
#include "marrow/core/build/source_checks.hpp"

#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::build;

// Pins down two hints about BASIC source: a DIM without a type becomes an error with a line and
// column range, and a first MAIN holding only blank lines and comments becomes a note. Both checks
// are called directly and through callApi, which takes and returns JSON text. They work on text
// whose block comments are already blanked in place, so positions still fit the source; the
// liveProblems call does that step itself when blankComments is true.
TEST(SourceChecks, DimWithoutATypeIsMarkedOverTheDeclaration) {
  const auto out = liveProblems(
      "DIM score\n"
      "  dim lives, level   \n"
      "DIM x AS U8\n"
      "DIM y as STRING\n"
      "DIMENSION = 3\n"
      "' DIM commented\n"
      "DIM\n"
      "DIM BASE\n"
      "\tDIM \xC3\xA9t\xC3\xA9",
      "/p/src/main.mbs");
  ASSERT_EQ(out.size(), 5u) << toJson(out).dump();
  const struct {
    long line, start, end;
  } expected[] = {{1, 1, 10}, {2, 3, 19}, {7, 1, 4}, {8, 1, 9}, {9, 2, 9}};
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].lineNumber, expected[i].line);
    EXPECT_EQ(out[i].startColumn, expected[i].start) << "line " << expected[i].line;
    EXPECT_EQ(out[i].endColumn, expected[i].end) << "line " << expected[i].line;
    EXPECT_EQ(out[i].message, kDimTypeMessage);
    EXPECT_EQ(out[i].severity, "error");
    EXPECT_EQ(out[i].fileName, "main.mbs");
  }
  EXPECT_FALSE(liveProblems("DIM a", std::nullopt)[0].filePath);
}

TEST(SourceChecks, EmptyMainNote) {
  // A note needs a MAIN without parameters and a closing line; an unfinished "PROC MAIN" gives
  // none.
  const struct {
    const char* text;
    const char* keyword;  // null: no note
  } cases[] = {
      {"PROC MAIN\n\n  REM nothing yet\n   \nENDPROC\n", "PROC"},
      {"  proc   main ( )  ' entry\nendproc", "PROC"},
      {"FUNCTION Main()\n' later\nENDFUNCTION", "FUNCTION"},
      {"PROC MAIN\n  PRINT 1\nENDPROC", nullptr},
      {"PROC MAIN(x)\nENDPROC", nullptr},
      {"PROC MAINLOOP\nENDPROC", nullptr},
      {"PROC MAIN\nREMARKABLE = 1\nENDPROC", nullptr},
      {"PROC MAIN\n", nullptr},
      // Only the first MAIN is examined.
      {"PROC MAIN\n  CLS\nENDPROC\nPROC MAIN\nENDPROC", nullptr},
      // Blanked block comments leave blank lines behind.
      {"PROC MAIN\n           \n    \nENDPROC", "PROC"},
  };
  for (const auto& c : cases) {
    const auto note = emptyMainNote(c.text, "game.mbs");
    if (!c.keyword) {
      EXPECT_FALSE(note) << c.text;
      continue;
    }
    ASSERT_TRUE(note) << c.text;
    EXPECT_EQ(*note, std::string("game.mbs has an empty ") + c.keyword +
                         " MAIN, so the built program stops at once and the emulator shows only "
                         "the machine's idle screen. Put the code you want to run inside it, or "
                         "press \u25B6 beside another source file in the project tree to build "
                         "that one.");
  }
  const Json call =
      Json::parse(callApi("emptyMainNote", R"({"text":"PROC MAIN\nENDPROC","fileName":"a.mbs"})"));
  EXPECT_TRUE(call["value"].get<std::string>().starts_with("a.mbs has an empty PROC MAIN"));
}

// The worker's one-call form blanks block comments itself, as the window's two calls do.
TEST(SourceChecks, LiveCallCanBlankCommentsItself) {
  const char* args = R"({"text":"/* DIM a */ DIM b\nDIM c AS U8","filePath":"/p/m.mbs","blankComments":true})";
  const Json blanked = Json::parse(callApi("liveProblems", args));
  ASSERT_TRUE(blanked["ok"].get<bool>()) << blanked.dump();
  ASSERT_EQ(blanked["value"].size(), 1u) << blanked.dump();
  // The 11 characters of the comment and the space after it keep their places, so the second DIM
  // starts at column 13.
  EXPECT_EQ(blanked["value"][0]["startColumn"], 13);
  const Json raw = Json::parse(callApi("liveProblems", R"({"text":"/* DIM a */ DIM b"})"));
  EXPECT_EQ(raw["value"].size(), 0u) << "without blanking, the comment's opener hides the DIM";
}
