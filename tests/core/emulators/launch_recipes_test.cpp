/*
 * Checks how an emulator launch is turned into text: the argument list for a program, and the
 * sentences shown before a launch, after an early exit or when nothing can be run. A recipe of
 * file name, kind, target and artifact goes in, and an exact list of arguments comes out. The
 * notes cover launches whose arguments cannot start the game by themselves, so a changed argument
 * rule may need its note changed too.
 */
#include <gtest/gtest.h>

#include "marrow/core/emulators/launch_recipes.hpp"

using namespace marrow::core;
using K = EmulatorKind;
using Args = std::vector<std::string>;

TEST(EmulatorLaunch, ArgumentsPerNameAndKind) {
  struct Case {
    // Filled by position: file name, kind, target, artifact, then three values that a row may
    // leave at their defaults. The fifth is the .adf path in the Amiga rows, the sixth follows
    // -rompath and the seventh follows -autoboot_script.
    LaunchRecipe recipe;
    // Compared as a whole, so order and exact spelling count.
    Args args;
  };
  // Holds the fifth place open so that a MAME row can reach the ROM folder and script after it.
  const std::optional<std::string_view> none;
  // Matching ignores case, but the artifact path is passed on unchanged: CART.CRT still selects
  // -cartcrt and keeps its capitals. In the MAME row with a script, -autoboot_script takes the
  // place of the media switch, so the tape path does not appear. Retro Virtual Machine gets a
  // machine name and no path. Without an .adf, FS-UAE and Amiberry get just the model, while
  // WinUAE gets the executable itself.
  const Case cases[] = {
      {{"x128", K::Vice, "c128", "/p/game.prg"}, {"-drive8type", "1571", "-autostart", "/p/game.prg"}},
      {{"x64sc", K::Vice, "c64", "/p/cart.crt"}, {"-cartcrt", "/p/cart.crt"}},
      {{"x64sc", K::Vice, "c64.ntsc", "/p/CART.CRT"}, {"-cartcrt", "/p/CART.CRT"}},
      {{"xplus4", K::Vice, "plus4", "/p/game.prg"}, {"-autostart", "/p/game.prg"}},
      {{"atari800", K::Atari800, "atari5200", "/p/game.a52"}, {"-5200", "-cart", "/p/game.a52"}},
      {{"atari800", K::Atari800, "atari800", "/p/game.xex"}, {"/p/game.xex"}},
      {{"atari800", K::Atari800, "atari800.xe", "/p/game.CAR"}, {"-cart", "/p/game.CAR"}},
      {{"Retro Virtual Machine 2", K::RetroVirtualMachine, "amstradcpc", "/p/g.bin"}, {"-b", "cpc6128"}},
      {{"Retro Virtual Machine 2", K::RetroVirtualMachine, "msx", "/p/g.rom"}, {"-b", "hx10"}},
      {{"Retro Virtual Machine 2", K::RetroVirtualMachine, "sms", "/p/g.sms"}, {"-b", "smsntsc"}},
      {{"Retro Virtual Machine 2", K::RetroVirtualMachine, "colecovision", "/p/g"}, {"-b", "colecovisionntsc"}},
      {{"Retro Virtual Machine 2", K::RetroVirtualMachine, "zxspectrum", "/p/g.tap"}, {"-b", "zx48k"}},
      {{"mame", K::Mame, "zx81", "/p/g.p", none, "/roms", "/tmp/inject.lua"},
       {"zx81", "-autoboot_script", "/tmp/inject.lua", "-window", "-skip_gameinfo", "-bios", "2nd",
        "-rompath", "/roms"}},
      {{"mame", K::Mame, "zxspectrum", "/p/g.tap"}, {"spectrum", "-cass", "/p/g.tap", "-window", "-skip_gameinfo"}},
      {{"mame64", K::Mame, "aquarius", "/p/g.rom", none, "/r"},
       {"aquarius", "-cart1", "/p/g.rom", "-window", "-skip_gameinfo", "-rompath", "/r"}},
      {{"mame", K::Mame, "amstradcpc", "/p/g.dsk"}, {"cpc6128", "-flop1", "/p/g.dsk", "-window", "-skip_gameinfo"}},
      {{"mame", K::Mame, "astrocade", "/p/g.bin"}, {"astrocde", "-cart", "/p/g.bin", "-window", "-skip_gameinfo"}},
      {{"xroar", K::XRoar, "coco", "/p/g.bin"}, {"-default-machine", "cocous", "/p/g.bin"}},
      {{"ares", K::Ares, "gameboy", "/p/g.gb"}, {"--system", "Game Boy", "--no-file-prompt", "/p/g.gb"}},
      {{"ares", K::Ares, "snes", "/p/g.sfc"}, {"--system", "Super Famicom", "--no-file-prompt", "/p/g.sfc"}},
      {{"ares", K::Ares, "nes", "/p/g.nes"}, {"--system", "Famicom", "--no-file-prompt", "/p/g.nes"}},
      {{"ares", K::Ares, "atari2600", "/p/g.a26"}, {"--system", "Atari 2600", "--no-file-prompt", "/p/g.a26"}},
      {{"EmuHawk.exe", K::BizHawk, "nes", "/p/g.nes"}, {"/p/g.nes"}},
      {{"stella", K::Standard, "atari2600", "/p/g.bin"}, {"/p/g.bin"}},
      {{"winuae", K::WinUae, "amiga", "/p/game", "/p/game.adf"}, {"/p/game.adf"}},
      {{"winuae", K::WinUae, "amiga", "/p/game"}, {"/p/game"}},
      {{"fs-uae", K::FsUae, "amiga.600", "/p/game", "/p/game.adf"},
       {"--amiga-model=A600", "--floppy-drive-0=/p/game.adf"}},
      {{"fs-uae", K::FsUae, " Amiga.1200 ", "/p/game"}, {"--amiga-model=A1200"}},
      {{"amiberry", K::Amiberry, "amiga", "/p/game"}, {"--model", "A500"}},
      {{"amiberry", K::Amiberry, "amiga.4000", "/p/game", "/p/game.adf"},
       {"--model", "A4000", "-0", "/p/game.adf", "-G"}},
      // Fixed lines by name, whatever the kind.
      {{"a7800", K::Standard, "atari7800", "/p/g.a78"}, {"a7800", "-cart", "/p/g.a78"}},
      {{"A7800.EXE", K::Standard, "atari7800", "/p/g.bin"}, {"a7800", "-cart", "/p/g.bin"}},
      {{"EMU7800", K::Standard, "atari7800", "/p/g.a78"}, {"-r", "/p/g.a78"}},
      {{"microM8", K::Standard, "apple2", "/p/g.dsk"},
       {"-profile", "apple2e-en", "-fps", "60", "-launch", "/p/g.dsk"}},
      {{"linapple-pie", K::Standard, "apple2", "/p/g.dsk"}, {"--autoboot", "--d1", "/p/g.dsk"}},
      {{"applewin", K::Standard, "apple2", "/p/g.dsk"}, {"/p/g.dsk"}},
  };
  for (const auto& c : cases) {
    // A failed row does not stop the loop; the printed fields identify it, as rows carry no names.
    EXPECT_EQ(emulatorArguments(c.recipe), c.args)
        << c.recipe.emulatorFileName << " " << c.recipe.target << " " << c.recipe.artifactText;
  }
}

