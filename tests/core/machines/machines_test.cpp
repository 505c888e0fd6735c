/*
 * These tests fix the machine table and the text derived from it. A target such as c64.demo is
 * first reduced to its family, and the label, support level and adapter text are then checked for
 * that family. The level also depends on a caller's list of verified families, which turns a
 * preview family into a newly working one. The same answers are checked again through the JSON
 * call interface, which wraps results and errors alike in an envelope.
 */
#include <gtest/gtest.h>

#include <set>

#include "marrow/core/common/api.hpp"
#include "marrow/core/machines/machines.hpp"

using namespace marrow::core;

// Numbers inside labels sort by value, so 8 comes before 2600 and 64 before 128, where comparing
// character by character would reverse both pairs.
TEST(Machines, ListHas37UniqueIdsInLabelOrder) {
  const auto list = machines();
  ASSERT_EQ(list.size(), 37u);
  std::set<std::string_view> ids;
  for (const auto& m : list) ids.insert(m.id);
  EXPECT_EQ(ids.size(), 37u);
  EXPECT_EQ(list.front().label, "Amstrad CPC");
  EXPECT_EQ(list[2].label, "Atari 8-bit");  // before "Atari 2600"
  EXPECT_EQ(list[3].label, "Atari 2600");
  EXPECT_EQ(list[10].label, "Commodore 64");  // before "Commodore 128"
  EXPECT_EQ(list[11].label, "Commodore 128");
  EXPECT_EQ(list.back().id, "zxspectrum");
  EXPECT_EQ(previewFamilies().size(), 20u);
  for (auto f : previewFamilies()) EXPECT_EQ(ids.count(f), 1u) << f;
}

TEST(Machines, FamilyLabelAndLevel) {
  // The list holds families, not full targets, yet msx.2 below is still newly working because its
  // family is what gets looked up.
  const std::vector<std::string> verified{"msx"};
  struct Case {
    const char* target;
    const char* family;
    const char* label;
    const char* level;
    const char* withLevel;
  };
  const Case cases[] = {
      {"c64", "c64", "Commodore 64", "supported", "Commodore 64"},
      {"c64.demo", "c64", "Commodore 64", "supported", "Commodore 64"},
      {"Amiga.1200", "amiga", "Commodore Amiga", "supported", "Commodore Amiga"},
      {"foo", "foo", "foo", "supported", "foo"},
      {"snes", "snes", "Super Nintendo", "preview", "Super Nintendo \u2014 not yet supported"},
      {"msx", "msx", "MSX", "new", "MSX \u2014 newly working"},
      {"msx.2", "msx", "MSX", "new", "MSX \u2014 newly working"},
      {"", "", "", "supported", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(targetFamily(c.target), c.family);
    EXPECT_EQ(targetLabel(c.target), c.label);
    EXPECT_EQ(targetLevel(c.target, verified).name, c.level);
    EXPECT_EQ(labelWithLevel(c.target, verified), c.withLevel);
  }
  EXPECT_EQ(targetLevel("snes", verified).badge, "preview");
  EXPECT_EQ(targetLevel("snes", verified).tooltip, "marrowBASIC does not implement this target yet");
  EXPECT_EQ(targetLevel("msx", verified).tooltip, "This target has built successfully here");
  EXPECT_EQ(targetLevel("c64", verified).badge, "");
  EXPECT_EQ(targetLevel("c64", verified).tooltip, "Choose the target and emulator for Run");
  // A verified family that is not a preview family changes nothing.
  EXPECT_EQ(targetLevel("c64", std::vector<std::string>{"c64"}).name, "supported");
}

TEST(CoreApi, CallsAnswerEnvelopes) {
  EXPECT_EQ(callApi("targetLabel", R"({"target":"nes"})"),
            R"({"ok":true,"value":"Nintendo Entertainment System"})");
  EXPECT_EQ(callApi("targetLevel", R"({"target":"gameboy","verified":["gameboy"]})"),
            R"({"ok":true,"value":{"level":"new","badge":"new","tooltip":"This target has built successfully here"}})");
  EXPECT_EQ(callApi("targetLabel", "{}"),
            R"({"ok":false,"error":"invalid arguments for `targetLabel`: missing field `target`"})");
  EXPECT_EQ(callApi("targetLabel", R"({"target":3})"),
            R"({"ok":false,"error":"invalid arguments for `targetLabel`: expected a string for `target`"})");
  EXPECT_EQ(callApi("nope", "{}"), R"({"ok":false,"error":"Unknown core call `nope`"})");
  // Here just the failure flag is checked, so the wording of the JSON parser's message may change
  // freely.
  EXPECT_NE(callApi("targetLabel", "{not json").find(R"("ok":false)"), std::string::npos);

  const auto list = Json::parse(callApi("machines", R"({"verified":["snes"]})"))["value"];
  ASSERT_EQ(list.size(), 37u);
  EXPECT_EQ(list[30]["id"], "snes");
  // With snes verified the suffix changes from not yet supported to newly working, so the verified
  // argument must reach each entry of the list.
  EXPECT_EQ(list[30]["levelLabel"], "Super Nintendo \u2014 newly working");
}

TEST(Machines, AdapterTextFollowsTheFamily) {
  EXPECT_EQ(adapterText("c64.demo"), "VICE x64sc adapter");
  EXPECT_EQ(adapterText("ZX81"), "MAME adapter");
  EXPECT_EQ(adapterText("tandy1000"), "DOSBox adapter");
  // An unknown family gets a general text rather than an error.
  EXPECT_EQ(adapterText("foo"), "Emulator adapter");
}
