/*
 * Tests the rules around include files that exports generate. A marker line near the top of such a
 * file records kind, name and target; classify uses it to judge whether an existing file may be
 * replaced, and verdict puts that judgement into words. Other tests cover the symbols and file
 * names derived from free text, and the lists of includes offered for an export. Everything works
 * on strings passed in, so no file is read or written.
 */
#include "marrow/core/assets/generated_include.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace marrow::core::assets;

TEST(GeneratedInclude, MarkerQuotesNamesWithBlanksAndReadsThemBack) {
  EXPECT_EQ(writeMarker("music", "tune", "c64"), "' @marrow-asset kind=music name=tune target=c64\n");
  std::string quoted = writeMarker("music", "say \"hi\" now", "c64");
  // Inner double quotes become single ones, since a double quote would end the value early;
  // reading back therefore cannot restore them.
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
  // The window is 600 characters, not bytes: 560 four-byte characters leave room for the marker.
  std::string wide;
  for (int i = 0; i < 560; ++i) wide += "\xF0\x9F\x9A\x80";  // U+1F680
  // 560 characters, a line break and the 26 of the marker make 587, inside the window, although
  // the text is over 2240 bytes long.
  EXPECT_TRUE(readMarker(wide + "\n' @marrow-asset kind=music\n"));
  // Thirty more characters start the marker at 591 characters, so the window cuts it off after
  // nine.
  EXPECT_FALSE(readMarker(wide + std::string(30, 'x') + "\n' @marrow-asset kind=music\n"));
  // The first marker line decides: its kind is not accepted, and the valid line after it is not
  // tried.
  EXPECT_FALSE(readMarker(std::string("' @marrow-asset kind=palette\n' @marrow-asset kind=music\n")));
  // Still the first line, but the blanks alone use up the 600 characters.
  EXPECT_FALSE(readMarker(std::string(700, ' ') + "' @marrow-asset kind=music\n"));
  EXPECT_FALSE(readMarker(std::nullopt));
}

TEST(GeneratedInclude, MarkerTagAndValues) {
  struct Case {
    const char* line;
    std::optional<Marker> want;
  };
  // At least one blank is needed between the comment mark and the tag, and the tag needs its @. An
  // absent or empty value reads as an empty string: in `target= name=x` the target does not
  // swallow the next word.
  const Case cases[] = {
      // A hand-edited marker with wider blanks after the comment mark is still the studio's.
      {"'   @marrow-asset kind=music name=t", Marker{"music", "t", ""}},
      {"\t'\t@marrow-asset kind=music", Marker{"music", "", ""}},
      {"'@marrow-asset kind=music", std::nullopt},
      {"' marrow-asset kind=music", std::nullopt},
      // An empty quoted value is a value; a repeated key keeps its last one.
      {"' @marrow-asset kind=sprites name=ship name=\"\" target=c64", Marker{"sprites", "", "c64"}},
      {"' @marrow-asset kind=sprites name=\"\" name=ship target=c64", Marker{"sprites", "ship", "c64"}},
      {"' @marrow-asset kind=sprites target= name=x", Marker{"sprites", "x", ""}},
      {"' @marrow-asset kind=charset kind=music", Marker{"music", "", ""}},
  };
  for (const auto& c : cases) {
    const auto got = readMarker(std::string_view(c.line));
    // Asserted first, because the field comparison below dereferences both optionals.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.line;
    if (!got) continue;
    EXPECT_EQ(std::tie(got->kind, got->name, got->target), std::tie(c.want->kind, c.want->name, c.want->target))
        << c.line;
  }
}

TEST(GeneratedInclude, ClassifiesAndWordsTheVerdicts) {
  const std::string nes = "' @marrow-asset kind=sprites name=a target=nes\n";
  EXPECT_EQ(classify(std::nullopt, "sprites", "c64"), OverwriteState::New);
  EXPECT_EQ(classify(nes, "sprites", "c64"), OverwriteState::TargetMismatch);
  // A marker that names no target is not treated as a mismatch, so the file may be replaced.
  EXPECT_EQ(classify(std::string("' @marrow-asset kind=sprites\n"), "sprites", "c64"), OverwriteState::Safe);
  // The kind differs and the caller gives no target, so the result is Mismatch, not
  // TargetMismatch.
  EXPECT_EQ(classify(nes, "music"), OverwriteState::Mismatch);
  EXPECT_EQ(classify(std::string("PROC MAIN\n"), "music"), OverwriteState::Unmarked);
  EXPECT_EQ(verdict(OverwriteState::TargetMismatch, "sprites", "src/ship-sprites.mbi", "c64").message,
            "src/ship-sprites.mbi is a generated sprite set include for a different machine, and this export is "
            "for c64. Choose a different name.");
  // An export that names no machine leaves the clause out.
  EXPECT_EQ(verdict(OverwriteState::TargetMismatch, "tilemap", "src/level.mbi").message,
            "src/level.mbi is a generated tile map include for a different machine. Choose a different name.");
  auto v = verdict(OverwriteState::Unmarked, "music", "src/a.mbi");
  EXPECT_FALSE(v.allowed);
  EXPECT_EQ(v.message, "src/a.mbi is not generated output - it looks like hand-written source. Refusing to overwrite "
                       "it. Choose a different name.");
  EXPECT_TRUE(verdict(OverwriteState::Safe, "music", "src/a.mbi").allowed);
}

