/*
 * Pins down how a project manifest travels from stored text to a checked JSON object and back. The
 * reading and editing calls answer with the resulting object, its canonical text and a flag saying
 * whether anything changed, so the tests can feed one call's text into the next and expect the
 * flag to be false once nothing is left to do. Objects keep their key order throughout, which is
 * why many checks look at positions or whole texts and not at values alone. Most tests start from
 * kMinimal, change a parsed copy of it and dump that again as input.
 */
#include <gtest/gtest.h>

#include "marrow/core/project/manifest.hpp"
#include "support/error_of.hpp"

using namespace marrow::core;
using namespace marrow::core::project;

namespace {

// A text that parses gives "(no error)", so an accepted manifest can be checked in the same way as
// a refused one.
std::string errorOf(const std::string& text) {
  return marrow::test::errorOf<ManifestError>([&] { parseManifest(text); });
}

// Valid but incomplete: `targets`, `charsets`, `tilemaps` and `shapes` are absent, so reading has
// something to fill in. The integer-like keys stand in the order 10, 2, so sorting them would show
// up as a different text.
const char* kMinimal =
    R"({"format":"marrow-project","version":1,"name":"Game","target":"nes","main":"src/main.mbs",)"
    R"("assets":{"sprites":[],"sounds":[],"music":["music/a.mod"]},"10":"ten","2":"two"})";

}  // namespace

TEST(Manifest, ReadFillsInMissingPartsAndKeepsKeyOrder) {
  const ManifestUpdate read = readManifest(kMinimal, "/home/me/Game/Game.marrow");
  // Four parts get added: three asset lists, and `targets`, which is built from the active target.
  EXPECT_TRUE(read.changed);
  // Integer-like keys stay where they were read; added keys go at the end of their object.
  EXPECT_EQ(read.text,
            "{\n"
            "  \"format\": \"marrow-project\",\n"
            "  \"version\": 1,\n"
            "  \"name\": \"Game\",\n"
            "  \"target\": \"nes\",\n"
            "  \"main\": \"src/main.mbs\",\n"
            "  \"assets\": {\n"
            "    \"sprites\": [],\n"
            "    \"sounds\": [],\n"
            "    \"music\": [\n"
            "      \"music/a.mod\"\n"
            "    ],\n"
            "    \"charsets\": [],\n"
            "    \"tilemaps\": [],\n"
            "    \"shapes\": []\n"
            "  },\n"
            "  \"10\": \"ten\",\n"
            "  \"2\": \"two\",\n"
            "  \"targets\": [\n"
            "    \"nes\"\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(read.manifest["targets"], Json::array({"nes"}));

  // The canonical text reads back unchanged.
  const ManifestUpdate again = readManifest(read.text, "/home/me/Game/Game.marrow");
  // Filling in has to settle after one pass. A reader that reordered or reformatted its own output
  // would fail here.
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.text, read.text);
}

TEST(Manifest, TargetsGainTheActiveTargetInPlace) {
  Json m = Json::parse(kMinimal);
  // The active target "nes" is missing from this list, so it goes in front and the others keep
  // their order.
  m["targets"] = Json::array({"c64", "atari800"});
  // A key behind `targets` makes its position visible: removing and re-adding the list would put
  // it after `extra`.
  m["extra"] = true;
  const ManifestUpdate read = readManifest(m.dump(), "/p/Game.marrow");
  EXPECT_EQ(read.manifest["targets"], Json::array({"nes", "c64", "atari800"}));
  // `targets` keeps its place before `extra`.
  EXPECT_LT(read.text.find("\"targets\""), read.text.find("\"extra\""));

  // Now "nes" is listed, though second. Reading leaves that order alone.
  m["targets"] = Json::array({"c64", "nes"});
  EXPECT_EQ(readManifest(m.dump(), "/p/Game.marrow").manifest["targets"],
            Json::array({"c64", "nes"}));
}

