/*
 * Runs searchProjectFiles over throwaway project folders and compares the files, lines, columns
 * and counts it answers. The tests write their files into a TempDir and mostly search through a
 * small helper, which passes the path of a project file that is not created: the folder to search
 * is that path's parent. Later tests cover rejections, which arrive as CommandError, and the same
 * search run as a command with JSON in and out.
 */
#include "files/search.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/as_nobody.hpp"
#include "support/temp_dir.hpp"

namespace marrow::backend::files {
namespace {

using test::TempDir;

const std::vector<std::string> kExts = {"mbs", "mbi", "txt"};

SearchResult search(const TempDir& dir, const std::string& query, bool matchCase = true,
                    const std::vector<std::string>& exts = kExts) {
  return searchProjectFiles(dir / "game.marrow", query, matchCase, exts);
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. "É" is the
// bytes C3 89, so it adds one. The text must be valid UTF-8 for the count to mean anything.
std::uint32_t charCount(const std::string& s) {
  std::uint32_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string repeatLines(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\n";
  return out;
}

TEST(ProjectSearch, LineMatchesCountAndPositions) {
  struct Case {
    std::string line;
    std::string query;
    bool matchCase;
    std::uint32_t column;
    std::uint32_t count;
  };
  // Columns start at 1 and count characters, not bytes: "ärger ÄRGER " is 12 characters in 14
  // bytes, so the exact "Ärger" stands at 13. The emoji is one character too, which puts PRINT at
  // 3. Occurrences do not overlap: "aaa" holds "aa" once, because the scan goes on after the first
  // hit.
  const std::vector<Case> cases = {
      {"ababab", "ab", true, 1, 3},
      {"aaa", "aa", true, 1, 1},
      {"xx aaaa", "aa", true, 4, 2},
      {"ärger ÄRGER Ärger", "Ärger", false, 1, 3},
      {"ärger ÄRGER Ärger", "Ärger", true, 13, 1},
      {"ÉÉ x é", "é", false, 1, 3},
      {"KELVIN \u212A", "k", false, 1, 2},  // the Kelvin sign lower-cases to k
      {"i İ", "i", false, 1, 1},           // İ lower-cases to i and a combining dot
      {"i İ", "İ", false, 3, 1},
      {"🎮 PRINT print", "print", false, 3, 2},
      {"🎮 PRINT print", "print", true, 9, 1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The neighbouring lines fix the line number at 2, and the CRLF ending shows that the carriage
    // return stays out of the answered text.
    dir.write("src/main.mbs", "000\n" + c.line + "\r\n999\n");
    const SearchResult r = search(dir, c.query, c.matchCase);
    ASSERT_EQ(r.files.size(), 1u) << c.line << " / " << c.query;
    ASSERT_EQ(r.files[0].matches.size(), 1u) << c.line;
    const SearchMatch& m = r.files[0].matches[0];
    EXPECT_EQ(m.line, 2u) << c.line;
    EXPECT_EQ(m.column, c.column) << c.line << " / " << c.query;
    EXPECT_EQ(m.count, c.count) << c.line << " / " << c.query;
    EXPECT_EQ(m.length, charCount(c.query)) << c.query;
    EXPECT_EQ(m.text, c.line);
    // The total counts matching lines, not occurrences: "ababab" has a count of 3 and still adds
    // 1.
    EXPECT_EQ(r.total, 1u);
    EXPECT_FALSE(r.truncated);
  }
}

TEST(ProjectSearch, NoMatchesWhereTheLinesSayNo) {
  TempDir dir;
  dir.write("a.mbs", "ärger\nİ\nab\r\nfirst one\nfirst two\n");
  // With case observed, these fail for different reasons: another case, a decomposed form of İ, a
  // carriage return that belongs to the line ending, and a query that would have to span two
  // lines.
  for (const std::string q : {"Ärger", "i\u0307", "b\r", "one\nfirst", "zzz"}) {
    EXPECT_TRUE(search(dir, q, true).files.empty()) << q;
  }
  EXPECT_TRUE(search(dir, "i\u0307", false).files.empty());  // İ is one character, not two
  EXPECT_TRUE(search(dir, "b\r", false).files.empty());
}

TEST(ProjectSearch, AnswersLengthInCharactersAndCutsText) {
  TempDir dir;
  // Two spaces and 997 x's are 999 characters, so the needle starts at column 1000.
  const std::string longLine = "  " + std::string(997, 'x') + "needle\t \n";
  dir.write("a.txt", longLine + "ÄÖÜ needle   \n");
  const SearchResult r = search(dir, "needle");
  ASSERT_EQ(r.files.size(), 1u);
  ASSERT_EQ(r.files[0].matches.size(), 2u);
  EXPECT_EQ(r.files[0].matches[0].column, 1000u);
  // The text is cut to 400 characters, here 2 spaces and 398 x's, so a match can lie beyond the
  // text that is answered. Leading white space stays, which keeps columns usable as offsets into
  // the text; trailing white space goes.
  EXPECT_EQ(r.files[0].matches[0].text, "  " + std::string(398, 'x'));
  EXPECT_EQ(r.files[0].matches[1].text, "ÄÖÜ needle");
  EXPECT_EQ(r.files[0].matches[1].column, 5u);
  EXPECT_EQ(search(dir, "Ü needle").files[0].matches[0].length, 8u);
}

TEST(ProjectSearch, CapsPerFileAndInTotal) {
  TempDir dir;
  dir.write("big.mbs", repeatLines("hit", 201));
  SearchResult r = search(dir, "hit");
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files[0].matches.size(), 200u);
  EXPECT_EQ(r.total, 200u);
  EXPECT_TRUE(r.truncated);

  TempDir many;
  // Eleven files of 200 hits would give 2200, so the total cap of 2000 is used up after ten. The
  // two-digit names f10 to f20 keep name order and number order the same, which makes f19 the last
  // file answered.
  for (int i = 0; i < 11; ++i) many.write("f" + std::to_string(10 + i) + ".mbs", repeatLines("hit", 200));
  r = search(many, "HIT", false);
  EXPECT_EQ(r.files.size(), 10u);
  EXPECT_EQ(r.total, 2000u);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.files.back().path, "f19.mbs");
}

TEST(ProjectSearch, ChoosesFilesByExtensionAndSkipsHiddenBigAndForeignOnes) {
  TempDir dir;
  dir.write("main.mbs", "needle\n");
  dir.write("README", "needle\n");
  dir.write("notes.MD", "needle\n");
  dir.write(".hidden.mbs", "needle\n");
  dir.write(".git/config.mbs", "needle\n");
  dir.write("src/.cache/x.mbs", "needle\n");
  dir.write(".marrowstudio-check-1/main.mbs", "needle\n");
  // The extension fits, but a lone E4 byte followed by "r" is not valid UTF-8, so the content
  // rules this file out.
  dir.write("latin1.txt", "needle \xe4rger\n");
  dir.write("huge.txt", "needle\n" + std::string(3 * 1024 * 1024, 'x'));
  // "needle" and its newline take 7 bytes, so this file has exactly the permitted size and is
  // still searched.
  dir.write("exact.txt", "needle\n" + std::string(kSearchMaxFileBytes - 7, 'x'));
  // Case and leading dots in the extension list make no difference, and neither does the case of
  // the file's own extension.
  const SearchResult r = search(dir, "needle", true, {".MBS", "..md", "TXT"});
  std::vector<std::string> paths;
  for (const auto& f : r.files) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"exact.txt", "main.mbs", "notes.MD"}));
}

