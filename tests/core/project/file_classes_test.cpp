/*
 * Checks the rules that turn a file's name into decisions: its class, the project folder and list
 * it belongs to, the sprite's machine, and what happens when it is dropped or imported. The checks
 * work on path strings alone, so no files have to exist. The import plans build on the classes,
 * since a file copied in from outside goes to its class folder, or to the project root when it has
 * none. A change to an ending or a folder therefore tends to show up in both the table of names
 * and the plans.
 */
#include "marrow/core/project/file_classes.hpp"

#include <gtest/gtest.h>

using namespace marrow::core::project;

// Endings are matched without regard to case, and a path may use backslashes. Folder and list are
// separate answers: an Atari tile set is a charset in its list but is stored under tiles. Source
// files have a folder but no list.
TEST(FileClasses, NamesPickTheClassFolderAndListInOrder) {
  struct Case {
    const char* path;
    const char* cls;
    const char* folder;
    const char* list;
  };
  const Case cases[] = {
      {"/x/Ship.C64SPRITE.JSON", "sprite", "sprites", "sprites"},
      {"/x/hero.apple2lores", "sprite", "sprites", "sprites"},
      {"/x/font.64c", "charset", "charsets", "charsets"},
      {"/x/glyphs.atari8tiles.json", "charset", "tiles", "charsets"},
      {"/x/level.nestilemap.json", "tilemap", "tiles", "tilemaps"},
      {"/x/vector.shapes", "shapes", "shapes", "shapes"},
      {"/x/zap.nessound.json", "sound", "sound", "sounds"},
      {"/x/song.mod", "music", "music", "music"},
      {"/x/kick.8SVX", "music", "music", "music"},
      {"/x/tune.sng", "music", "music", "music"},
      {"/x/level.mbs", "source", "src", ""},
      {"C:\\games\\old.BAS", "source", "src", ""},
      {"/x/readme.txt", "other", "", ""},
      {"/x/tune.sid", "other", "", ""},
      // A generic .json is no asset by its name alone.
      {"/x/data.json", "other", "", ""},
  };
  for (const Case& c : cases) {
    const FileClassInfo info = classifyFile(c.path);
    EXPECT_EQ(info.name, c.cls) << c.path;
    EXPECT_EQ(info.folder, c.folder) << c.path;
    EXPECT_EQ(info.list, c.list) << c.path;
  }
}

// A plain .sprite.json names no machine and counts as c64. A .sid file is a tune here although its
// class above is "other", so the two questions must not be merged.
TEST(FileClasses, SpriteKindsModulesAndTunes) {
  EXPECT_EQ(spriteKind("a.atari7800sprite.json"), "atari7800");
  EXPECT_EQ(spriteKind("a.ATARI8SPRITE"), "atari8");
  EXPECT_EQ(spriteKind("a.nessprite"), "nes");
  EXPECT_EQ(spriteKind("title.apple2graphics.json"), "apple2");
  EXPECT_EQ(spriteKind("a.sprite.json"), "c64");
  EXPECT_TRUE(spriteKindIsGeneric("a.c64sprite"));
  EXPECT_FALSE(spriteKindIsGeneric("a.nessprite"));
  for (const char* m : {"a.mod", "b.WAV", "c.8svx", "d.svx"}) EXPECT_TRUE(isModuleOrSample(m)) << m;
  EXPECT_FALSE(isModuleOrSample("a.sng"));
  for (const char* t : {"a.sid", "b.sng", "c.mid", "d.MIDI"}) EXPECT_TRUE(isSidTune(t)) << t;
  EXPECT_TRUE(isAtariTileSet("g.atari8tiles"));
}

// The answers are positions in the dropped list. A project hides the tune and the charset, even
// though it comes third here, and the first of two manifests wins. Without a project, the first
// tune and the first charset are both reported, so x.mid at 2 is chosen over y.sid.
TEST(FileClasses, DragCandidatesPreferTheProject) {
  auto c = dragCandidates({"/a/tune.sid", "/a/font.64c", "/a/game.marrow", "/a/other.marrow"});
  EXPECT_EQ(c.project, 2u);
  EXPECT_FALSE(c.tune);
  EXPECT_FALSE(c.charset);
  c = dragCandidates({"/a/main.mbs", "/a/font.c64charset.json", "/a/x.mid", "/a/y.sid"});
  EXPECT_FALSE(c.project);
  EXPECT_EQ(c.tune, 2u);
  EXPECT_EQ(c.charset, 1u);
}

// Names are compared without folder or case, so src/untitled-2.mbi blocks that name at the root
// too. The lowest free number is used: with 1, 2 and 4 taken, the answer is 3.
TEST(FileClasses, NewFileNameSkipsOpenAndListedNames) {
  EXPECT_EQ(newFileName({}), "untitled.mbi");
  EXPECT_EQ(newFileName({"Untitled.MBI"}), "untitled-2.mbi");
  EXPECT_EQ(newFileName({"untitled.mbi", "src/untitled-2.mbi", "untitled-4.mbi"}), "untitled-3.mbi");
}

TEST(FileClasses, ImportPlans) {
  // The folder of the manifest, /p, is the project root, and the listed files are relative to it.
  const std::string manifest = "/p/game.marrow";
  const std::vector<std::string> files{"game.marrow", "src/main.mbs", "src/level.mbs", "tools/level.mbs", "tools/menu.mbs"};

  auto s = planImport(manifest, "/elsewhere/Ship.c64sprite.json", files);
  EXPECT_TRUE(s.copy);
  EXPECT_EQ(s.destination, "sprites/Ship.c64sprite.json");

  // The font is already in the right folder, so nothing is copied, but the .64c form still has to
  // be converted. The destination is the name of the converted file beside it.
  s = planImport(manifest, "/p/charsets/font.64c", files);
  EXPECT_TRUE(s.inside);
  EXPECT_TRUE(s.convert);
  EXPECT_FALSE(s.copy);
  EXPECT_EQ(s.destination, "charsets/font.c64charset.json");

  // An asset may stay in any folder of the project. Only source files raise the question of a
  // move.
  s = planImport(manifest, "/p/art/hero.nessprite", files);
  EXPECT_TRUE(s.inside);
  EXPECT_FALSE(s.copy);
  EXPECT_EQ(s.destination, "");

  s = planImport(manifest, "/p/src/level.mbs", files);
  EXPECT_FALSE(s.moveQuestion);
  EXPECT_EQ(s.destination, "");

  s = planImport(manifest, "/p/tools/level.mbs", files);
  // It is an ASSERT because the next line reads the optional, which holds a question only when a
  // move is proposed.
  ASSERT_TRUE(s.moveQuestion);
  EXPECT_EQ(*s.moveQuestion,
            "level.mbs is already inside this project, at tools/level.mbs, but project source belongs in src/.\n\n"
            "Move it to src/level.mbs? The file already there is replaced.");
  EXPECT_TRUE(s.replacesOnMove);
  EXPECT_EQ(s.moveRefused, "Left level.mbs at tools/level.mbs: source has to be under src/ to build as part of the project.");

  // No src/menu.mbs is listed, so the question leaves out the sentence about replacing a file.
  s = planImport(manifest, "/p/tools/menu.mbs", files);
  EXPECT_EQ(*s.moveQuestion,
            "menu.mbs is already inside this project, at tools/menu.mbs, but project source belongs in src/.\n\nMove it to src/menu.mbs?");

  s = planImport(manifest, "/outside/notes.txt", files);
  EXPECT_TRUE(s.copy);
  EXPECT_EQ(s.destination, "notes.txt");
}
