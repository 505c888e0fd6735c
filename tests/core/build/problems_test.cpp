// The compiler's diagnostic lines read into problems, their paths, and the Problems list.
#include "marrow/core/build/problems.hpp"

#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::build;

namespace {

// Builds an expected problem that is one column wide, so endColumn is always startColumn plus one.
// The file name keeps its default, because it is filled in later, when paths are fixed.
Diagnostic diag(std::optional<std::string> path, long line, long column, std::string message,
                std::string severity = "error") {
  Diagnostic d;
  d.filePath = std::move(path);
  d.lineNumber = line;
  d.startColumn = column;
  d.endColumn = column + 1;
  d.message = std::move(message);
  d.severity = std::move(severity);
  return d;
}

}  // namespace

TEST(CompilerOutput, LineForms) {
  // A position is line:column or line,column, with an optional bracketed range or "(post ...)"
  // group that is skipped. A source file without a position is placed at 1:1, and 0:0 is raised to
  // 1:1. Labels match whole words in either case, so "errors: abound" stays part of the message. A
  // note or hint label is removed and the problem keeps severity "error".
  const struct {
    const char* line;
    std::optional<Diagnostic> expected;
  } cases[] = {
      {"/p/src/main.mbs:12:5: warning: unused variable X",
       diag("/p/src/main.mbs", 12, 5, "unused variable X", "warning")},
      {"/p/src/main.mbs:12:5: WARNING : shouting",
       diag("/p/src/main.mbs", 12, 5, "shouting", "warning")},
      {"src/main.mbs:3,7[3,9]: syntax error", diag("src/main.mbs", 3, 7, "syntax error")},
      {"src/main.mbs:3,7: error: bad", diag("src/main.mbs", 3, 7, "bad")},
      {"main.mbs: Cannot open include file", diag("main.mbs", 1, 1, "Cannot open include file")},
      {"C:\\p\\game.BAS: warning: deprecated",
       diag("C:\\p\\game.BAS", 1, 1, "deprecated", "warning")},
      {"C:\\p\\main.mbs:4:2: note: declared here", diag("C:\\p\\main.mbs", 4, 2, "declared here")},
      // The tool's own prefix before the file is dropped; an empty file stays empty.
      {"marrowbasic: error: inc/sprites.mbi:8:1: hint: did you mean SPRITE",
       diag("inc/sprites.mbi", 8, 1, "did you mean SPRITE")},
      {":9:3: missing ENDPROC", diag(std::nullopt, 9, 3, "missing ENDPROC")},
      {"main.mbs:20:4 (post 31:2): error: type mismatch", diag("main.mbs", 20, 4, "type mismatch")},
      {"main.mbs:20:4:  (post 1:2)  warning: x", diag("main.mbs", 20, 4, "x", "warning")},
      {"main.mbs:0:0: error: at the start", diag("main.mbs", 1, 1, "at the start")},
      {"main.mbs:12:5: errors: abound", diag("main.mbs", 12, 5, "errors: abound")},
      // Nothing: no message, no source extension, no position.
      {"main.mbs:12:5: warning:", std::nullopt},
      {"main.mbs:12:5:   ", std::nullopt},
      {"notes.txt: something happened", std::nullopt},
      {"Compiling main.mbs", std::nullopt},
      {"main.mbs:", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto out = parseCompilerOutput(c.line);
    // A row without an expected problem must give an empty list, not a blank record.
    if (!c.expected) {
      EXPECT_TRUE(out.empty()) << c.line << " gave " << toJson(out).dump();
      continue;
    }
    // This must stop the test on a wrong count, since the next line reads element 0.
    ASSERT_EQ(out.size(), 1u) << c.line;
    EXPECT_EQ(toJson(out[0]), toJson(*c.expected)) << c.line;
  }
}

// A megabyte of white space in one line, alone or before a real note, reads in one pass.
TEST(CompilerOutput, LongRunsOfWhiteSpace) {
  const std::string spaces(1 << 20, ' ');
  // The unfinished "(post 3: x" is not a complete group, so it is kept as the message, with the
  // blanks and the tab before it dropped. In the last row the label is still found after a
  // megabyte of spaces.
  const struct {
    std::string line;
    std::optional<Diagnostic> expected;
  } cases[] = {
      {spaces, std::nullopt},
      {"main.mbs:20:4" + spaces + "(post 3:4): error: type mismatch",
       diag("main.mbs", 20, 4, "type mismatch")},
      {"main.mbs:20:4:" + spaces + "\t(post 3: x", diag("main.mbs", 20, 4, "(post 3: x")},
      {"main.mbs:" + spaces + "warning: far away", diag("main.mbs", 1, 1, "far away", "warning")},
  };
  for (const auto& c : cases) {
    const auto out = parseCompilerOutput(c.line);
    if (!c.expected) {
      // Failure text here is the size or the first 20 characters, so a failing row does not print
      // a megabyte of blanks.
      EXPECT_TRUE(out.empty()) << out.size();
      continue;
    }
    ASSERT_EQ(out.size(), 1u) << c.line.substr(0, 20);
    EXPECT_EQ(toJson(out[0]), toJson(*c.expected)) << c.line.substr(0, 20);
  }
}

// Both line endings may occur in one output. The message must be exactly "w", which shows that the
// carriage return is not kept; "Compiling", the blank line and "Done." yield nothing.
TEST(CompilerOutput, SeveralLinesWithCrlf) {
  const auto out =
      parseCompilerOutput("Compiling\r\na.mbs:1:2: warning: w\r\n\r\nb.mbi:3,4: e\nDone.\n");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].message, "w");
  EXPECT_EQ(out[1].filePath, "b.mbi");
}

