// Stand-in for `marrowbasic`, honouring the command line the studio relies on. Its behaviour
// comes from "<the path it was started as>.json" (absent: a plain working compiler):
//
//   "banner":        the version line (default "marrowBASIC 1.0.0 stand-in")
//   "probe":         "normal" | "silent" (prints nothing) | "hang" | "crash" | "garbage"
//                    (bytes that are not UTF-8 before the banner)
//   "bannerOnError": print the banner on standard error instead
//   "exitCode":      status of `build` (default 0)
//   "stdout", "stderr": printed by `build`; "{source}" becomes the source path as given
//   "products":      [{"path": "build/{stem}.prg", "text": "...", "bytes": [..], "age": 3600}]
//                    written relative to the source's folder; "age" backdates the file by that
//                    many seconds (a negative one dates it ahead)
//   "record":        a file to write {"args", "cwd", "source", "sourceFolder", "sourceKinds"}
//                    into, where "source" is the source's text, "sourceFolder" its folder's
//                    listing and "sourceKinds" each entry's kind ("file", "folder", "-> target")
//   "sleepMs":       how long `build` takes (before it records and writes anything)
//   "vanishAfterProbe": removes the path it was started as once it has answered a probe, so
//                    the next start fails
#include <dirent.h>
#include <algorithm>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Json = nlohmann::json;

namespace {

std::string readAll(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string stemOf(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void makeParents(const std::string& path) {
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    ::mkdir(path.substr(0, at).c_str(), 0777);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = false;
  const std::string configText = readAll(std::string(argv[0]) + ".json", ok);
  const Json config = ok ? Json::parse(configText) : Json::object();
  const std::vector<std::string> args(argv + 1, argv + argc);

  if (args.empty() || args[0] != "build") {
    const std::string probe = config.value("probe", "normal");
    if (probe == "hang") {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (probe == "crash") std::abort();
    if (probe == "silent") return 0;
    std::ostream& out = config.value("bannerOnError", false) ? std::cerr : std::cout;
    if (probe == "garbage") out << "\xff\xfe\n";
    out << config.value("banner", std::string("marrowBASIC 1.0.0 stand-in")) << "\n";
    if (config.value("vanishAfterProbe", false)) ::unlink(argv[0]);
    return 0;
  }

  if (args.size() < 2) {
    std::cerr << "usage: marrowbasic build <source> --assembler <path> [options]\n";
    return 2;
  }
  const std::string source = args[1];
  const std::string folder = folderOf(source);
  const std::string stem = stemOf(source);

  if (config.contains("sleepMs")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(config["sleepMs"].get<int>()));
  }

  if (config.contains("record")) {
    Json record;
    record["args"] = args;
    char cwd[4096];
    record["cwd"] = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
    bool sourceOk = false;
    const std::string text = readAll(source, sourceOk);
    record["source"] = sourceOk ? Json(text) : Json(nullptr);
    Json listing = Json::array();
    Json kinds = Json::object();
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        listing.push_back(name);
        struct stat st {};
        std::string kind = "?";
        if (::lstat((folder + "/" + name).c_str(), &st) == 0) {
          if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink((folder + "/" + name).c_str(), target, sizeof target);
            kind = "-> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
          } else {
            kind = S_ISDIR(st.st_mode) ? "folder" : "file";
          }
        }
        kinds[name] = kind;
      }
      ::closedir(dir);
    }
    std::sort(listing.begin(), listing.end());
    record["sourceFolder"] = listing;
    record["sourceKinds"] = kinds;
    std::ofstream(config["record"].get<std::string>()) << record.dump();
  }

  for (const Json& product : config.value("products", Json::array())) {
    const std::string path = folder + "/" + replaceAll(product["path"].get<std::string>(), "{stem}", stem);
    makeParents(path);
    std::ofstream out(path, std::ios::binary);
    if (product.contains("bytes")) {
      for (const Json& b : product["bytes"]) out.put(static_cast<char>(b.get<int>()));
    } else {
      out << product.value("text", std::string("product of ") + source);
    }
    out.close();
    if (product.contains("age")) {
      struct timeval times[2];
      ::gettimeofday(&times[0], nullptr);
      times[0].tv_sec -= product["age"].get<long>();
      times[1] = times[0];
      ::utimes(path.c_str(), times);
    }
  }

  for (std::size_t i = 2; i + 1 < args.size(); ++i) {
    if (args[i] == "--emit-asm") {
      std::ofstream(args[i + 1]) << "; generated from " << source << "\n";
    }
  }

  std::cout << replaceAll(config.value("stdout", std::string()), "{source}", source);
  std::cerr << replaceAll(config.value("stderr", std::string()), "{source}", source);
  return config.value("exitCode", 0);
}