TEST(GeneratedInclude, SymbolBase) {
  EXPECT_EQ(symbolBase("ship", "SPRITE", "SPRITE_"), "SHIP");
  // A leading digit cannot begin a symbol here, so the third argument goes in front; the second
  // one stands in when no usable character is left.
  EXPECT_EQ(symbolBase("1up", "SPRITE", "SPRITE_"), "SPRITE_1UP");
  EXPECT_EQ(symbolBase("--", "SPRITE", "SPRITE_"), "SPRITE");
  // A run of unusable characters, such as the two blanks, becomes a single underscore.
  EXPECT_EQ(symbolBase("my  ship.v2", "X", "Y"), "MY_SHIP_V2");
}

TEST(GeneratedInclude, ExportSymbolsTakeThePrefixAndStayUnique) {
  // The three texts are the prefix, the fallback name and the guard for a leading digit.
  ExportSymbols c64({"C64_SPRITE_", "SPRITE", "SPRITE_"});
  EXPECT_EQ(c64.next("ship"), "C64_SPRITE_SHIP");
  EXPECT_EQ(c64.next("ship"), "C64_SPRITE_SHIP_2");
  // The guard is applied before the prefix, so it appears even though the prefix already begins
  // with a letter.
  EXPECT_EQ(c64.next("1up"), "C64_SPRITE_SPRITE_1UP");
  // Names are compared after conversion, so SHIP is the third use of the same symbol and gets _3.
  EXPECT_EQ(c64.next("SHIP"), "C64_SPRITE_SHIP_3");
  EXPECT_EQ(c64.next("--"), "C64_SPRITE_SPRITE");
  EXPECT_EQ(c64.next(""), "C64_SPRITE_SPRITE_2");
  // The positional fallback counts every item of the export, named or not.
  ExportSymbols nes({"NES_SPRITE_", "SPRITE", "SPRITE_", true});
  EXPECT_EQ(nes.next("hero"), "NES_SPRITE_HERO");
  // The second item has no usable character, so its position gives SPRITE_2.
  EXPECT_EQ(nes.next("!!"), "NES_SPRITE_SPRITE_2");
  // This name converts to SPRITE_2 by itself, which the item before already took; the suffix _2
  // keeps it unique.
  EXPECT_EQ(nes.next("sprite 2"), "NES_SPRITE_SPRITE_2_2");
  // No prefix and no digit guard are rules too.
  ExportSymbols shapes({"SHAPES_", "SHAPES", ""});
  // An empty guard lets the digit stand directly after the prefix.
  EXPECT_EQ(shapes.next("3d box"), "SHAPES_3D_BOX");
  ExportSymbols bare({"", "ATARI7800_TILEMAP", "INCLUDE_"});
  EXPECT_EQ(bare.next("2nd-level"), "INCLUDE_2ND_LEVEL");
}

