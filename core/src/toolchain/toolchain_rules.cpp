/*
 * Answers questions about toolchains from text alone: what version a tool's banner reports, which
 * assembler build serves a machine family, how a file name or include line splits up. Nothing here
 * touches files or processes, and the only lasting data are constant tables. Letter case is folded
 * for ASCII only, so results do not depend on the locale. A banner is typically narrowed to one
 * line first, then split into words, from which the version is parsed. Functions returning a
 * string_view of their input need the caller's text to stay alive.
 */
#include "marrow/core/toolchain/toolchain_rules.hpp"

#include <algorithm>
#include <charconv>

#include "marrow/core/machines/machines.hpp"
#include "marrow/core/common/utf8.hpp"

namespace marrow::core {
namespace {

// Bytes outside A to Z pass through unchanged, so UTF-8 sequences survive the folding.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The words are views into the given text and must not outlive it.
std::vector<std::string_view> splitWhitespace(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isAsciiSpace(text[i])) ++i;
    // Trailing whitespace leaves an empty run at the end, which must not count as a word.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The whole input has to be digits that fit 32 bits: "07" gives 7, while "", "7a", "-1" and
// "4294967296" give nullopt.
std::optional<std::uint32_t> parseU32(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Calls fn for each line without its line ending, LF or CRLF, until fn returns true.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  // The <= lets start equal the size, so empty text still yields one empty line and "a\n" yields
  // "a" and then an empty line.
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (fn(line)) return;
    if (nl == std::string_view::npos) return;
    start = nl + 1;
  }
}

}  // namespace

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// With equal sizes, the prefix test covers the whole of both strings.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsWithIgnoreAsciiCase(a, b);
}

bool startsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
  }
  return true;
}

