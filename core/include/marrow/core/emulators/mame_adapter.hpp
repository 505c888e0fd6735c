// MAME's side of Run as pure rules: the machine (driver) and media switch per family, reading
// `-listroms` tables, the sentences of the ROM-set check, finding the code in a Spectrum tape
// or a ZX81 program, and the Lua scripts that put a program into memory after boot (MAME
// cannot type LOAD "" for the user on these machines).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core {

// "spectrum" for zxspectrum and every family without a machine of its own.
std::string_view mameDriver(std::string_view target);

struct MameMedia {
  std::string_view media;                  // the switch without its "-": "cass", "cart1", ...
  std::optional<std::string_view> command;  // what the user types to load, when anything
};
MameMedia mameMedia(std::string_view target);

// The ROM names of a `mame <driver> -listroms` table: the first word of every line after the
// "Name" header, without blank lines and the "ROMs required for ..." lines.
std::vector<std::string> mameRequiredRomNames(std::string_view listing);

// "{MAME path}\x1F{driver}\x1F{ROM folder}": a set verified once is not verified again.
std::string mameRomSetKey(std::string_view mame, std::string_view driver,
                          std::optional<std::string_view> romFolder);

// The sentences of the ROM-set check. `firstRom` is the first name `-listroms` gave, if any.
std::string mameMissingSetMessage(std::string_view driver, std::string_view romFolder,
                                  std::optional<std::string_view> firstRom);
std::string mameSetNotFoundMessage(std::string_view driver);
std::string mameChecksumWarning(std::string_view driver, std::optional<std::string_view> romFolder);

// A failed `-verifyroms` run, judged from its standard output: without a ROM folder "not
// found!" means the set is missing everywhere MAME looks; "CHECKSUM" is worth a warning.
bool mameOutputSaysNotFound(std::string_view output);
bool mameOutputSaysChecksum(std::string_view output);

inline constexpr int kMameBootFrames = 150;
inline constexpr std::uint16_t kZx81ImageBase = 16393;  // 0x4009, where a .p file's first byte belongs
inline constexpr std::uint16_t kZx81Entry = 17323;      // 0x43AB

// The code a Spectrum tape loads: the data block after the first code header.
struct SpectrumTapeCode {
  std::uint16_t loadAddress = 0;
  std::uint32_t trampoline = 0;  // end of the code rounded up to a page: where "jr $" goes
  std::string bytes;
};
// None when the tape holds no code block, an empty one, or one whose trampoline would not fit
// below 65536. A truncated tape is read up to the last whole block.
std::optional<SpectrumTapeCode> spectrumTapeCode(std::string_view tape);

// A .p file the studio can enter directly: at least 931 bytes, and a Z80 CALL (0xCD) at offset
// 930, which lands on the documented entry 0x43AB.
bool isInjectableZx81Program(std::string_view program);

// The scripts MAME runs with -autoboot_script. The program path goes in as a Lua long string
// whose level is chosen so that no path can end it early; backslashes become "/".
std::string mameInjectionScript(std::string_view programPath, std::uint16_t loadAddress,
                                std::uint32_t trampoline);
std::string zx81InjectionScript(std::string_view programPath);

// `text` as a Lua long-bracket string literal: [[text]], or [=[text]=] and so on when the text
// holds the closing bracket of a lower level.
std::string luaLongString(std::string_view text);

}  // namespace marrow::core
