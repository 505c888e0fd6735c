// How the studio recognises emulator programs by name: the adapter kinds, the target family
// rule of discovery and Run, executable-name matching, file-name and extension reading that
// treats paths as bytes, and the labels a scan shows. Pure text rules; the file system side
// lives in the back end's catalogue. The shared text helpers (asciiLower, fileExtension, ...)
// are toolchain_rules.hpp's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "marrow/core/toolchain/toolchain_rules.hpp"

namespace marrow::core {

// Selects the launch recipe, the notes Run adds and the MAME preparation.
enum class EmulatorKind {
  Vice,
  Atari800,
  RetroVirtualMachine,
  Mame,
  XRoar,
  Ares,
  BizHawk,
  Standard,  // simply given the artifact path
  WinUae,
  FsUae,
  Amiberry,
};

std::string_view emulatorKindName(EmulatorKind kind);

// The target family as discovery and Run see it: trimmed, ASCII-lower-cased and cut at the
// first "." ("  Amiga.1200 " gives "amiga").
std::string emulatorTargetFamily(std::string_view target);

// The last component of a "/"-separated path, the way path libraries read it: trailing "/"
// and "/." ignored; none for "", "/" and a final "..".
std::optional<std::string_view> pathFileName(std::string_view path);

// True when the file name matches one of `names`: ASCII case is ignored, a trailing ".exe" is
// dropped from the file name (when it is longer than 3 bytes), and a name ending in "*"
// matches every file name starting with the rest. A name that is empty or not valid UTF-8
// never matches, so "X64SC.EXE" matches x64sc and "linapple-pie" matches linapple*.
bool executableFileNameMatches(std::string_view fileName, std::span<const std::string_view> names);

// The file name lower-cased, without a trailing ".exe" (when longer than 3 bytes) or else a
// trailing ".sh": the key the scan's labels are looked up by.
std::string emulatorNameKey(std::string_view fileName);

// The label a scan shows for an executable found for `family`: "VICE" for the VICE machines,
// "Stella" for stella on atari2600, the emulator's own name for those the studio knows
// ("MAME", "FCEUX", "Nestopia UE", ...), else the file name as it is on disk, or "emulator"
// when the path has no file name or it is not valid UTF-8.
std::string detectedEmulatorLabel(std::string_view family, std::optional<std::string_view> fileName);

}  // namespace marrow::core