TEST(Manifest, ValidationMessages) {
  const std::string invalid(kInvalidManifest);
  // Each change is applied to a fresh parse of kMinimal, so faults do not pile up and a message
  // can be traced to one change.
  const auto with = [](const std::function<void(Json&)>& change) {
    Json m = Json::parse(kMinimal);
    change(m);
    return m.dump();
  };
  EXPECT_EQ(errorOf(with([](Json& m) { m["version"] = 2; })),
            "This project uses manifest format 2, and this build understands 1. Update Marrow "
            "Studio to open it.");
  // The dump writes 2.0 with its fraction, so the version arrives as a floating-point number, yet
  // the message has to show a plain 2.
  EXPECT_EQ(errorOf(with([](Json& m) { m["version"] = 2.0; })),
            "This project uses manifest format 2, and this build understands 1. Update Marrow "
            "Studio to open it.");
  // A fraction above 1 still counts as newer and is shown in full. The table below has 0.5, which
  // is under 1 and gets the general message instead.
  EXPECT_EQ(errorOf(with([](Json& m) { m["version"] = 2.5; })),
            "This project uses manifest format 2.5, and this build understands 1. Update Marrow "
            "Studio to open it.");
  // The newer-version message wins over other faults of a manifest of the right format.
  EXPECT_EQ(errorOf(with([](Json& m) {
              // Dropping `assets` would be a fault at version 1. The version therefore has to be
              // judged before the rest of the shape.
              m["version"] = 3;
              m.erase("assets");
            })),
            "This project uses manifest format 3, and this build understands 1. Update Marrow "
            "Studio to open it.");

  // Parts that may be missing are still checked when present: kMinimal has no `targets`, `folder`
  // or `charsets` and is accepted, but a numeric `folder` or a null `charsets` is refused.
  // `sprites`, by contrast, must be there.
  const std::vector<std::pair<const char*, std::function<void(Json&)>>> faults{
      {"other format with a newer version",
       [](Json& m) {
         // The format is judged before the version: with a foreign format, a version of 2 says
         // nothing about this kind of manifest, so the advice to update is not given.
         m["format"] = "x";
         m["version"] = 2;
       }},
      {"version as text", [](Json& m) { m["version"] = "1"; }},
      {"version 0.5", [](Json& m) { m["version"] = 0.5; }},
      {"no name", [](Json& m) { m.erase("name"); }},
      {"target a number", [](Json& m) { m["target"] = 1; }},
      {"main missing", [](Json& m) { m.erase("main"); }},
      {"targets with a number",
       [](Json& m) {
         // One wrong element spoils the list even though "c64" beside it is fine.
         m["targets"] = Json::array({"c64", 1});
       }},
      {"folder a number", [](Json& m) { m["folder"] = 5; }},
      {"sprites missing", [](Json& m) { m["assets"].erase("sprites"); }},
      {"sounds not an array", [](Json& m) { m["assets"]["sounds"] = Json::object(); }},
      {"charsets null", [](Json& m) { m["assets"]["charsets"] = nullptr; }},
      {"music element a number", [](Json& m) { m["assets"]["music"] = Json::array({1}); }},
      {"assets an array", [](Json& m) { m["assets"] = Json::array(); }},
  };
  for (const auto& [what, change] : faults) {
    // The expected message is the same for each entry, so the label is what tells a failing one
    // apart.
    EXPECT_EQ(errorOf(with(change)), invalid) << what;
  }
  // Broken JSON and JSON whose top level is not an object end in the same message, so the parser's
  // own wording does not reach the caller.
  EXPECT_EQ(errorOf("not json"), invalid);
  EXPECT_EQ(errorOf("[1]"), invalid);
  // The version is compared by value, not by stored type: 1.0 passes as 1.
  EXPECT_EQ(errorOf(with([](Json& m) { m["version"] = 1.0; })), "(no error)");
}

