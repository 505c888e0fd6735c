/*
 * Checks TcpStream against a FujisanPeer on the loopback address, whose callback supplies the
 * reply lines. A request line is written first, then the replies are read in order until the
 * stream times out or ends.
 */
#include <gtest/gtest.h>

#include "emulator_test_support.hpp"
#include "platform/fs.hpp"
#include "platform/tcp.hpp"

using namespace marrow::platform;
using namespace std::chrono_literals;
using marrow::test::FujisanPeer;

TEST(TcpStream, ReadsLinesWritesAndTimesOut) {
  FujisanPeer peer([](const nlohmann::json&, int) {
    return std::vector<std::string>{"first\r", std::string(5000, 'L') + "tail", "", "last"};
  });
  auto stream = TcpStream::connect("127.0.0.1", peer.port(), 1s);
  stream.setReadTimeout(300ms);
  stream.setWriteTimeout(1s);
  stream.writeAll("{}\n");
  EXPECT_EQ(stream.readLine(), "first\r");
  EXPECT_EQ(stream.readLine(100), std::string(100, 'L'));  // the rest of the long line is skipped
  EXPECT_EQ(stream.readLine(), "");
  EXPECT_EQ(stream.readLine(), "last");
  try {
    // The replies are used up but the connection is still open, so the 300 ms read timeout raises
    // an error; a closed connection gives nullopt instead.
    stream.readLine();
    ADD_FAILURE() << "read something";
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "Resource temporarily unavailable (os error 11)");
  }
}

TEST(TcpStream, EndOfStreamAndRefusedConnections) {
  FujisanPeer peer([](const nlohmann::json&, int) { return std::vector<std::string>{"partial", "CLOSE"}; });
  auto stream = TcpStream::connect("127.0.0.1", peer.port(), 1s);
  stream.writeAll("{}\n");
  EXPECT_EQ(stream.readLine(), "partial");
  EXPECT_EQ(stream.readLine(), std::nullopt);

  std::uint16_t closed;
  {
    FujisanPeer gone([](const nlohmann::json&, int) { return std::vector<std::string>{}; });
    // The peer goes away with this block, which leaves a port number that nobody listens on.
    closed = gone.port();
  }
  try {
    TcpStream::connect("127.0.0.1", closed, 150ms);
    ADD_FAILURE() << "connected";
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "Connection refused (os error 111)");
  }
}
