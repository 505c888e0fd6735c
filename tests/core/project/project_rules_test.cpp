/*
 * Checks the project rules that can be decided from strings and lists alone: the starter source
 * for a target, how paths are joined and compared, which file a project starts from, how a listing
 * is sorted into asset lists, and what the recent list and the open report say. The expected
 * results follow from the arguments, and the paths are made up. Some ideas recur: file names are
 * matched without regard to case, both path separators are understood, and an optional result is
 * empty when there is no answer. The recent-list calls hand back the updated list, so a series of
 * them is chained through the return value.
 */
#include <gtest/gtest.h>

#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/project_rules.hpp"
#include "marrow/core/project/text.hpp"

using namespace marrow::core;
using namespace marrow::core::project;

TEST(ProjectRules, StarterSources) {
  EXPECT_EQ(starterSource("nes"),
            "@OPTION TARGET nes\n@OPTION MAPPER nrom\n\n' NES INVADERS starter project\n"
            "' Use the NES Sprite Workshop for 8 \u00d7 8 sprite tiles and the Charset/Tile "
            "Editor for background tiles.\n\nCONST SCREEN_WIDTH = 32\nCONST SCREEN_HEIGHT = 30\n"
            "DIM frame AS U16\n\nPROC MAIN\n"
            "    ' TODO: configure the palette and draw the first nametable.\n"
            "    ' TODO: read the controller and update the player sprite.\n"
            "    ' TODO: move invaders, fire shots, and wait for the next frame.\n"
            "    WHILE 1 = 1\n        frame = frame + 1\n        DELAY 1\n    ENDWHILE\nENDPROC\n");
  // The mapper option belongs to the NES text. This family gets the target line alone.
  EXPECT_EQ(
      starterSource("atari5200"),
      "@OPTION TARGET atari5200\n\n' Atari 8-bit starter project\n"
      "' Use the Atari Sprite Workshop for Player/Missile sprites. A player is an\n"
      "' 8 x 16 one-colour shape; a missile is a two-colour-clock sliver. The exported\n"
      "' include has a loader for each (SPRITE_DATA for players, PMG_STRIP_PAINT for\n"
      "' missiles) and says which state is chip-wide rather than per sprite.\n\n"
      "PROC MAIN\n    DISPLAY GRAPHICS_0\n    CURSOR_HIDE\n    PMGRAPHICS PMG_DOUBLE_LINE\n"
      "    PMPRIORITY PMG_PRIORITY_PM_OVER_PF\n    DO\n        FRAME_WAIT\n    LOOP\nENDPROC\n");
  // The family picks the text; the id is written as chosen.
  EXPECT_EQ(starterSource("Atari800.xl").substr(0, 28), "@OPTION TARGET Atari800.xl\n\n");
  // The NES text carries a fixed target line, so case and suffix are lost: NES.pal gives nes. 19
  // characters cover that line with its newline.
  EXPECT_EQ(starterSource("NES.pal").substr(0, 19), "@OPTION TARGET nes\n");
  // Other families get a bare MAIN below the target line, which keeps the suffix.
  EXPECT_EQ(starterSource("c64.ntsc"), "@OPTION TARGET c64.ntsc\n\nPROC MAIN\nENDPROC\n");
}

