/*
 * Checks a store that keeps a snapshot of keys with a stamp in one JSON file and offers it to a
 * web page as a script. The stamp orders the saves: only a greater one replaces the file, and save
 * returns whether it did. A new store over the same path follows the same order, since the stamp
 * is read from the file. The registered command checks its arguments before it passes on that
 * answer.
 */
#include <gtest/gtest.h>

#include "app/command_table.hpp"
#include "app/stored_keys.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using marrow::test::TempDir;

TEST(StoredKeys, OnlyANewerSnapshotReplacesTheFile) {
  TempDir dir;
  const std::string path = dir / "data/MarrowStudio/stored-keys.json";
  StoredKeys stored(path);
  EXPECT_FALSE(stored.load());
  EXPECT_EQ(stored.pageScript(), "window.marrowStoredKeys = null;");

  EXPECT_TRUE(stored.save({20, {{"marrowstudio.theme", "light"}, {"marrowstudio.lastProject", "/p/ü.marrow"}}}));
  EXPECT_FALSE(stored.save({19, {{"marrowstudio.theme", "dark"}}}));  // an older save arriving late
  // An equal stamp is refused too, so this empty snapshot cannot wipe the keys.
  EXPECT_FALSE(stored.save({20, {}}));
  // The next run starts from the file, stamp included.
  StoredKeys next(path);
  // Called before load on purpose: save must look up the stamp in the file by itself.
  EXPECT_FALSE(next.save({5, {}}));
  const auto loaded = next.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->stamp, 20);
  EXPECT_EQ(loaded->keys, (std::map<std::string, std::string>{
                              {"marrowstudio.lastProject", "/p/ü.marrow"}, {"marrowstudio.theme", "light"}}));
  EXPECT_TRUE(next.save({21, {{"marrowstudio.theme", "dark"}}}));
  // A save replaces the whole snapshot and does not merge, so lastProject is gone.
  EXPECT_EQ(StoredKeys(path).load()->keys, (std::map<std::string, std::string>{{"marrowstudio.theme", "dark"}}));
}

TEST(StoredKeys, ThePageScriptIsOneSafeAssignment) {
  TempDir dir;
  StoredKeys stored(dir / "keys.json");
  // Texts that could end the string early, or that old engines read as line breaks.
  stored.save({7, {{"k", "\"; alert(1); \"\u2028'\\\n"}}});
  const std::string script = stored.pageScript();
  EXPECT_EQ(script.rfind("window.marrowStoredKeys = {", 0), 0u);
  EXPECT_EQ(script.find('\n'), std::string::npos);
  for (unsigned char c : script) EXPECT_LT(c, 0x80);
  // The text before the object is 26 characters long; taking 27 off the length also drops the
  // closing semicolon, which leaves bare JSON.
  const auto back = parseStoredSnapshot(script.substr(26, script.size() - 27));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->keys.at("k"), "\"; alert(1); \"\u2028'\\\n");
}

TEST(StoredKeys, AFileThatIsNotASnapshotReadsAsNone) {
  // Besides empty, cut-off and non-object texts, these lack keys, give the stamp as text or
  // fraction, or hold a number where a text belongs.
  for (const char* text : {"", "{", "[]", R"({"stamp":1})", R"({"stamp":"1","keys":{}})",
                           R"({"stamp":1.5,"keys":{}})", R"({"stamp":1,"keys":{"a":1}})"}) {
    SCOPED_TRACE(text);
    TempDir dir;
    StoredKeys stored(dir.write("keys.json", text));
    EXPECT_FALSE(stored.load());
    EXPECT_EQ(stored.pageScript(), "window.marrowStoredKeys = null;");
    EXPECT_TRUE(stored.save({1, {}}));  // and is replaced by the first save
  }
}

TEST(StoredKeys, TheSaveCommandChecksItsArguments) {
  TempDir dir;
  StoredKeys stored(dir / "keys.json");
  CommandTable table;
  registerStoredKeysCommands(table, stored);
  const auto run = [&](const char* args) { return runCommand(*table.find("stored_keys_save"), args); };
  EXPECT_EQ(run(R"({"stamp":3,"keys":{"a":"1"}})").payloadJson, "true");
  EXPECT_EQ(run(R"({"stamp":2,"keys":{"a":"0"}})").payloadJson, "false");
  EXPECT_EQ(run(R"({"stamp":"4","keys":{}})").payloadJson,
            R"("invalid arguments for `stored_keys_save`: expected an integer for `stamp`")");
  EXPECT_EQ(run(R"({"stamp":4,"keys":{"a":1}})").payloadJson,
            R"("invalid arguments for `stored_keys_save`: expected texts in `keys`")");
  // The older save and both refused ones left the value from stamp 3.
  EXPECT_EQ(stored.load()->keys.at("a"), "1");

  StoredKeys nowhere(std::nullopt);
  EXPECT_THROW(nowhere.save({1, {}}), CommandError);
}
