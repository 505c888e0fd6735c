// Helpers for the emulator tests: stand-in emulators installed under catalogue names, and a
// Fujisan control peer listening on loopback.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace marrow::test {

struct StandInCall {
  int pid = 0;
  long long time = 0;
  std::string cwd;
  std::vector<std::string> args;
  std::vector<std::string> marks;
};

// A copy of tests/tools/emulators' stand-in at `path`; `script` is its ".do" file.
class StandIn {
 public:
  // Copies the program to the wanted name and creates the folders above it. An existing program
  // there is overwritten, but a script or call file already beside it is left alone.
  explicit StandIn(std::string path, std::string_view script = {}) : path_(std::move(path)) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    std::filesystem::copy_file(MARROW_TEST_TOOLS_DIR "/emulators/emulator_standin", path_,
                               std::filesystem::copy_options::overwrite_existing);
    if (!script.empty()) setScript(script);
  }

  const std::string& path() const { return path_; }

  // Replaces the whole script. It is const because only the file changes, not this object.
  void setScript(std::string_view script) const {
    std::ofstream(path_ + ".do", std::ios::trunc) << script;
  }

  // Rebuilds the records from lines of the form "key value". A "call" line opens a new record and
  // the lines after it fill that one; anything before the first "call" is ignored. A call file
  // that does not exist yet gives an empty list.
  std::vector<StandInCall> calls() const {
    std::vector<StandInCall> out;
    std::ifstream in(path_ + ".calls");
    std::string line;
    while (std::getline(in, line)) {
      // Only the first blank separates, so "arg /tmp/a b.nes" keeps "/tmp/a b.nes" as one
      // argument. A line without a blank needs its own case, because npos + 1 wraps to 0 and would
      // return the whole line as the value.
      const auto space = line.find(' ');
      const std::string key = line.substr(0, space);
      const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
      if (key == "call") out.emplace_back();
      if (out.empty()) continue;
      if (key == "pid") out.back().pid = std::stoi(value);
      if (key == "time") out.back().time = std::stoll(value);
      if (key == "cwd") out.back().cwd = value;
      if (key == "arg") out.back().args.push_back(value);
      if (key == "mark") out.back().marks.push_back(value);
    }
    return out;
  }

  // The calls once `n` have been recorded (a started child may not have written yet).
  std::vector<StandInCall> waitForCalls(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    // On timeout this returns what is there, possibly fewer than n, so callers check the size or
    // use at().
    const auto end = std::chrono::steady_clock::now() + limit;
    auto c = calls();
    while (c.size() < n && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      c = calls();
    }
    return c;
  }

 private:
  std::string path_;
};

// Running, as opposed to gone or a zombie nobody reaped yet.
inline bool processRunning(int pid) {
  // Signal 0 delivers nothing and only asks whether the pid exists. Zero and negative values are
  // refused first because kill would take them as process groups.
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows the command name, which stands in parentheses and may itself contain
  // one, hence the search from the end. In "42 (a) b) Z" the last parenthesis is at index 8 and
  // the state at 10. If the process vanished after the kill check, the text is empty and the
  // answer is false.
  const auto paren = all.rfind(')');
  return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] != 'Z';
}

// A Fujisan control service on 127.0.0.1 for one test. Connections are served one after the
// other, each until the client closes it. For every request line the responder answers the
// lines to send back; the line "CLOSE" closes the connection instead.
class FujisanPeer {
 public:
  using Responder = std::function<std::vector<std::string>(const nlohmann::json& request, int connection)>;

  // Port 0 lets the system pick a free port, which is then read back with getsockname. If binding
  // or listening fails, no thread starts and listening() is false, so a test should check that
  // first.
  explicit FujisanPeer(Responder responder, std::uint16_t port = 0) : responder_(std::move(responder)) {
    // Close-on-exec keeps emulators started by a test from inheriting the socket and holding the
    // port.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, once the socket and port are set, because the thread uses this object at once.
    thread_ = std::thread([this] { serve(); });
  }

  // The order matters: the thread polls the socket until it sees the flag, so the socket may be
  // closed only after the join.
  ~FujisanPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  bool listening() const { return fd_ >= 0; }
  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }

  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms limit is what lets the loop notice the stop flag while no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int index = connections_++;
      talk(client, index);
      ::close(client);
    }
  }

  // Bytes are collected because one read may hold part of a line or several lines. After reading
  // one full line and half of the next, the first is answered and the half stays in the buffer. An
  // unfinished line is dropped when the client closes.
  void talk(int client, int index) {
    std::string buffer;
    char chunk[4096];
    while (!stop_) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      for (auto nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n')) {
        const std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        {
          std::lock_guard lock(mutex_);
          // Stored before the reply is sent, so a client that has its answer can rely on
          // requests() containing the line. The lock is released before the responder runs, so the
          // responder may call requests() itself.
          requests_.push_back(line);
        }
        // With exceptions turned off, bad JSON reaches the responder as a discarded value instead
        // of throwing and ending the program from this thread.
        const auto request = nlohmann::json::parse(line, nullptr, false);
        for (const auto& reply : responder_(request, index)) {
          if (reply == "CLOSE") return;
          const std::string out = reply + "\n";
          // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
          // SIGPIPE would kill the test program.
          if (::send(client, out.data(), out.size(), MSG_NOSIGNAL) < 0) return;
        }
      }
    }
  }

  Responder responder_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A response line for a request.
inline std::string fujisanResponse(const nlohmann::json& request, const nlohmann::json& result = nullptr) {
  nlohmann::json r = {{"type", "response"}, {"id", request.value("id", "")}, {"status", "success"}};
  if (!result.is_null()) r["result"] = result;
  return r.dump();
}

}  // namespace marrow::test