TEST(Manifest, UntitledNameTakesTheFileName) {
  struct Case {
    const char* name;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"Untitled Project", "/p/My Game.marrow", "My Game"},
      {"Untitled C64 Project", "C:\\Games\\Shooter.marrow", "Shooter"},
      {"Untitled Project", "/p/untitled-project.marrow", "Untitled Project"},
      {"Untitled Project", "/p/UNTITLED Project.marrow", "Untitled Project"},
      {"Untitled Project", "/p/Untitled.marrow", "Untitled Project"},
      {"Untitled Project", "/p/untitled_project.marrow", "untitled_project"},
      {"Untitled Project", "/p/.marrow", "Untitled Project"},
      {"Untitled Project", "", "Untitled Project"},
      {"untitled project", "/p/My Game.marrow", "untitled project"},
      {"Space Game", "/p/Other.marrow", "Space Game"},
  };
  for (const auto& c : cases) {
    Json m = Json::parse(kMinimal);
    m["name"] = c.name;
    EXPECT_EQ(readManifest(m.dump(), c.path).manifest["name"], c.expected)
        << c.name << " " << c.path;
  }
}

TEST(Manifest, TextKeepsUtf8AndWritesWholeNumbersAsJavaScriptDoes) {
  Json m = Json::parse(kMinimal);
  m["name"] = "Caf\u00e9 \U0001F680";
  // Stored as floating point, which the JSON library would dump as 3.0. The comma in the text
  // searched for below makes sure that nothing follows the 3.
  m["ratio"] = 3.0;
  m["half"] = 0.5;
  m["empty"] = Json::object();
  const std::string text = manifestText(m);
  EXPECT_NE(text.find("\"name\": \"Caf\u00e9 \U0001F680\""), std::string::npos);
  EXPECT_NE(text.find("\"ratio\": 3,"), std::string::npos);
  EXPECT_NE(text.find("\"half\": 0.5,"), std::string::npos);
  // `empty` was added last, so a newline follows it and no comma. An empty object stays on one
  // line.
  EXPECT_NE(text.find("\"empty\": {}\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
}

TEST(Manifest, EditsSetReplaceRemoveAndCreate) {
  // Starting from canonical text means that what `changed` reports below comes from the edits
  // alone.
  const std::string text = readManifest(kMinimal, "/p/Game.marrow").text;
  // The braces in the edits fill path, value, remove and ifAbsent, in that order. Each call starts
  // again from the same text, so one group of edits does not see the results of another.
  const auto apply = [&](std::vector<ManifestEdit> edits) { return editManifest(text, edits); };

  const ManifestUpdate renamed = apply({{{"name"}, Json("New"), false, false}});
  EXPECT_TRUE(renamed.changed);
  EXPECT_EQ(renamed.manifest.begin().key(), "format");
  EXPECT_EQ(std::next(renamed.manifest.begin(), 2).key(), "name");  // replaced in place
  EXPECT_EQ(renamed.manifest["name"], "New");

  const ManifestUpdate folder =
      apply({{{"folder"}, Json("/p"), false, true}, {{"folder"}, Json("/q"), false, true}});
  EXPECT_EQ(folder.manifest["folder"], "/p");  // ifAbsent: the second edit finds it present
  EXPECT_EQ(std::prev(folder.manifest.end()).key(), "folder");

  // Objects missing along a path are created, here `deep` and `er`. A removal needs no value,
  // hence the nullopt.
  const ManifestUpdate nested =
      apply({{{"assets", "sprites"}, Json::array({"sprites/a.sprite"}), false, false},
             {{"deep", "er", "key"}, Json(1), false, false},
             {{"10"}, std::nullopt, true, false}});
  EXPECT_EQ(nested.manifest["assets"]["sprites"], Json::array({"sprites/a.sprite"}));
  EXPECT_EQ(nested.manifest["deep"], Json::parse(R"({"er":{"key":1}})"));
  EXPECT_FALSE(nested.manifest.contains("10"));
  // After a mix of edits the text must still be the written form of the object beside it.
  EXPECT_EQ(nested.text, manifestText(nested.manifest));

  // Two edits without effect: setting the name it already has, and removing a key under an absent
  // parent. The removal must not create `missing` on its way down, and `changed` reflects the
  // outcome, not the number of edits.
  const ManifestUpdate same = apply(
      {{{"name"}, Json("Game"), false, false}, {{"missing", "key"}, std::nullopt, true, false}});
  EXPECT_FALSE(same.changed);
  EXPECT_FALSE(same.manifest.contains("missing"));

  // A path cannot lead through a string. Replacing the string with an object would lose the name,
  // so the edit is refused and the message names the part that blocked it.
  EXPECT_EQ(marrow::test::errorOf([&] {
              apply({{{"name", "x"}, Json(1), false, false}});
            }),
            "Cannot edit the manifest: `name` is not an object.");
  // The text is checked even when there are no edits to apply.
  EXPECT_EQ(marrow::test::errorOf([&] { editManifest("[]", {}); }), kInvalidManifest);
}

TEST(Manifest, NewAndDefaultManifests) {
  // A new manifest has `targets` right behind `target` and its own order of asset lists, whereas
  // the reader appends what it adds. Created and completed manifests can thus hold the same parts
  // in different orders.
  EXPECT_EQ(manifestText(newManifest("Shooter", "nes", "/home/me/Shooter", false)),
            "{\n"
            "  \"format\": \"marrow-project\",\n"
            "  \"version\": 1,\n"
            "  \"name\": \"Shooter\",\n"
            "  \"target\": \"nes\",\n"
            "  \"targets\": [\n"
            "    \"nes\"\n"
            "  ],\n"
            "  \"main\": \"src/main.mbs\",\n"
            "  \"assets\": {\n"
            "    \"sprites\": [],\n"
            "    \"charsets\": [],\n"
            "    \"tilemaps\": [],\n"
            "    \"shapes\": [],\n"
            "    \"sounds\": [],\n"
            "    \"music\": []\n"
            "  },\n"
            "  \"folder\": \"/home/me/Shooter\"\n"
            "}\n");
  // The last argument asks for an empty project. Its `main` is present but blank, because a
  // manifest without the key would be refused.
  EXPECT_EQ(newManifest("E", "c64", "/e", true)["main"], "");
  const Json d = defaultManifest();
  EXPECT_EQ(d["name"], "Untitled Project");
  EXPECT_EQ(d["target"], "c64");
  EXPECT_EQ(d["targets"], Json::array({"c64"}));
  EXPECT_FALSE(d.contains("folder"));
  // The default has to be complete by the reader's own rules. The empty path offers no file name,
  // so the placeholder name stays and nothing changes.
  EXPECT_FALSE(readManifest(manifestText(d), "").changed);
}

TEST(Manifest, ActivatingATargetReordersTheTargets) {
  struct Case {
    const char* target;
    Json targets;  // null: absent
    const char* activate;
    Json expected;
    bool changed;
  };
  // The activated target goes first, then the former one if the list lacked it, then the rest: c64
  // with [nes], activating atari800, gives atari800, c64, nes. Activating the current target still
  // counts as a change when it has to move to the front, as in the third row. Without a list,
  // activating the current target adds none, while a switch builds one from both.
  const Case cases[] = {
      {"c64", Json::array({"c64", "nes"}), "nes", Json::array({"nes", "c64"}), true},
      {"c64", Json::array({"c64", "nes"}), "c64", Json::array({"c64", "nes"}), false},
      {"c64", Json::array({"nes", "c64"}), "c64", Json::array({"c64", "nes"}), true},
      {"c64", Json::array({"nes"}), "atari800", Json::array({"atari800", "c64", "nes"}), true},
      {"c64", nullptr, "c64", nullptr, false},
      {"c64", nullptr, "nes", Json::array({"nes", "c64"}), true},
  };
  for (const auto& c : cases) {
    Json m = Json::parse(kMinimal);
    m["target"] = c.target;
    if (!c.targets.is_null()) m["targets"] = c.targets;
    const ManifestUpdate u = activateTarget(m.dump(), c.activate);
    EXPECT_EQ(u.changed, c.changed) << c.activate;
    EXPECT_EQ(u.manifest["target"], c.activate);
    // An absent list is turned into null so that it can be compared with the table.
    EXPECT_EQ(u.manifest.contains("targets") ? u.manifest["targets"] : Json(nullptr), c.expected);
    EXPECT_FALSE(u.manifest.contains("folder"));
  }
  // Unlike activation, this leaves a listed target where it is: c stays behind b.
  EXPECT_EQ(projectTargets("a", {"b", "c"}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(projectTargets("c", {"b", "c"}), (std::vector<std::string>{"b", "c"}));
}

TEST(Manifest, Atari7800ColourTable) {
  const ColourTable& d = atari7800DefaultTable();
  EXPECT_EQ(d[0], (std::array<int, 4>{0, 0, 36, 14}));
  EXPECT_EQ(d[7], (std::array<int, 4>{0, 0, 10, 14}));

  // Each row starts with its own index, so a shifted row would be noticed. 255 is the highest
  // value used and has to be accepted.
  Json ram = Json::array();
  for (int r = 0; r < 8; ++r) ram.push_back(Json::array({r, 1, 2, 255}));
  Json m = Json::parse(kMinimal);
  // With no colour keys the result is empty and not the default table, so a caller has to handle
  // that case.
  EXPECT_FALSE(readAtari7800Table(m));
  m["atari7800ColourRam"] = ram;
  EXPECT_EQ((*readAtari7800Table(m))[5], (std::array<int, 4>{5, 1, 2, 255}));

  // A broken colour RAM falls back to the older palettes, filled from the defaults.
  m["atari7800ColourRam"][3][2] = 256;
  // The 256 above is one past the highest value, and that single number rules out the whole colour
  // RAM. A palette has three numbers, which land in entries 1 to 3 of its row behind a 0.
  m["atari7800Palettes"] = Json::parse("[[1,2,3],[4,5,6]]");
  const auto fromPalettes = readAtari7800Table(m);
  ASSERT_TRUE(fromPalettes);
  EXPECT_EQ((*fromPalettes)[0], (std::array<int, 4>{0, 1, 2, 3}));
  EXPECT_EQ((*fromPalettes)[1], (std::array<int, 4>{0, 4, 5, 6}));
  EXPECT_EQ((*fromPalettes)[2], d[2]);

  // The colour RAM is still broken, so nothing is left to fall back on. Refused are an empty list,
  // a palette of two, a negative number, a fraction, and nine palettes for a table of eight rows.
  for (const char* bad : {"[]", "[[1,2]]", "[[1,2,-1]]", "[[1,2,3.5]]",
                          "[[1,2,3],[1,2,3],[1,2,3],"
                          "[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3],[1,2,3]]"}) {
    m["atari7800Palettes"] = Json::parse(bad);
    EXPECT_FALSE(readAtari7800Table(m)) << bad;
  }

  m["atari7800Palettes"] = Json::parse("[[1,2,3]]");
  m["after"] = 1;
  // Writing drops the older palettes, so the manifest is not left with two sources for the same
  // colours.
  const ManifestUpdate written = writeAtari7800Table(m.dump(), d);
  EXPECT_TRUE(written.changed);
  EXPECT_FALSE(written.manifest.contains("atari7800Palettes"));
  EXPECT_EQ(*colourTableOf(written.manifest["atari7800ColourRam"]), d);
  // An existing colour RAM is replaced where it stands.
  EXPECT_LT(written.text.find("atari7800ColourRam"), written.text.find("\"after\""));
  EXPECT_FALSE(writeAtari7800Table(written.text, d).changed);
}
