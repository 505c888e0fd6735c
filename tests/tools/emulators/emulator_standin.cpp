// A stand-in emulator. Tests copy it under the names the catalogue knows ("fceux", "x64sc",
// "mame", ...). Every start appends a record to "<own path>.calls":
//
//   call
//   pid <process id>
//   time <milliseconds since 1970>
//   cwd <working folder>
//   arg <argument>            (one line per argument)
//
// and then follows the script in "<own path>.do", one step per line:
//
//   [word]        the following steps apply only when an argument equals `word`
//                 ("[-verifyroms]"); "[*]" applies always. Only the first matching
//                 section runs; steps before any section header always run.
//   out <text>    write the text and a line feed to standard output ("\n" in the text is a
//                 line feed, "\xHH" the byte HH)
//   err <text>    the same on standard error
//   flood         write to standard output without end
//   bulk <MiB>    write that much to standard output
//   mark <word>   append "mark <word>" to the record, to show how far the script got
//   sleep <ms>
//   stay          sleep until killed
//   signal <n>    raise the signal
//   exit <n>      exit with the status
//
// Without a script it stays up. When the steps run out it exits with status 0.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string selfPath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

void writeAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void stay() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = selfPath();
  std::vector<std::string> args(argv + 1, argv + argc);
  {
    char cwd[PATH_MAX];
    std::ofstream calls(self + ".calls", std::ios::app);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    calls << "call\npid " << ::getpid() << "\ntime " << now.count() << "\ncwd "
          << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
    for (const auto& a : args) calls << "arg " << a << "\n";
  }

  std::ifstream script(self + ".do");
  if (!script) stay();
  bool active = true;    // steps before any header apply
  bool matched = false;  // a section already ran
  std::string line;
  while (std::getline(script, line)) {
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::string word = line.substr(1, line.size() - 2);
      bool hit = word == "*";
      for (const auto& a : args) hit = hit || a == word;
      active = hit && !matched;
      matched = matched || hit;
      continue;
    }
    if (!active) continue;
    const auto space = line.find(' ');
    const std::string op = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (op == "out") {
      writeAll(1, unescape(rest) + "\n");
    } else if (op == "err") {
      writeAll(2, unescape(rest) + "\n");
    } else if (op == "flood") {
      const std::string chunk(4096, 'x');
      for (;;) writeAll(1, chunk);
    } else if (op == "bulk") {
      const std::string chunk(65536, 'y');
      for (int i = 0; i < std::atoi(rest.c_str()) * 16; ++i) writeAll(1, chunk);
    } else if (op == "mark") {
      std::ofstream(self + ".calls", std::ios::app) << "mark " << rest << "\n";
    } else if (op == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
    } else if (op == "stay") {
      stay();
    } else if (op == "signal") {
      ::signal(std::atoi(rest.c_str()), SIG_DFL);
      ::raise(std::atoi(rest.c_str()));
    } else if (op == "exit") {
      return std::atoi(rest.c_str());
    }
  }
  return 0;
}