TEST(ProjectRules, NewProjectDialog) {
  struct Check {
    const char* name;
    const char* parent;
    bool desktop;
    std::optional<std::string> error;
  };
  // The order of the checks decides which complaint is shown: a blank name comes before a missing
  // parent, and so does a separator in the name. Blanks count as empty in both fields. A parent is
  // required on the desktop only.
  const Check checks[] = {
      {"  ", "/p", true, "Enter a project name."},
      {"  ", "", true, "Enter a project name."},
      {"a/b", "", true, "Project name cannot contain path separators."},
      {"a\\b", "/p", true, "Project name cannot contain path separators."},
      {"Game", " ", true, "Choose a parent folder."},
      {"Game", "", false, std::nullopt},
      {"Game", "/p", true, std::nullopt},
  };
  for (const auto& c : checks)
    EXPECT_EQ(newProjectCheck(c.name, c.parent, c.desktop), c.error) << c.name;

  struct Paths {
    const char* parent;
    const char* folder;
  };
  const Paths paths[] = {
      {"/home/me/Projects", "/home/me/Projects/Game"},
      {"/home/me/Projects/", "/home/me/Projects/Game"},
      {"C:\\Projects\\", "C:\\Projects/Game"},
      {"", "Game"},
      {"/", "/Game"},  // a root keeps its separator
      {"C:\\", "C:\\Game"},
  };
  for (const auto& p : paths) {
    const auto out = newProjectPaths(p.parent, "Game");
    EXPECT_EQ(out.folder, p.folder) << p.parent;
    EXPECT_EQ(out.manifestPath, std::string(p.folder) + "/Game.marrow");
  }

  // The name is put in lower case, each run of other characters becomes one hyphen, and hyphens at
  // the ends are dropped. Accented letters count as other characters, so only the t is left of the
  // third name. When nothing is left, a fixed name steps in.
  EXPECT_EQ(projectFileName("My Game"), "my-game.marrow");
  EXPECT_EQ(projectFileName("  --Space__Invaders 2!! "), "space-invaders-2.marrow");
  EXPECT_EQ(projectFileName("\u00c9t\u00e9"), "t.marrow");
  EXPECT_EQ(projectFileName("!!!"), "marrow-project.marrow");
  EXPECT_EQ(projectFileName(""), "marrow-project.marrow");
}

TEST(ProjectRules, PathRules) {
  for (const char* p : {"/a", "C:\\a", "c:/a", "\\\\server\\share"})
    EXPECT_TRUE(isAbsolutePath(p)) << p;
  // A drive needs a letter and a separator behind the colon, and a single leading backslash is not
  // enough.
  for (const char* p : {"a/b", "C:a", "\\a", "", "1:/a"}) EXPECT_FALSE(isAbsolutePath(p)) << p;
  EXPECT_EQ(pathSeparator("C:\\a/b"), '\\');
  EXPECT_EQ(pathSeparator("/a/b"), '/');
  EXPECT_EQ(fileName("C:\\a/b\\c.mbs"), "c.mbs");
  EXPECT_EQ(fileName("c.mbs"), "c.mbs");
  EXPECT_EQ(projectFolder("/p/Game/Game.marrow"), "/p/Game");
  EXPECT_EQ(projectFolder("C:\\G\\G.marrow"), "C:\\G");

  using O = std::optional<std::string>;
  EXPECT_EQ(resolveProjectPath(O("/p/G.marrow"), O("src/main.mbs")), O("/p/src/main.mbs"));
  // The relative path is stored with / and takes on the separator of the manifest's path.
  EXPECT_EQ(resolveProjectPath(O("C:\\p\\G.marrow"), O("src/a/b.mbs")), O("C:\\p\\src\\a\\b.mbs"));
  EXPECT_EQ(resolveProjectPath(O("/p/G.marrow"), O("/x/y.mbs")), O("/x/y.mbs"));
  // Without a manifest path there is no folder to start from, and an empty path names no file.
  // Both give no result.
  EXPECT_EQ(resolveProjectPath(std::nullopt, O("src/a.mbs")), std::nullopt);
  EXPECT_EQ(resolveProjectPath(O("/p/G.marrow"), O("")), std::nullopt);

  EXPECT_EQ(relativisePath("/p/G.marrow", "/p/src/a.mbs", false), O("src/a.mbs"));
  EXPECT_EQ(relativisePath("C:\\p\\G.marrow", "C:/p/src/a.mbs", false), O("src/a.mbs"));
  // /pq begins with the same characters as /p but is a different folder, so the comparison has to
  // stop at a separator. A file outside is reduced to its bare name here, and gives no result when
  // only paths inside are wanted.
  EXPECT_EQ(relativisePath("/p/G.marrow", "/pq/a.mbs", false), O("a.mbs"));
  EXPECT_EQ(relativisePath("/p/G.marrow", "/pq/a.mbs", true), std::nullopt);
  // The project folder itself leaves nothing behind the prefix, so there is no relative path.
  EXPECT_EQ(relativisePath("/p/G.marrow", "/p/", true), std::nullopt);

  // A key for comparing paths, not for opening them: it is in lower case, accented letters
  // included, with / throughout.
  EXPECT_EQ(recentIdentity("C:\\Users\\\u00c4rger\\G.marrow"), "c:/users/\u00e4rger/g.marrow");
  EXPECT_TRUE(isSourceFile("a.MBI"));
  EXPECT_TRUE(isSourceFile("a.bas"));
  // The last extension decides, so .mbs in the middle of a name does not count.
  EXPECT_FALSE(isSourceFile("a.mbs.txt"));
  EXPECT_TRUE(isStartupFile("src/A.MBS"));
  // A .mbi file is a source but cannot be named as a startup file.
  EXPECT_FALSE(isStartupFile("src/a.mbi"));
}

