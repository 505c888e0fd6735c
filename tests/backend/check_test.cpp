#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "backend/toolchain_env.hpp"
#include "build/build_service.hpp"
#include "build/check_shadow.hpp"
#include "build/source_check.hpp"

namespace marrow::backend::build {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Every entry below `root` (links not followed) with its kind and, for files, its content and
// modification time: two snapshots are equal when nothing was written, replaced or removed.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const auto& p = it->path();
    std::string state;
    // Links come first because is_regular_file follows them and would record the target's content
    // instead.
    if (it->is_symlink()) {
      state = "link " + fs::read_symlink(p).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(p, std::ios::binary);
      // The modification time is part of the state, so a file rewritten with identical content
      // still counts as changed.
      state = std::string(std::istreambuf_iterator<char>(in), {}) + "@" +
              std::to_string(fs::last_write_time(p).time_since_epoch().count());
    } else {
      state = "folder";
    }
    out[fs::relative(p, root).string()] = state;
  }
  return out;
}

// Finds shadows, copies and products at any depth by their hidden prefix; an empty result means
// that the cleanup was complete.
std::vector<std::string> prefixedEntries(const std::string& root) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename().string().starts_with(".marrowstudio-check-"))
      found.push_back(it->path().string());
  }
  return found;
}

// A project whose saved source differs from the text being checked, so a record shows which of the
// two the compiler read.
class CheckTest : public ::testing::Test {
 protected:
  test::ToolchainEnv env;
  std::string source = env.file("game/src/main.mbs", "PRINT \"saved\"\n");
  std::string vasm = env.vasm("vasm/vasm6502_oldstyle", "vasm 2.0");

  CheckTest() {
    env.file("game/src/lib/util.mbi", "' util\n");
    // Stands for an earlier real build; a check whose products reached this folder would change
    // the snapshot.
    env.file("game/src/build/c64/main.prg", "the last real build");
    env.file("game/src/notes.txt", "notes");
  }
  // Compilers that run at the same time need separate record files, or one would overwrite what
  // the other met.
  std::string compiler(Json config, const std::string& rel = "mb/marrowbasic",
                       const std::string& record = "record.json") {
    config["record"] = env.path(record);
    return env.compiler(rel, config);
  }
  CheckRequest request(const std::string& compilerPath, const std::string& content) {
    CheckRequest r;
    r.sourcePath = source;
    // The text to check travels in the request; the file at sourcePath keeps its saved content.
    r.content = content;
    r.compilerPath = compilerPath;
    r.assemblerPath = env.path("vasm");
    return r;
  }
  Json record(const std::string& name = "record.json") {
    std::ifstream in(env.path(name));
    return in ? Json::parse(in) : Json(nullptr);
  }
};

TEST_F(CheckTest, ChecksUnsavedTextInAShadowAndLeavesNothingBehind) {
  const auto before = snapshot(env.path("game"));
  // One product goes beside the source and one into build, the two places where a compiler could
  // dirty the project if it were not working in a shadow.
  const std::string mb =
      compiler({{"products", {{{"path", "{stem}.prg"}}, {{"path", "build/{stem}.prg"}}}},
                {"stdout", "ok {source}\n"}});
  const CheckResult r = checkSource(request(mb, "PRINT \"unsaved\"\n"));
  EXPECT_TRUE(r.success);
  const Json rec = record();
  EXPECT_EQ(rec["source"], "PRINT \"unsaved\"\n");
  // The working folder is the real one although the source argument points into the shadow.
  EXPECT_EQ(rec["cwd"], env.path("game/src"));
  // The arguments start with the word build, so index 1 is the path of the temporary copy.
  const std::string copy = rec["args"][1];
  EXPECT_EQ(r.temporarySourcePath, copy);
  EXPECT_EQ(r.stdoutText, "ok " + copy + "\n");
  EXPECT_EQ(fs::path(copy).filename(), "main.mbs");
  EXPECT_TRUE(fs::path(copy).parent_path().filename().string().starts_with(".marrowstudio-check-"));
  // The request sets no target and no options, so c64 and --show-warnings are what a check adds by
  // itself.
  EXPECT_EQ(rec["args"],
            Json({"build", copy, "--assembler", vasm, "--set", "target=c64", "--show-warnings"}));
  // The shadow mirrors the folder: links for everything but the source and the output folders.
  EXPECT_EQ(rec["sourceFolder"], Json({"build", "lib", "main.mbs", "notes.txt"}));
  const std::string shadow = fs::path(copy).parent_path();
  EXPECT_FALSE(fs::exists(shadow));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(snapshot(env.path("game")), before);
  EXPECT_TRUE(prefixedEntries(env.path("game")).empty());
}

