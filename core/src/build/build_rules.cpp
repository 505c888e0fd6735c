/*
 * Rules about build products and sources: which extensions and folder names belong to builds, what
 * folder a target gets, which target a source declares, how an iNES header holds the mirroring,
 * and how check copies are named. The two source scans run through forEachLine, which stops once
 * its callback returns true.
 */
#include "marrow/core/build/build_rules.hpp"

#include <algorithm>

#include "marrow/core/toolchain/toolchain_rules.hpp"
#include "marrow/core/common/utf8.hpp"

namespace marrow::core {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Lines are passed without their newline. Text ending in a newline gives one more, empty line, and
// empty text gives a single empty line.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (fn(text.substr(start, nl == std::string_view::npos ? text.npos : nl - start))) return;
    if (nl == std::string_view::npos) return;
    start = nl + 1;
  }
}

}  // namespace

bool isArtifactExtension(std::string_view extension) { return contains(kArtifactExtensions, asciiLower(extension)); }
// Compared as written, so case matters here, unlike for the extensions, which are lowered first.
bool isOutputFolderName(std::string_view name) { return contains(kOutputFolderNames, name); }
bool isNeverMovedExtension(std::string_view extension) {
  return contains(kNeverMovedExtensions, asciiLower(extension));
}

std::string productFolderName(std::string_view target) {
  // Cutting at path separators and dots keeps the result to one folder name: "nes-x" gives "nes",
  // and "../x" leaves nothing and becomes "build".
  const std::size_t cut = target.find_first_of("-./\\");
  const std::string_view name = trimAscii(target.substr(0, cut));
  return name.empty() ? "build" : std::string(name);
}

std::optional<std::uint8_t> nesMirroringValue(std::string_view mode) {
  if (mode == "vertical") return 1;
  if (mode == "horizontal") return 0;
  if (mode == "four-screen") return 8;
  return std::nullopt;
}

bool isInesImage(std::string_view bytes) {
  return bytes.size() >= 16 && bytes.substr(0, 4) == std::string_view("NES\x1A", 4);
}

void applyNesMirroring(std::string& image, std::uint8_t value) {
  const auto flags = static_cast<std::uint8_t>(image[6]);
  // The caller must have checked the image with isInesImage, as byte 6 is read without a size
  // test. The mask clears bits 0 and 3, which hold the mirroring, and keeps the mapper, battery
  // and trainer bits: flags 0x13 with four-screen (8) become 0x1A.
  image[6] = static_cast<char>(value | (flags & 0xF6));
}

bool declaresApple2(std::string_view source) {
  bool found = false;
  forEachLine(source, [&](std::string_view line) {
    const std::string lower = asciiLower(trimAscii(line));
    // A prefix test, so longer names that begin with apple2 count as well.
    found = lower.starts_with("@option target apple2") || lower.starts_with("@option system apple2");
    return found;
  });
  return found;
}

std::optional<std::string> declaredTarget(std::string_view source) {
  std::optional<std::string> target;
  forEachLine(source, [&](std::string_view line) {
    const std::string lower = asciiLower(trimAscii(line));
    for (const std::string_view key : {std::string_view("@option target"), std::string_view("@option system")}) {
      // White space must follow the key, so "@option targets" does not match. As the line is
      // already trimmed, that space also proves a value comes after it.
      if (!lower.starts_with(key) || lower.size() == key.size() || !isAsciiSpace(lower[key.size()])) continue;
      std::string_view rest = trimAscii(std::string_view(lower).substr(key.size()));
      const std::size_t end = std::find_if(rest.begin(), rest.end(), isAsciiSpace) - rest.begin();
      target = std::string(rest.substr(0, end));
      return true;
    }
    return false;
  });
  return target;
}

std::string checkStem(std::string_view fileName) {
  const std::string_view stem = fileStem(fileName);
  // A name with no usable stem, or one that is not valid UTF-8, falls back to a fixed stem so that
  // the result is not empty.
  if (fileName.empty() || fileName == ".." || stem.empty() || !isValidUtf8(stem)) return "source";
  return std::string(stem);
}

bool isCheckTransientName(std::string_view fileName) {
  return fileName.size() >= kCheckPrefix.size() && fileName.starts_with(kCheckPrefix) && isValidUtf8(fileName);
}

}  // namespace marrow::core