TEST(EmulatorLaunch, ExtensionsAndModels) {
  EXPECT_EQ(artifactExtension("GAME.CRT"), "crt");
  EXPECT_EQ(artifactExtension("game"), "");
  // A dot in first place does not start an extension.
  EXPECT_EQ(artifactExtension(".profile"), "");
  // One byte outside ASCII empties the whole extension instead of leaving a partial c.
  EXPECT_EQ(artifactExtension("game.c\xff"), "");
  EXPECT_EQ(fsUaeModel("amiga.600"), "A600");
  // The two model tables differ: FS-UAE drops to A500 for amiga.4000, which Amiberry maps to
  // A4000, and Amiberry drops to A500 for amiga.600.
  EXPECT_EQ(fsUaeModel("amiga.4000"), "A500");
  EXPECT_EQ(amiberryModel("AMIGA.1200"), "A1200");
  EXPECT_EQ(amiberryModel("amiga.600"), "A500");
}

TEST(EmulatorLaunch, Notes) {
  // The CPC sentence leaves out the artifact path, since its remedy is a different build; the MSX
  // one below names the file to drag.
  EXPECT_EQ(launchNote(K::RetroVirtualMachine, "amstradcpc", "/p/g.bin", false, false),
            "Retro Virtual Machine is booting an Amstrad CPC 6128 and cannot be given a program on "
            "the command line. A CPC build is an AMSDOS binary by default, which it cannot load; "
            "build with @OPTION OUTPUT_TYPE disk to get a .dsk instead, then drag that onto its window.");
  EXPECT_EQ(launchNote(K::RetroVirtualMachine, "msx", "/p/g.rom", false, false),
            "Retro Virtual Machine is booting a Toshiba HX-10 (MSX-1) and cannot be given a program "
            "on the command line. Drag /p/g.rom onto its window to load the game.");
  EXPECT_EQ(launchNote(K::Mame, "zxspectrum", "/p/g.tap", false, false),
            "MAME has /p/g.tap mounted, but it cannot load it for you: this machine has no keyboard "
            "MAME can type into, and MAME leaves the media stopped. Press Play and type LOAD \"\" in "
            "MAME's window to load the game.");
  // The last flag silences the MAME tape note, as the flag before it silences the FS-UAE note
  // further down.
  EXPECT_EQ(launchNote(K::Mame, "zxspectrum", "/p/g.tap", false, true), std::nullopt);
  // An MSX cartridge needs nothing typed, so there is nothing to tell the user.
  EXPECT_EQ(launchNote(K::Mame, "msx", "/p/g.rom", false, false), std::nullopt);
  EXPECT_NE(launchNote(K::Mame, "amstradcpc", "/p/g.dsk", false, false)->find("type RUN\"DISC in"),
            std::string::npos);
  EXPECT_EQ(launchNote(K::FsUae, "amiga.1200", "/p/game", false, false),
            "FS-UAE cannot load an Amiga executable: it mounts disk images, and a program on its "
            "command line would be read as a configuration file. There is no .adf beside /p/game, "
            "so it is booting A1200 instead. Use WinUAE to run the executable, or build an Amiga "
            "disk image.");
  EXPECT_EQ(launchNote(K::FsUae, "amiga", "/p/game", true, false), std::nullopt);
  EXPECT_EQ(launchNote(K::Amiberry, "amiga", "/p/game", false, false),
            "Amiberry boots media rather than running an Amiga executable, and there is no .adf "
            "beside /p/game. It is opening its GUI on A500 instead. Use WinUAE to run the "
            "executable, or build an Amiga disk image.");
  // MAME does give a note for zxspectrum, so a null result here comes from the kind and not from
  // the target.
  for (K k : {K::Vice, K::Atari800, K::XRoar, K::Ares, K::BizHawk, K::Standard, K::WinUae}) {
    EXPECT_EQ(launchNote(k, "zxspectrum", "/p/g", false, false), std::nullopt) << emulatorKindName(k);
  }
}

