// The JSON shapes of the language calls as the front end's providers see them.
#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;

namespace {

// Returns the whole envelope without looking at `ok`, so the failing calls at the end can read
// their `error` through it.
Json call(std::string_view name, const Json& args) {
  return Json::parse(callApi(name, args.dump()));
}

// Unwraps a call that should succeed. The check is an EXPECT, so a failed call logs its whole
// answer and the test carries on with whatever `value` holds, null when the key is absent.
Json value(std::string_view name, const Json& args) {
  const Json out = call(name, args);
  EXPECT_TRUE(out["ok"].get<bool>()) << name << ": " << out.dump();
  return out.value("value", Json());
}

Json source(const std::string& relative, const std::string& content) {
  const std::string path = "/p/" + relative;
  // Without a slash `rfind` gives npos, and adding 1 wraps to 0, so "m.mbs" is its own name.
  const std::string name = relative.substr(relative.rfind('/') + 1);
  return {{"id", "file:" + path},
          {"name", name},
          {"content", content},
          {"modelPath", "marrowstudio://source/" + std::string("file%3A") +
                            [&] {
                              std::string s;
                              // Only slashes are escaped, which is enough for the paths used here:
                              // "/p/m.mbs" becomes "%2Fp%2Fm.mbs".
                              for (char c : path)
                                s += c == '/' ? std::string("%2F") : std::string(1, c);
                              return s;
                            }() +
                            "/" + name},
          {"path", path},
          {"relativePath", relative}};
}

}  // namespace

TEST(LanguageApi, AnalyseAnswersOutlineSymbolsAndIncludes) {
  const Json v =
      value("languageAnalyse", {{"source", source("src/main.mbs",
                                                  "@INCLUDE \"a.mbi\"\n"
                                                  "PROC DRAW(x AS U8) AS U8\nDIM n AS U8\n")}});
  ASSERT_EQ(v["procedures"].size(), 1u);
  const Json& p = v["procedures"][0];
  EXPECT_EQ(p["name"], "DRAW");
  EXPECT_EQ(p["kind"], "PROC");
  EXPECT_EQ(p["signature"], "PROC DRAW(x AS U8) AS U8");
  EXPECT_EQ(p["parameters"], Json::array({"x AS U8"}));
  EXPECT_EQ(p["returnType"], "U8");
  EXPECT_EQ(p["exported"], false);
  EXPECT_FALSE(p.contains("documentName"));  // the caller's own document
  EXPECT_EQ(p["lineNumber"], 2);
  // Columns count from 1 and the end is exclusive: "PROC " fills 1 to 5, so DRAW spans 6 to 10.
  EXPECT_EQ(p["startColumn"], 6);
  EXPECT_EQ(p["endColumn"], 10);
  EXPECT_EQ(v["symbols"][0]["kind"], "DIM");
  EXPECT_EQ(v["symbols"][0]["type"], "U8");
  EXPECT_EQ(v["includes"][0]["text"], "a.mbi");
  EXPECT_FALSE(v["symbols"][0].contains("containerName"));
}

