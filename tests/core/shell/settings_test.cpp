// The stored settings record read back, and the highlight colour's normalisation.
#include "marrow/core/shell/settings.hpp"

#include <gtest/gtest.h>

#include "marrow/core/common/api.hpp"

using namespace marrow::core;
using namespace marrow::core::shell;

// Reads a stored settings record from optional JSON text and checks that the result is the
// defaults with the usable stored fields laid over them. A record that cannot be used as a whole
// gives the plain defaults, while a bad field costs just that field. Older single-path fields are
// folded into their newer counterparts, and the colour has its own normaliser, tested directly and
// through callApi.
TEST(Settings, MissingOrUnreadableRecordGivesTheDefaults) {
  const Json defaults = defaultSettings();
  EXPECT_EQ(defaults["highlightColor"], "#f0b44d");
  EXPECT_EQ(defaults["uiScale"], 1);
  EXPECT_EQ(defaults.size(), 11u);
  // Four ways to have no record: no text, text that is not JSON, and two valid JSON values that
  // are not objects.
  for (const std::optional<std::string>& text :
       {std::optional<std::string>{}, std::optional<std::string>{"{not json"},
        std::optional<std::string>{"[1,2]"}, std::optional<std::string>{"null"}}) {
    EXPECT_EQ(readSettings(text), defaults) << text.value_or("(missing)");
  }
}

TEST(Settings, StoredFieldsReplaceTheDefaultsWithTheirRules) {
  // Fields of the wrong type (nasmPath 7, keepAssembly as text) fall back to their defaults, and
  // unusable list items are dropped one by one. emulatorPath loses to the list, and futureField,
  // which has no rule, passes through unchanged.
  const Json read = readSettings(R"({
    "compilerPath": "/opt/mb/marrowbasic", "nasmPath": 7, "projectsRoot": "/p",
    "emulatorPaths": ["/a", "", 3, "/b"], "emulatorPath": "/ignored",
    "emulatorSelections": {"c64": "/x64sc", "nes": "  ", "atari": 5},
    "nesEmulatorPath": "/mesen", "keepAssembly": "true", "amigaEditors": true,
    "uiScale": 3, "highlightColor": " ABC ", "futureField": {"kept": 1}})");
  EXPECT_EQ(read["compilerPath"], "/opt/mb/marrowbasic");
  EXPECT_EQ(read["nasmPath"], "");
  EXPECT_EQ(read["projectsRoot"], "/p");
  EXPECT_EQ(read["emulatorPaths"], Json({"/a", "/b"}));
  // A blank nes selection is dropped, so the older NES path takes its place.
  EXPECT_EQ(read["emulatorSelections"], Json({{"c64", "/x64sc"}, {"nes", "/mesen"}}));
  EXPECT_EQ(read["keepAssembly"], false);
  EXPECT_EQ(read["amigaEditors"], true);
  EXPECT_EQ(read["uiScale"], 1.6);
  EXPECT_EQ(read["highlightColor"], "#aabbcc");
  EXPECT_FALSE(read.contains("emulatorPath"));
  EXPECT_FALSE(read.contains("nesEmulatorPath"));
  EXPECT_EQ(read["futureField"], Json({{"kept", 1}}));
}

TEST(Settings, OlderSinglePathsAndScaleEdges) {
  // Only the older single path: one emulator folder.
  EXPECT_EQ(readSettings(R"({"emulatorPath":"/emus"})")["emulatorPaths"], Json({"/emus"}));
  EXPECT_EQ(readSettings(R"({"emulatorPath":"  "})")["emulatorPaths"], Json::array());
  // A list, even an empty one, wins over the older field.
  EXPECT_EQ(readSettings(R"({"emulatorPaths":[],"emulatorPath":"/emus"})")["emulatorPaths"],
            Json::array());
  EXPECT_EQ(readSettings(R"({"emulatorSelections":{"nes":"/fceux"},"nesEmulatorPath":"/m"})")
                ["emulatorSelections"],
            Json({{"nes", "/fceux"}}));
  // Numbers are held within 0.85 to 1.6, but text and null give the default 1 even when the text
  // reads as a number. 1e999 is too large for a double, so it also gives 1 and not the upper
  // limit.
  const struct {
    const char* stored;
    double scale;
  } scales[] = {{"3", 1.6},     {"\"1.2\"", 1}, {"0.5", 0.85},
                {"1.15", 1.15}, {"null", 1},    {"1e999", 1}};
  for (const auto& c : scales) {
    EXPECT_EQ(readSettings(std::string(R"({"uiScale":)") + c.stored + "}")["uiScale"], c.scale)
        << c.stored;
  }
}

TEST(Settings, NormaliseColour) {
  // Surrounding blanks and one leading # are dropped, three digits are doubled (ABC to aabbcc),
  // and letters become lower case. Four or five digits, a second #, or a value that is not text
  // give the default.
  const struct {
    Json value;
    const char* expected;
  } cases[] = {
      {"ABC", "#aabbcc"},       {"#12345", "#f0b44d"}, {"#5B9CF5", "#5b9cf5"},
      {" 5b9cf5\n", "#5b9cf5"}, {"##abc", "#f0b44d"},  {"#abcd", "#f0b44d"},
      {"ggg", "#f0b44d"},       {42, "#f0b44d"},       {nullptr, "#f0b44d"},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseColour(c.value), c.expected) << c.value.dump();
}

TEST(Settings, CallsReadTheRecord) {
  // The record is JSON text inside JSON, so its quotes are escaped once for the outer call.
  const Json out = Json::parse(callApi("readSettings", R"({"text":"{\"uiScale\":1.3}"})"));
  ASSERT_TRUE(out["ok"].get<bool>()) << out.dump();
  EXPECT_EQ(out["value"]["uiScale"], 1.3);
  EXPECT_EQ(Json::parse(callApi("readSettings", R"({"text":null})"))["value"], defaultSettings());
  EXPECT_EQ(Json::parse(callApi("normaliseColour", R"({"value":"fff"})"))["value"], "#ffffff");
}
