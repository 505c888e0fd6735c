/*
 * Tests running child processes in two ways: runProcess waits for the end and returns all output,
 * while ChildProcess stays under the caller's control and keeps only the tail of its output. Small
 * shell scripts act as the children.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::platform;
using namespace std::chrono_literals;

// The argument "a b;$(c)" must arrive unexpanded, since no shell handles it on the way. The
// script's read has to meet the end of input, or the child would never reach exit 3.
TEST(Process, RunsWithArgumentsDrainsBothPipesAndReportsStatus) {
  marrow::test::TempDir dir;
  // 1 MiB on each pipe: a child that fills one pipe while we wait on the other would hang.
  const auto r = runProcess({"/bin/sh",
                             {"-c", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; "
                                    "printf '%s|' \"$1\" \"$X\" \"$(pwd)\" >&2; read line; exit 3",
                              "sh", "a b;$(c)"},
                             dir.path(),
                             {{"X", "y"}}});
  EXPECT_EQ(r.out.size(), 1048576u);
  EXPECT_EQ(r.err.substr(1048576), "a b;$(c)|y|" + dir.path() + "|");
  EXPECT_EQ(r.status.code, 3);
  EXPECT_EQ(r.status.describe(), "exit status 3");
  EXPECT_FALSE(r.timedOut);
}

TEST(Process, LimitKillsTheWholeGroupAndKeepsOutput) {
  // The background sleep inherits the pipes, so killing only the shell would leave them open for
  // up to 30 seconds.
  const auto r = runProcess({"/bin/sh", {"-c", "echo started; sleep 30 & sleep 30"}}, 300ms);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.out, "started\n");
  EXPECT_EQ(r.status.signal, 9);
  EXPECT_EQ(r.status.describe(), "signal 9 (SIGKILL)");
}

TEST(Process, ProgramsThatCannotStart) {
  marrow::test::TempDir dir;
  const std::string notExecutable = dir.write("tool", "#!/bin/sh\n");
  struct Case {
    std::string program;
    std::string message;
  };
  // A failed start throws OsError and does not show up as an exit status. A name without a slash
  // is looked up on the PATH, and an empty name counts as not found.
  const Case cases[] = {
      {dir / "missing", "No such file or directory (os error 2)"},
      {"marrow-no-such-program-on-path", "No such file or directory (os error 2)"},
      {notExecutable, "Permission denied (os error 13)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    try {
      runProcess({c.program});
      ADD_FAILURE() << c.program << " started";
    } catch (const OsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.program;
    }
  }
}

TEST(Process, LongLivedChildKeepsATailAndIsKilledFromAnotherThread) {
  auto child = ChildProcess::spawn(
      {"/bin/sh", {"-c", "i=0; while [ $i -lt 2000 ]; do echo line $i; i=$((i+1)); done; sleep 30"}},
      64);
  EXPECT_FALSE(child->tryWait());
  // Wait until the whole output went through; the child must not block on a full pipe.
  for (int i = 0; i < 500 && child->output().find("line 1999\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  // The script prints 18890 bytes, but only the last 64 may remain; the final line takes 10 of
  // them.
  const std::string tail = child->output();
  EXPECT_LE(tail.size(), 64u);
  EXPECT_NE(tail.find("line 1999\n"), std::string::npos);
  std::thread([&] { child->kill(); }).join();
  // The status is ready as soon as kill returns, and asking again gives the same status.
  ASSERT_TRUE(child->tryWait());
  EXPECT_EQ(child->tryWait()->signal, 9);
  child->kill();  // again: nothing happens

  auto quick = ChildProcess::spawn({"/bin/sh", {"-c", "echo bye >&2; exit 7"}});
  EXPECT_EQ(quick->wait().code, 7);
}