TEST(LanguageApi, RequestsTakeTheWorkspaceAndCursor) {
  // Both hw files declare INIT, so the answers show which one the include reached. The key TARGET
  // fills the placeholder {target} despite its case. Column 6 is just after the parenthesis of
  // "INIT(".
  const Json request = {
      {"current", source("src/main.mbs", "@INCLUDE \"hw/{target}.mbi\"\nINIT(\nINIT\n")},
      {"open", Json::array()},
      {"project", Json::array({source("src/hw/c64.mbi", "PROC INIT(a, b)\n"),
                               source("src/hw/nes.mbi", "PROC INIT(a)\n")})},
      {"includeValues", {{"TARGET", "c64"}}},
      {"lineNumber", 2},
      {"column", 6}};
  const Json sig = value("languageSignature", request);
  EXPECT_EQ(sig["signatures"][0]["label"], "PROC INIT(a, b)");
  EXPECT_EQ(sig["signatures"][0]["parameters"][1]["label"], "b");
  EXPECT_EQ(sig["activeParameter"], 0);

  Json at = request;
  at["lineNumber"] = 3;
  at["column"] = 2;
  const Json defs = value("languageDefinition", at);
  // A single result means the INIT of nes.mbi was left out.
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0]["relativePath"], "src/hw/c64.mbi");
  EXPECT_EQ(defs[0]["modelPath"], source("src/hw/c64.mbi", "")["modelPath"]);
  const Json go = value("languageGoTo", at);
  EXPECT_EQ(go["mode"], "definitions");
  EXPECT_EQ(go["results"][0]["label"], "c64.mbi");
  EXPECT_EQ(go["results"][0]["detail"], "line 1");
  const Json uses = value("languageUsages", at);
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[1]["lineNumber"], 3);

  const Json items = value("languageComplete", at);
  EXPECT_EQ(items[0]["insertTextIsSnippet"], true);
  // The cursor is at column 2, yet the range covers the whole word INIT, so accepting an item
  // leaves no tail behind.
  EXPECT_EQ(items[0]["range"]["startColumn"], 1);
  EXPECT_EQ(items[0]["range"]["endColumn"], 5);

  const Json graph = value(
      "languageIncludeGraph",
      {{"sources", Json::array({request["current"], request["project"][0], request["project"][1]})},
       {"includeValues", {{"target", "nes"}}}});
  EXPECT_EQ(graph[0]["definite"], Json::array({"/p/src/hw/nes.mbi"}));
  // The file chosen by the value comes first, although c64.mbi was sent before it.
  EXPECT_EQ(graph[0]["possible"], Json::array({"/p/src/hw/nes.mbi", "/p/src/hw/c64.mbi"}));
}

TEST(LanguageApi, FormatPickerPlacementAndBadArguments) {
  // Text that already has the wanted casing gives null instead of an edit.
  EXPECT_EQ(value("languageFormat", {{"text", "PRINT"}, {"casing", "upper"}}), Json(nullptr));
  const Json edit = value("languageFormat", {{"text", "print x"}, {"casing", "proper"}});
  EXPECT_EQ(edit["label"], "marrow-format");
  EXPECT_EQ(edit["text"], "Print X");
  // The range is that of the old text: 7 characters, so the exclusive end is 8.
  EXPECT_EQ(edit["range"]["endColumn"], 8);

  const Json picker =
      value("languageProcedurePicker", {{"source", source("m.mbs", "PROC b\nPROC A\n")}});
  EXPECT_EQ(picker["placeholder"], "Go to procedure\u2026");
  EXPECT_EQ(picker["procedures"][0], Json({{"name", "A"}, {"lineNumber", 2}}));

  const Json place = value("languageChooserPlacement",
                           {{"count", 2}, {"windowWidth", 1280}, {"windowHeight", 800}});
  // With no position given, the chooser opens at 100, 100.
  EXPECT_EQ(place, Json({{"left", 100}, {"top", 100}, {"width", 260}, {"height", 116}}));

  // Blanking keeps columns in UTF-16 units: two for each comment mark and two for the emoji make
  // six spaces.
  EXPECT_EQ(value("languageBlank", {{"text", "a/*😀*/b"}}), "a      b");

  const Json bad = call("languageComplete", {{"current", {{"id", "x"}}}});
  EXPECT_FALSE(bad["ok"].get<bool>());
  // The message has to name the argument at fault, here a `current` with nothing but an id.
  EXPECT_NE(bad["error"].get<std::string>().find("`current`"), std::string::npos) << bad;
  // An unknown casing is refused even when there is no text to format.
  const Json badCasing = call("languageFormat", {{"text", ""}, {"casing", "lower"}});
  EXPECT_FALSE(badCasing["ok"].get<bool>());
}
