#include <gtest/gtest.h>

#include "platform/process.hpp"

using namespace marrow::platform;
using namespace std::chrono_literals;

TEST(ProcessStreams, EachPipeKeepsItsOwnTailCutAtACharacter) {
  // "é" is two bytes; a 5-byte tail of "xé1234" on stderr would start inside it.
  auto child = ChildProcess::spawn(
      {"/bin/sh", {"-c", "printf 'out one\\nout two\\n'; printf 'x\\303\\2511234' >&2; exit 4"}}, 5);
  EXPECT_EQ(child->wait().code, 4);
  ASSERT_TRUE(child->waitForOutputEnd(5s));
  EXPECT_EQ(child->standardOutput(), " two\n");
  EXPECT_EQ(child->standardError(), "1234");
}

TEST(ProcessStreams, OutputEndIsNotReachedWhileAHelperHoldsThePipes) {
  auto child = ChildProcess::spawn({"/bin/sh", {"-c", "sleep 1 & exit 0"}});
  EXPECT_EQ(child->wait().code, 0);
  EXPECT_FALSE(child->waitForOutputEnd(100ms));
  EXPECT_TRUE(child->waitForOutputEnd(5s));  // the helper ended
}
