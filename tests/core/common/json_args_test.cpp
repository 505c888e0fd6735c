/*
 * Checks how Args reads typed fields from a JSON object and what ArgumentError says when it
 * cannot. The message is built from the call name given to the constructor, the key asked for and,
 * for a nested object, the key of that object.
 */
#include <gtest/gtest.h>

#include "support/error_of.hpp"
#include "marrow/core/common/json_args.hpp"

using namespace marrow::core;

namespace {
std::string errorOf(const std::function<void()>& fn) { return marrow::test::errorOf<ArgumentError>(fn); }
}  // namespace

TEST(Args, DecodesAndNamesKeyAndCallOnFailure) {
  const Json j = Json::parse(
      R"({"path":"/a","flag":true,"bytes":[0,255],"list":["x"],"n":null,"request":{"target":7}})");
  const Args a(j, "cmd");
  EXPECT_EQ(a.string("path"), "/a");
  EXPECT_TRUE(a.boolean("flag"));
  EXPECT_EQ(a.bytes("bytes"), (std::vector<std::uint8_t>{0, 255}));
  EXPECT_EQ(a.strings("list"), std::vector<std::string>{"x"});
  EXPECT_FALSE(a.optionalString("n"));  // null reads as absent
  EXPECT_FALSE(a.optionalString("absent"));

  EXPECT_EQ(errorOf([&] { a.string("nextPath"); }),
            "invalid arguments for `cmd`: missing field `nextPath`");
  EXPECT_EQ(errorOf([&] { a.string("flag"); }),
            "invalid arguments for `cmd`: expected a string for `flag`");
  EXPECT_EQ(errorOf([&] { a.boolean("path"); }),
            "invalid arguments for `cmd`: expected a boolean for `path`");
  // object() passes on the call name and its own key, so the message can name both `target` and
  // `request`.
  EXPECT_EQ(errorOf([&] { a.object("request").string("target"); }),
            "invalid arguments for `cmd`: expected a string for `target` in `request`");
  EXPECT_EQ(errorOf([&] { a.object("request").string("sourcePath"); }),
            "invalid arguments for `cmd`: missing field `sourcePath` in `request`");
  // The field is an array, so it is the elements that fail: numbers are not turned into strings.
  EXPECT_EQ(errorOf([&] { a.strings("bytes"); }),
            "invalid arguments for `cmd`: expected an array of strings for `bytes`");
  // One case each for above 255, below 0, a fraction, a wrong element kind and no array at all.
  for (const char* bad : {R"([256])", R"([-1])", R"([1.5])", R"(["a"])", R"({})"}) {
    const Json b = Json::parse(std::string(R"({"bytes":)") + bad + "}");
    EXPECT_NE(errorOf([&] { Args(b, "save_binary_file").bytes("bytes"); }).find("`bytes`"),
              std::string::npos)
        << bad;
  }
  // The constructor itself throws, before a field is asked for.
  EXPECT_EQ(errorOf([&] { Args(Json::array(), "cmd"); }),
            "invalid arguments for `cmd`: the arguments must be an object");
}
