// The rules a build and a source check apply to names and bytes: which products count as
// artifacts, which folders are output folders, where products are moved, the NES header's
// mirroring bits, what a source declares about its target, and the check's temporary names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core {

// Compared lower-cased.
inline constexpr std::array<std::string_view, 30> kArtifactExtensions = {
    "prg", "crt", "d64", "bin", "car", "nes", "a26", "a52",  "a78", "xex",
    "atr", "dsk", "do",  "po",  "ccc", "exe", "com", "elf",  "rom", "nabu",
    "co",  "cmd", "gb",  "gg",  "sms", "mame", "p",  "tap", "tzx", "adf"};
// Folders the compiler may write its products into, compared exactly.
inline constexpr std::array<std::string_view, 6> kOutputFolderNames = {"build", "dist", "out",
                                                                      "cart",  "bin",  "dsk"};
// Sources, includes and project files stay where they are when products are moved.
inline constexpr std::array<std::string_view, 7> kNeverMovedExtensions = {
    "md", "mbs", "mbi", "txt", "toml", "json", "marrow"};

bool isArtifactExtension(std::string_view extension);
bool isOutputFolderName(std::string_view name);
bool isNeverMovedExtension(std::string_view extension);

// The folder under build/ a target's products go to: the target cut before its first "-",
// ".", "/" or "\", trimmed; "build" when that leaves nothing.
std::string productFolderName(std::string_view target);

// "vertical" 1, "horizontal" 0, "four-screen" 8; none for anything else.
std::optional<std::uint8_t> nesMirroringValue(std::string_view mode);
// At least 16 bytes starting "NES" 0x1A.
bool isInesImage(std::string_view bytes);
// Clears bits 0 and 3 of header byte 6 and sets them from `value`; nothing else changes.
void applyNesMirroring(std::string& image, std::uint8_t value);

// A line, trimmed and lower-cased, beginning "@option target apple2" or "@option system apple2".
bool declaresApple2(std::string_view source);

// The word after the first "@option target" or "@option system" (any case, then white space)
// in the text, lower-cased.
std::optional<std::string> declaredTarget(std::string_view source);

// ---- the source check's temporary names -------------------------------------------------

inline constexpr std::string_view kCheckPrefix = ".marrowstudio-check-";  // 20 bytes

// The source file's name without extension, or "source" when it has none or is not UTF-8.
std::string checkStem(std::string_view fileName);
// A file name the check's cleanup removes: valid UTF-8, at least as long as the prefix and
// starting with it.
bool isCheckTransientName(std::string_view fileName);

}  // namespace marrow::core