// Later checks of a folder reuse a kept shadow; each must still see the folder as it is at
// that moment, and none of the last check's products.
TEST_F(CheckTest, RepeatedChecksSeeTheFolderAsItIsNow) {
  const auto before = snapshot(env.path("game"));
  // The cache lies outside game, so kept shadows do not appear in the snapshot or in the prefix
  // search.
  ShadowStage stage(env.path("cache"));
  const std::string mb =
      compiler({{"products", {{{"path", "{stem}.prg"}}, {{"path", "build/{stem}.prg"}}}}});
  const std::string real = fs::canonical(env.path("game/src")).string();
  // Runs one check through the shared stage and returns the record of that run, which replaces the
  // record of the one before.
  const auto check = [&] {
    EXPECT_TRUE(checkSource(request(mb, "PRINT 1\n"), stage).success);
    EXPECT_TRUE(prefixedEntries(env.path("game")).empty());
    return record();
  };
  Json rec = check();
  EXPECT_EQ(rec["sourceKinds"], Json({{"build", "folder"},
                                      {"lib", "-> " + real + "/lib"},
                                      {"main.mbs", "file"},
                                      {"notes.txt", "-> " + real + "/notes.txt"}}));
  // Confirms that a shadow really was kept, so the next check tests reuse and not a second fresh
  // one.
  ASSERT_TRUE(stage.prepared(planShadow(real, "main.mbs").value()));
  rec = check();
  // main.prg, which the first check's compiler wrote, is missing from the listing: a reused shadow
  // carries no old products.
  EXPECT_EQ(rec["sourceFolder"], Json({"build", "lib", "main.mbs", "notes.txt"}));
  EXPECT_EQ(snapshot(env.path("game")), before);

  // One file appears and one disappears, so a shadow kept from the old listing would be wrong in
  // both directions.
  env.file("game/src/new.mbi", "' new\n");
  fs::remove(env.path("game/src/notes.txt"));
  rec = check();
  EXPECT_EQ(rec["sourceKinds"], Json({{"build", "folder"},
                                      {"lib", "-> " + real + "/lib"},
                                      {"main.mbs", "file"},
                                      {"new.mbi", "-> " + real + "/new.mbi"}}));
}

TEST_F(CheckTest, TargetFromTheRequestOrTheSource) {
  const std::string mb = compiler(Json::object());
  // The MSX2 and ZX Spectrum rows need a Z80 assembler, and the vasm folder in the request holds
  // only the 6502 one.
  env.vasm("bin/vasmz80_oldstyle", "vasm 2.1");
  struct Case {
    std::optional<std::string> target;
    std::string content;
    std::string expected;
  };
  // The rows run in order of rule: the option line is read without regard to case or indent; a
  // blank request target defers to the source, where System works like Target and the trailing x
  // is ignored; a target in the request beats the source and is trimmed; with neither, c64 is
  // used.
  for (const auto& c :
       std::vector<Case>{{std::nullopt, "REM\n  @OPTION TARGET NES\n", "target=nes"},
                         {"  ", "@Option System MSX2 x\n", "target=msx2"},
                         {" zxspectrum ", "@option target nes\n", "target=zxspectrum"},
                         {std::nullopt, "PRINT 1\n", "target=c64"}}) {
    CheckRequest r = request(mb, c.content);
    r.target = c.target;
    checkSource(r);
    // Index 5 follows build, the copy, --assembler, its path and --set.
    EXPECT_EQ(record()["args"][5], c.expected) << c.content;
  }
}

