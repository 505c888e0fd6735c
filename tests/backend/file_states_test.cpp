/*
 * Runs the registered file_states command on real files, links and a folder in a temporary
 * directory and compares its JSON answer, one item per asked path in the same order.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_table.hpp"
#include "files/file_states.hpp"
#include "support/temp_dir.hpp"

using namespace marrow::backend;
using marrow::test::TempDir;

TEST(FileStates, AnswersSizeAndTimeOfRegularFilesOnly) {
  TempDir dir;
  const std::string file = dir.write("a.mbs", "twelve bytes");
  // UTIME_OMIT leaves the access time alone; 1700000000 s plus 123456789 ns is expected back as
  // 1700000000123 milliseconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);

  CommandTable table;
  files::registerFileStateCommands(table);
  // The good link is followed to its file, so it gives the same answer.
  const std::string args = R"({"paths":[")" + file + R"(",")" + dir / "link" + R"(",")" + dir.path() + R"(",")" +
                           dir / "dangling" + R"(",")" + dir / "missing" + R"("]})";
  const auto outcome = runCommand(*table.find("file_states"), args);
  ASSERT_TRUE(outcome.ok) << outcome.payloadJson;
  EXPECT_EQ(outcome.payloadJson,
            R"([{"modified":1700000000123,"size":12},{"modified":1700000000123,"size":12},null,null,null])");
  EXPECT_FALSE(runCommand(*table.find("file_states"), R"({"paths":"a"})").ok);
}
