/*
 * Exercises ShadowStage, which puts a temporary mirror of a source folder inside the project for a
 * compiler to work in. planShadow lists what the mirror needs, place puts it at a path, and
 * dispose takes it away again and may keep one for reuse, which prepared reports. Kept shadows
 * live in a staging folder per process, removed by close. The tests compare directory listings to
 * show that a reused shadow equals a new one and that the real project behind its links never
 * changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "build/check_shadow.hpp"
#include "support/temp_dir.hpp"

namespace marrow::backend::build {
namespace {

namespace fs = std::filesystem;
using State = std::map<std::string, std::string>;

// A shadow's entries as a compiler meets them: where each link points, and whether each
// folder is empty.
State stateOf(const std::string& shadow) {
  State out;
  for (const auto& e : fs::directory_iterator(shadow)) {
    std::string kind;
    // Links are tested first because is_directory follows them; a link to lib would otherwise be
    // reported as a folder.
    if (e.is_symlink()) {
      kind = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      kind = fs::is_empty(e.path()) ? "empty folder" : "folder with entries";
    } else {
      kind = "file";
    }
    out[e.path().filename().string()] = kind;
  }
  return out;
}

// Everything below `root` with its content, except the shadows themselves.
State projectState(const std::string& root) {
  State out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // Searches the whole relative path, so entries inside a shadow are skipped along with the
    // shadow itself.
    if (rel.find(".marrowstudio-check-") != std::string::npos) continue;
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path());
      out[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      out[rel] = "folder";
    }
  }
  return out;
}

// The staging folder carries the process id, so several running processes can share one parent
// without touching each other's shadows.
std::string areaOf(const std::string& parent, long pid = ::getpid()) {
  return parent + "/check-staging-" + std::to_string(pid);
}

// A small project with one entry of each kind that matters: the source, sibling files, a library
// folder and a build folder that already has a product in it.
class ShadowStageTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string src = dir / "game/src";
  // Links in a shadow hold the canonical path, so expectations use this form instead of src, which
  // may itself pass through a link.
  std::string real;

  ShadowStageTest() {
    dir.write("game/src/main.mbs", "saved\n");
    dir.write("game/src/util.mbi", "' util\n");
    dir.write("game/src/notes.txt", "notes");
    dir.write("game/src/lib/x.mbi", "' x\n");
    dir.write("game/src/build/c64/main.prg", "the last real build");
    real = fs::canonical(src).string();
  }
  std::string at(int n) const { return src + "/.marrowstudio-check-test-" + std::to_string(n); }
  // Reads the folder anew at each call, so a plan taken after a change describes the changed
  // folder.
  ShadowPlan plan() const { return planShadow(real, "main.mbs").value(); }
  // main.mbs is absent because the caller writes its own copy there. build is a real, empty folder
  // instead of a link, so products written to it cannot land in the project's build folder.
  State expected() const {
    return {{"build", "empty folder"},
            {"lib", "-> " + real + "/lib"},
            {"notes.txt", "-> " + real + "/notes.txt"},
            {"util.mbi", "-> " + real + "/util.mbi"}};
  }
};

// A compiler may write anything into the shadow it is given; a kept shadow must come back
// exactly as a new one would be, and nothing a link points at may change.
TEST_F(ShadowStageTest, AUsedShadowComesBackAsNewAndTheProjectIsUntouched) {
  const State project = projectState(dir / "game");
  ShadowStage stage(dir / "cache");
  ASSERT_TRUE(stage.place(plan(), at(1)));
  EXPECT_EQ(stateOf(at(1)), expected());
  {
    // From here the test plays a compiler that leaves products, deletes links, redirects one and
    // puts a real folder in place of another.
    std::ofstream(at(1) + "/main.mbs") << "the copy";
    std::ofstream(at(1) + "/main.prg") << "product";
    fs::create_directories(at(1) + "/build/c64");
    std::ofstream(at(1) + "/build/c64/main.prg") << "product";
    fs::remove(at(1) + "/util.mbi");
    fs::create_symlink(dir / "elsewhere", at(1) + "/util.mbi");
    fs::remove(at(1) + "/notes.txt");
    // Removes the link, not its target. This has to come before the write below, which would
    // otherwise go through the link into the project's own lib/x.mbi.
    fs::remove(at(1) + "/lib");
    dir.write("game/src/.marrowstudio-check-test-1/lib/x.mbi", "a real folder now");
  }
  // A second check while the first one's compiler runs gets a shadow of its own.
  ASSERT_TRUE(stage.place(plan(), at(2)));
  EXPECT_EQ(stateOf(at(2)), expected());
  stage.dispose(at(1), plan());
  stage.dispose(at(2), plan());
  EXPECT_FALSE(fs::exists(at(1)));
  EXPECT_FALSE(fs::exists(at(2)));

  EXPECT_TRUE(stage.prepared(plan()));
  // Both shadows exist at the same time, so whether one is reused or newly made, each must look
  // untouched by the writes above.
  for (int n : {3, 4}) {
    ASSERT_TRUE(stage.place(plan(), at(n)));
    EXPECT_EQ(stateOf(at(n)), expected());
  }
  stage.dispose(at(3), plan());
  stage.dispose(at(4), plan());
  stage.close();
  EXPECT_FALSE(fs::exists(areaOf(dir / "cache")));
  EXPECT_EQ(projectState(dir / "game"), project);
  // The real build folder still has its entries: emptying a shadow's build folder did not reach
  // it.
  EXPECT_EQ(stateOf(src), (State{{"build", "folder with entries"},
                                 {"lib", "folder with entries"},
                                 {"main.mbs", "file"},
                                 {"notes.txt", "file"},
                                 {"util.mbi", "file"}}));
}

TEST_F(ShadowStageTest, AKeptShadowFollowsChangesOfItsFolder) {
  ShadowStage stage(dir / "cache");
  ASSERT_TRUE(stage.place(plan(), at(1)));
  stage.dispose(at(1), plan());
  ASSERT_TRUE(stage.prepared(plan()));

  dir.write("game/src/new.mbi", "' new\n");
  fs::remove(src + "/notes.txt");
  fs::create_directories(src + "/dist");
  // Turns build from a folder into a file. Only a folder of that name is mirrored as an empty
  // folder; the file is linked like any other.
  fs::remove_all(src + "/build");
  dir.write("game/src/build", "a file named like an output folder");
  const ShadowPlan changed = plan();
  // The kept shadow still mirrors the old listing, so it must not count as ready for the new plan.
  EXPECT_FALSE(stage.prepared(changed));
  ASSERT_TRUE(stage.place(changed, at(2)));
  EXPECT_EQ(stateOf(at(2)), (State{{"build", "-> " + real + "/build"},
                                   {"dist", "empty folder"},
                                   {"lib", "-> " + real + "/lib"},
                                   {"new.mbi", "-> " + real + "/new.mbi"},
                                   {"util.mbi", "-> " + real + "/util.mbi"}}));
  stage.dispose(at(2), changed);
  EXPECT_TRUE(stage.prepared(changed));
}

// No private folder, or a project on another file system: shadows are made and removed on the
// spot, with the same result.
TEST_F(ShadowStageTest, WithoutAPrivateFolderOnTheSameFileSystemShadowsAreMadeOnTheSpot) {
  struct stat tmp {
  }, shm{};
  ASSERT_EQ(::stat(dir.path().c_str(), &tmp), 0);
  // Different device numbers mean different file systems, and a rename cannot move a folder from
  // one to the other.
  const bool otherDevice = ::stat("/dev/shm", &shm) == 0 && shm.st_dev != tmp.st_dev;
  ASSERT_TRUE(otherDevice) << "this test needs /dev/shm on a file system of its own";
  const std::string cache = "/dev/shm/marrow-shadow-test-" + std::to_string(::getpid());
  struct Case {
    const char* name;
    std::optional<std::string> parent;
  };
  for (const Case& c :
       {Case{"no private folder", std::nullopt}, Case{"another file system", cache}}) {
    SCOPED_TRACE(c.name);
    ShadowStage stage(c.parent);
    // The second round would show leftovers if the first had wrongly kept its shadow.
    for (int n : {1, 2}) {
      ASSERT_TRUE(stage.place(plan(), at(n)));
      EXPECT_EQ(stateOf(at(n)), expected());
      stage.dispose(at(n), plan());
      EXPECT_FALSE(fs::exists(at(n)));
      EXPECT_FALSE(stage.prepared(plan()));
    }
  }
  // This folder lies outside the temporary directory, so nothing else here removes it.
  fs::remove_all(cache);
}

TEST_F(ShadowStageTest, FoldersOfStudiosNoLongerRunningAreCleared) {
  const std::string parent = dir / "cache";
  // Far above the highest process id Linux hands out, so no running process can own this folder.
  const std::string dead = areaOf(parent, 999999999);
  // The parent process is certainly running while the test does, so its folder has to survive.
  const std::string alive = areaOf(parent, ::getppid());
  fs::create_directories(dead + "/7/build");
  // The dead folder holds links into the project. Clearing it must delete the links themselves;
  // following them would delete the real util.mbi and lib.
  fs::create_symlink(real + "/util.mbi", dead + "/7/util.mbi");
  fs::create_symlink(real + "/lib", dead + "/7/lib");
  fs::create_directories(alive);
  {
    ShadowStage stage(parent);
    stage.close();
  }
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_EQ(dir.read("game/src/util.mbi"), "' util\n");
  EXPECT_EQ(dir.read("game/src/lib/x.mbi"), "' x\n");
}

}  // namespace
}  // namespace marrow::backend::build