TEST(ProjectSearch, SortsComponentWiseAndFollowsLinksWithoutLooping) {
  TempDir dir;
  dir.write("a-b/x.mbs", "q\n");
  dir.write("a/b/y.mbs", "q\n");
  dir.write("a/z.mbs", "q\n");
  dir.write("outside/o.mbs", "q\n");
  ASSERT_EQ(::symlink("..", (dir / "a/up").c_str()), 0);            // a cycle
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling.mbs").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "linked").c_str()), 0);
  const SearchResult r = search(dir, "q");
  std::vector<std::string> paths;
  for (const auto& f : r.files) paths.push_back(f.path);
  // Comparing whole path strings would put "a-b/x.mbs" first, since '-' sorts before '/'.
  // Comparing folder by folder puts "a" before "a-b". The file o.mbs appears under both of its
  // paths, so a link does not hide its target.
  EXPECT_EQ(paths, (std::vector<std::string>{"a/b/y.mbs", "a/z.mbs", "a-b/x.mbs",
                                             "linked/o.mbs", "outside/o.mbs"}));
}

TEST(ProjectSearch, EmptyQueryLongQueryAndNoParent) {
  TempDir dir;
  dir.write("a.mbs", std::string(20000, 'a') + "\n");
  const SearchResult empty = search(dir, "");
  EXPECT_TRUE(empty.files.empty());
  EXPECT_EQ(empty.total, 0u);
  const std::string longQuery(10000, 'a');
  SearchResult r = search(dir, longQuery);
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files[0].matches[0].count, 2u);
  // Each start that has room for the whole query agrees for 9,999 characters and fails on the last
  // one, the costliest kind of miss for a simple scan.
  r = search(dir, std::string(9999, 'A') + "b", false);
  EXPECT_TRUE(r.files.empty());
  // Queries are used as received, white space included.
  EXPECT_TRUE(search(dir, " a").files.empty());
  try {
    searchProjectFiles("/", "x", true, kExts);
    FAIL() << "expected a rejection";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "Project has no parent folder");
  }
}

