// The Explorer tree: sources merged once, hidden paths and the manifest left out, folder order.
#include "marrow/core/project/explorer_tree.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace marrow::core::project;

namespace {

// Each row becomes one line, with two spaces for each level of depth and brackets around a folder.
// Comparing such lists checks order, nesting and kind at once.
std::vector<std::string> shown(const std::vector<TreeRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(std::string(r.depth * 2, ' ') + (r.folder ? "[" + r.name + "]" : r.name));
  return out;
}

}  // namespace

// The standard folders appear even with nothing in them. The .gitkeep and .git entries are hidden,
// and hiding .gitkeep must not take its sprites folder away.
TEST(ExplorerTree, AnEmptyProjectShowsTheNineStandardFoldersOnly) {
  EXPECT_EQ(shown(explorerTree({"game.marrow", "sprites/.gitkeep", ".git/HEAD"}, "game.marrow")),
            (std::vector<std::string>{"[src]", "[sprites]", "[charsets]", "[tiles]", "[shapes]",
                                      "[sound]", "[music]", "[generated]", "[build]"}));
}

TEST(ExplorerTree, MergesSourcesAndOrdersFoldersBeforeFiles) {
  // Backslashes, a leading slash and a doubled slash all come down to the same path, so
  // src/main.mbs and src/a.mbs appear once each. The game.marrow inside sub stays, because only
  // the path that equals the manifest is left out and not every file of that name.
  const auto rows = explorerTree(
      {"src/main.mbs", "\\src\\main.mbs", "/zeta/b.txt", "docs/notes.md", "README.md",
       "src/lib/x.mbi", "src/a.mbs", "sprites/hero.c64sprite.json", "src/.hidden/y.mbs",
       "sub/game.marrow", "game.marrow", "src//a.mbs"},
      "game.marrow");
  // The standard folders keep a fixed order, then the other folders follow by name, and files at
  // the root come last. Inside a folder, subfolders also come before files.
  EXPECT_EQ(shown(rows), (std::vector<std::string>{
                             "[src]", "  [lib]", "    x.mbi", "  a.mbs", "  main.mbs",
                             "[sprites]", "  hero.c64sprite.json", "[charsets]", "[tiles]",
                             "[shapes]", "[sound]", "[music]", "[generated]", "[build]",
                             "[docs]", "  notes.md", "[sub]", "  game.marrow", "[zeta]",
                             "  b.txt", "README.md"}));
  EXPECT_EQ(rows[2].path, "src/lib/x.mbi");
  EXPECT_EQ(rows[1].path, "src/lib");
}

TEST(ExplorerTree, WithExpandedFoldersAnswersOnlyTheRowsOnShow) {
  const std::vector<std::string> paths = {"src/main.mbs", "src/lib/x.mbi", "src/lib/deep/y.mbi",
                                          "docs/notes.md", "README.md"};
  using Rows = std::vector<std::string>;
  // None of the paths touch these eight folders, so they stay one row each in every case below.
  const Rows standard = {"[sprites]", "[charsets]", "[tiles]", "[shapes]", "[sound]", "[music]", "[generated]", "[build]"};
  // Because src is the first standard folder, its rows go before the fixed block, and the other
  // folders and files go after it. The head is taken by value, so it can be extended and returned
  // without changing the caller's list.
  const auto with = [&](Rows head, Rows tail) {
    head.insert(head.end(), standard.begin(), standard.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<std::pair<std::set<std::string>, Rows>> cases = {
      {{}, with({"[src]"}, {"[docs]", "README.md"})},
      {{"src"}, with({"[src]", "  [lib]", "  main.mbs"}, {"[docs]", "README.md"})},
      // A folder open inside a closed one stays out of sight.
      {{"src/lib", "docs"}, with({"[src]"}, {"[docs]", "  notes.md", "README.md"})},
      {{"src", "src/lib", "src/lib/deep"},
       with({"[src]", "  [lib]", "    [deep]", "      y.mbi", "    x.mbi", "  main.mbs"}, {"[docs]", "README.md"})},
  };
  // An empty set means that every folder is closed, which is not the same as leaving the argument
  // out: that gives the whole tree, as the comparison below relies on.
  for (const auto& [expanded, rows] : cases) {
    EXPECT_EQ(shown(explorerTree(paths, "game.marrow", expanded)), rows);
  }
  // Everything open is the whole tree.
  const std::set<std::string> all = {"src", "src/lib", "src/lib/deep", "docs", "sprites"};
  const auto whole = explorerTree(paths, "game.marrow");
  const auto open = explorerTree(paths, "game.marrow", all);
  // The sizes must agree before the loop, which indexes both lists together.
  ASSERT_EQ(open.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(open[i].path, whole[i].path);
}
