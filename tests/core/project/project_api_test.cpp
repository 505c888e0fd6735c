// The JSON shapes of the project and document calls as the front end sees them.
#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;

namespace {

// Sends named calls through callApi as JSON text and checks the JSON that comes back. An answer is
// an envelope: ok with a value, or ok false with an error message. One helper returns the whole
// envelope, for refusals; the other checks ok and unwraps the value. The manifest test chains on
// text, feeding what manifestRead answers to the edit and target calls, so a wrong read shows up
// in those results too.
Json call(std::string_view name, const Json& args) {
  return Json::parse(callApi(name, args.dump()));
}

// A refused call is recorded with its full answer and the test goes on, since this is EXPECT and
// not ASSERT. An envelope without a value gives JSON null, which some calls also answer on
// success, so the ok check is what tells the two apart.
Json value(std::string_view name, const Json& args) {
  const Json out = call(name, args);
  EXPECT_TRUE(out["ok"].get<bool>()) << name << ": " << out.dump();
  return out.value("value", Json());
}

const char* kManifest =
    R"({"format":"marrow-project","version":1,"name":"Untitled Project","target":"c64",)"
    R"("main":"src/main.mbs","assets":{"sprites":[],"sounds":[],"music":[]}})";

}  // namespace

TEST(ProjectApi, ManifestCallsAnswerManifestTextAndChanged) {
  // The manifest has a single target and a placeholder name. Reading takes the name from the
  // manifest's file name and answers a targets list, which is why changed is true.
  const Json read =
      value("manifestRead", {{"text", kManifest}, {"manifestPath", "/p/Shooter.marrow"}});
  EXPECT_EQ(read["manifest"]["name"], "Shooter");
  EXPECT_EQ(read["manifest"]["targets"], Json::array({"c64"}));
  EXPECT_TRUE(read["changed"].get<bool>());
  EXPECT_EQ(read["text"].get<std::string>().back(), '\n');

  const Json edited = value(
      "manifestEdit",
      {{"text", read["text"]},
       {"edits", Json::array({{{"path", {"folder"}}, {"value", "/p"}, {"ifAbsent", true}},
                              {{"path", {"assets", "sprites"}}, {"value", {"sprites/a.sprite"}}},
                              {{"path", {"name"}}, {"remove", true}}})}});
  EXPECT_EQ(edited["manifest"]["folder"], "/p");
  EXPECT_EQ(edited["manifest"]["assets"]["sprites"], Json::array({"sprites/a.sprite"}));
  EXPECT_FALSE(edited["manifest"].contains("name"));
  EXPECT_TRUE(edited["changed"].get<bool>());

  // nes is not in the list yet: activating it puts it in front of c64 instead of replacing c64.
  const Json target = value("manifestActivateTarget", {{"text", read["text"]}, {"target", "nes"}});
  EXPECT_EQ(target["manifest"]["targets"], Json::array({"nes", "c64"}));

  // Matching the tail pins the layout: folder is the last key, indented by two spaces, and a
  // newline follows the closing brace.
  EXPECT_TRUE(
      value("manifestNew", {{"name", "G"}, {"target", "c64"}, {"folder", "/g"}, {"empty", true}})
          .get<std::string>()
          .ends_with("  \"folder\": \"/g\"\n}\n"));
  EXPECT_TRUE(value("manifestDefault", Json::object()).is_string());

  const Json refused = call("manifestRead", {{"text", "{"}, {"manifestPath", "/p/a.marrow"}});
  EXPECT_FALSE(refused["ok"].get<bool>());
  EXPECT_EQ(refused["error"], "Invalid Marrow project manifest.");
  // The three braces build an array holding one object; one pair fewer would make edits a plain
  // object. The refusal then comes from path being text where an array of keys is wanted.
  EXPECT_EQ(call("manifestEdit", {{"text", kManifest}, {"edits", {{{"path", "name"}}}}})["error"],
            "invalid arguments for `manifestEdit`: expected an array of strings for `path`");
}

