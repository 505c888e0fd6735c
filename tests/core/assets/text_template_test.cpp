#include "marrow/core/assets/text_template.hpp"

#include <gtest/gtest.h>

using namespace marrow::core::assets;

TEST(TextTemplate, FillsInlineAndBlockHoles) {
  const char* player = R"(
PROC {{name}}_INIT
	SID.MASTER_VOLUME {{volume}}
	{{extra}}
	{{none}}
ENDPROC {{name}}
)";
  EXPECT_EQ(fillTemplate(player, {{"name", "SIDM"}, {"volume", "15"}, {"extra", "A = 1\n\tB = 2\n"}, {"none", ""}}),
            "PROC SIDM_INIT\n\tSID.MASTER_VOLUME 15\n\tA = 1\n\t\tB = 2\nENDPROC SIDM\n");
  // A block value's blank lines stay blank, and one without a final line feed still ends its line.
  EXPECT_EQ(fillTemplate("  {{b}}\nend", {{"b", "x\n\ny"}}), "  x\n\n  y\nend");
  // A value that looks like a hole is not filled again.
  EXPECT_EQ(fillTemplate("{{a}}-{{a}}", {{"a", "{{b}}"}}), "{{b}}-{{b}}");
  EXPECT_EQ(when(true, "\nline\n"), "line\n");
  EXPECT_EQ(when(false, "\nline\n"), "");
}

TEST(TextTemplate, RefusesHolesAndValuesThatDoNotMatch) {
  const struct {
    const char* text;
    std::initializer_list<TemplateValue> values;
  } cases[] = {
      {"A {{a}} B", {}},                                // a hole nobody fills
      {"A {{a}} B", {{"a", "1"}, {"b", "2"}}},          // a value with no hole
      {"A {{a B", {{"a", "1"}}},                        // not closed
      {"A {{a-b}} B", {{"a-b", "1"}}},                  // not a name
      {"A {{}} B", {}},                                 // empty
  };
  for (const auto& c : cases) EXPECT_THROW(fillTemplate(c.text, c.values), TemplateError) << c.text;
}
