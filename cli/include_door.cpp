// include: the generated include that a workshop's default export writes for a saved asset.
#include <filesystem>
#include <iostream>

#include "door.hpp"

namespace door {
namespace {

// Every area's asset kinds, in the order the "not an asset" message names them.
std::vector<IncludeDoor> allDoors() {
  // The order also settles precedence: include takes the first door with a matching suffix. The
  // elements of the braced list are const, so the doors are copied out.
  std::vector<IncludeDoor> doors;
  for (auto&& area : {spriteIncludeDoors(), sidIncludeDoors(), charsetIncludeDoors(), soundIncludeDoors(), machineSpriteIncludeDoors(), tilemapIncludeDoors(), musicPlayerIncludeDoors()})
    for (auto& d : area) doors.push_back(d);
  return doors;
}

int include(const Args& a) {
  if (a.positional.size() != 1)
    throw Failure{"include takes one asset file: marrow-assets include <asset file> [-o <file.mbi>] [--target <target>]"};
  const std::string& path = a.positional[0];
  const std::string name = baseName(path);
  const auto doors = allDoors();
  for (const auto& d : doors) {
    for (const auto& suffix : d.suffixes) {
      if (!endsWithNoCase(name, suffix)) continue;
      IncludeOptions opts;
      const std::string* out = a.option("-o");
      // Without -o a name is still needed for the generated text: "ship.c64sprite.json" loses its
      // suffix and becomes "ship.mbi", though no such file is written.
      opts.includeName = out ? baseName(*out) : stemWithout(path, d.suffixes) + ".mbi";
      opts.named = out != nullptr;
      if (const std::string* t = a.option("--target")) opts.target = *t;
      if (out) opts.existing = readTextIfAny(*out);
      // Generation comes before any output, so an asset that fails to load leaves the existing
      // include and its companions untouched.
      const Generated g = d.generate(path, opts);
      // Standard output carries just the include text, so an export with companions is refused
      // before anything is printed.
      if (!out && !g.companions.empty())
        throw Failure{"This include needs " + g.companions.front().first + " beside it; give -o to write both."};
      if (!out) std::cout << g.text;
      else writeIncludeGuarded(*out, g);
      // A non-empty list implies that -o was given, by the check above, so out can be
      // dereferenced. A guard refusal throws before this point. For "song.mbi" the parent path is
      // empty, which puts the companion in the current directory.
      for (const auto& [file, bytes] : g.companions) {
        writeFile((std::filesystem::path(*out).parent_path() / file).string(), bytes.data(), bytes.size());
      }
      return 0;
    }
  }
  std::string known;
  // Three labels come out as "A, B and C". Testing for the first index first keeps a single label
  // free of "and".
  for (std::size_t i = 0; i < doors.size(); ++i)
    known += (i == 0 ? "" : i + 1 == doors.size() ? " and " : ", ") + doors[i].label;
  throw Failure{name + " is not an asset marrow-assets can export. It knows " + known + "."};
}

}  // namespace

std::vector<Command> includeCommands() {
  return {{{"include"},
           "<asset file> [-o <file.mbi>] [--target <target>]",
           "Write the generated include that the workshop's default export writes for a saved\n"
           "asset. Without -o the include goes to standard output. An existing file is replaced\n"
           "only when the overwrite guard allows it: a generated include of the same kind and\n"
           "machine. --target names the project target the export is for, where it matters.",
           {"-o", "--target"},
           include}};
}

}  // namespace door
