/*
 * Checks what is needed to start a game in MAME: the driver and media for a target, the ROM set
 * messages, and the Lua scripts that put a program straight into memory. A Spectrum tape is
 * reduced to a load address, its bytes and a trampoline address, and the two addresses go into the
 * script. A ZX81 file is tested for being injectable, and its script uses fixed addresses. The
 * helpers at the top build tape blocks in memory, so the tests need no tape files.
 */
#include <gtest/gtest.h>

#include "marrow/core/emulators/mame_adapter.hpp"

using namespace marrow::core;

namespace {

// Low byte first: 6912 is 0x1B00 and becomes 00 1B. The value must fit in 16 bits, as the cast
// drops higher ones.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A tape block: length, then the block (flag first; a checksum byte is appended to data).
std::string block(std::string body) { return le16(static_cast<unsigned>(body.size())) + body; }

// The block is 19 bytes: flag 0, type 3, a name padded to ten characters, length, start, one more
// number and the checksum. Dropping a space from the name would shift the length and start fields.
std::string codeHeader(unsigned length, unsigned start) {
  // A plain literal would end at the zero, so the flag byte is made from a count and a character.
  std::string h(1, '\0');
  h += '\x03';
  h += "game      ";
  h += le16(length) + le16(start) + le16(32768);
  h += '\x00';  // checksum
  return block(h);
}

// The last zero fills the checksum's place and is not computed, so a reader that verified
// checksums would refuse these tapes. The block length is the data size plus two.
std::string dataBlock(const std::string& bytes) { return block("\xFF" + bytes + std::string(1, '\0')); }

std::string basicHeader() {
  std::string h(1, '\0');
  h += '\x00';  // a BASIC program, not code
  h += "loader    " + le16(20) + le16(10) + le16(20) + '\x00';
  return block(h);
}

}  // namespace

TEST(MameAdapter, DriversAndMedia) {
  // The last value is what must be typed once the media is mounted; null means nothing. Case and
  // the dotted suffix are ignored, so AmstradCPC.6128 finds cpc6128. The mega65 row shows that
  // driver and media fall back separately, to spectrum and cart.
  const std::tuple<std::string_view, std::string_view, std::string_view, std::optional<std::string_view>> cases[] = {
      {"msx", "hx10", "cart", std::nullopt},
      {"sms", "sms", "cart", std::nullopt},
      {"zx81", "zx81", "cass", "LOAD \"\""},
      {"coco", "coco", "cart", std::nullopt},
      {"gameboy", "gameboy", "cart", std::nullopt},
      {"gamegear", "gamegear", "cart", std::nullopt},
      {"aquarius", "aquarius", "cart1", std::nullopt},
      {"astrocade", "astrocde", "cart", std::nullopt},
      {"AmstradCPC.6128", "cpc6128", "flop1", "RUN\"DISC"},
      {"colecovision", "coleco", "cart", std::nullopt},
      {"zxspectrum", "spectrum", "cass", "LOAD \"\""},
      {"mega65", "spectrum", "cart", std::nullopt},
  };
  for (const auto& [target, driver, media, command] : cases) {
    EXPECT_EQ(mameDriver(target), driver) << target;
    EXPECT_EQ(mameMedia(target).media, media) << target;
    EXPECT_EQ(mameMedia(target).command, command) << target;
  }
}

TEST(MameAdapter, RequiredRomNames) {
  // A blank line does not end the table, leading spaces are dropped, and a row without a CRC still
  // gives its name.
  const std::string listing =
      "ROMs required for driver \"zx81\".\n"
      "Name                                   Size Checksum\n"
      "zx81.rom                               8192 CRC(4b1dd6eb) SHA1(7b1f2e)\n"
      "\n"
      "  zx81a.rom                            8192 CRC(4b1dd6eb) SHA1(7b1f2e)\n"
      "ROMs required for device \"zx81_cass\".\n"
      "Name                                   Size Checksum\n"
      "zx81b.rom                              8192 BAD_DUMP\n";
  EXPECT_EQ(mameRequiredRomNames(listing),
            (std::vector<std::string>{"zx81.rom", "zx81a.rom", "Name", "zx81b.rom"}));
  // Without a column heading nothing is collected.
  EXPECT_TRUE(mameRequiredRomNames("no table here\n").empty());
  EXPECT_TRUE(mameRequiredRomNames("").empty());
}

