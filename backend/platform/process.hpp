// Child processes: started from an argument vector (never through a shell), standard input
// closed, both output pipes drained at the same time so a chatty child never blocks, exit
// polled without blocking, and killed from any thread. A child runs in its own process group
// so that killing it also ends the helpers a launcher script started.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marrow::platform {

struct ProcessSpec {
  std::string program;  // a path, or a bare name looked up on PATH
  std::vector<std::string> args;
  std::optional<std::string> workingDir;
  std::vector<std::pair<std::string, std::string>> env;  // set on top of the studio's own
};

struct ExitStatus {
  std::optional<int> code;    // normal exit
  std::optional<int> signal;  // killed by this signal
  bool success() const { return code && *code == 0; }
  // "exit status 3", "signal 9 (SIGKILL)"
  std::string describe() const;
};

struct ProcessOutput {
  ExitStatus status;
  std::string out;
  std::string err;
  bool timedOut = false;  // the limit ran out and the child was killed
};

// Runs to completion. With a limit, a child still running then is killed together with its
// process group, and what it printed so far is kept. Throws OsError when the program cannot
// be started (for example "No such file or directory (os error 2)").
ProcessOutput runProcess(const ProcessSpec& invocation,
                         std::optional<std::chrono::milliseconds> limit = std::nullopt);

// A child that keeps running after the call that started it (an emulator). A reader thread
// drains stdout and stderr into one buffer that keeps the most recent `tailBytes`.
class ChildProcess {
 public:
  // Throws OsError when the program cannot be started.
  static std::unique_ptr<ChildProcess> spawn(const ProcessSpec& invocation,
                                             std::size_t tailBytes = 64 * 1024);
  ~ChildProcess();  // leaves a running child running; stops reading its output
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const;
  std::optional<ExitStatus> tryWait();  // non-blocking
  ExitStatus wait();
  // SIGKILL to the child's process group, then reaps it. Idempotent, safe from any thread.
  void kill();
  // Everything printed on either pipe, oldest first, cut to the last `tailBytes`.
  std::string output() const;
  // Each pipe on its own, cut to the last `tailBytes` (and then to a whole UTF-8 sequence, so
  // a cut never leaves a broken character at the front).
  std::string standardOutput() const;
  std::string standardError() const;
  // Waits until both pipes reached their end, at most `limit`: a child that just exited may
  // still have output in flight, while a helper it left behind can hold the pipes open.
  bool waitForOutputEnd(std::chrono::milliseconds limit) const;

 private:
  struct State;
  explicit ChildProcess(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace marrow::platform