TEST(GeneratedInclude, FirstSavePathsAndSlugs) {
  // Blanks and punctuation at the ends vanish, and each run inside becomes one hyphen.
  EXPECT_EQ(assetSlug("  My Song: Part II! ", "music"), "my-song-part-ii");
  EXPECT_EQ(assetSlug("Laser_01", "sound"), "laser-01");
  EXPECT_EQ(assetSlug("!!!", "sound"), "sound");
  // The non-ASCII first letter is dropped, not transliterated, and leaves no hyphen at the start.
  EXPECT_EQ(assetSlug("Überflug", "x"), "berflug");
  // Each row holds workshop, typed name, expected path and dialog key. An empty name gives the
  // workshop's default, and "--" does too because its slug is empty. The path need not follow the
  // name: "Platform Level" gives platform, not platform-level.
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"c64Sprite", "", "sprites/sprite.c64sprite.json", "saveSprite"},
      {"nesSprite", "", "sprites/sprite.nessprite.json", "saveNesSprite"},
      {"atariSprite", "", "sprites/sprite.atari8sprite.json", "saveAtariSprite"},
      {"atari7800Sprite", "", "sprites/sprite.atari7800sprite.json", "saveAtari7800Sprite"},
      {"apple2Graphics", "", "sprites/apple2-graphics.apple2graphics.json", "saveApple2Graphics"},
      {"c64Charset", "", "charsets/c64-charset.c64charset.json", "saveCharset"},
      {"atariTiles", "", "tiles/tiles.atari8tiles.json", "saveCharset"},
      {"shapes", "", "shapes/art.shapes.json", "saveShapes"},
      {"c64TileMap", "Platform Level", "tiles/platform.c64tilemap.json", "saveTileMap"},
      {"nesTileMap", "", "tiles/scrolling-background.nestilemap.json", "saveNesTileMap"},
      {"atari7800TileMap", "", "tiles/atari7800-tilemap.atari7800tilemap.json", "saveAtari7800TileMap"},
      {"c64Sound", "Big Laser", "sound/big-laser.c64sound.json", "saveSound"},
      {"nesSound", "", "sound/sound.nessound.json", "saveSound"},
      {"amigaSound", "--", "sound/sound.amigasound.json", "saveSound"},
      {"sidMusic", "", "music/sid-tune.c64music.json", "saveSidMusic"},
      {"music", "New Song", "music/new-song.marrowmusic.json", "saveMusic"},
  };
  for (const auto& [workshop, name, path, key] : cases) {
    const auto save = firstSave(workshop, name);
    ASSERT_TRUE(save) << workshop;
    EXPECT_EQ(save->path, path);
    EXPECT_EQ(save->dialogKey, key);
  }
  EXPECT_FALSE(firstSave("palette"));
}

TEST(GeneratedInclude, ListsIncludesOfOneKindForTheExportDialog) {
  // Folder and extension match in any letter case and backslashes become slashes, while the
  // spelling and order of the input stay.
  EXPECT_EQ(includeCandidates({"src/a-sprites.mbi", "src\\sub\\B.MBI", "SRC/c.mbi", "lib/d.mbi", "src/e.mb", "src/mbi"}),
            (std::vector<std::string>{"src/a-sprites.mbi", "src/sub/B.MBI", "SRC/c.mbi"}));
  const std::string sprites = "' @marrow-asset kind=sprites name=x target=c64\n";
  // Only base names are returned, sorted, so src/sub/ disappears from Alpha-sprites.mbi. An entry
  // without text or marker is left out.
  EXPECT_EQ(includesOfKind({{"src/zeta-sprites.mbi", sprites},
                            {"src/sub/Alpha-sprites.mbi", sprites},
                            {"src/beta-sprites.mbi", sprites},
                            {"src/tune.mbi", std::string("' @marrow-asset kind=music\n")},
                            {"src/main.mbi", std::string("PROC MAIN\n")},
                            {"src/gone-sprites.mbi", std::nullopt}},
                           "sprites"),
            (std::vector<std::string>{"Alpha-sprites.mbi", "beta-sprites.mbi", "zeta-sprites.mbi"}));
  // The NES tile map's include has no marker: every .mbi under src/ is offered, unread.
  EXPECT_EQ(includesUnderSrc({"src/z.mbi", "src\\levels\\B.MBI", "SRC/a.mbi", "lib/d.mbi", "src/e.mbs"}),
            (std::vector<std::string>{"a.mbi", "levels/B.MBI", "z.mbi"}));
}

TEST(GeneratedInclude, IncludeAndAssetNameRules) {
  using R = IncludeNameRule;
  // Traversal allows subfolders and trims blanks, but refuses backslashes, a leading slash, and
  // empty, "." or ".." segments. Separator refuses any slash and an all-blank name, yet keeps
  // outer blanks, so " map " becomes " map .mbi".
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
  // The suffix is recognised in any letter case, so it is not added twice and stays as typed.
  EXPECT_EQ(*assetFileName("ship.C64Sprite.JSON", ".c64sprite.json"), "ship.C64Sprite.JSON");
  EXPECT_FALSE(assetFileName("a/ship", ".c64sprite.json"));
  EXPECT_FALSE(assetFileName("a\\ship", ".c64sprite.json"));
}