TEST(MameAdapter, RomCheckSentences) {
  // A null ROM folder leaves the last part empty but keeps its separator; another folder gives
  // another key.
  EXPECT_EQ(mameRomSetKey("/usr/games/mame", "spectrum", std::nullopt), "/usr/games/mame\x1Fspectrum\x1F");
  EXPECT_EQ(mameRomSetKey("/m", "zx81", "/roms"), "/m\x1Fzx81\x1F/roms");
  EXPECT_EQ(mameMissingSetMessage("zx81", "/roms", "zx81.rom"),
            "MAME has no zx81 ROM set, so it would exit without opening a window. Put one in /roms as "
            "zx81.zip. The first ROM MAME lists for this machine is zx81.rom; the rest of `mame zx81 "
            "-listroms` are alternative ROMs for other variants of the same machine, which are not "
            "needed and are chosen with -bios.");
  // Without a first ROM name, the part about alternative ROMs is dropped.
  EXPECT_EQ(mameMissingSetMessage("coleco", "/r", std::nullopt),
            "MAME has no coleco ROM set, so it would exit without opening a window. Put one in /r as "
            "coleco.zip.");
  EXPECT_EQ(mameSetNotFoundMessage("spectrum"),
            "MAME cannot find a spectrum ROM set anywhere it looks, so it would exit without opening a "
            "window. Set the **MAME ROM folder** in Toolchain settings, or point MAME's own rompath at "
            "the ROMs.");
  EXPECT_EQ(mameChecksumWarning("spectrum", "/r"),
            "MAME found a file in the spectrum ROM set that does not match what it expects, which can "
            "mean a wrong or damaged ROM. The machine may still run. The set is in /r.");
  EXPECT_TRUE(mameChecksumWarning("spectrum", std::nullopt).ends_with("may still run."));
}

TEST(MameAdapter, SpectrumTapeCode) {
  // 16384 + 6912 is 23296, already 91 pages of 256, so rounding up adds nothing here.
  const std::string screen(6912, '\x55');
  // BASIC loader, then the code header and its data: load 6912 bytes at 16384.
  auto code = spectrumTapeCode(basicHeader() + dataBlock(std::string(20, 'b')) +
                               codeHeader(6912, 16384) + dataBlock(screen));
  // Stops the test on a null result, because the lines below dereference it.
  ASSERT_TRUE(code);
  EXPECT_EQ(code->loadAddress, 16384);
  EXPECT_EQ(code->trampoline, 23296u);  // 16384 + 6912 rounded up to 256
  EXPECT_EQ(code->bytes, screen);

  // Data longer than the header says is cut; an exact page end stays where it is.
  code = spectrumTapeCode(codeHeader(256, 32768) + dataBlock(std::string(300, 'x')));
  ASSERT_TRUE(code);
  EXPECT_EQ(code->bytes.size(), 256u);
  EXPECT_EQ(code->trampoline, 33024u);
  // Only the first code block counts.
  code = spectrumTapeCode(codeHeader(1, 40000) + dataBlock("A") + codeHeader(1, 50000) + dataBlock("B"));
  ASSERT_TRUE(code);
  EXPECT_EQ(code->loadAddress, 40000);
  EXPECT_EQ(code->bytes, "A");

  // Data must directly follow its header, so a BASIC header in between cancels the code header. In
  // the "flag only" row the 0x01 counts as the checksum, which leaves no data. 65281 + 1 fits in
  // memory but rounds up to 65536, leaving no address for the trampoline, so code may end at 65280
  // at the latest.
  const std::pair<const char*, std::string> none[] = {
      {"empty tape", ""},
      {"data without a header", dataBlock("abc")},
      {"header without data", codeHeader(3, 30000)},
      {"a block between header and data", codeHeader(3, 30000) + basicHeader() + dataBlock("abc")},
      {"empty data", codeHeader(3, 30000) + block("\xFF")},
      {"flag only, no checksum", codeHeader(3, 30000) + block("\xFF\x01")},
      {"ends past 65535", codeHeader(1000, 65000) + dataBlock(std::string(1000, 'z'))},
      {"rounds up to 65536", codeHeader(1, 65281) + dataBlock("z")},
      {"truncated data block", codeHeader(100, 30000) + (dataBlock(std::string(100, 'q'))).substr(0, 50)},
      {"a zero length stops the walk", block("") + codeHeader(1, 30000) + dataBlock("z")},
      {"one stray byte", "\x05"},
  };
  for (const auto& [what, tape] : none) EXPECT_EQ(spectrumTapeCode(tape), std::nullopt) << what;
  // A truncated tail after a whole code block does not matter.
  code = spectrumTapeCode(codeHeader(2, 30000) + dataBlock("ok") + "\x40\x00\xFF");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->bytes, "ok");
}

TEST(MameAdapter, Zx81Programs) {
  // Offset 930 is the byte that lands on the entry point used by the script: 17323 - 16393 = 930.
  // A file therefore needs at least 931 bytes.
  std::string p(931, '\0');
  EXPECT_FALSE(isInjectableZx81Program(p));
  p[930] = '\xCD';
  EXPECT_TRUE(isInjectableZx81Program(p));
  EXPECT_FALSE(isInjectableZx81Program(p.substr(0, 930)));
}

