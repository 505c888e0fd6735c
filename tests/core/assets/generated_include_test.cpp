#include "marrow/core/assets/generated_include.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace marrow::core::assets;

TEST(GeneratedInclude, MarkerQuotesNamesWithBlanksAndReadsThemBack) {
  EXPECT_EQ(writeMarker("music", "tune", "c64"), "' @marrow-asset kind=music name=tune target=c64\n");
  std::string quoted = writeMarker("music", "say \"hi\" now", "c64");
  EXPECT_EQ(quoted, "' @marrow-asset kind=music name=\"say 'hi' now\" target=c64\n");
  auto m = readMarker(writeMarker("music", "two words", "c64"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "two words");
  EXPECT_EQ(m->target, "c64");
}

TEST(GeneratedInclude, MarkerIsSeenOnlyInTheFileHead) {
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += "' x\n";
  EXPECT_TRUE(readMarker(eleven + "' @marrow-asset kind=music\n"));
  EXPECT_FALSE(readMarker(eleven + "' x\n' @marrow-asset kind=music\n"));
  EXPECT_TRUE(readMarker(std::string("   ' @marrow-asset kind=music\r\n")));
  EXPECT_FALSE(readMarker(std::string("' @marrow-asset kind=palette\n' @marrow-asset kind=music\n")));
  EXPECT_FALSE(readMarker(std::string(700, ' ') + "' @marrow-asset kind=music\n"));
  EXPECT_FALSE(readMarker(std::nullopt));
}

TEST(GeneratedInclude, ClassifiesAndWordsTheVerdicts) {
  const std::string nes = "' @marrow-asset kind=sprites name=a target=nes\n";
  EXPECT_EQ(classify(std::nullopt, "sprites", "c64"), OverwriteState::New);
  EXPECT_EQ(classify(nes, "sprites", "c64"), OverwriteState::TargetMismatch);
  EXPECT_EQ(classify(std::string("' @marrow-asset kind=sprites\n"), "sprites", "c64"), OverwriteState::Safe);
  EXPECT_EQ(classify(nes, "music"), OverwriteState::Mismatch);
  EXPECT_EQ(classify(std::string("PROC MAIN\n"), "music"), OverwriteState::Unmarked);
  EXPECT_EQ(verdict(OverwriteState::TargetMismatch, "sprites", "src/ship-sprites.mbi", "c64").message,
            "src/ship-sprites.mbi is a generated sprite set include for a different machine, and this export is "
            "for c64. Choose a different name.");
  auto v = verdict(OverwriteState::Unmarked, "music", "src/a.mbi");
  EXPECT_FALSE(v.allowed);
  EXPECT_EQ(v.message, "src/a.mbi is not generated output - it looks like hand-written source. Refusing to overwrite "
                       "it. Choose a different name.");
  EXPECT_TRUE(verdict(OverwriteState::Safe, "music", "src/a.mbi").allowed);
}

TEST(GeneratedInclude, SymbolBase) {
  EXPECT_EQ(symbolBase("ship", "SPRITE", "SPRITE_"), "SHIP");
  EXPECT_EQ(symbolBase("1up", "SPRITE", "SPRITE_"), "SPRITE_1UP");
  EXPECT_EQ(symbolBase("--", "SPRITE", "SPRITE_"), "SPRITE");
  EXPECT_EQ(symbolBase("my  ship.v2", "X", "Y"), "MY_SHIP_V2");
}

TEST(GeneratedInclude, ListsIncludesOfOneKindForTheExportDialog) {
  EXPECT_EQ(includeCandidates({"src/a-sprites.mbi", "src\\sub\\B.MBI", "SRC/c.mbi", "lib/d.mbi", "src/e.mb", "src/mbi"}),
            (std::vector<std::string>{"src/a-sprites.mbi", "src/sub/B.MBI", "SRC/c.mbi"}));
  const std::string sprites = "' @marrow-asset kind=sprites name=x target=c64\n";
  EXPECT_EQ(includesOfKind({{"src/zeta-sprites.mbi", sprites},
                            {"src/sub/Alpha-sprites.mbi", sprites},
                            {"src/beta-sprites.mbi", sprites},
                            {"src/tune.mbi", std::string("' @marrow-asset kind=music\n")},
                            {"src/main.mbi", std::string("PROC MAIN\n")},
                            {"src/gone-sprites.mbi", std::nullopt}},
                           "sprites"),
            (std::vector<std::string>{"Alpha-sprites.mbi", "beta-sprites.mbi", "zeta-sprites.mbi"}));
}

TEST(GeneratedInclude, IncludeAndAssetNameRules) {
  using R = IncludeNameRule;
  const std::tuple<const char*, R, std::optional<std::string>> cases[] = {
      {" sub/x-sprites ", R::Traversal, "sub/x-sprites.mbi"},
      {"a/b.MBI", R::Traversal, "a/b.MBI"},
      {"level/../x", R::Traversal, std::nullopt},
      {"/x", R::Traversal, std::nullopt},
      {"a//b", R::Traversal, std::nullopt},
      {"./x", R::Traversal, std::nullopt},
      {"a\\b", R::Traversal, std::nullopt},
      {"", R::Traversal, std::nullopt},
      {"a/b.mbi", R::Separator, std::nullopt},
      {"   ", R::Separator, std::nullopt},
      {" map ", R::Separator, " map .mbi"},
  };
  for (const auto& [typed, rule, want] : cases) EXPECT_EQ(includeName(typed, rule), want) << typed;
  EXPECT_EQ(*assetFileName("ship", ".c64sprite.json"), "ship.c64sprite.json");
  EXPECT_EQ(*assetFileName("ship.C64Sprite.JSON", ".c64sprite.json"), "ship.C64Sprite.JSON");
  EXPECT_FALSE(assetFileName("a/ship", ".c64sprite.json"));
  EXPECT_FALSE(assetFileName("a\\ship", ".c64sprite.json"));
}
