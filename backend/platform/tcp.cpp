/*
 * Implements a blocking IPv4 stream whose connect step is made non-blocking for a while so that it
 * can be timed. After that, the socket's own time-outs bound single send and recv calls. readLine
 * takes bytes from buffer_ starting at pos_ and calls fill when no line end is left there; fill
 * discards the consumed part before it receives more.
 */
#include "platform/tcp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.hpp"

namespace marrow::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBufferSize = 8192;

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs.
timeval toTimeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  // A zero time-out would mean "wait for ever" to the socket.
  if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
  return tv;
}

}  // namespace

TcpStream TcpStream::connect(const std::string& address, std::uint16_t port,
                             std::chrono::milliseconds timeout) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // inet_pton does not look up names, so "localhost" fails here with EINVAL.
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) throw OsError(EINVAL);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw OsError(errno);
  // From here on the stream owns the descriptor, and a throw below closes it.
  TcpStream stream(fd);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) throw OsError(errno);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      // Recomputed on each turn, so interrupted polls cannot extend the time-out.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) throw OsError(ETIMEDOUT);
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0) {
        if (errno == EINTR) continue;
        throw OsError(errno);
      }
      if (ready == 0) throw OsError(ETIMEDOUT);
      // A writable socket only means that the attempt has finished; SO_ERROR tells whether it
      // succeeded.
      int error = 0;
      socklen_t len = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) throw OsError(errno);
      if (error != 0) throw OsError(error);
      break;
    }
  }
  // Blocking mode has to come back, because the receive and send time-outs have no effect on a
  // non-blocking socket.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw OsError(errno);
  return stream;
}

TcpStream::TcpStream(TcpStream&& other) noexcept
    : fd_(other.fd_), buffer_(std::move(other.buffer_)), pos_(other.pos_) {
  // Leaves the source without a descriptor, so its destructor does not close the moved connection.
  other.fd_ = -1;
}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    buffer_ = std::move(other.buffer_);
    pos_ = other.pos_;
    other.fd_ = -1;
  }
  return *this;
}

TcpStream::~TcpStream() { close(); }

void TcpStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TcpStream::setReadTimeout(std::chrono::milliseconds timeout) {
  const timeval tv = toTimeval(timeout);
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) throw OsError(errno);
}

void TcpStream::setWriteTimeout(std::chrono::milliseconds timeout) {
  const timeval tv = toTimeval(timeout);
  if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) throw OsError(errno);
}

void TcpStream::writeAll(std::string_view bytes) {
  if (fd_ < 0) throw OsError(EBADF);
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that could end the process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool TcpStream::fill() {
  if (fd_ < 0) throw OsError(EBADF);
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kBufferSize);
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer_.data() + old, kBufferSize, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before the resize, which might change errno; the resize removes the unused space so
      // a failed read adds no bytes to the buffer.
      const int err = errno;
      buffer_.resize(old);
      throw OsError(err);
    }
    buffer_.resize(old + static_cast<std::size_t>(n));
    return n > 0;
  }
}

// Collects pieces until a line end appears, keeping at most maxLine bytes. With maxLine 4,
// "abcdefg\nhi" yields "abcd", then "hi" at the end of the stream, then none.
std::optional<std::string> TcpStream::readLine(std::size_t maxLine) {
  std::string line;
  bool skipping = false;
  for (;;) {
    const auto nl = buffer_.find('\n', pos_);
    const std::size_t end = nl == std::string::npos ? buffer_.size() : nl;
    if (!skipping) {
      line.append(buffer_, pos_, end - pos_);
      if (line.size() > maxLine) {
        line.resize(maxLine);
        skipping = true;
      }
    }
    if (nl != std::string::npos) {
      pos_ = nl + 1;
      return line;
    }
    // Marks the whole buffer as consumed, so the next fill drops it and a skipped line takes up no
    // growing space.
    pos_ = buffer_.size();
    const bool any = !line.empty();
    if (!fill()) {
      if (any) return line;
      return std::nullopt;
    }
  }
}

}  // namespace marrow::platform