TEST_F(CheckTest, FailuresNameTheTemporaryPathAndStillCleanUp) {
  const std::string mb = compiler({{"exitCode", 1},
                                   {"stderr", "{source}:1:7: error: unknown word\n"},
                                   {"products", {{{"path", "{stem}.lst"}}}}});
  const CheckResult r = checkSource(request(mb, "PRINT x y\n"));
  EXPECT_FALSE(r.success);
  // Messages are passed on unchanged with the temporary path in them, so a caller can use
  // temporarySourcePath to relate them to the real file.
  EXPECT_EQ(r.stderrText, r.temporarySourcePath + ":1:7: error: unknown word\n");
  // main.lst was written by a compiler that then failed, and it has to go as well.
  EXPECT_TRUE(prefixedEntries(env.path("game")).empty());
  EXPECT_EQ(env.dir().read("game/src/main.mbs"), "PRINT \"saved\"\n");
}

TEST_F(CheckTest, LeftoversWithThePrefixAreRemovedFiveLevelsDown) {
  env.file("game/src/.marrowstudio-check-main-1.prg");
  // The fifth level counted from the source folder: a, b, c, d, then the file. The next one lies a
  // level deeper, beyond the sweep, and stays.
  env.file("game/src/a/b/c/d/.marrowstudio-check-x.bin");
  env.file("game/src/a/b/c/d/e/.marrowstudio-check-deep.bin");
  env.file("game/src/a/.marrowstudio-check");  // shorter than the prefix: not ours
  // Leads from a back to src, so a sweep that followed links would come round to the same folders
  // again.
  fs::create_symlink("..", env.path("game/src/a/up"));
  // The sweep is part of an ordinary check; no separate cleanup call is needed.
  checkSource(request(compiler(Json::object()), "PRINT 1\n"));
  EXPECT_FALSE(fs::exists(env.path("game/src/.marrowstudio-check-main-1.prg")));
  EXPECT_FALSE(fs::exists(env.path("game/src/a/b/c/d/.marrowstudio-check-x.bin")));
  EXPECT_TRUE(fs::exists(env.path("game/src/a/b/c/d/e/.marrowstudio-check-deep.bin")));
  EXPECT_TRUE(fs::exists(env.path("game/src/a/.marrowstudio-check")));
}

TEST_F(CheckTest, OverlappingChecksOfOneFolderKeepApart) {
  // Sleeps long enough for the whole quick check, including its cleanup, to run in the meantime.
  const std::string slow = compiler({{"sleepMs", 600}, {"products", {{{"path", "{stem}.prg"}}}}},
                                    "slow/marrowbasic", "slow.json");
  const std::string quick = compiler(Json::object(), "quick/marrowbasic", "quick.json");
  auto first =
      std::async(std::launch::async, [&] { return checkSource(request(slow, "' slow text\n")); });
  // Gives the slow check a head start of 200 of its 600 milliseconds, so that its shadow is
  // already in place when the second one begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const CheckResult second = checkSource(request(quick, "' quick text\n"));
  // Waits for the slow check and would rethrow here any exception from its thread.
  const CheckResult firstResult = first.get();
  EXPECT_TRUE(second.success);
  EXPECT_TRUE(firstResult.success);
  EXPECT_NE(firstResult.temporarySourcePath, second.temporarySourcePath);
  // The slow compiler read its own text although the quick check cleaned up meanwhile.
  EXPECT_EQ(record("slow.json")["source"], "' slow text\n");
  EXPECT_EQ(record("quick.json")["source"], "' quick text\n");
  EXPECT_TRUE(prefixedEntries(env.path("game")).empty());
}

