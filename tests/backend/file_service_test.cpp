/*
 * Exercises the file commands, mostly by name with JSON arguments through the command table, and a
 * few service functions directly. Each test builds its files in its own temporary folder, runs a
 * command, and then checks both the JSON payload and what is left on disk. Error texts are
 * compared in full, so their wording is part of what is tested. Checks that depend on permission
 * bits run in an unprivileged helper, because root ignores those bits.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/dispatcher.hpp"
#include "files/file_service.hpp"
#include "support/as_nobody.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using namespace marrow::backend::files;
using marrow::test::TempDir;

namespace {

// Runs a file command the way the channel does and answers its JSON payload.
Outcome run(std::string_view name, const Json& args) {
  // Built on first use and then shared by all tests. The lookup result is used unchecked, so the
  // name must be one that registerFileCommands adds.
  static const CommandTable table = [] {
    CommandTable t;
    registerFileCommands(t);
    return t;
  }();
  return runCommand(*table.find(name), args.dump());
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The payload must
// be a JSON string; if the command succeeded with another kind of value, get throws and the test
// fails as well.
std::string errorOf(std::string_view name, const Json& args) {
  const Outcome o = run(name, args);
  EXPECT_FALSE(o.ok) << name << " " << args.dump();
  return Json::parse(o.payloadJson).get<std::string>();
}

std::vector<std::string> paths(const std::string& projectPath) {
  std::vector<std::string> out;
  for (const auto& s : listProjectFileStates(projectPath)) out.push_back(s.path);
  return out;
}

// The mask removes the file type and keeps the permission, set-id and sticky bits. Links are
// followed, and a failed stat leaves the zeroed struct, so the result is 0.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Sets a variable for one scope and puts the old state back. The optional tells "was not set" from
// "was set to an empty text", since the first has to be undone with unsetenv.
struct ScopedEnv {
  std::string name;
  std::optional<std::string> old;
  ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

}  // namespace

TEST(FileService, DefaultProjectsRootIsDocumentsProgramming) {
  TempDir home;
  ScopedEnv h("HOME", home.path());
  // Redirected along with HOME, or the settings of whoever runs the tests could decide the result.
  ScopedEnv c("XDG_CONFIG_HOME", home / ".config");
  EXPECT_EQ(Json::parse(run("default_projects_root", Json::object()).payloadJson),
            home / "Documents/Programming");
  home.write(".config/user-dirs.dirs", "# user dirs\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // The first query ran before this configuration existed and gave Documents. The new answer shows
  // that the file is read on each call and that $HOME inside it is expanded.
  EXPECT_EQ(defaultProjectsRoot(), home / "Dokumente/Programming");
  EXPECT_FALSE(std::filesystem::exists(home / "Dokumente"));  // not created
}

TEST(FileService, ReadsTextAndBytesWithTheirErrors) {
  TempDir dir;
  dir.write("a.mbs", "PRINT \"\xC3\xA9\"\r\n");
  dir.write("bad.mbs", "ok\xFF");
  EXPECT_EQ(Json::parse(run("read_source_file", {{"path", dir / "a.mbs"}}).payloadJson),
            "PRINT \"\xC3\xA9\"\r\n");
  // The bytes of "ok" and 0xFF come back as numbers, so content that is not UTF-8 survives the
  // trip through JSON. The same file is refused as text just below.
  EXPECT_EQ(Json::parse(run("read_binary_file", {{"path", dir / "bad.mbs"}}).payloadJson),
            Json::parse("[111,107,255]"));
  EXPECT_EQ(errorOf("read_source_file", {{"path", dir / "bad.mbs"}}),
            dir / "bad.mbs: stream did not contain valid UTF-8");
  EXPECT_EQ(errorOf("read_source_file", {{"path", dir / "gone.mbs"}}),
            dir / "gone.mbs: No such file or directory (os error 2)");
  EXPECT_EQ(errorOf("read_binary_file", {{"path", dir.path()}}),
            dir.path() + ": Is a directory (os error 21)");
  // A file that opens but cannot be read, even by root.
  EXPECT_EQ(errorOf("read_source_file", {{"path", "/proc/self/mem"}}),
            "/proc/self/mem: Input/output error (os error 5)");
  EXPECT_EQ(errorOf("read_source_file", Json::object()),
            "invalid arguments for `read_source_file`: missing field `path`");
  // 256 is the first value that does not fit a byte. The whole request is refused while decoding,
  // so not even the valid 1 gets written, as the check below confirms.
  EXPECT_EQ(errorOf("save_binary_file", {{"path", dir / "x"}, {"bytes", {1, 256}}}),
            "invalid arguments for `save_binary_file`: expected integers 0 to 255 in `bytes`");
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(FileService, SavesCreateFoldersAndReplaceAtomicallyKeepingPermissions) {
  TempDir dir;
  EXPECT_TRUE(run("save_source_file", {{"path", dir / "new/deep/a.mbs"}, {"content", "x\r\ny"}}).ok);
  EXPECT_EQ(dir.read("new/deep/a.mbs"), "x\r\ny");
  EXPECT_TRUE(run("save_source_file", {{"path", dir / "empty.mbs"}, {"content", ""}}).ok);
  EXPECT_TRUE(std::filesystem::exists(dir / "empty.mbs"));
  EXPECT_EQ(dir.read("empty.mbs"), "");

  const std::string script = dir.write("run.sh", "old");
  ::chmod(script.c_str(), 0751);
  EXPECT_TRUE(run("save_binary_file", {{"path", script}, {"bytes", {0, 10, 255}}}).ok);
  // The length is given explicitly because the content begins with a zero byte, where a plain
  // literal would end.
  EXPECT_EQ(dir.read("run.sh"), std::string("\0\n\xFF", 3));
  // 0751 is not a mode a newly created file would normally get, so finding it here means the
  // replacement took over the old file's bits.
  EXPECT_EQ(modeOf(script), 0751u);

  // Saving through a link replaces the link's target and keeps the link.
  dir.write("real.mbs", "old");
  // If the new file were simply moved over the given path, the link would be lost and real.mbs
  // would keep "old". The save therefore has to resolve the link first.
  std::filesystem::create_symlink(dir / "real.mbs", dir / "link.mbs");
  EXPECT_TRUE(run("save_source_file", {{"path", dir / "link.mbs"}, {"content", "new"}}).ok);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mbs"));
  EXPECT_EQ(dir.read("real.mbs"), "new");

  // No temporary file is left beside the saved ones.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  for (const auto& n : names) EXPECT_EQ(n.find(".saving-"), std::string::npos) << n;
}

TEST(FileService, FailedSavesLeaveTheOldContent) {
  TempDir dir;
  dir.write("blocker", "I am a file");
  // The wanted parent folder is a regular file. Whether the system reports that while creating the
  // folder or while passing through it decides between the two texts, so both are accepted.
  const std::string err = errorOf("save_source_file", {{"path", dir / "blocker/a.mbs"}, {"content", "x"}});
  EXPECT_TRUE(err == "File exists (os error 17)" || err == "Not a directory (os error 20)") << err;
  EXPECT_EQ(errorOf("save_source_file", {{"path", dir.path()}, {"content", "x"}}),
            "Is a directory (os error 21)");
  EXPECT_EQ(dir.read("blocker"), "I am a file");

  // Root writes through any permission bits, so this part runs unprivileged.
  const std::string ro = dir.write("ro.mbs", "keep");
  ::chmod(ro.c_str(), 0444);
  ::chmod(dir.path().c_str(), 0777);
  // The folder was opened to everyone, so a new file could be created there and moved over the old
  // one. Only the target's own mode 0444 speaks against the save, which means that mode has to be
  // respected even though a rename would not need it. The expected text carries quotes because the
  // raw JSON payload is compared.
  EXPECT_EQ(marrow::test::runUnprivileged([&] {
              return run("save_source_file", {{"path", ro}, {"content", "lost"}}).payloadJson;
            }),
            "\"Permission denied (os error 13)\"");
  EXPECT_EQ(dir.read("ro.mbs"), "keep");
}

TEST(FileService, DeleteRenameAndCopy) {
  TempDir dir;
  dir.write("a.mbs", "A");
  dir.write("b.mbs", "B");
  dir.write("sub/c.mbs", "C");

  // Deleting works on files only; the folder has to stay, because it is used again further down.
  EXPECT_EQ(errorOf("delete_project_file", {{"path", dir / "sub"}}),
            dir / "sub: Is a directory (os error 21)");
  EXPECT_EQ(errorOf("delete_project_file", {{"path", dir / "none"}}),
            dir / "none: No such file or directory (os error 2)");

  // Renaming never replaces what the destination resolves to, even behind a link; a link that
  // leads nowhere resolves to nothing and is replaced.
  std::filesystem::create_symlink(dir / "b.mbs", dir / "to-b");
  std::filesystem::create_symlink(dir / "sub", dir / "to-sub");
  // A file, a link to a file, a link to a folder and a folder. All four count as taken, and the
  // checks after the loop make sure that neither the source nor the links were touched.
  for (const char* taken : {"b.mbs", "to-b", "to-sub", "sub"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(errorOf("rename_project_file", {{"path", dir / "a.mbs"}, {"nextPath", dir / taken}}),
              "Cannot rename " + dir / "a.mbs: " + dir / taken + " already exists");
  }
  EXPECT_EQ(dir.read("a.mbs"), "A");
  EXPECT_EQ(dir.read("b.mbs"), "B");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-b"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-sub"));

  // Three ways for a link to lead nowhere: the target is missing, the path runs through a regular
  // file, or the link points to itself. The system reports a different error for each, but the
  // rename must treat them alike.
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  std::filesystem::create_symlink(dir / "b.mbs/under-a-file", dir / "through-file");
  std::filesystem::create_symlink(dir / "loop", dir / "loop");
  for (const char* dangling : {"dangling", "through-file", "loop"}) {
    SCOPED_TRACE(dangling);
    // The content is the link's own name, so the read after the rename proves that this very file
    // arrived.
    dir.write("d.mbs", dangling);
    EXPECT_TRUE(run("rename_project_file", {{"path", dir / "d.mbs"}, {"nextPath", dir / dangling}}).ok);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / dangling));
    EXPECT_EQ(dir.read(dangling), dangling);
    EXPECT_FALSE(std::filesystem::exists(dir / "d.mbs"));
  }
  // The link itself was replaced; nothing was written through it to the place it named.
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));

  // Missing destination folders are created on the way. The next rename shows that a folder moves
  // together with its contents.
  EXPECT_TRUE(run("rename_project_file", {{"path", dir / "a.mbs"}, {"nextPath", dir / "x/y/a2.mbs"}}).ok);
  EXPECT_EQ(dir.read("x/y/a2.mbs"), "A");
  EXPECT_TRUE(run("rename_project_file", {{"path", dir / "sub"}, {"nextPath", dir / "moved"}}).ok);
  EXPECT_EQ(dir.read("moved/c.mbs"), "C");
  EXPECT_EQ(errorOf("rename_project_file", {{"path", dir / "gone"}, {"nextPath", dir / "z"}}),
            dir / "gone -> " + dir / "z: No such file or directory (os error 2)");
  // b.mbs is a regular file, so the folder b.mbs/q cannot be created below it. This failure has
  // its own wording, unlike the missing source above, which names both paths.
  EXPECT_EQ(errorOf("rename_project_file", {{"path", dir / "b.mbs"}, {"nextPath", dir / "b.mbs/q/r"}}),
            "Could not create rename destination: File exists (os error 17)");

  EXPECT_TRUE(run("copy_project_file", {{"path", dir / "b.mbs"}, {"nextPath", dir / "x/y/a2.mbs"}}).ok);
  EXPECT_EQ(dir.read("x/y/a2.mbs"), "B");  // replaced without a check
  EXPECT_TRUE(run("copy_project_file", {{"path", dir / "b.mbs"}, {"nextPath", dir / "new/b.mbs"}}).ok);
  EXPECT_EQ(dir.read("new/b.mbs"), "B");
  EXPECT_EQ(errorOf("copy_project_file", {{"path", dir / "moved"}, {"nextPath", dir / "c"}}),
            dir / "moved -> " + dir / "c: Is a directory (os error 21)");
  // The refused copy must not leave an empty destination behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "c"));
}

TEST(FileService, ListingOrderHiddenFoldersAndShadows) {
  TempDir dir;
  // The listing covers the folder that holds this manifest, and the reported paths are relative to
  // it.
  const std::string manifest = dir.write("game.marrow", "{}");
  dir.write("src/main.mbs", "m");
  dir.write("src/B.mbs", "b");
  dir.write("src/a.mbs", "a");
  dir.write("src-old/x.mbs", "x");
  // Names with this prefix are left out, and so is the next file, whose name is the prefix and
  // nothing more.
  dir.write("src/.marrowstudio-check-main.mbs", "shadow");
  dir.write("src/.marrowstudio-check-", "exactly the prefix");
  // Folders starting with a dot are not entered, so neither this file nor the one in .hidden is
  // listed. A file starting with a dot, such as sprites/.gitkeep, is, and node_modules gets no
  // special treatment.
  dir.write(".git/HEAD", "ref");
  dir.write(".hidden/inner.mbs", "h");
  dir.write("node_modules/pkg/index.js", "js");
  dir.write("sprites/.gitkeep", "");
  dir.write("sprites/hero.c64sprite.json", "0123456789");
  // A link without a target is skipped. The link to a folder just below is followed, and its files
  // appear under the link's path as well as under their own.
  std::filesystem::create_symlink(dir / "missing", dir / "src/dangling.mbs");
  std::filesystem::create_symlink("../src", dir / "sprites/srclink");
  std::filesystem::create_symlink(dir.path(), dir / "src/loop");  // a cycle back to the root

  // Sorted by the bytes of the whole path, not folder by folder: '-' (0x2D) comes before '/'
  // (0x2F), which puts src-old/x.mbs ahead of src/B.mbs, and capitals come before small letters.
  // Nothing appears under src/loop, so the cycle was cut off.
  EXPECT_EQ(paths(manifest), (std::vector<std::string>{
                                 "game.marrow",
                                 "node_modules/pkg/index.js",
                                 "sprites/.gitkeep",
                                 "sprites/hero.c64sprite.json",
                                 "sprites/srclink/B.mbs",
                                 "sprites/srclink/a.mbs",
                                 "sprites/srclink/main.mbs",
                                 "src-old/x.mbs",
                                 "src/B.mbs",
                                 "src/a.mbs",
                                 "src/main.mbs",
                             }));
  const auto states = listProjectFileStates(manifest);
  // Index 3 is the sprite file in the order above, written with ten characters.
  EXPECT_EQ(states[3].size, 10u);
  struct stat st {};
  ::stat((dir / "sprites/hero.c64sprite.json").c_str(), &st);
  // The time is in whole milliseconds, with the rest cut off: 5 s and 1,999,999 ns give 5001.
  EXPECT_EQ(states[3].modified, static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
                                    static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000);

  const auto json = Json::parse(run("list_project_file_states", {{"projectPath", manifest}}).payloadJson);
  // Comparing the text also fixes the key order path, modified, size. The size 2 is the "{}" of
  // the manifest.
  EXPECT_EQ(json[0].dump(), R"({"path":"game.marrow","modified":)" +
                                std::to_string(states[0].modified) + R"(,"size":2})");
  const auto names = Json::parse(run("list_project_files", {{"projectPath", manifest}}).payloadJson);
  ASSERT_EQ(names.size(), states.size());
  // Both commands must agree on the order, not just on the set of files.
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], states[i].path);
}

TEST(FileService, ListingNamesThatAreNotUtf8AndOldTimes) {
  TempDir dir;
  const std::string manifest = dir.write("p.marrow", "{}");
  dir.write("bad\xFFname.mbs", "x");
  dir.write(".marrowstudio-check-\xFF", "not utf-8, so not a shadow");
  dir.write(".\xFE/inner.mbs", "a folder whose name is not UTF-8 is entered");
  const std::string old = dir.write("old.mbs", "x");
  // Ten seconds before 1970, which gives a negative timestamp.
  struct timespec times[2] = {{-10, 0}, {-10, 0}};
  ::utimensat(AT_FDCWD, old.c_str(), times, 0);

  const auto states = listProjectFileStates(manifest);
  std::vector<std::string> got;
  for (const auto& s : states) got.push_back(s.path);
  // Each byte that is not valid UTF-8 is reported as the replacement character, EF BF BD, since
  // the paths have to fit into JSON. A path reported this way no longer matches the name on disk.
  EXPECT_EQ(got, (std::vector<std::string>{".marrowstudio-check-\xEF\xBF\xBD",
                                           ".\xEF\xBF\xBD/inner.mbs", "bad\xEF\xBF\xBDname.mbs",
                                           "old.mbs", "p.marrow"}));
  // Times before 1970 are reported as 0; cast directly to the unsigned type, a negative value
  // would become a huge one.
  EXPECT_EQ(states[3].modified, 0u);
}

TEST(FileService, ListingFailures) {
  // Neither an empty path nor the root has a folder above it, so there is nothing to list.
  EXPECT_EQ(errorOf("list_project_files", {{"projectPath", ""}}), "Project has no parent folder");
  EXPECT_EQ(errorOf("list_project_file_states", {{"projectPath", "/"}}), "Project has no parent folder");
  TempDir dir;
  EXPECT_EQ(errorOf("list_project_files", {{"projectPath", dir / "gone/p.marrow"}}),
            "No such file or directory (os error 2)");
  const std::string manifest = dir.write("p.marrow", "{}");
  dir.write("locked/x.mbs", "x");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / "locked").c_str(), 0);
  // The unprivileged user can read the project folder but not the locked one inside it. The whole
  // listing then fails instead of silently leaving files out. The "listed: " prefix would make an
  // unexpected success visible in the comparison.
  EXPECT_EQ(marrow::test::runUnprivileged([&] {
              const Outcome o = run("list_project_files", {{"projectPath", manifest}});
              return (o.ok ? "listed: " : "") + o.payloadJson;
            }),
            "\"Permission denied (os error 13)\"");
}
