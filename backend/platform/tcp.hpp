// A small blocking TCP client: connect with a time-out, whole writes and line reads, each
// bounded by the socket's own time-outs. Errors are OsError with the system's message, for
// example "Connection refused (os error 111)"; a read or write that runs out of time reads
// "Resource temporarily unavailable (os error 11)".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marrow::platform {

class TcpStream {
 public:
  // `address` is a numeric IPv4 address ("127.0.0.1"). Throws OsError; a connection that is
  // neither made nor refused within `timeout` fails with ETIMEDOUT.
  static TcpStream connect(const std::string& address, std::uint16_t port,
                           std::chrono::milliseconds timeout);

  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  ~TcpStream();

  void setReadTimeout(std::chrono::milliseconds timeout);
  void setWriteTimeout(std::chrono::milliseconds timeout);

  void writeAll(std::string_view bytes);

  // The next line without its "\n" (a "\r" before it is kept), read through an 8 KiB buffer;
  // none at the end of the stream (a last line without "\n" is still returned). A line longer
  // than `maxLine` is cut there and the rest of it skipped, so a peer that never ends a line
  // cannot make the studio buffer without limit.
  std::optional<std::string> readLine(std::size_t maxLine = 1 << 20);

  void close();

 private:
  explicit TcpStream(int fd) : fd_(fd) {}
  bool fill();  // false at the end of the stream

  int fd_ = -1;
  std::string buffer_;
  std::size_t pos_ = 0;
};

}  // namespace marrow::platform
