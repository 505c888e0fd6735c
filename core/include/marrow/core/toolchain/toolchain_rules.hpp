// The text rules behind finding the toolchain: reading version banners, matching executable
// names, which assembler a target needs, and the include directives of the compiler's API
// files. Everything here works on strings; finding and running the programs is the back end's.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core {

// ---- small text helpers shared by the toolchain and build rules --------------------------

// Only A to Z change.
std::string asciiLower(std::string_view text);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix);
bool endsWithIgnoreAsciiCase(std::string_view text, std::string_view suffix);
bool isAsciiSpace(char c);
std::string_view trimAscii(std::string_view text);
bool isBlank(std::string_view text);

// The extension and stem of a file name the way path libraries split them: the text after the
// last "." unless the name starts with its only dot (".profile" has no extension).
std::optional<std::string_view> fileExtension(std::string_view fileName);
std::string_view fileStem(std::string_view fileName);

// ---- versions -------------------------------------------------------------------------

struct ToolVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const ToolVersion&) const = default;
};

// "{major}.{minor}.{patch}".
std::string formatVersion(const ToolVersion& version);

// The word after the first word equal to `name` (ASCII case-insensitive), read as
// major.minor.patch from its leading digits and dots: "marrowBASIC 1.4.2" gives 1.4.2, while
// "marrowbasic version 2.0" gives none because the next word starts with a letter.
std::optional<ToolVersion> productVersion(std::string_view text, std::string_view name);

// The first line that is not blank, trimmed; a trailing carriage return is dropped.
std::optional<std::string> firstNonBlankLine(std::string_view text);

// The first line that mentions "nasm" in any letter case, trimmed.
std::optional<std::string> nasmBannerLine(std::string_view text);

// NASM's version is the word after "version" in a banner that names NASM:
// "NASM version 2.16.01 compiled on ..." gives 2.16.1.
std::optional<ToolVersion> nasmVersion(std::string_view banner);

// A banner that marks the program as the marrowBASIC compiler.
bool isCompilerBanner(std::string_view banner);

// ---- assemblers -------------------------------------------------------------------------

// The six VASM CPU builds, in the order the toolchain report examines them.
inline constexpr std::array<std::string_view, 6> kVasmBuilds = {
    "vasm6502_oldstyle", "vasmz80_oldstyle", "vasm6809_oldstyle",
    "vasm6800_oldstyle", "vasmm68k_mot",     "vasmarm_std"};

// Trimmed, lower-cased, cut before the first ".": " C64.ntsc " gives "c64".
std::string assemblerFamily(std::string_view target);
bool isNasmFamily(std::string_view family);
std::string_view vasmBuildForFamily(std::string_view family);

// The names a VASM build is accepted under: the author's name, and the name a downloaded build
// carries with its platform suffix, as a prefix pattern ("vasm6502_oldstyle_macos-*"), to be
// matched with executableFileNameMatches (emulator_names.hpp).
std::vector<std::string> vasmAcceptedNames(std::string_view build, std::string_view platformSuffix);

// ---- the compiler's API includes -----------------------------------------------------

// The folder under include/targets/ for a target: the part before its first ".", lower-cased,
// when it is a plain name; anything else (empty, "..", slashes) gives "__missing_target__" so a
// target id can never lead the walk out of the installation.
std::string apiTargetFolder(std::string_view target);

// The quoted name of an `@INCLUDE "name"` or `@INCLUDE 'name'` line, when it is one.
std::optional<std::string> includeDirectiveName(std::string_view line);

}  // namespace marrow::core