TEST(EmulatorLaunch, ReportedTextJoinsErrorThenOutput) {
  // The texts are joined by one newline and then trimmed on the outside. The error's own newline,
  // the joint and the output's leading newline survive, which makes three.
  EXPECT_EQ(emulatorReportedText("  bad rom\n", "\nloading\n"), "bad rom\n\n\nloading");
  EXPECT_EQ(emulatorReportedText("", "  only out "), "only out");
  EXPECT_EQ(emulatorReportedText(" only err ", " \n "), "only err");
  EXPECT_EQ(emulatorReportedText("", ""), "");
}

TEST(EmulatorLaunch, ExitedEarlySentences) {
  // With nothing reported, the message ends at the advice and has no "It reported:" part.
  EXPECT_EQ(emulatorExitedEarlyMessage("fceux", "/usr/games/fceux", K::Standard, "1", ""),
            "fceux started but exited immediately (1), so no emulator window appeared. Check "
            "whether this emulator is already running - several of them refuse to open a second "
            "window and hand the file to the running copy instead - and check that "
            "/usr/games/fceux is the build it is named after with the studio's Run.");
  // The report keeps the last six lines, so l1 and l2 of these eight must drop out.
  const std::string eight = "l1\nl2\r\nl3\nl4\nl5\nl6\nl7\nl8";
  const std::string m = emulatorExitedEarlyMessage("stella", "/s", K::Standard, "killed by a signal", eight);
  EXPECT_NE(m.find("(killed by a signal), so"), std::string::npos);
  EXPECT_TRUE(m.ends_with(".\nIt reported:\nl3\nl4\nl5\nl6\nl7\nl8")) << m;

  // Three lines fit under the limit, so the text is repeated whole. The search path lists two
  // folders split by a colon, and the message names the first.
  const std::string vice =
      "Loading system file `C64/kernal'.\n"
      "VICE system file search path is '/home/u/.local/share/vice/C64:/usr/share/vice/C64'.\n"
      "Machine initialization failed.";
  EXPECT_EQ(emulatorExitedEarlyMessage("x64sc", "/usr/bin/x64sc", K::Vice, "1", vice),
            "x64sc started but exited immediately (1) because VICE could not load the ROM images "
            "for this machine, so no emulator window appeared. The VICE packages on Linux and BSD "
            "are built without them, so they have to be supplied: put this machine's ROM images in "
            "/home/u/.local/share/vice/C64, in the folder named after the machine (C64, C128, PLUS4 "
            "or VIC20), then run again.\nIt reported:\n" + vice);
  // A ROM failure without a search path still gets the VICE explanation, with a general phrase in
  // place of the folder.
  const std::string noPath = "Couldn't load ROM file `kernal'";
  EXPECT_NE(emulatorExitedEarlyMessage("x64", "/x64", K::Vice, "1", noPath)
                .find("supplied: put this machine's ROM images in the folder VICE searches for "
                      "system files, in the folder"),
            std::string::npos);
  // The same text from a program that is not VICE gets the general sentence.
  EXPECT_NE(emulatorExitedEarlyMessage("x", "/x", K::Standard, "1", vice).find("(1), so no"),
            std::string::npos);
}

TEST(EmulatorLaunch, RunSentences) {
  EXPECT_EQ(noAdapterMessage("mega65"),
            "No emulator adapter is available for target mega65 yet. Choose an emulator folder or "
            "add an adapter for this target.");
  // The program names arrive already joined and are inserted unchanged.
  EXPECT_EQ(noEmulatorFoundMessage("c64", "x64sc or x64"),
            "No emulator was found for c64. Choose an emulators folder containing x64sc or x64 in "
            "Toolchain settings.");
}