TEST(ProjectRules, LowerCaseFollowsJavaScriptForCommonScripts) {
  // The multiplication sign lies among the accented capitals but is no letter, so it must stay;
  // adding a fixed offset to the whole range would spoil it. U+0178 maps to U+00FF, far from its
  // own position. U+0130 and the emoji stay as they are.
  EXPECT_EQ(
      lowerCase("ABC \u00c9\u00d7\u00de \u0178 \u0141 \u0391\u03a9 \u0416\u0401 \u0130 \U0001F680"),
      "abc \u00e9\u00d7\u00fe \u00ff \u0142 \u03b1\u03c9 \u0436\u0451 \u0130 \U0001F680");
  // The no-break space takes two bytes in UTF-8 and has to be trimmed as one character.
  EXPECT_EQ(trim("\t a b \u00a0\n"), "a b");
}

TEST(ProjectRules, StartupFileResolution) {
  using O = std::optional<std::string>;
  struct Case {
    const char* main;
    std::vector<std::string> files;
    O relative;
    bool declared;
  };
  // The answer uses the listing's spelling, so SRC/Main.MBS becomes src/main.mbs, and it is
  // written with /. For a bare name, a match under src/ beats an earlier one elsewhere. In the
  // fifth row src/deep/a.mbs loses by having three segments, and src/B.mbi comes before src/b.mbs
  // because case is ignored and i sorts before s. `declared` is true only where the manifest's own
  // entry led to the file, not for a moved or substituted one.
  const Case cases[] = {
      // A bare name declared is found under src/.
      {"main.mbs", {"README.md", "src/main.mbs"}, O("src/main.mbs"), true},
      {"SRC/Main.MBS", {"src/main.mbs"}, O("src/main.mbs"), true},
      {"game.mbs", {"levels/game.mbs", "src/x/game.mbs"}, O("src/x/game.mbs"), true},
      // A moved entry point is found by its name.
      {"old/main.mbs", {"src/other.mbs", "src/main.mbs"}, O("src/main.mbs"), false},
      // No entry point: the first source under src/, fewer segments first, then name order.
      {"", {"src/deep/a.mbs", "src/b.mbs", "src/B.mbi", "src/.gitkeep"}, O("src/B.mbi"), false},
      {"", {"tools/x.bas", "src/readme.txt"}, O("tools/x.bas"), false},
      {"gone.mbs", {"src\\win.mbs"}, O("src/win.mbs"), false},
      {"", {"src/.gitkeep", "notes.txt"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const StartupFile found = resolveStartupFile(c.main, c.files, O("/p/G.marrow"));
    EXPECT_EQ(found.relativePath, c.relative) << c.main;
    EXPECT_EQ(found.declared, c.declared) << c.main;
    // The flag means that no source was found at all. A moved entry point such as old/main.mbs
    // does not set it.
    EXPECT_EQ(found.needsRepair, !c.relative) << c.main;
    EXPECT_EQ(found.absolutePath, c.relative ? O("/p/" + *c.relative) : std::nullopt);
  }
  // The relative path can be found without a manifest path, but there is nothing to join it to.
  EXPECT_EQ(resolveStartupFile("main.mbs", {"src/main.mbs"}, std::nullopt).absolutePath,
            std::nullopt);
  // Case is ignored first, so a comes before B although its code is higher.
  EXPECT_TRUE(nameOrderLess("a", "B"));
  EXPECT_TRUE(nameOrderLess("A", "a"));  // ties broken by code point
  EXPECT_FALSE(nameOrderLess("a", "A"));

  EXPECT_EQ(startupRepairMessage("old/main.mbs", "src/main.mbs"),
            "The project named its entry point old/main.mbs, and src/main.mbs is the file that "
            "answers to it. The project now names src/main.mbs.");
  EXPECT_EQ(startupRepairMessage("", "src/a.mbs"),
            "The project had no entry point, so it now names src/a.mbs.");
}

TEST(ProjectRules, StartupAfterDelete) {
  // The listing still contains the files being deleted, so the deleted ones have to be left out
  // when a successor is picked. src/alpha.mbi would come first by name but is no startup file, so
  // src/Beta.mbs is next.
  const std::vector<std::string> files{"src/zeta.mbs", "src/Beta.mbs", "src/alpha.mbi",
                                       "src/main.mbs", "other/a.mbs"};
  auto after = startupAfterDelete("src/main.mbs", {"src/main.mbs"}, files);
  EXPECT_TRUE(after.affected);
  EXPECT_EQ(after.main, "src/Beta.mbs");
  EXPECT_EQ(after.message, "Startup file deleted. src/Beta.mbs is now the startup file.");

  // A bare name and its path under src/ count as the same file, whichever side uses the short
  // form.
  EXPECT_TRUE(startupAfterDelete("main.mbs", {"src/main.mbs"}, files).affected);
  EXPECT_TRUE(startupAfterDelete("src/main.mbs", {"main.mbs"}, files).affected);
  // Deleting some other file leaves the entry point alone and gives no message.
  after = startupAfterDelete("src/main.mbs", {"src/other.mbs"}, files);
  EXPECT_FALSE(after.affected);
  EXPECT_EQ(after.main, "src/main.mbs");
  EXPECT_EQ(after.message, std::nullopt);
  // A project without an entry point has none to lose.
  EXPECT_FALSE(startupAfterDelete("", {"src/main.mbs"}, files).affected);

  after =
      startupAfterDelete("src/main.mbs", {"src/main.mbs", "src/Beta.mbs", "src/zeta.mbs"}, files);
  EXPECT_EQ(after.main, "");
  EXPECT_EQ(after.message, "Startup file deleted. No .mbs files remain in the project.");
}

TEST(ProjectRules, AssetListsFromAListing) {
  // The top folder has to match as a whole name, so spritesx/ and src/sprites/ are left out, and
  // so is sprites.sprite, which lies in no folder. The extension then decides, without regard to
  // case: notes.txt is dropped, and files in tiles/ are split between charsets and tilemaps.
  // sound/ and sounds/ feed the same list.
  const Json lists = rebuildAssetLists(
      {"sprites/ship.c64sprite.json", "sprites/sub/ufo.NESSPRITE", "sprites/notes.txt",
       "charsets/font.64c", "tiles/set.atari8tiles.json", "tiles/level.c64tilemap.json",
       "tiles/x.tilemap", "shapes/art.shapes.json", "sound/zap.c64sound.json", "sounds/boom.bin",
       "music/song.marrowmusic.json", "music/a.mod", "src/sprites/x.c64sprite", "spritesx/a.sprite",
       "sprites.sprite", "generated/a.json"});
  // Comparing the dump also fixes the order of the lists. Within a list the order of the listing
  // is kept, so song.marrowmusic.json stays before a.mod.
  EXPECT_EQ(lists.dump(),
            R"({"sprites":["sprites/ship.c64sprite.json","sprites/sub/ufo.NESSPRITE"],)"
            R"("charsets":["charsets/font.64c","tiles/set.atari8tiles.json"],)"
            R"("tilemaps":["tiles/level.c64tilemap.json","tiles/x.tilemap"],)"
            R"("shapes":["shapes/art.shapes.json"],)"
            R"("sounds":["sound/zap.c64sound.json","sounds/boom.bin"],)"
            R"("music":["music/song.marrowmusic.json","music/a.mod"]})");
}

TEST(ProjectRules, RecentProjects) {
  // One bad entry does not cost the user the others: a numeric path, a plain string and an entry
  // without a name are skipped. Unknown keys such as `extra` are not carried over.
  const auto read = recentRead(
      R"([{"path":"/a/A.marrow","name":"A"},{"path":1,"name":"x"},"junk",{"path":"/b/B.marrow"},)"
      R"({"path":"/c/C.marrow","name":"C","extra":true}])");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(recentToJson(read).dump(),
            R"([{"path":"/a/A.marrow","name":"A"},{"path":"/c/C.marrow","name":"C"}])");
  // Anything that is not a JSON array gives an empty list and no error, as does having no stored
  // text.
  EXPECT_TRUE(recentRead(std::string("{\"path\":\"/a\"}")).empty());
  EXPECT_TRUE(recentRead(std::string("not json")).empty());
  EXPECT_TRUE(recentRead(std::nullopt).empty());

  std::vector<RecentProject> list;
  for (int i = 1; i <= 11; ++i) list = recentAdd(list, "/p/" + std::to_string(i) + ".marrow", "P");
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front().path, "/p/11.marrow");
  EXPECT_EQ(list.back().path, "/p/2.marrow");  // the eleventh pushed the oldest out

  // Differs from the stored path in case alone. The entry takes over the new spelling and the new
  // name.
  list = recentAdd(list, "/P/5.MARROW", "Five");
  EXPECT_EQ(list.size(), 10u);  // same identity: moved to the front, not duplicated
  EXPECT_EQ(list.front().path, "/P/5.MARROW");
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [](auto& e) { return recentIdentity(e.path) == "/p/5.marrow"; }),
            1);

  // Renaming and removing find the entry by the same identity, so neither case nor the kind of
  // separator matters.
  list = recentRename(list, "/p/5.marrow", "Renamed");
  EXPECT_EQ(list.front().name, "Renamed");
  list = recentRemove(list, "\\P\\5.marrow");
  EXPECT_EQ(list.size(), 9u);
  EXPECT_EQ(list.front().path, "/p/11.marrow");
}

