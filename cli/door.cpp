/*
 * Reads whole files into memory, and writes them back so that a target changes only once its new
 * content is in a temporary. Text output funnels through writeText into writeFile;
 * writeIncludeGuarded first reads the existing file and asks core for a verdict. Refusals and
 * failed opens or writes are thrown as Failure, so callers need no status checks.
 */
#include "door.hpp"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"

namespace fs = std::filesystem;
using namespace marrow::core;

namespace door {

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{path + ": " + std::error_code(errno, std::generic_category()).message()};
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string readText(const std::string& path) {
  auto bytes = readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> readTextIfAny(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const void* data, std::size_t size) {
  fs::path target(path);
  fs::path temp = target;
  // The suffix is appended to the full name, so "a.mbi" goes through "a.mbi.marrow-tmp" in the
  // same directory, where a rename need not cross file systems.
  temp += ".marrow-tmp";
  {
    // The inner block ends the stream's life before the rename, as buffered bytes may reach the
    // file only on closing.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw Failure{path + ": " + std::error_code(errno, std::generic_category()).message()};
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw Failure{path + ": could not write the file."};
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp);
    throw Failure{path + ": " + ec.message()};
  }
}

void writeText(const std::string& path, const std::string& text) { writeFile(path, text.data(), text.size()); }

void writeOutput(const Args& a, const std::string& text) {
  if (const std::string* o = a.option("-o")) writeText(*o, text);
  else std::cout << text;
}

void writeIncludeGuarded(const std::string& path, const Generated& g) {
  auto existing = readTextIfAny(path);
  // Passing nullopt keeps "nothing there" distinct from an empty file, which arrives as an empty
  // string.
  auto state = assets::classify(existing ? std::optional<std::string_view>(*existing) : std::nullopt, g.kind, g.target);
  auto verdict = assets::verdict(state, g.kind, path, g.target);
  if (!verdict.allowed) throw Failure{verdict.message};
  writeText(path, g.text);
}

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  return marrow::core::endsWithIgnoreAsciiCase(s, suffix);
}

std::string stemWithout(const std::string& path, const std::vector<std::string>& suffixes) {
  std::string stem = baseName(path);
  // The first match ends the search. The strict size test keeps a name that is nothing but a
  // suffix: ".sprite" stays whole instead of becoming empty.
  for (const auto& suffix : suffixes)
    if (stem.size() > suffix.size() && endsWithNoCase(stem, suffix)) {
      stem.resize(stem.size() - suffix.size());
      break;
    }
  return stem;
}

}  // namespace door
