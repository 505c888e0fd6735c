// The graphics workshops' includes: sprites, character sets, tile maps and shapes.
#include "door.hpp"
#include "marrow/core/graphics/c64_sprite.hpp"
#include "marrow/core/graphics/charset.hpp"
#include "marrow/core/graphics/shapes.hpp"

using namespace marrow::core;

namespace door {
namespace {

// The catch covers what core refuses in the content. A file that cannot be opened throws Failure
// from readText, which passes through with its own message.
Generated c64Sprite(const std::string& path, const IncludeOptions&) {
  try {
    auto project = assets::readSpriteProject(readText(path));
    return {"sprites", "c64", assets::spriteInclude({{baseName(path), std::move(project)}})};
  } catch (const AssetError& e) {
    throw Failure{"Could not load sprite: " + std::string(e.what())};
  }
}

// The leading dot is part of the match: "x.c64charset" does not end with ".charset", so each
// spelling needs its own entry. The same list serves to choose the door and to strip the name for
// the default include.
const std::vector<std::string> kC64CharsetSuffixes{".c64charset.json", ".c64charset", ".charset.json", ".charset"};
const std::vector<std::string> kAtariTileSuffixes{".atari8tiles.json", ".atari8tiles", ".atari8charset.json",
                                                  ".atari8charset"};

// The export dialog's defaults: the range of the side, or the one recorded in the include the
// export replaces.
Generated charset(const std::string& path, const IncludeOptions& opts, const char* failure) {
  assets::CharsetProject project;
  try {
    project = assets::readCharsetProject(readText(path));
  } catch (const AssetError& e) {
    throw Failure{std::string(failure) + e.what()};
  }
  // The side's default holds unless a range can be read from the replaced include. That text is
  // present only when -o named a readable file, so output to standard output uses the default.
  assets::GlyphRange range = assets::defaultGlyphRange(project.side);
  if (opts.existing)
    if (auto adopted = assets::includeGlyphRange(*opts.existing)) range = *adopted;
  const std::string text = assets::charsetInclude(
      project, {opts.includeName, assets::charsetAssetName(baseName(path), opts.includeName), range});
  // The machine comes from the side stored in the project, not from the file's suffix, and the
  // overwrite guard compares it with the include already there.
  return {"charset", std::string(assets::charsetTargetName(project.side)), text};
}

// The two charset doors differ only in how a load failure is worded; the rest follows from the
// project's content.
Generated c64Charset(const std::string& path, const IncludeOptions& opts) {
  return charset(path, opts, "Could not load charset: ");
}

Generated atariTiles(const std::string& path, const IncludeOptions& opts) {
  return charset(path, opts, "Could not load tile set: ");
}

// The target is the fixed word "portable" because a shape set's include is not tied to one
// machine.
Generated shapes(const std::string& path, const IncludeOptions&) {
  try {
    const auto set = assets::readShapeSet(readText(path));
    return {"shapes", "portable", assets::shapesInclude(set, baseName(path))};
  } catch (const AssetError& e) {
    throw Failure{"Could not load shape set: " + std::string(e.what())};
  }
}

// The studio's import of a character dump: decoded as standard glyphs into a C64 charset
// project of the same stem.
int charsetImport(const Args& a) {
  // The count is tested first, so positional[0] is not touched when no file was given.
  if (a.positional.size() != 1 || !endsWithNoCase(a.positional[0], ".64c"))
    throw Failure{"charset import takes one .64c file: marrow-assets charset import <file.64c> [-o <asset file>]"};
  const std::string& in = a.positional[0];
  const auto bytes = readBytes(in);
  assets::CharsetProject project;
  try {
    project = assets::charsetProjectFromDump(bytes.data(), bytes.size());
  } catch (const AssetError& e) {
    throw Failure{"Could not load charset: " + std::string(e.what())};
  }
  // Reached only after the dump has been decoded, so a refused dump leaves an existing -o file as
  // it was.
  writeOutput(a, assets::writeCharsetProject(project));
  return 0;
}

}  // namespace

std::vector<IncludeDoor> charsetIncludeDoors() {
  return {{kC64CharsetSuffixes, "C64 charset projects (.c64charset.json)", c64Charset},
          {kAtariTileSuffixes, "Atari tile projects (.atari8tiles.json, .atari8charset.json)", atariTiles},
          {{".shapes.json", ".shapes"}, "portable shape sets (.shapes.json)", shapes}};
}

// The parser refuses options missing from the valued list, so an option that charsetImport is to
// read must be named here too.
std::vector<Command> charsetCommands() {
  return {{{"charset", "import"},
           "<file.64c> [-o <asset file>]",
           "Turn a .64c character dump (a load address and eight bytes a glyph) into a C64\n"
           "charset project of standard glyphs, padded to 256. Without -o the project is\n"
           "written to standard output.",
           {"-o"},
           charsetImport}};
}

std::vector<IncludeDoor> spriteIncludeDoors() {
  return {{{".c64sprite.json", ".c64sprite", ".sprite.json", ".sprite"}, "C64 sprite projects (.c64sprite.json)", c64Sprite}};
}

}  // namespace door