TEST(MameAdapter, LongStringsCannotBeLeftEarly) {
  // The literal takes the fewest = signs whose closer is not met early. The text with ]=]]==]
  // holds the closers for none, one and two, so it needs three. A final ] counts too: after x] a
  // plain ]] would close one character early.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/tmp/a/program.bin", "[[/tmp/a/program.bin]]"},
      {"/tmp/x]]y", "[=[/tmp/x]]y]=]"},
      {"/tmp/x]", "[=[/tmp/x]]=]"},
      {"/tmp/x]=]]==]y", "[===[/tmp/x]=]]==]y]===]"},
      {"/tmp/x]=", "[[/tmp/x]=]]"},
      {"/tmp/x]=]", "[==[/tmp/x]=]]==]"},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(luaLongString(text), literal) << text;
}

TEST(MameAdapter, SpectrumScript) {
  // The addresses are those found for the screen tape above; backslashes in the path become
  // forward slashes.
  const std::string s = mameInjectionScript("C:\\Temp\\marrowstudio-mame-7\\program.bin", 16384, 23296);
  EXPECT_TRUE(s.starts_with(
      "-- Written by Marrow Studio for one run.\n"
      "--\n"
      "-- The tape this build produces cannot be started by typing at the machine,\n"
      "-- which MAME cannot do for a ZX Spectrum, so the code is put where the tape's\n"
      "-- BASIC loader would have put it and entered the way RANDOMIZE USR enters it.\n"
      "local path        = [[C:/Temp/marrowstudio-mame-7/program.bin]]\n"
      "local load_addr   = 16384\n"
      "local trampoline  = 23296\n"
      "local boot_frames = 150\n"
      "\n"
      "local frames, done = 0, false\n"
      "emu.register_frame_done(function()\n"))
      << s;
  // Fragments are searched for one by one, so their order is not checked. The copy uses i - 1
  // because Lua counts bytes from 1. The trampoline address goes on the stack, so a RET from the
  // program lands on the two-byte loop, where 0xFE is -2, a jump back to itself.
  for (const char* part : {"manager.machine.devices[\":maincpu\"]", "cpu.spaces[\"program\"]",
                           "io.open(path, \"rb\")", "print(\"Marrow Studio: cannot read \" .. path)",
                           "mem:write_u8(load_addr + i - 1, data:byte(i))",
                           "  -- jr $, so a program that returns stops somewhere harmless rather than\n"
                           "  -- running on into whatever the stack happened to hold.\n"
                           "  mem:write_u8(trampoline, 0x18)\n  mem:write_u8(trampoline + 1, 0xFE)\n",
                           "  -- RAMTOP first, as the loader's CLEAR sets it. Without it BASIC treats the\n"
                           "  -- program's own bytes as free memory and writes variables over them.\n"
                           "  local sp = load_addr - 2\n  mem:write_u16(0x5CB2, load_addr - 1)\n"
                           "  mem:write_u16(sp, trampoline)\n  cpu.state[\"SP\"].value = sp\n"
                           "  cpu.state[\"PC\"].value = load_addr\n",
                           "end, \"marrowstudio\")\n"}) {
    EXPECT_NE(s.find(part), std::string::npos) << part;
  }
}

TEST(MameAdapter, Zx81Script) {
  // Holds both ]] and a backslash, so conversion and quoting are tested together.
  const std::string s = zx81InjectionScript("/tmp/x]]..\\program.bin");
  EXPECT_TRUE(s.starts_with(
      "-- Written by Marrow Studio for one run.\n"
      "--\n"
      "-- A ZX-81 cannot be typed into any more than a Spectrum can, so the .p - which\n"
      "-- is the machine's RAM rather than a tape - is written back where it came from\n"
      "-- and entered at the entry its target documents.\n"
      "local path        = [=[/tmp/x]]../program.bin]=]\n"
      "local image_base  = 16393\n"
      "local entry       = 17323\n"
      "local boot_frames = 150\n\n"))
      << s;
  EXPECT_NE(s.find("mem:write_u8(image_base + i - 1, data:byte(i))\n"
                   "  end\n"
                   "  -- The stack is left where the ROM put it. The image's own STKEND is below the\n"
                   "  -- display file and would give the program almost no room.\n"
                   "  cpu.state[\"PC\"].value = entry\n"),
            std::string::npos);
  // Unlike the Spectrum script, this one must leave the stack pointer alone.
  EXPECT_EQ(s.find("\"SP\""), std::string::npos);
}
