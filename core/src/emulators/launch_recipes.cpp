/*
 * Decides how each emulator is started and what the user is told about it. emulatorArguments turns
 * a LaunchRecipe into the argument list, and launchNote explains the cases where those arguments
 * can't start the program by themselves. After a failed start, emulatorReportedText joins the two
 * output streams and emulatorExitedEarlyMessage builds the error around that text. Model and
 * machine helpers are shared between arguments and notes where possible, so that the message names
 * the machine actually started.
 */
#include "marrow/core/emulators/launch_recipes.hpp"

#include <array>

#include "marrow/core/emulators/mame_adapter.hpp"
#include "marrow/core/common/utf8.hpp"

namespace marrow::core {
namespace {

// Passes one name as a list of one, so case, .exe and a trailing star are handled as in
// executableFileNameMatches. The span points at the parameter, which lives until the call returns.
bool nameIs(std::string_view fileName, std::string_view name) {
  return executableFileNameMatches(fileName, std::span(&name, 1));
}

std::string lowerTrimmed(std::string_view target) { return asciiLower(trimAscii(target)); }

// The views point into text, which must outlive them. Empty lines are kept, but a final newline
// adds none: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

// Looks for the line where VICE prints its search path and takes the first folder of the quoted,
// colon-separated list: '/a/vice:/b/vice' gives /a/vice. The first line with that phrase decides;
// if its quotes are incomplete or the first entry is empty, the general advice is returned without
// looking further.
std::string viceRomHint(std::string_view reported) {
  const std::string fallback = "put this machine's ROM images in the folder VICE searches for system files";
  for (const std::string_view line : lines(reported)) {
    if (line.find("VICE system file search path") == std::string_view::npos) continue;
    const auto open = line.find('\'');
    if (open == std::string_view::npos) return fallback;
    const auto close = line.find('\'', open + 1);
    if (close == std::string_view::npos) return fallback;
    const std::string_view list = line.substr(open + 1, close - open - 1);
    // With no colon, find returns npos and substr keeps the whole list, so a single folder needs
    // no case of its own.
    const std::string_view first = list.substr(0, list.find(':'));
    if (first.empty()) return fallback;
    return "put this machine's ROM images in " + std::string(first);
  }
  return fallback;
}

}  // namespace

// Gives the extension in lower case for comparison with words such as "crt". A missing or
// non-UTF-8 extension becomes an empty string, which matches none of them.
std::string artifactExtension(std::string_view artifactFileName) {
  const auto ext = fileExtension(artifactFileName);
  if (!ext || !isValidUtf8(*ext)) return {};
  return asciiLower(*ext);
}

// Works on the full target id, because the family alone doesn't tell one Amiga model from another.
// launchNote quotes the same result, so a change here alters the command line and the message
// together.
std::string_view fsUaeModel(std::string_view target) {
  const std::string t = lowerTrimmed(target);
  if (t == "amiga.1200") return "A1200";
  if (t == "amiga.600") return "A600";
  return "A500";
}

std::string_view amiberryModel(std::string_view target) {
  const std::string t = lowerTrimmed(target);
  if (t == "amiga.1200") return "A1200";
  if (t == "amiga.4000") return "A4000";
  return "A500";
}

std::string_view retroVirtualMachineId(std::string_view family) {
  if (family == "msx") return "hx10";
  if (family == "sms") return "smsntsc";
  if (family == "colecovision") return "colecovisionntsc";
  if (family == "amstradcpc") return "cpc6128";
  return "zx48k";
}

std::string_view aresSystem(std::string_view family) {
  if (family == "snes") return "Super Famicom";
  if (family == "sms") return "Master System";
  if (family == "msx") return "MSX";
  if (family == "gameboy") return "Game Boy";
  if (family == "gamegear") return "Game Gear";
  if (family == "atari2600") return "Atari 2600";
  if (family == "colecovision") return "ColecoVision";
  return "Famicom";
}

// The returned list holds only the arguments, not the program itself. Options that take a value
// are pushed as two neighbouring entries, and nothing may be inserted between them.
std::vector<std::string> emulatorArguments(const LaunchRecipe& r) {
  const std::string artifact(r.artifactText);
  const std::string family = emulatorTargetFamily(r.target);
  const std::string extension = artifactExtension(pathFileName(r.artifactText).value_or(""));

  // These checks on the executable name run before the switch and return at once, so for these
  // programs r.kind has no effect.
  if (nameIs(r.emulatorFileName, "a7800")) return {"a7800", "-cart", artifact};
  if (nameIs(r.emulatorFileName, "EMU7800")) return {"-r", artifact};
  if (nameIs(r.emulatorFileName, "microM8")) {
    return {"-profile", "apple2e-en", "-fps", "60", "-launch", artifact};
  }
  if (nameIs(r.emulatorFileName, "linapple*")) return {"--autoboot", "--d1", artifact};

  std::vector<std::string> args;
  switch (r.kind) {
    case EmulatorKind::Vice:
      // This assignment replaces the whole list, so it has to come before the pushes below. A C128
      // .crt ends up as -drive8type 1571 -cartcrt followed by the file.
      if (family == "c128") args = {"-drive8type", "1571"};
      args.push_back(extension == "crt" ? "-cartcrt" : "-autostart");
      args.push_back(artifact);
      break;
    case EmulatorKind::Atari800:
      if (family == "atari5200") args.push_back("-5200");
      // The option must sit directly before the file. An atari5200 target with game.a52 gives
      // -5200 -cart game.a52, while an .xex is passed bare.
      if (extension == "car" || extension == "a52") args.push_back("-cart");
      args.push_back(artifact);
      break;
    case EmulatorKind::RetroVirtualMachine:
      // The artifact is left out because this emulator can't take a program on its command line;
      // launchNote tells the user to drag it onto the window.
      args = {"-b", std::string(retroVirtualMachineId(family))};
      break;
    case EmulatorKind::Mame: {
      args.emplace_back(mameDriver(r.target));
      // A script puts the program into memory by itself, so no media is mounted. Otherwise the
      // media name becomes an option, such as -cass or -cart, followed by the artifact.
      if (r.script) {
        args.push_back("-autoboot_script");
        args.emplace_back(*r.script);
      } else {
        args.push_back("-" + std::string(mameMedia(r.target).media));
        args.push_back(artifact);
      }
      args.push_back("-window");
      args.push_back("-skip_gameinfo");
      if (family == "zx81") {
        args.push_back("-bios");
        args.push_back("2nd");
      }
      if (r.romFolder) {
        args.push_back("-rompath");
        args.emplace_back(*r.romFolder);
      }
      break;
    }
    case EmulatorKind::XRoar:
      args = {"-default-machine", "cocous", artifact};
      break;
    case EmulatorKind::Ares:
      args = {"--system", std::string(aresSystem(family)), "--no-file-prompt", artifact};
      break;
    case EmulatorKind::BizHawk:
    case EmulatorKind::Standard:
      args = {artifact};
      break;
    case EmulatorKind::WinUae:
      // A boot disk takes the place of the executable; without one the executable itself is
      // passed.
      args = {r.bootDisk ? std::string(*r.bootDisk) : artifact};
      break;
    case EmulatorKind::FsUae:
      args = {"--amiga-model=" + std::string(fsUaeModel(r.target))};
      // With no disk the artifact is not passed at all, since FS-UAE would read it as a
      // configuration file. The machine then starts empty and launchNote says why.
      if (r.bootDisk) args.push_back("--floppy-drive-0=" + std::string(*r.bootDisk));
      break;
    case EmulatorKind::Amiberry:
      args = {"--model", std::string(amiberryModel(r.target))};
      if (r.bootDisk) {
        args.push_back("-0");
        args.emplace_back(*r.bootDisk);
        // -G skips the GUI, so it is added only when there is a disk to boot. Without a disk the
        // GUI opens, as the note in launchNote promises.
        args.push_back("-G");
      }
      break;
  }
  return args;
}

// No value means there is nothing to explain. hasBootDisk and usedScript must describe the same
// launch as the recipe's bootDisk and script, or the note will contradict what was started.
std::optional<std::string> launchNote(EmulatorKind kind, std::string_view target,
                                      std::string_view artifactDisplay, bool hasBootDisk,
                                      bool usedScript) {
  const std::string family = emulatorTargetFamily(target);
  const std::string artifact(artifactDisplay);
  switch (kind) {
    case EmulatorKind::RetroVirtualMachine: {
      std::string_view machine = "a ZX Spectrum 48K";
      if (family == "sms") machine = "a Sega Master System";
      if (family == "msx") machine = "a Toshiba HX-10 (MSX-1)";
      if (family == "colecovision") machine = "a ColecoVision";
      if (family == "amstradcpc") machine = "an Amstrad CPC 6128";
      const std::string how =
          family == "amstradcpc"
              ? "A CPC build is an AMSDOS binary by default, which it cannot load; build with "
                "@OPTION OUTPUT_TYPE disk to get a .dsk instead, then drag that onto its window."
              : "Drag " + artifact + " onto its window to load the game.";
      return "Retro Virtual Machine is booting " + std::string(machine) +
             " and cannot be given a program on the command line. " + how;
    }
    case EmulatorKind::Mame: {
      const auto command = mameMedia(target).command;
      // Only machines that need a typed command get this note. Cartridge media have no command,
      // and a script has already entered the program.
      if (usedScript || !command) return std::nullopt;
      return "MAME has " + artifact +
             " mounted, but it cannot load it for you: this machine has no keyboard MAME can type "
             "into, and MAME leaves the media stopped. Press Play and type " +
             std::string(*command) + " in MAME's window to load the game.";
    }
    case EmulatorKind::FsUae:
      if (hasBootDisk) return std::nullopt;
      return "FS-UAE cannot load an Amiga executable: it mounts disk images, and a program on its "
             "command line would be read as a configuration file. There is no .adf beside " +
             artifact + ", so it is booting " + std::string(fsUaeModel(target)) +
             " instead. Use WinUAE to run the executable, or build an Amiga disk image.";
    case EmulatorKind::Amiberry:
      if (hasBootDisk) return std::nullopt;
      return "Amiberry boots media rather than running an Amiga executable, and there is no .adf "
             "beside " +
             artifact + ". It is opening its GUI on " + std::string(amiberryModel(target)) +
             " instead. Use WinUAE to run the executable, or build an Amiga disk image.";
    default:
      return std::nullopt;
  }
}

// Puts error output before standard output. A blank stream adds no separator, and the result is
// trimmed, so an empty result reliably means that nothing was reported.
std::string emulatorReportedText(std::string_view standardError, std::string_view standardOutput) {
  std::string text(standardError);
  if (!trimAscii(standardOutput).empty()) {
    if (!trimAscii(standardError).empty()) text += "\n";
    text += standardOutput;
  }
  return std::string(trimAscii(text));
}

std::string emulatorExitedEarlyMessage(std::string_view name, std::string_view emulatorPath,
                                       EmulatorKind kind, std::string_view status,
                                       std::string_view reported) {
  // Either the initialization message alone is enough, or "Couldn't load" and "ROM" must both
  // occur, though not necessarily on the same line. For other emulators the same words lead to the
  // general message.
  const bool viceRoms =
      kind == EmulatorKind::Vice &&
      (reported.find("Machine initialization failed") != std::string_view::npos ||
       (reported.find("Couldn't load") != std::string_view::npos &&
        reported.find("ROM") != std::string_view::npos));
  std::string s;
  if (viceRoms) {
    s = std::string(name) + " started but exited immediately (" + std::string(status) +
        ") because VICE could not load the ROM images for this machine, so no emulator window "
        "appeared. The VICE packages on Linux and BSD are built without them, so they have to be "
        "supplied: " +
        viceRomHint(reported) +
        ", in the folder named after the machine (C64, C128, PLUS4 or VIC20), then run again.";
  } else {
    s = std::string(name) + " started but exited immediately (" + std::string(status) +
        "), so no emulator window appeared. Check whether this emulator is already running - "
        "several of them refuse to open a second window and hand the file to the running copy "
        "instead - and check that " +
        std::string(emulatorPath) + " is the build it is named after with the studio's Run.";
  }
  if (!reported.empty()) {
    const auto all = lines(reported);
    // Keeps the last six lines. Ten lines start at index 4; six or fewer start at 0, and the
    // comparison prevents the unsigned subtraction from wrapping.
    const std::size_t from = all.size() > 6 ? all.size() - 6 : 0;
    s += "\nIt reported:\n";
    for (std::size_t i = from; i < all.size(); ++i) {
      if (i > from) s += "\n";
      s += all[i];
    }
  }
  return s;
}

std::string noEmulatorFoundMessage(std::string_view target, std::string_view hints) {
  return "No emulator was found for " + std::string(target) + ". Choose an emulators folder containing " +
         std::string(hints) + " in Toolchain settings.";
}

std::string noAdapterMessage(std::string_view target) {
  return "No emulator adapter is available for target " + std::string(target) +
         " yet. Choose an emulator folder or add an adapter for this target.";
}

}  // namespace marrow::core