TEST(CompilerOutput, PathsAreAttributedToTheSourceUnderCheck) {
  const std::string source = "/home/u/Game/src/main.mbs";
  // The first four entries all stand for the checked source: no path, a path inside a check
  // folder, the exact temporary path passed below, and a file whose own name carries the check
  // prefix. The other four must keep pointing at their own files.
  std::vector<Diagnostic> list = {
      diag(std::nullopt, 1, 1, "no path"),
      diag("/tmp/.marrowstudio-check-123/main.mbs", 2, 1, "shadow folder"),
      diag("/tmp/x/main-tmp.mbs", 3, 1, "temporary copy"),
      diag("/home/u/Game/src/.marrowstudio-check-main.mbs", 4, 1, "shadow file"),
      diag("/home/u/Game/inc/sprites.mbi", 5, 1, "absolute"),
      diag("inc/tiles.mbi", 6, 1, "relative"),
      diag("./../lib/./music.mbi", 7, 1, "relative with dots"),
      diag("C:\\lib\\x.mbi", 8, 1, "absolute elsewhere"),
  };
  // Relative paths are resolved against the folder of the source, not the working directory. From
  // /home/u/Game/src, "./../lib/./music.mbi" goes up one level and becomes
  // /home/u/Game/lib/music.mbi.
  fixDiagnosticPaths(list, source, "/tmp/x/main-tmp.mbs");
  // Matched to the list by index, so a new entry needs its path at the same position.
  const std::vector<std::string> paths = {source,
                                          source,
                                          source,
                                          source,
                                          "/home/u/Game/inc/sprites.mbi",
                                          "/home/u/Game/src/inc/tiles.mbi",
                                          "/home/u/Game/lib/music.mbi",
                                          "C:\\lib\\x.mbi"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].filePath, paths[i]) << list[i].message;
  }
  // The file name is the last part of the corrected path: the entry without a path gets the
  // source's name, and a backslash path is split properly even when the source uses slashes.
  EXPECT_EQ(list[0].fileName, "main.mbs");
  EXPECT_EQ(list[5].fileName, "tiles.mbi");
  EXPECT_EQ(list[7].fileName, "x.mbi");

  // A Windows source keeps its separator; "..", past the drive, stays at the drive.
  std::vector<Diagnostic> windows = {diag("inc\\a.mbi", 1, 1, "a"),
                                     diag("..\\..\\..\\b.mbi", 1, 1, "b")};
  // The empty last argument stands for no temporary copy. From C:\Game the first ".." reaches the
  // drive and the other two have no further effect.
  fixDiagnosticPaths(windows, "C:\\Game\\main.mbs", "");
  EXPECT_EQ(windows[0].filePath, "C:\\Game\\inc\\a.mbi");
  EXPECT_EQ(windows[1].filePath, "C:\\b.mbi");
}

