/*
 * Starts child processes with posix_spawn and collects their output and exit status. spawnChild
 * hands back a pid and two pipe read ends, which pump drains together. runProcess does this on the
 * calling thread and reaps the child at the end, while ChildProcess leaves the draining to a
 * detached thread and shares a mutex-guarded State with it. A child's status is recorded under
 * that mutex as it is reaped, and kill relies on this to avoid signalling a pid that is no longer
 * the child's.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/fs.hpp"

extern char** environ;

namespace marrow::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Both ends are close-on-exec, so a child started at the same moment by another thread does not
// inherit a write end and hold off this pipe's end of file. Closing sets the end to -1, which
// makes a second close harmless.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw OsError(errno);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

struct Spawned {
  pid_t pid;
  int out;  // read ends, owned by the caller
  int err;
};

// Merges the inherited variables with the requested ones, the later value winning while the name
// keeps its first position: A=1, B=2 with A=3 on top gives A=3, B=2.
std::vector<std::string> environmentFor(const ProcessSpec& invocation) {
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = entry.substr(0, eq);
    if (!vars.count(key)) order.push_back(key);
    vars[key] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : invocation.env) {
    if (!vars.count(key)) order.push_back(key);
    vars[key] = value;
  }
  std::vector<std::string> out;
  out.reserve(order.size());
  for (const auto& key : order) out.push_back(key + "=" + vars[key]);
  return out;
}

Spawned spawnChild(const ProcessSpec& invocation) {
  if (invocation.program.empty()) throw OsError(ENOENT);
  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // Declared after both init calls so that the throw on a failed spawn also frees them.
  struct Cleanup {
    posix_spawn_file_actions_t* a;
    posix_spawnattr_t* t;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(a);
      posix_spawnattr_destroy(t);
    }
  } cleanup{&actions, &attr};

  // With /dev/null as standard input, a child that reads gets end of file at once instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 does not carry close-on-exec, so it survives into the program while the
  // original pipe ends close.
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  if (invocation.workingDir) {
    posix_spawn_file_actions_addchdir_np(&actions, invocation.workingDir->c_str());
  }
  // Own process group, so a kill reaches what a launcher script starts; default signal
  // dispositions and an empty mask whatever the studio's threads use.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT}) sigaddset(&defaults, s);
  // Group 0 makes the child leader of a new group whose id equals its pid, which is why killpg can
  // later be given the pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> args{invocation.program};
  args.insert(args.end(), invocation.args.begin(), invocation.args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in args, which must stay unchanged until the spawn call
  // returns; env and envp follow the same rule.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env = environmentFor(invocation);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const bool searchPath = invocation.program.find('/') == std::string::npos;
  const int rc = searchPath
                     ? ::posix_spawnp(&pid, invocation.program.c_str(), &actions, &attr, argv.data(), envp.data())
                     : ::posix_spawn(&pid, invocation.program.c_str(), &actions, &attr, argv.data(), envp.data());
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) throw OsError(rc);
  // The parent has to drop its write ends, or the read ends would never report end of file.
  out.closeWrite();
  err.closeWrite();
  Spawned s{pid, out.read, err.read};
  // Ownership moves to the caller, so the Pipe destructors must find nothing to close.
  out.read = err.read = -1;
  return s;
}

ExitStatus statusFrom(int raw) {
  ExitStatus s;
  if (WIFEXITED(raw)) s.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) s.signal = WTERMSIG(raw);
  return s;
}

// Blocks until the child exits. A waitpid failure other than an interruption gives an empty
// status, which describe calls unknown.
ExitStatus reap(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return {};
  }
  return statusFrom(raw);
}

// Reads whatever is ready on the open descriptors into their buffers; closes one at EOF.
// Answers false once both are closed.
bool pump(int fds[2], std::string* sinks[2], int timeoutMs) {
  pollfd p[2];
  int n = 0;
  // Maps poll slots back to streams, since closed ones are left out: with fds {-1, 7}, slot 0
  // holds 7 and which[0] is 1.
  int which[2];
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) {
      p[n] = {fds[i], POLLIN, 0};
      which[n++] = i;
    }
  }
  if (n == 0) return false;
  const int ready = ::poll(p, static_cast<nfds_t>(n), timeoutMs);
  if (ready < 0 && errno != EINTR) return false;
  char buffer[65536];
  for (int k = 0; k < n && ready > 0; ++k) {
    // A hang-up also leads to a read, because remaining data has to be taken before read returns 0
    // and the descriptor is closed.
    if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const int i = which[k];
    const ssize_t got = ::read(fds[i], buffer, sizeof buffer);
    if (got > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      ::close(fds[i]);
      fds[i] = -1;
    }
  }
  return fds[0] >= 0 || fds[1] >= 0;
}

}  // namespace

std::string ExitStatus::describe() const {
  if (code) return "exit status " + std::to_string(*code);
  if (signal) {
    const char* name = ::sigabbrev_np(*signal);
    return "signal " + std::to_string(*signal) + (name ? std::string(" (SIG") + name + ")" : "");
  }
  return "unknown status";
}

ProcessOutput runProcess(const ProcessSpec& invocation, std::optional<std::chrono::milliseconds> limit) {
  const Spawned child = spawnChild(invocation);
  ProcessOutput result;
  int fds[2] = {child.out, child.err};
  std::string* sinks[2] = {&result.out, &result.err};
  const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
  bool killed = false;
  for (;;) {
    int wait = -1;
    if (limit && !killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        ::killpg(child.pid, SIGKILL);
        killed = true;
        result.timedOut = true;
      } else {
        // Waits at most a second per turn and then works out the rest anew: a silent child with a
        // 2500 ms limit is polled for about 1000, 1000 and 500 ms.
        wait = static_cast<int>(std::min<long long>(left.count(), 1000));
      }
    }
    // After a kill, a grandchild that left the group could keep the pipes open: read what is
    // there and stop.
    if (killed) wait = 100;
    const bool open = pump(fds, sinks, wait);
    if (!open) break;
    if (killed && wait == 100) {
      bool idle = true;
      for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0) {
          // A poll with no wait tells whether anything is left; a hang-up counts as ready too, so
          // the next pump can close that pipe.
          pollfd p{fds[i], POLLIN, 0};
          if (::poll(&p, 1, 0) > 0) idle = false;
        }
      }
      if (idle) break;
    }
  }
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  result.status = reap(child.pid);
  return result;
}

// Held by both the ChildProcess and its reader thread, so it lasts until the later of the two lets
// go. pid and tailBytes are set before the thread starts and not changed afterwards, so they are
// read without the lock.
struct ChildProcess::State {
  pid_t pid = -1;
  std::size_t tailBytes = 0;
  mutable std::mutex mutex;
  std::string tail;  // guarded by mutex
  std::string streams[2];  // stdout, stderr; guarded by mutex
  bool outputEnded = false;  // guarded by mutex
  std::condition_variable ended;
  std::optional<ExitStatus> status;  // guarded by mutex; set once reaped

  static void keepTail(std::string& s, std::size_t limit) {
    if (s.size() <= limit) return;
    // Cuts to the limit, then steps past UTF-8 continuation bytes. For the six bytes of "xéabc"
    // and a limit of 4, cut starts at 2, inside the é, and moves to 3, leaving "abc".
    std::size_t cut = s.size() - limit;
    while (cut < s.size() && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) ++cut;
    s.erase(0, cut);
  }

  void append(int stream, const std::string& chunk) {
    std::lock_guard lock(mutex);
    tail.append(chunk);
    // The combined tail is cut by bytes alone: "abcd" plus "efg" with a limit of 5 leaves "cdefg".
    if (tail.size() > tailBytes) tail.erase(0, tail.size() - tailBytes);
    streams[stream].append(chunk);
    keepTail(streams[stream], tailBytes);
  }

  void endOutput() {
    {
      std::lock_guard lock(mutex);
      outputEnded = true;
    }
    ended.notify_all();
  }
};

ChildProcess::ChildProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ChildProcess> ChildProcess::spawn(const ProcessSpec& invocation, std::size_t tailBytes) {
  const Spawned child = spawnChild(invocation);
  auto state = std::make_shared<State>();
  state->pid = child.pid;
  state->tailBytes = tailBytes ? tailBytes : 1;
  // The reader outlives this object when the child does, so a child that keeps printing never
  // blocks on a full pipe; it ends when both pipes close.
  std::thread([state, out = child.out, err = child.err] {
    int fds[2] = {out, err};
    std::string chunk0, chunk1;
    std::string* sinks[2] = {&chunk0, &chunk1};
    for (;;) {
      const bool open = pump(fds, sinks, -1);
      if (!chunk0.empty()) state->append(0, chunk0);
      if (!chunk1.empty()) state->append(1, chunk1);
      chunk0.clear();
      chunk1.clear();
      // The test comes after the appends, so output from the last read is stored before endOutput
      // wakes a waiter.
      if (!open) break;
    }
    state->endOutput();
  }).detach();
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ChildProcess::~ChildProcess() = default;

int ChildProcess::pid() const { return state_->pid; }

// waitpid and the recording of its result share one lock, so kill cannot slip in between and
// signal a pid already reaped. An empty result means the child is still running.
std::optional<ExitStatus> ChildProcess::tryWait() {
  std::lock_guard lock(state_->mutex);
  if (state_->status) return state_->status;
  int raw = 0;
  const pid_t got = ::waitpid(state_->pid, &raw, WNOHANG);
  if (got == state_->pid) {
    state_->status = statusFrom(raw);
  } else if (got < 0 && errno == ECHILD) {
    state_->status = ExitStatus{};  // reaped elsewhere; nothing left to wait for
  }
  return state_->status;
}

ExitStatus ChildProcess::wait() {
  for (;;) {
    if (auto s = tryWait()) return *s;
    // Sleeping between polls leaves the mutex free, so another thread can call kill and the reader
    // can append.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::kill() {
  {
    std::lock_guard lock(state_->mutex);
    // Never signal a reaped pid: the number may belong to another process by now.
    if (state_->status) return;
    ::killpg(state_->pid, SIGKILL);
    ::kill(state_->pid, SIGKILL);  // in case it left its group
  }
  // Called after the lock is released, because tryWait takes the same non-recursive mutex.
  wait();
}

std::string ChildProcess::output() const {
  std::lock_guard lock(state_->mutex);
  return state_->tail;
}

std::string ChildProcess::standardOutput() const {
  std::lock_guard lock(state_->mutex);
  return state_->streams[0];
}

std::string ChildProcess::standardError() const {
  std::lock_guard lock(state_->mutex);
  return state_->streams[1];
}

bool ChildProcess::waitForOutputEnd(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  // The predicate covers output that ended before the call as well as spurious wake-ups; running
  // out of time returns false.
  return state_->ended.wait_for(lock, limit, [&] { return state_->outputEnded; });
}

}  // namespace marrow::platform