TEST_F(CheckTest, Rejections) {
  CheckRequest r = request("", "x");
  // Returns a marker when nothing is thrown, so a check that wrongly passes fails the comparison
  // with a readable text.
  auto errorOf = [](const CheckRequest& req) {
    try {
      checkSource(req);
    } catch (const CommandError& e) {
      return std::string(e.what());
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(errorOf(r), "marrowBASIC was not found. Configure it in Toolchain settings.");
  const std::string mb = compiler(Json::object());
  r = request(mb, "x");
  r.target = "win64";
  // An executable whose name merely starts with nasm must not be taken for the assembler.
  env.file("nasm-impostor", "", 0755);
  EXPECT_EQ(errorOf(r),
            "NASM was not found. The win64 target builds with it; install NASM or choose it in "
            "Toolchain settings.");
  r = request(mb, "x");
  // The folder itself is missing, so there is nothing to mirror and the check stops with the
  // system's error while preparing.
  r.sourcePath = env.path("game/missing-folder/main.mbs");
  EXPECT_EQ(errorOf(r), "could not prepare compiler check: No such file or directory (os error 2)");
  const std::string vanishing = env.compiler("gone/marrowbasic", {{"vanishAfterProbe", true}});
  r = request(vanishing, "x");
  EXPECT_EQ(errorOf(r),
            "Could not start " + vanishing + ": No such file or directory (os error 2)");
  // Holds after the failed launch too, which happens once the compiler has been found.
  EXPECT_TRUE(prefixedEntries(env.path("game")).empty());

  CommandTable table;
  registerBuildCommands(table);
  // The request names a source but no content; the text is required and is not read from the file
  // instead.
  const Outcome out =
      runCommand(*table.find("check_source"), R"({"request":{"sourcePath":"/x.mbs"}})");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.payloadJson.find("missing field `content`"), std::string::npos) << out.payloadJson;
}

// A working folder too deep for its canonical form to be computed: the copy goes beside the
// source under the hidden prefix, and the relative source path has no folder of its own.
TEST_F(CheckTest, FallbackCopyWhenTheFolderCannotBeCanonicalised) {
  const std::string mb = compiler({{"products", {{{"path", "{stem}.prg"}}}}});
  // The working folder belongs to the whole process, so it has to be restored for the tests that
  // run later.
  const std::string start = fs::current_path();
  // With its separator each level adds 201 characters, so 25 levels make 5025, more than the 4096
  // Linux allows for a path.
  const std::string segment(200, 'd');
  fs::create_directories(env.path("deep"));
  ASSERT_EQ(::chdir(env.path("deep").c_str()), 0);
  int levels = 0;
  // Goes down one short name at a time, because a single call with the full path would exceed the
  // same limit.
  for (; levels < 25; ++levels) {
    ASSERT_EQ(::mkdir(segment.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(segment.c_str()), 0);
  }
  { std::ofstream("main.mbs") << "saved\n"; }
  CheckRequest r = request(mb, "unsaved\n");
  r.sourcePath = "main.mbs";
  CheckResult result;
  std::string error;
  // Keeps the error for later; an exception that escaped here would leave the process in the deep
  // folder and the tree on disk.
  try {
    result = checkSource(r);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // The listing and the saved text use relative paths, so they must be read before climbing out.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::ifstream in("main.mbs");
  const std::string saved(std::istreambuf_iterator<char>(in), {});
  // Climb out again and remove the deep tree one level at a time.
  ::unlink("main.mbs");
  // Counts back the levels entered. Each folder is empty by the time it is removed, since main.mbs
  // was unlinked first and rmdir takes only empty folders.
  for (; levels > 0; --levels) {
    ASSERT_EQ(::chdir(".."), 0);
    ::rmdir(segment.c_str());
  }
  ASSERT_EQ(::chdir(start.c_str()), 0);

  // Judged only now, because a fatal assertion returns from the test at once and would have
  // skipped the climb.
  ASSERT_EQ(error, "");
  EXPECT_TRUE(result.success);
  // The relative source has no folder part, so the copy's path starts with "./", followed by the
  // prefix and the stem main.
  EXPECT_TRUE(result.temporarySourcePath.starts_with("./.marrowstudio-check-main-"))
      << result.temporarySourcePath;
  EXPECT_TRUE(result.temporarySourcePath.ends_with(".mbs"));
  EXPECT_EQ(record()["source"], "unsaved\n");
  // Neither the copy nor the product main.prg remains beside the source.
  EXPECT_EQ(left, std::vector<std::string>{"main.mbs"});
  EXPECT_EQ(saved, "saved\n");
}

}  // namespace
}  // namespace marrow::backend::build
