// The forgiving readers stand behind three file formats: a field of the wrong kind must read as
// the fallback rather than throw, and a number must be rounded before it is clamped.
#include <gtest/gtest.h>

#include "marrow/core/common/json_lenient.hpp"

using namespace marrow::core;
using namespace marrow::core::lenient;

TEST(JsonLenient, WrongKindsAbsentAndNullReadAsTheFallback) {
  const Json j = Json::parse(R"({"n": null, "s": "text", "b": true, "x": 2.5, "big": 1e300, "arr": [1]})");
  EXPECT_EQ(field(Json::array(), "n"), nullptr);
  EXPECT_EQ(field(j, "n"), nullptr);
  EXPECT_EQ(field(j, "missing"), nullptr);
  ASSERT_NE(field(j, "s"), nullptr);

  EXPECT_EQ(roundedIn(j, "s", 0, 9, 7), 7);
  EXPECT_EQ(roundedIn(j, "b", 0, 9, 7), 7);
  EXPECT_EQ(roundedIn(j, "arr", 0, 9, 7), 7);
  EXPECT_EQ(stringOr(j, "x", "fallback"), "fallback");
  EXPECT_EQ(stringOr(j, "s", "fallback"), "text");
  EXPECT_FALSE(boolOr(j, "s", false));
  EXPECT_TRUE(boolOr(j, "b", false));
  EXPECT_FALSE(numberAt(j, "b").has_value());
}

TEST(JsonLenient, NumbersAreRoundedThenHeldToTheirRange) {
  const Json j = Json::parse(R"({"half": 2.5, "low": -3.4, "big": 1e300, "frac": 0.25})");
  struct Case {
    const char* key;
    int lo, hi, expected;
  } cases[] = {{"half", 0, 9, 3}, {"low", -9, 9, -3}, {"low", 0, 9, 0}, {"big", 0, 255, 255}, {"frac", 1, 9, 1}};
  for (const auto& c : cases) EXPECT_EQ(roundedIn(j, c.key, c.lo, c.hi, -1), c.expected) << c.key;
  EXPECT_DOUBLE_EQ(realIn(j, "frac", 0, 1, 9), 0.25);
  EXPECT_DOUBLE_EQ(realIn(j, "big", 0, 1, 9), 1);
  EXPECT_DOUBLE_EQ(realIn(j, "missing", 0, 1, 9), 9);
}
