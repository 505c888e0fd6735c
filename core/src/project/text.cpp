/*
 * Small text helpers that work on their arguments alone and keep no state between calls. They
 * treat text as UTF-8 bytes: case mapping goes through a decode, map and encode path, while the
 * prefix, suffix and slug helpers look at single bytes and fold ASCII letters at most. Most
 * results are fresh strings, but the split lines are views into the caller's text, which must
 * outlive them.
 */
#include "marrow/core/project/text.hpp"

#include <cstdint>

namespace marrow::core::project {
namespace {

// Maps one code point by range, and returns whatever falls outside the ranges unchanged. Excluding
// 0xD7 keeps the multiplication sign from turning into the division sign at 0xF7.
char32_t lowerOf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  // Here capitals and small letters alternate, so parity tells them apart. Which parity is the
  // capital flips between blocks: 0x100 maps to 0x101, but 0x139 maps to 0x13A.
  if (c >= 0x100 && c <= 0x137 && c != 0x130) return (c % 2 == 0) ? c + 1 : c;
  if (c >= 0x139 && c <= 0x148) return (c % 2 == 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return (c % 2 == 0) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c % 2 == 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  return c;
}

// The code point's size picks the number of bytes. For example, 0x436 gives 0xC0 | 0x10 and 0x80 |
// 0x36, the bytes D0 B6.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string lowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(lowerOf(b));
      ++i;
      continue;
    }
    // Only two-byte sequences hold the capitals mapped here; anything else is copied.
    if ((b & 0xE0) == 0xC0 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      const char32_t c =
          (static_cast<char32_t>(b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      appendUtf8(out, lowerOf(c));
      i += 2;
      continue;
    }
    // Copying a single byte is enough for longer sequences, since their continuation bytes fail
    // both tests above and arrive here in turn. A two-byte lead cut off at the end of the text is
    // kept too.
    out += text[i++];
  }
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test must come first: without it the subtraction would wrap around and substr would
  // throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Only text is folded, and only its ASCII letters, so a capital in lowerSuffix can never match.
bool endsWithIgnoreCase(std::string_view text, std::string_view lowerSuffix) {
  if (text.size() < lowerSuffix.size()) return false;
  for (std::size_t i = 0; i < lowerSuffix.size(); ++i) {
    char c = text[text.size() - lowerSuffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lowerSuffix[i]) return false;
  }
  return true;
}

std::string replaceAll(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

std::string trim(std::string_view text) {
  // The width is returned because a no-break space takes two bytes, C2 A0, and must be removed
  // whole.
  auto isTrimmed = [&](std::size_t at, bool back) -> std::size_t {
    // Returns the length of the white-space character at `at` (or ending at `at` when back).
    if (!back) {
      if (at < text.size() && isSpace(static_cast<unsigned char>(text[at]))) return 1;
      if (text.substr(at, 2) == "\xC2\xA0") return 2;
      return 0;
    }
    if (at >= 1 && isSpace(static_cast<unsigned char>(text[at - 1]))) return 1;
    if (at >= 2 && text.substr(at - 2, 2) == "\xC2\xA0") return 2;
    return 0;
  };
  std::size_t begin = 0;
  while (std::size_t n = isTrimmed(begin, false)) begin += n;
  std::size_t end = text.size();
  // Stopping at begin keeps end from passing it, so text made only of white space gives an empty
  // string.
  while (end > begin) {
    const std::size_t n = isTrimmed(end, true);
    if (!n) break;
    end -= n;
  }
  return std::string(text.substr(begin, end - begin));
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  // The <= lets a last empty line through: "a\r\nb\n" gives "a", "b" and "", and empty text gives
  // one empty line.
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// A run of other characters becomes one dash, written only when a letter or digit follows, so none
// stands at either end: " My  Tune #2!" gives "my-tune-2". Bytes outside ASCII count as
// separators. The fallback is returned as it is.
std::string slug(std::string_view name, std::string_view fallback) {
  std::string out;
  bool pendingDash = false;
  for (const char c : name) {
    const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) {
      if (pendingDash && !out.empty()) out += '-';
      pendingDash = false;
      out += l;
    } else {
      pendingDash = true;
    }
  }
  return out.empty() ? std::string(fallback) : out;
}

}  // namespace marrow::core::project
