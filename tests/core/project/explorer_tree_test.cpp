// The Explorer tree: sources merged once, hidden paths and the manifest left out, folder order.
#include "marrow/core/project/explorer_tree.hpp"

#include <gtest/gtest.h>

using namespace marrow::core::project;

namespace {

std::vector<std::string> shown(const std::vector<TreeRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(std::string(r.depth * 2, ' ') + (r.folder ? "[" + r.name + "]" : r.name));
  return out;
}

}  // namespace

TEST(ExplorerTree, AnEmptyProjectShowsTheNineStandardFoldersOnly) {
  EXPECT_EQ(shown(explorerTree({"game.marrow", "sprites/.gitkeep", ".git/HEAD"}, "game.marrow")),
            (std::vector<std::string>{"[src]", "[sprites]", "[charsets]", "[tiles]", "[shapes]",
                                      "[sound]", "[music]", "[generated]", "[build]"}));
}

TEST(ExplorerTree, MergesSourcesAndOrdersFoldersBeforeFiles) {
  const auto rows = explorerTree(
      {"src/main.mbs", "\\src\\main.mbs", "/zeta/b.txt", "docs/notes.md", "README.md",
       "src/lib/x.mbi", "src/a.mbs", "sprites/hero.c64sprite.json", "src/.hidden/y.mbs",
       "sub/game.marrow", "game.marrow", "src//a.mbs"},
      "game.marrow");
  EXPECT_EQ(shown(rows), (std::vector<std::string>{
                             "[src]", "  [lib]", "    x.mbi", "  a.mbs", "  main.mbs",
                             "[sprites]", "  hero.c64sprite.json", "[charsets]", "[tiles]",
                             "[shapes]", "[sound]", "[music]", "[generated]", "[build]",
                             "[docs]", "  notes.md", "[sub]", "  game.marrow", "[zeta]",
                             "  b.txt", "README.md"}));
  EXPECT_EQ(rows[2].path, "src/lib/x.mbi");
  EXPECT_EQ(rows[1].path, "src/lib");
}
