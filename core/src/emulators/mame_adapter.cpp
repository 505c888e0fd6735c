/*
 * Holds what is needed to run a build in MAME: the driver and media for a target, the reading of
 * MAME's ROM listing and output, and the Lua scripts that place a program straight into memory.
 * For a Spectrum, spectrumTapeCode takes the code out of the tape and supplies the load address
 * and trampoline that mameInjectionScript needs. For a ZX81, isInjectableZx81Program tests the
 * file before zx81InjectionScript is worth using. Both scripts share one frame hook, so their
 * variable names have to agree with it.
 */
#include "marrow/core/emulators/mame_adapter.hpp"

#include "marrow/core/emulators/emulator_names.hpp"

namespace marrow::core {
namespace {

// The caller must make sure that at and at + 1 are inside bytes. The unsigned casts keep a byte
// such as 0xFF from sign-extending into the other half.
std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::string forwardSlashes(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// The frame hook both scripts share: count frames, then once, after boot, read the program.
constexpr std::string_view kFrameHookStart = R"(local frames, done = 0, false
emu.register_frame_done(function()
  if done then return end
  frames = frames + 1
  if frames < boot_frames then return end
  done = true
  local cpu = manager.machine.devices[":maincpu"]
  local mem = cpu.spaces["program"]
  local file = io.open(path, "rb")
  if not file then
    print("Marrow Studio: cannot read " .. path)
    return
  end
  local data = file:read("*a")
  file:close()
)";

// Closes the function opened in kFrameHookStart and names the hook. A script body therefore has to
// sit between the two pieces.
constexpr std::string_view kFrameHookEnd = "end, \"marrowstudio\")\n";

}  // namespace

std::string_view mameDriver(std::string_view target) {
  const std::string family = emulatorTargetFamily(target);
  if (family == "msx") return "hx10";
  if (family == "sms") return "sms";
  if (family == "zx81") return "zx81";
  if (family == "coco") return "coco";
  if (family == "gameboy") return "gameboy";
  if (family == "gamegear") return "gamegear";
  if (family == "aquarius") return "aquarius";
  if (family == "astrocade") return "astrocde";
  if (family == "amstradcpc") return "cpc6128";
  if (family == "colecovision") return "coleco";
  return "spectrum";
}

// The media name has no dash; emulatorArguments adds it. A command is present only where the user
// has to type something to start loading, and its absence keeps launchNote silent.
MameMedia mameMedia(std::string_view target) {
  const std::string family = emulatorTargetFamily(target);
  if (family == "zx81" || family == "zxspectrum") return {"cass", "LOAD \"\""};
  if (family == "aquarius") return {"cart1", std::nullopt};
  if (family == "amstradcpc") return {"flop1", "RUN\"DISC"};
  return {"cart", std::nullopt};
}

std::vector<std::string> mameRequiredRomNames(std::string_view listing) {
  std::vector<std::string> names;
  bool pastHeader = false;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    const std::string_view line = listing.substr(start, end - start);
    // Moves on before the tests below, so that each continue goes to the next line rather than
    // looping on this one.
    start = end + 1;
    if (!pastHeader) {
      pastHeader = line.starts_with("Name");
      continue;
    }
    const std::string_view trimmed = trimAscii(line);
    if (trimmed.empty()) continue;
    std::size_t w = 0;
    while (w < trimmed.size() && !isAsciiSpace(trimmed[w])) ++w;
    const std::string_view word = trimmed.substr(0, w);
    if (word.starts_with("ROMs")) continue;
    names.emplace_back(word);
  }
  return names;
}

// The separator keeps neighbouring parts apart: without it "ab" with "c" and "a" with "bc" would
// share a key. A missing ROM folder and an empty one do give the same key.
std::string mameRomSetKey(std::string_view mame, std::string_view driver,
                          std::optional<std::string_view> romFolder) {
  std::string key(mame);
  key += '\x1F';
  key += driver;
  key += '\x1F';
  key += romFolder.value_or("");
  return key;
}

std::string mameMissingSetMessage(std::string_view driver, std::string_view romFolder,
                                  std::optional<std::string_view> firstRom) {
  std::string s = "MAME has no " + std::string(driver) +
                  " ROM set, so it would exit without opening a window. Put one in " +
                  std::string(romFolder) + " as " + std::string(driver) + ".zip.";
  if (firstRom) {
    s += " The first ROM MAME lists for this machine is " + std::string(*firstRom) +
         "; the rest of `mame " + std::string(driver) +
         " -listroms` are alternative ROMs for other variants of the same machine, which are "
         "not needed and are chosen with -bios.";
  }
  return s;
}

std::string mameSetNotFoundMessage(std::string_view driver) {
  return "MAME cannot find a " + std::string(driver) +
         " ROM set anywhere it looks, so it would exit without opening a window. Set the **MAME "
         "ROM folder** in Toolchain settings, or point MAME's own rompath at the ROMs.";
}

std::string mameChecksumWarning(std::string_view driver, std::optional<std::string_view> romFolder) {
  std::string s = "MAME found a file in the " + std::string(driver) +
                  " ROM set that does not match what it expects, which can mean a wrong or "
                  "damaged ROM. The machine may still run.";
  if (romFolder) s += " The set is in " + std::string(*romFolder) + ".";
  return s;
}

bool mameOutputSaysNotFound(std::string_view output) {
  return output.find("not found!") != std::string_view::npos;
}

bool mameOutputSaysChecksum(std::string_view output) {
  return output.find("CHECKSUM") != std::string_view::npos;
}

// Walks the tape block by block, each a two-byte length and then that many bytes, and returns the
// first code block that directly follows its header. An empty or truncated block ends the search.
std::optional<SpectrumTapeCode> spectrumTapeCode(std::string_view tape) {
  struct Header {
    std::uint16_t length;
    std::uint16_t start;
  };
  std::optional<Header> pending;
  std::size_t pos = 0;
  // pos never passes the end of the tape, so this unsigned subtraction can't wrap.
  while (tape.size() - pos >= 2) {
    const std::size_t length = le16(tape, pos);
    if (length == 0 || length > tape.size() - pos - 2) break;
    const std::string_view block = tape.substr(pos + 2, length);
    pos += 2 + length;
    const auto flag = static_cast<unsigned char>(block[0]);
    std::optional<Header> header;
    // Type 3 marks a code header. The length test covers the reads at offsets 12 to 15.
    if (flag == 0x00 && length >= 18 && block[1] == 3) {
      header = Header{le16(block, 12), le16(block, 14)};
    } else if (flag == 0xFF && pending) {
      // Drops the flag byte in front and the checksum byte at the end, then cuts the data to the
      // length its header announced.
      std::string_view data = length >= 2 ? block.substr(1, length - 2) : std::string_view{};
      if (data.size() > pending->length) data = data.substr(0, pending->length);
      if (data.empty()) return std::nullopt;
      const std::uint32_t end = std::uint32_t{pending->start} + static_cast<std::uint32_t>(data.size());
      // Rounds the end up to a 256-byte boundary so the trampoline lies past the code. Start 32768
      // with 100 bytes ends at 32868 and gives 33024; start 65000 with 500 bytes gives 65536,
      // which is outside memory and is refused.
      const std::uint32_t trampoline = (end + 255u) / 256u * 256u;
      if (trampoline >= 65536u) return std::nullopt;
      return SpectrumTapeCode{pending->start, trampoline, std::string(data)};
    }
    // Replaced on each pass, also by nothing, so a code header counts only for the very next
    // block.
    pending = header;
  }
  return std::nullopt;
}

bool isInjectableZx81Program(std::string_view program) {
  // The size test must come first, since offset 930 exists only from 931 bytes up.
  return program.size() >= 931 && static_cast<unsigned char>(program[930]) == 0xCD;
}

// Quotes text for Lua without escapes by adding equals signs until the closing bracket first
// occurs at the very end. Searching text and bracket together also catches a text ending in "]":
// "a]" fails at level 0 and becomes "[=[a]]=]".
std::string luaLongString(std::string_view text) {
  for (std::size_t level = 0;; ++level) {
    const std::string equals(level, '=');
    const std::string close = "]" + equals + "]";
    const std::string body = std::string(text) + close;
    if (body.find(close) == text.size()) return "[" + equals + "[" + body;
  }
}

std::string mameInjectionScript(std::string_view programPath, std::uint16_t loadAddress,
                                std::uint32_t trampoline) {
  std::string s =
      "-- Written by Marrow Studio for one run.\n"
      "--\n"
      "-- The tape this build produces cannot be started by typing at the machine,\n"
      "-- which MAME cannot do for a ZX Spectrum, so the code is put where the tape's\n"
      "-- BASIC loader would have put it and entered the way RANDOMIZE USR enters it.\n";
  // The shared hook reads path and boot_frames, so these locals have to be written before it.
  s += "local path        = " + luaLongString(forwardSlashes(programPath)) + "\n";
  s += "local load_addr   = " + std::to_string(loadAddress) + "\n";
  s += "local trampoline  = " + std::to_string(trampoline) + "\n";
  s += "local boot_frames = " + std::to_string(kMameBootFrames) + "\n\n";
  s += kFrameHookStart;
  // The trampoline address is stored as a return address just below the code. With load address
  // 32768, RAMTOP becomes 32767 and SP 32766, so a final RET lands on the endless jump. PC is set
  // last, when memory and stack are ready.
  s += R"(  for i = 1, #data do
    mem:write_u8(load_addr + i - 1, data:byte(i))
  end
  -- jr $, so a program that returns stops somewhere harmless rather than
  -- running on into whatever the stack happened to hold.
  mem:write_u8(trampoline, 0x18)
  mem:write_u8(trampoline + 1, 0xFE)
  -- RAMTOP first, as the loader's CLEAR sets it. Without it BASIC treats the
  -- program's own bytes as free memory and writes variables over them.
  local sp = load_addr - 2
  mem:write_u16(0x5CB2, load_addr - 1)
  mem:write_u16(sp, trampoline)
  cpu.state["SP"].value = sp
  cpu.state["PC"].value = load_addr
)";
  s += kFrameHookEnd;
  return s;
}

std::string zx81InjectionScript(std::string_view programPath) {
  std::string s =
      "-- Written by Marrow Studio for one run.\n"
      "--\n"
      "-- A ZX-81 cannot be typed into any more than a Spectrum can, so the .p - which\n"
      "-- is the machine's RAM rather than a tape - is written back where it came from\n"
      "-- and entered at the entry its target documents.\n";
  s += "local path        = " + luaLongString(forwardSlashes(programPath)) + "\n";
  s += "local image_base  = " + std::to_string(kZx81ImageBase) + "\n";
  s += "local entry       = " + std::to_string(kZx81Entry) + "\n";
  s += "local boot_frames = " + std::to_string(kMameBootFrames) + "\n\n";
  s += kFrameHookStart;
  // The image is copied over RAM only after the boot frames, so the ROM's start-up can't overwrite
  // it.
  s += R"(  for i = 1, #data do
    mem:write_u8(image_base + i - 1, data:byte(i))
  end
  -- The stack is left where the ROM put it. The image's own STKEND is below the
  -- display file and would give the program almost no room.
  cpu.state["PC"].value = entry
)";
  s += kFrameHookEnd;
  return s;
}

}  // namespace marrow::core
