// A controlled toolchain world for one test: HOME (and so Documents/Programming) and PATH
// point into a temporary folder, and the stand-in compiler and VASM are placed where the test
// wants them with the behaviour it chooses. Everything is restored when the test ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace marrow::test {

inline std::string standinPath(const std::string& family, const std::string& name) {
  return std::string(MARROW_TEST_TOOLS_DIR) + "/" + family + "/" + name;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ToolchainEnv {
 public:
  // `systemPath` is appended to the test's own bin folder on PATH: "/usr/bin:/bin" brings the
  // real nasm in; the default keeps only the basic system tools out of NASM's way.
  explicit ToolchainEnv(const std::string& systemPath = "/nonexistent-marrow-path")
      : dir_(),
        home_(dir_ / "home"),
        bin_(dir_ / "bin"),
        homeEnv_("HOME", home_),
        configEnv_("XDG_CONFIG_HOME", home_ + "/.config"),
        pathEnv_("PATH", bin_ + ":" + systemPath) {
    std::filesystem::create_directories(home_ + "/Documents/Programming");
    std::filesystem::create_directories(bin_);
  }

  const TempDir& dir() const { return dir_; }
  std::string path(const std::string& rel) const { return dir_ / rel; }
  std::string bin() const { return bin_; }
  std::string programming() const { return home_ + "/Documents/Programming"; }

  // The stand-in compiler as a link at `rel`, with its behaviour beside the link.
  std::string compiler(const std::string& rel, const nlohmann::json& config = nlohmann::json::object()) const {
    const std::string p = place(rel);
    std::filesystem::create_symlink(standinPath("marrowbasic", "marrowbasic_standin"), p);
    if (!config.empty()) dir_.write(rel + ".json", config.dump());
    return p;
  }

  // A copy of the VASM stand-in at `rel` (a regular file, as folder scans want), answering
  // `banner` ("!silent", "!hang", ... for the odd ones).
  std::string vasm(const std::string& rel, const std::optional<std::string>& banner = std::nullopt) const {
    const std::string p = place(rel);
    std::filesystem::copy_file(standinPath("vasm", "vasm_standin"), p);
    std::filesystem::permissions(p, std::filesystem::perms(0755));
    if (banner) dir_.write(rel + ".banner", *banner + "\n");
    return p;
  }

  std::string file(const std::string& rel, const std::string& content = "", mode_t mode = 0644) const {
    const std::string p = dir_.write(rel, content);
    ::chmod(p.c_str(), mode);
    return p;
  }

 private:
  std::string place(const std::string& rel) const {
    const std::string p = dir_ / rel;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    return p;
  }

  TempDir dir_;  // first: the members below are made inside it
  std::string home_;
  std::string bin_;
  ScopedEnv homeEnv_;
  ScopedEnv configEnv_;
  ScopedEnv pathEnv_;
};

}  // namespace marrow::test