TEST(ProjectApi, OtherShapes) {
  EXPECT_EQ(value("newProjectCheck", {{"name", "ok"}, {"parent", "/p"}, {"desktop", true}}),
            nullptr);
  EXPECT_EQ(value("newProjectPaths", {{"parent", "/p/"}, {"name", "G"}}),
            Json::parse(R"({"folder":"/p/G","manifestPath":"/p/G/G.marrow"})"));
  EXPECT_EQ(value("resolveProjectPath", {{"path", "src/a.mbs"}}), nullptr);
  // /x/a.mbs lies outside the manifest's folder /p, and with insideOnly set that answers null.
  EXPECT_EQ(value("relativisePath",
                  {{"manifestPath", "/p/G.marrow"}, {"path", "/x/a.mbs"}, {"insideOnly", true}}),
            nullptr);
  EXPECT_EQ(value("pathSeparator", {{"path", "C:\\a"}}), "\\");
  EXPECT_EQ(
      value("resolveStartupFile", {{"main", ""}, {"files", Json::array()}}),
      Json::parse(
          R"({"relativePath":null,"absolutePath":null,"declared":false,"needsRepair":true})"));
  EXPECT_EQ(
      value("startupAfterDelete",
            {{"main", "src/a.mbs"}, {"deleted", {"src/a.mbs"}}, {"files", {"src/b.mbs"}}}),
      Json::parse(R"({"affected":true,"main":"src/b.mbs",)"
                  R"("message":"Startup file deleted. src/b.mbs is now the startup file."})"));
  EXPECT_EQ(value("recentAdd", {{"list", Json::array()}, {"path", "/a.marrow"}, {"name", "A"}}),
            Json::parse(R"([{"path":"/a.marrow","name":"A"}])"));
  EXPECT_EQ(value("recentRead", {{"text", nullptr}}), Json::array());
  EXPECT_EQ(value("atari7800DefaultTable", Json::object()).size(), 8u);
  EXPECT_EQ(value("atari7800ReadTable", {{"text", kManifest}}), nullptr);
  EXPECT_FALSE(
      call("atari7800WriteTable", {{"text", kManifest}, {"table", {{1, 2, 3}}}})["ok"].get<bool>());
  EXPECT_EQ(
      value("openProjectReport", {{"name", "G"}, {"sourceCount", 0}, {"failures", Json::array()}}),
      Json::parse(R"([{"kind":"info","text":"G has no source files in it yet."}])"));
  EXPECT_EQ(value("rebuildAssetLists", {{"paths", {"music/a.mod"}}})["music"],
            Json::array({"music/a.mod"}));

  EXPECT_EQ(value("switchGuardTexts", {{"total", 2}, {"ticked", 1}}),
            Json::parse(
                R"({"summary":"1 file will be discarded.","button":"Save 1 file and continue"})"));
  EXPECT_EQ(value("codeSize", {{"value", "abc"}}), 14);
  // Half the content is visible, so the thumb takes half the track: 100 * 50 / 100 = 50. Scroll 50
  // is the end of the range 100 - 50, so the thumb sits at the end of its travel, at 100 - 50 =
  // 50.
  EXPECT_EQ(
      value("tabScrollbar", {{"track", 100}, {"visible", 50}, {"content", 100}, {"scroll", 50}}),
      Json::parse(R"({"overflow":true,"thumb":50.0,"offset":50.0})"));
  EXPECT_EQ(value("unsavedNotLoadedMessage", {{"names", Json::array()}}), nullptr);
  // Lines are keyed by their number as text. Column 3 is the first place after the two-space
  // indent, and start equals end, so the edit inserts and replaces nothing.
  EXPECT_EQ(
      value(
          "toolbarEdit",
          {{"action", "lineComment"},
           {"asm", false},
           {"selections",
            {{{"startLineNumber", 1}, {"startColumn", 1}, {"endLineNumber", 1}, {"endColumn", 3}}}},
           {"lineCount", 2},
           {"lines", {{"1", "  \u00e9"}, {"2", "b"}}}}),
      Json::parse(
          R"([{"startLineNumber":1,"startColumn":3,"endLineNumber":1,"endColumn":3,"text":"' "}])"));
  EXPECT_EQ(call("toolbarEdit", {{"action", "shout"},
                                 {"asm", false},
                                 {"selections", Json::array()},
                                 {"lineCount", 0},
                                 {"lines", Json::object()}})["error"],
            "invalid arguments for `toolbarEdit`: unknown action in `action`");
}