TEST(ProjectSearch, UnreadableFolderRejectsWithTheSystemMessage) {
  TempDir dir;
  dir.write("locked/a.mbs", "x\n");
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
  // Root can read a folder whatever its mode, so the search runs without those rights. The
  // temporary folder above it was opened to 0755 so that another user can pass through to the
  // locked one.
  const std::string message = marrow::test::runUnprivileged([&]() -> std::string {
    try {
      search(dir, "x");
    } catch (const CommandError& e) {
      return e.what();
    }
    return "(no rejection)";
  });
  // EXPECT lets the test go on after a mismatch, so the chmod below still gives the folder its
  // permissions back.
  EXPECT_EQ(message, dir / "locked" + ": Permission denied (os error 13)");
  ::chmod((dir / "locked").c_str(), 0755);
}

TEST(ProjectSearch, MissingProjectFolderRejects) {
  TempDir dir;
  try {
    // The message names the missing parent folder, not the project file inside it.
    searchProjectFiles(dir / "gone/game.marrow", "x", true, kExts);
    FAIL() << "expected a rejection";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), dir / "gone" + ": No such file or directory (os error 2)");
  }
}

TEST(ProjectSearch, CommandAnswersKeysInOrder) {
  TempDir dir;
  dir.write("src/main.mbs", "PRINT 1\n");
  CommandTable table;
  registerSearchCommands(table);
  const Json args = {{"projectPath", dir / "game.marrow"}, {"query", "print"},
                     {"matchCase", false}, {"extensions", {"mbs"}}};
  // The payload is compared as text, so the order of the keys is part of what is checked, not just
  // their values.
  const Outcome out = runCommand(*table.find("search_project_files"), args.dump());
  ASSERT_TRUE(out.ok) << out.payloadJson;
  EXPECT_EQ(out.payloadJson,
            R"({"files":[{"path":"src/main.mbs","matches":[{"line":1,"column":1,"length":5,"count":1,"text":"PRINT 1"}]}],"total":1,"truncated":false})");
  const Outcome missing = runCommand(*table.find("search_project_files"), R"({"projectPath":"/x/y"})");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.payloadJson.find("missing field `query`"), std::string::npos);
}

}  // namespace
}  // namespace marrow::backend::files
