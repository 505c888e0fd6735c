#include "marrow/core/shell/dialog_folders.hpp"

#include <gtest/gtest.h>

namespace marrow::core {
namespace {

TEST(DialogFolders, NormalisesFoldersBeforeTheyAreRemembered) {
  const std::pair<const char*, const char*> cases[] = {
      {"  /home/u/Games/ ", "/home/u/Games"}, {"/", "/"},         {"///", "/"},
      {"C:", "C:/"},                          {"C:\\", "C:/"},   {"\\", "\\"},
      {"D:\\Work\\\\", "D:\\Work"},           {"", ""},           {"relative/", "relative"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normaliseDialogFolder(in), out) << in;
}

TEST(DialogFolders, ParentOfAPath) {
  EXPECT_EQ(dialogParent("/home/u/x.mbs"), "/home/u");
  EXPECT_EQ(dialogParent("/x.mbs"), "/");
  EXPECT_EQ(dialogParent("/"), "/");
  EXPECT_EQ(dialogParent("C:\\Games\\a.marrow"), "C:\\Games");
  EXPECT_EQ(dialogParent("C:\\a.marrow"), "C:\\");
  EXPECT_EQ(dialogParent("bare.mbs"), std::nullopt);
}

TEST(DialogFolders, SaveDefaultStaysInsideTheSuggestedFolder) {
  // Remembered inside the suggested folder: the remembered folder wins.
  EXPECT_EQ(saveDialogDefault("/p/sprites/ships", "/p/sprites/a.c64sprite.json"),
            "/p/sprites/ships/a.c64sprite.json");
  EXPECT_EQ(saveDialogDefault("/p/sprites", "/p/sprites/a.json"), "/p/sprites/a.json");
  // Remembered elsewhere, or a sibling that merely shares a prefix: the suggestion stands.
  EXPECT_EQ(saveDialogDefault("/elsewhere", "/p/sprites/a.json"), "/p/sprites/a.json");
  EXPECT_EQ(saveDialogDefault("/p/sprites2", "/p/sprites/a.json"), "/p/sprites/a.json");
  // Bare names join the remembered folder with its own separator.
  EXPECT_EQ(saveDialogDefault("C:\\Work", "a.mbs"), "C:\\Work\\a.mbs");
  EXPECT_EQ(saveDialogDefault("/w/", "a.mbs"), "/w/a.mbs");
  EXPECT_EQ(saveDialogDefault(std::nullopt, "a.mbs"), "a.mbs");
  EXPECT_EQ(saveDialogDefault("/w", std::nullopt), "/w");
  EXPECT_EQ(saveDialogDefault(std::nullopt, std::nullopt), "");
}

}  // namespace
}  // namespace marrow::core
