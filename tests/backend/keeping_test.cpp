/*
 * Exercises a store that keeps one text per key, each in a file of its own, first through put,
 * drop and entries and then through the JSON commands registered over it. What entries returns
 * comes from the folder, so two stores over one folder see each other's changes. Foreign and
 * damaged files planted beside the good ones show what a reader must pass over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>

#include "app/command_table.hpp"
#include "app/keeping.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using marrow::test::TempDir;

namespace {

// The directory iterator promises no order, so the names are sorted to make results comparable.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(KeptFiles, KeepsOneFilePerKeyAndTheLastTextWins) {
  TempDir dir;
  KeptFiles kept(dir / "data/MarrowStudio/kept");  // created at the first put
  EXPECT_TRUE(kept.entries().empty());
  kept.put("document:file:/p/src/main.mbs", "first");
  kept.put("workshop:c64sprite:assets/hero.sprite", "{\"frames\":1}");
  // This repeats the first key and replaces its file: three puts leave two entries.
  kept.put("document:file:/p/src/main.mbs", "second");
  EXPECT_EQ(kept.entries(), (std::vector<KeptEntry>{
                                {"document:file:/p/src/main.mbs", "second"},
                                {"workshop:c64sprite:assets/hero.sprite", "{\"frames\":1}"},
                            }));
  EXPECT_EQ(namesIn(*kept.folder()).size(), 2u);  // no temporaries left beside them

  // A second store over the same folder (the next run) reads what this one left.
  KeptFiles next(kept.folder());
  // The check on kept below sees this drop, so entries must not answer from a memory of its own
  // puts.
  next.drop("document:file:/p/src/main.mbs");
  next.drop("document:never-kept");
  EXPECT_EQ(kept.entries(), (std::vector<KeptEntry>{{"workshop:c64sprite:assets/hero.sprite", "{\"frames\":1}"}}));
}

TEST(KeptFiles, FileNamesAreSafeAndDistinct) {
  const std::string longPath(600, 'x');
  // The keys form near-collisions: a/b meets a%2Fb if the percent sign itself is not escaped, and
  // the long pairs differ only in their last character, so plain cutting would merge them.
  const std::vector<std::string> keys = {
      "a/b",    "a%2Fb",          "a:b",           "a.b",    ".hidden",        "..",
      "Ünïcödé ✓", "document:file:C:\\x\\y.mbs", "A",      "a",              longPath + "1",
      longPath + "2", std::string(200, '/') + "a", std::string(200, '/') + "b",
  };
  std::set<std::string> names;
  for (const auto& key : keys) {
    const std::string name = keptFileName(key);
    SCOPED_TRACE(key);
    EXPECT_LE(name.size(), 200u);
    // A leading dot would make the file look like the unfinished dot-named file planted in the
    // next test.
    EXPECT_NE(name.front(), '.');
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find('\\'), std::string::npos);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), keys.size());

  TempDir dir;
  KeptFiles kept(dir.path());
  for (const auto& key : keys) kept.put(key, "text of " + key);
  const auto entries = kept.entries();
  ASSERT_EQ(entries.size(), keys.size());
  // A 601-character key cannot be rebuilt from a name of at most 200, so the key has to be stored
  // in the file too.
  for (const auto& e : entries) EXPECT_EQ(e.text, "text of " + e.key);
}

TEST(KeptFiles, LeavesOutWhatPutDidNotWrite) {
  TempDir dir;
  KeptFiles kept(dir.path());
  kept.put("good", "kept");
  dir.write("torn.kept", "{\"key\":\"torn\",\"te");                        // half a file
  dir.write("other.kept", R"({"key":"not-other","text":"x"})");          // under another key's name
  dir.write("." + keptFileName("good") + ".saving-123", R"({"key":"good","text":"newer"})");
  dir.write("notes.txt", "not kept");
  dir.write("number.kept", R"({"key":"number","text":5})");
  EXPECT_EQ(kept.entries(), (std::vector<KeptEntry>{{"good", "kept"}}));
}

TEST(KeptFiles, WithoutAFolderPutFailsAndTheStoreReadsEmpty) {
  KeptFiles kept(std::nullopt);
  EXPECT_THROW(kept.put("k", "t"), CommandError);
  EXPECT_NO_THROW(kept.drop("k"));
  EXPECT_TRUE(kept.entries().empty());

  TempDir dir;
  dir.write("blocker", "a file where the folder should be");
  // A regular file stands where a parent folder is needed, so the folder cannot be created and put
  // must report it.
  KeptFiles blocked(dir / "blocker/kept");
  EXPECT_THROW(blocked.put("k", "t"), CommandError);
}

TEST(KeptFiles, CommandsCarryKeysAndTexts) {
  TempDir dir;
  KeptFiles kept(dir.path());
  CommandTable table;
  registerKeepingCommands(table, kept);
  const auto run = [&](const char* name, const char* args) { return runCommand(*table.find(name), args); };
  EXPECT_TRUE(run("keeping_put", R"({"key":"document:1","text":"line\n\"q\" ✓"})").ok);
  EXPECT_EQ(run("keeping_entries", "{}").payloadJson, R"([{"key":"document:1","text":"line\n\"q\" ✓"}])");
  const auto empty = run("keeping_put", R"({"key":"","text":"x"})");
  EXPECT_FALSE(empty.ok);
  // The payload of a failure is itself a JSON string, hence the quotes inside the raw literal.
  EXPECT_EQ(empty.payloadJson, R"("invalid arguments for `keeping_put`: expected a non-empty string for `key`")");
  EXPECT_TRUE(run("keeping_drop", R"({"key":"document:1"})").ok);
  EXPECT_EQ(run("keeping_entries", "{}").payloadJson, "[]");
}
