/*
 * The child sends its answer through a pipe, which the parent reads to the end before it collects
 * the child.
 */
#include "support/as_nobody.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace marrow::test {

std::string runUnprivileged(const std::function<std::string()>& piece) {
  if (::geteuid() != 0) return piece();
  int fds[2];
  if (::pipe(fds) != 0) return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid < 0) return "(no fork)";
  if (pid == 0) {
    ::close(fds[0]);
    // The group has to go first: once the user is no longer root, setgid would be refused.
    std::string answer = (::setgid(65534) == 0 && ::setuid(65534) == 0) ? piece() : "(could not drop root)";
    const char* p = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // Waiting before reading could hang, because a child with an answer larger than the pipe's
  // buffer blocks until someone reads.
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return answer;
}

}  // namespace marrow::test
