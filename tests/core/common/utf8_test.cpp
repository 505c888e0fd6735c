/*
 * Checks UTF-8 validation beside lossy repair, then the order of paths. Each text goes through
 * both UTF-8 functions, so valid text must also come back from the repair unchanged.
 */
#include <gtest/gtest.h>

#include "marrow/core/common/utf8.hpp"

using namespace marrow::core;

TEST(Utf8, ValidatesAndReplacesInvalidSequences) {
  struct Case {
    std::string in;
    bool valid;
    std::string lossy;
  };
  const std::string r = "\xEF\xBF\xBD";
  // One replacement covers the longest start of a sequence that could still have become valid. E2
  // 82 could, so it gives one; ED cannot be followed by A0, so ED A0 80 gives three.
  const Case cases[] = {
      {"", true, ""},
      {"plain ascii", true, "plain ascii"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", true, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
      {"a\xFF" "b", false, "a" + r + "b"},
      {"\xC3", false, r},                                 // truncated at the end
      {"\xE2\x82", false, r},                             // one replacement for the maximal prefix
      {"\xE2\x82x", false, r + "x"},
      {"\xC0\xAF", false, r + r},                         // overlong
      {"\xED\xA0\x80", false, r + r + r},                 // surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},         // above U+10FFFF
      {"\x80", false, r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(isValidUtf8(c.in), c.valid);
    EXPECT_EQ(toLossyUtf8(c.in), c.lossy);
  }
}

#include "marrow/core/common/paths.hpp"

// Plain byte order would put src-old/x before src/x, since "-" is 0x2D and "/" is 0x2F. The last
// pair would fail with signed bytes, where 0xC3 is negative and sorts before "z".
TEST(Paths, ComponentOrder) {
  // Each pair in order; a separator sorts before any byte of a name, bytes compare unsigned.
  const std::pair<const char*, const char*> ordered[] = {
      {"a/b", "a-b"}, {"a", "a/b"}, {"src/x", "src-old/x"}, {"B.mbs", "a.mbs"}, {"z", "\xC3\xA9"},
  };
  for (const auto& [a, b] : ordered) {
    EXPECT_TRUE(marrow::core::pathComponentLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(marrow::core::pathComponentLess(b, a)) << b << " < " << a;
  }
  EXPECT_FALSE(marrow::core::pathComponentLess("same", "same"));
}