TEST(ProjectRules, OpenProjectReports) {
  // Expects a single report and joins its kind and text. EXPECT does not stop on an empty list, so
  // the index has to be guarded.
  const auto one = [](const std::vector<Report>& reports) {
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? std::string() : reports[0].kind + ": " + reports[0].text;
  };
  // A failed listing is reported first. With a count of 0 the project would otherwise be called
  // empty.
  EXPECT_EQ(one(openProjectReport("G", std::string("Permission denied"), 0, {})),
            "error: Could not list the files in G: Permission denied");
  EXPECT_EQ(one(openProjectReport("G", std::nullopt, 0, {})),
            "info: G has no source files in it yet.");
  // As many failures as sources means that nothing could be read, which gets its own message
  // without the single reasons.
  EXPECT_EQ(
      one(openProjectReport("G", std::nullopt, 1, {"src/a.mbs: gone"})),
      "error: None of the 1 source file in G could be read, so the editor has nothing to show.");
  EXPECT_EQ(
      one(openProjectReport("G", std::nullopt, 2, {"a: x", "b: y"})),
      "error: None of the 2 source files in G could be read, so the editor has nothing to show.");
  EXPECT_EQ(one(openProjectReport("G", std::nullopt, 3, {"a: x"})),
            "error: Could not read 1 source file: a: x");
  // The first three failures are spelled out and the rest counted: 5 - 3 = 2 more.
  EXPECT_EQ(one(openProjectReport("G", std::nullopt, 9, {"a: 1", "b: 2", "c: 3", "d: 4", "e: 5"})),
            "error: Could not read 5 source files: a: 1; b: 2; c: 3 (and 2 more)");
  // Sources without failures need no report.
  EXPECT_TRUE(openProjectReport("G", std::nullopt, 3, {}).empty());
}