TEST(CompilerOutput, CheckProblemsFallBackToOneErrorOnlyWhenFailedAndSilent) {
  // Neither stream holds a line that reads as a problem, yet the compiler failed. One general
  // error at 1:1 of the source is made, so that a failed check does not look like a passing one.
  const auto rejected = checkProblems("Compiling", "Killed", false, "/p/main.mbs", "");
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(toJson(rejected[0]), Json({{"lineNumber", 1},
                                       {"startColumn", 1},
                                       {"endColumn", 2},
                                       {"message", kRejectedMessage},
                                       {"severity", "error"},
                                       {"filePath", "/p/main.mbs"},
                                       {"fileName", "main.mbs"}}));
  // Success with nothing reported gives an empty list; the general error depends on the failure
  // flag as well as on the silence.
  EXPECT_TRUE(checkProblems("ok", "", true, "/p/main.mbs", "").empty());
  // The two streams are joined with a line break, so a last stdout line does not run on.
  const auto both = checkProblems("a.mbs:1:1: x", "b.mbs:2:2: y", false, "/p/main.mbs", "");
  ASSERT_EQ(both.size(), 2u);
  // The relative b.mbs has become /p/b.mbs, so the paths are already corrected when this call
  // returns.
  EXPECT_EQ(both[1].filePath, "/p/b.mbs");
}

TEST(CompilerOutput, MergeAndSortTheProblemsList) {
  const std::vector<Diagnostic> live = {diag("/p/a.mbs", 3, 1, "live kept"),
                                        diag("/p/a.mbs", 5, 1, "live hidden"),
                                        diag("/p/b.mbs", 5, 1, "live other file")};
  const std::vector<Diagnostic> compiler = {diag("/p/a.mbs", 5, 9, "compiler")};
  // The surviving live problems come first in their old order, followed by the compiler's.
  auto merged = mergeProblems(live, compiler);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].message, "live kept");
  EXPECT_EQ(merged[1].message, "live other file");
  EXPECT_EQ(merged[2].message, "compiler");

  std::vector<Diagnostic> list = {
      diag("/p/b.mbs", 1, 1, "b"),      diag("/p/a.mbs", 10, 2, "a10"),
      diag("/p/a.mbs", 9, 30, "a9"),    diag(std::nullopt, 50, 1, "none"),
      diag("/p/a.mbs", 10, 1, "a10c1"), diag("/p/a.mbs", 10, 1, "a10c1 second")};
  sortProblems(list);
  std::vector<std::string> order;
  for (const auto& d : list) order.push_back(d.message);
  EXPECT_EQ(order, (std::vector<std::string>{"none", "a9", "a10c1", "a10c1 second", "a10", "b"}));
}

TEST(CompilerOutput, CallsTakeAndAnswerDiagnosticRecords) {
  // A null temporarySourcePath is accepted. The path in the check folder is still turned back into
  // the source, because its folder name is enough to recognise it.
  const Json out = Json::parse(callApi(
      "checkProblems",
      R"({"stdout":"","stderr":"/tmp/.marrowstudio-check-9/x.mbs:2:3: warning: w","success":true,)"
      R"("sourcePath":"/p/src/x.mbs","temporarySourcePath":null})"));
  ASSERT_TRUE(out["ok"].get<bool>()) << out.dump();
  EXPECT_EQ(out["value"][0]["filePath"], "/p/src/x.mbs");
  EXPECT_EQ(out["value"][0]["severity"], "warning");
  const Json sorted = Json::parse(
      callApi("sortProblems",
              Json({{"diagnostics", {toJson(diag("b", 1, 1, "b")), toJson(diag("a", 1, 1, "a"))}}})
                  .dump()));
  EXPECT_EQ(sorted["value"][0]["message"], "a");
  // A record with nothing but a line number is refused as a whole call, with "ok" false, instead
  // of being filled up with defaults.
  const Json bad = Json::parse(callApi("sortProblems", R"({"diagnostics":[{"lineNumber":1}]})"));
  EXPECT_FALSE(bad["ok"].get<bool>());
}