// The size test has to come first, as the unsigned subtraction would wrap for a suffix longer than
// the text.
bool endsWithIgnoreAsciiCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equalsIgnoreAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// A fixed set instead of std::isspace, which depends on the locale and is undefined for negative
// char values.
bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimAscii(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isBlank(std::string_view text) { return trimAscii(text).empty(); }

// Takes a bare file name, not a path. "a.tar.gz" gives "gz", "a." gives an empty extension, and
// ".profile" gives nullopt because a leading dot marks no extension. ".." needs its own test,
// since its last dot is at position 1.
std::optional<std::string_view> fileExtension(std::string_view fileName) {
  if (fileName == "..") return std::nullopt;
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return fileName.substr(dot + 1);
}

// Cuts at the same dot as fileExtension: "a.tar.gz" gives "a.tar", while ".profile" and ".." come
// back whole.
std::string_view fileStem(std::string_view fileName) {
  if (fileName == "..") return fileName;
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return fileName;
  return fileName.substr(0, dot);
}

std::string formatVersion(const ToolVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// Reads the version from the word right after the first one equal to name, in any case. For "demo
// version 3.07rc2" and "version", the word is "3.07rc2", its leading run of digits and dots is
// "3.07", the pieces are "3" and "07", and the result is 3.7.0.
std::optional<ToolVersion> productVersion(std::string_view text, std::string_view name) {
  const auto words = splitWhitespace(text);
  const auto it = std::find_if(words.begin(), words.end(),
                               [&](std::string_view w) { return equalsIgnoreAsciiCase(w, name); });
  if (it == words.end() || it + 1 == words.end()) return std::nullopt;
  const std::string_view word = *(it + 1);
  std::size_t run = 0;
  while (run < word.size() && (isAsciiDigit(word[run]) || word[run] == '.')) ++run;

  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  const std::string_view numbers = word.substr(0, run);
  while (start <= numbers.size()) {
    const std::size_t dot = numbers.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? numbers.size() : dot;
    // Empty pieces are dropped, so "1..2" reads as 1.2.0. A word that starts with a letter has an
    // empty run and ends up with no pieces at all.
    if (end > start) pieces.push_back(numbers.substr(start, end - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (pieces.empty()) return std::nullopt;
  // The major number decides whether there is a version; a minor or patch that is absent or
  // overflows merely counts as 0.
  const auto major = parseU32(pieces[0]);
  if (!major) return std::nullopt;
  ToolVersion version{*major, 0, 0};
  if (pieces.size() > 1) version.minor = parseU32(pieces[1]).value_or(0);
  if (pieces.size() > 2) version.patch = parseU32(pieces[2]).value_or(0);
  return version;
}

std::optional<std::string> firstNonBlankLine(std::string_view text) {
  std::optional<std::string> found;
  forEachLine(text, [&](std::string_view line) {
    if (isBlank(line)) return false;
    // Copied into a string, because the result must not depend on the caller's text.
    found = std::string(trimAscii(line));
    return true;
  });
  return found;
}

// Matches "nasm" in any case and anywhere in a line, but returns the line in its original case
// with the outer whitespace trimmed.
std::optional<std::string> nasmBannerLine(std::string_view text) {
  std::optional<std::string> found;
  forEachLine(text, [&](std::string_view line) {
    const std::string_view trimmed = trimAscii(line);
    if (asciiLower(trimmed).find("nasm") == std::string::npos) return false;
    found = std::string(trimmed);
    return true;
  });
  return found;
}

// The word "version" is too common to identify a tool, so the banner must mention NASM before the
// number after it is taken.
std::optional<ToolVersion> nasmVersion(std::string_view banner) {
  if (asciiLower(banner).find("nasm") == std::string::npos) return std::nullopt;
  return productVersion(banner, "version");
}

bool isCompilerBanner(std::string_view banner) {
  return asciiLower(banner).find("marrowbasic") != std::string::npos;
}

std::string assemblerFamily(std::string_view target) { return targetFamily(trimAscii(target)); }

// The comparison is exact, so the family must already be in the lowercase form used in the table.
bool isNasmFamily(std::string_view family) {
  static constexpr std::array<std::string_view, 6> kNasm = {"dos16",     "h120",    "pcjr",
                                                            "tandy1000", "linux64", "win64"};
  return std::find(kNasm.begin(), kNasm.end(), family) != kNasm.end();
}

// Any family outside the table gets the 6502 build, even one that isNasmFamily accepts, so that
// question has to be settled first.
std::string_view vasmBuildForFamily(std::string_view family) {
  struct Row {
    std::string_view build;
    std::initializer_list<std::string_view> families;
  };
  static const std::array<Row, 5> kRows = {{
      {"vasmz80_oldstyle",
       {"msx", "sms", "nabu", "zx81", "trs80", "pacman", "gameboy", "aquarius", "tandy100",
        "sorcerer", "gamegear", "astrocade", "amstradcpc", "colecoadam", "zxspectrum",
        "colecovision"}},
      {"vasm6809_oldstyle", {"coco", "dragon", "vectrex"}},
      {"vasm6800_oldstyle", {"mc10"}},
      {"vasmm68k_mot", {"amiga", "atarist", "jaguar", "genesis", "ql", "mac"}},
      {"vasmarm_std", {"gba", "archimedes"}},
  }};
  for (const Row& row : kRows) {
    if (std::find(row.families.begin(), row.families.end(), family) != row.families.end()) {
      return row.build;
    }
  }
  return "vasm6502_oldstyle";
}

// Gives the bare build name, then a pattern with the platform suffix and a trailing star for
// whatever follows it.
std::vector<std::string> vasmAcceptedNames(std::string_view build, std::string_view platformSuffix) {
  return {std::string(build), std::string(build) + std::string(platformSuffix) + "*"};
}

// Only the part before the first dot counts: "C64.demo" gives "c64". An empty head, as in "../x",
// or one with another character, such as a slash, gives the placeholder name instead.
std::string apiTargetFolder(std::string_view target) {
  const std::string head = asciiLower(target.substr(0, target.find('.')));
  const bool plain = !head.empty() && std::all_of(head.begin(), head.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || isAsciiDigit(c) || c == '-' || c == '_';
  });
  return plain ? head : "__missing_target__";
}

// The space after the directive is optional and its case is ignored. The name ends at the next
// quote of the kind that opened it, so "it's.inc" in double quotes keeps its apostrophe; there are
// no escapes, and text after the closing quote is ignored. Empty quotes yield an empty name, not
// nullopt.
std::optional<std::string> includeDirectiveName(std::string_view line) {
  while (!line.empty() && isAsciiSpace(line.front())) line.remove_prefix(1);
  constexpr std::string_view kDirective = "@INCLUDE";
  if (!startsWithIgnoreAsciiCase(line, kDirective)) return std::nullopt;
  line.remove_prefix(kDirective.size());
  while (!line.empty() && isAsciiSpace(line.front())) line.remove_prefix(1);
  if (line.empty() || (line.front() != '"' && line.front() != '\'')) return std::nullopt;
  const char quote = line.front();
  const std::size_t close = line.find(quote, 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(1, close - 1));
}

}  // namespace marrow::core
