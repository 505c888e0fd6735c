// Stand-in for a VASM build. It answers every start with the banner in "<the path it was
// started as>.banner" (default "vasm 2.0f (c) in 2002-2024 Volker Barthelmann"). Banners
// with a special first line change what it does:
//   "!silent"  prints nothing      "!hang"  never exits      "!crash"  aborts
//   "!garbage" prints bytes that are not UTF-8, then the rest of the file
// When "<path>.starts" exists, every start appends a line to it, so a test can count them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main(int, char** argv) {
  if (std::ifstream(std::string(argv[0]) + ".starts")) {
    std::ofstream(std::string(argv[0]) + ".starts", std::ios::app) << "start\n";
  }
  std::ifstream in(std::string(argv[0]) + ".banner", std::ios::binary);
  std::string banner = "vasm 2.0f (c) in 2002-2024 Volker Barthelmann\n";
  if (in) {
    std::stringstream s;
    s << in.rdbuf();
    banner = s.str();
  }
  const std::string first = banner.substr(0, banner.find('\n'));
  const std::string rest = banner.find('\n') == std::string::npos ? "" : banner.substr(banner.find('\n') + 1);
  if (first == "!silent") return 0;
  if (first == "!crash") std::abort();
  if (first == "!hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (first == "!garbage") {
    std::cout << "\xc3\x28\xff\n" << rest;
    return 0;
  }
  std::cout << banner;
  return 1;  // the exit status of a probe is ignored
}
