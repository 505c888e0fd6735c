/*
 * Sorts files into classes by name suffix and plans what an import should do with one.
 * classifyFile is the base: its class, folder and list feed dragCandidates and planImport, while
 * the smaller predicates ask narrower questions of the same lower-cased name. Nothing here opens,
 * copies or moves a file; planImport only describes the step, and its caller has to carry it out.
 * Suffixes are compared in lower case, but names put into destinations and messages keep their
 * spelling.
 */
#include "marrow/core/project/file_classes.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "marrow/core/project/project_paths.hpp"

namespace marrow::core::project {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The suffixes must be written in lower case, because the callers pass a lower-cased name.
bool endsWithAny(const std::string& name, std::initializer_list<std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view s) { return name.ends_with(s); });
}

}  // namespace

// The folder a file sits in plays no part. The result's folder is where planImport puts a new file
// of that class, and an empty one means the project root.
FileClassInfo classifyFile(std::string_view path) {
  const std::string name = lower(fileName(path));
  if (endsWithAny(name, {".sprite", ".sprite.json", ".c64sprite", ".c64sprite.json", ".nessprite", ".nessprite.json",
                         ".atari8sprite", ".atari8sprite.json", ".atari7800sprite", ".atari7800sprite.json",
                         ".apple2graphics", ".apple2graphics.json", ".apple2lores", ".apple2lores.json"}))
    return {FileClass::Sprite, "sprite", "sprites", "sprites"};
  // Tile sets count as charsets and go in the charsets list, yet their folder is "tiles", so they
  // need a row of their own.
  if (endsWithAny(name, {".atari8tiles", ".atari8tiles.json"})) return {FileClass::Charset, "charset", "tiles", "charsets"};
  if (endsWithAny(name, {".64c", ".charset", ".charset.json", ".c64charset", ".c64charset.json", ".atari8charset",
                         ".atari8charset.json"}))
    return {FileClass::Charset, "charset", "charsets", "charsets"};
  if (endsWithAny(name, {".tilemap", ".tilemap.json", ".c64tilemap", ".c64tilemap.json", ".nestilemap",
                         ".nestilemap.json", ".atari7800tilemap", ".atari7800tilemap.json"}))
    return {FileClass::TileMap, "tilemap", "tiles", "tilemaps"};
  if (endsWithAny(name, {".shapes", ".shapes.json"})) return {FileClass::ShapeSet, "shapes", "shapes", "shapes"};
  if (endsWithAny(name, {".c64sound.json", ".nessound.json", ".amigasound.json", ".c64sound", ".sound", ".sfx"}))
    return {FileClass::Sound, "sound", "sound", "sounds"};
  if (endsWithAny(name, {".marrowmusic.json", ".c64music.json", ".c64music", ".music", ".mod", ".sng", ".ftm", ".fmt",
                         ".wav", ".8svx", ".svx"}))
    return {FileClass::Music, "music", "music", "music"};
  if (endsWithAny(name, {".mbs", ".mbi", ".bas"})) return {FileClass::Source, "source", "src", ""};
  return {FileClass::Other, "other", "", ""};
}

bool isModuleOrSample(std::string_view path) {
  return endsWithAny(lower(fileName(path)), {".mod", ".wav", ".8svx", ".svx"});
}

// This cuts across the classes: classifyFile calls .sng Music, but .sid, .mid and .midi Other.
bool isSidTune(std::string_view path) { return endsWithAny(lower(fileName(path)), {".sid", ".sng", ".mid", ".midi"}); }

// The answer falls back to "c64" for any unmatched name, even one that is no sprite. Use
// spriteKindIsGeneric to tell a plain .sprite from a suffix that names its platform.
std::string spriteKind(std::string_view path) {
  const std::string name = lower(fileName(path));
  if (endsWithAny(name, {".atari7800sprite", ".atari7800sprite.json"})) return "atari7800";
  if (endsWithAny(name, {".atari8sprite", ".atari8sprite.json"})) return "atari8";
  if (endsWithAny(name, {".nessprite", ".nessprite.json"})) return "nes";
  if (name.find("apple2graphics") != std::string::npos || name.find("apple2lores") != std::string::npos) return "apple2";
  return "c64";
}

bool spriteKindIsGeneric(std::string_view path) {
  return endsWithAny(lower(fileName(path)), {".sprite", ".sprite.json", ".c64sprite", ".c64sprite.json"});
}

bool isAtariTileSet(std::string_view path) { return endsWithAny(lower(fileName(path)), {".atari8tiles", ".atari8tiles.json"}); }

// Each field holds the index of the first path that fits, so later matches are ignored.
DragCandidates dragCandidates(const std::vector<std::string>& paths) {
  DragCandidates out;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string name = lower(fileName(paths[i]));
    if (!out.project && name.ends_with(".marrow")) out.project = i;
    if (!out.tune && isSidTune(paths[i])) out.tune = i;
    if (!out.charset && classifyFile(paths[i]).cls == FileClass::Charset) out.charset = i;
  }
  // A project outranks the rest: dropping "a.mid" and "game.marrow" gives project 1 and no tune.
  if (out.project) out.tune = out.charset = std::nullopt;
  return out;
}

// Folders and case are ignored, so "src/Untitled.MBI" already takes "untitled.mbi".
std::string newFileName(const std::vector<std::string>& taken) {
  std::vector<std::string> names;
  for (const auto& t : taken) names.push_back(lower(fileName(t)));
  const auto free = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) == names.end(); };
  if (free("untitled.mbi")) return "untitled.mbi";
  // Numbering starts at 2 and the first gap wins. The loop ends because the list of taken names is
  // finite.
  for (int n = 2;; ++n) {
    std::string candidate = "untitled-" + std::to_string(n) + ".mbi";
    if (free(candidate)) return candidate;
  }
}

ImportStep planImport(std::string_view manifestPath, std::string_view path, const std::vector<std::string>& projectFiles) {
  ImportStep step;
  step.info = classifyFile(path);
  const std::string name = fileName(path);
  // With no relative path the file counts as outside the project.
  if (auto rel = relativisePath(manifestPath, path, true)) {
    step.inside = true;
    step.relativePath = *rel;
  }
  const std::string folder = step.info.folder;
  const auto into = [&](const std::string& file) { return folder.empty() ? file : folder + "/" + file; };
  const bool isSixtyFourC = lower(name).ends_with(".64c");

  if (step.info.cls == FileClass::Charset && isSixtyFourC) {
    // A .64c is always written, converted, beside its kind's other charsets.
    step.convert = true;
    // The 4 is the length of ".64c". Only the test ignores case, so "Font.64C" becomes
    // "charsets/Font.c64charset.json". This branch comes before the inside checks, so a file
    // already in the project is converted too.
    step.destination = into(name.substr(0, name.size() - 4) + ".c64charset.json");
    return step;
  }
  if (step.info.cls == FileClass::Source) {
    if (!step.inside) {
      step.copy = true;
      step.destination = into(name);
      return step;
    }
    // Source already under src/ needs nothing: the step goes back with no copy, destination or
    // question.
    if (lower(step.relativePath).starts_with("src/")) return step;
    const std::string target = "src/" + name;
    const std::string targetLower = lower(target);
    // Case is ignored, so "src/Util.mbs" counts as the file that "src/util.mbs" would replace. The
    // listed paths must be relative to the project and use forward slashes to match.
    step.replacesOnMove = std::any_of(projectFiles.begin(), projectFiles.end(),
                                      [&](const std::string& f) { return lower(f) == targetLower; });
    step.destination = target;
    // A move waits for the user's answer, so copy is not set although destination is.
    // "lib/util.mbs" would go to "src/util.mbs", losing its subfolder; moveRefused is the text for
    // a no.
    step.moveQuestion = name + " is already inside this project, at " + step.relativePath +
                        ", but project source belongs in src/.\n\n" +
                        (step.replacesOnMove ? "Move it to " + target + "? The file already there is replaced."
                                             : "Move it to " + target + "?");
    step.moveRefused = "Left " + name + " at " + step.relativePath +
                       ": source has to be under src/ to build as part of the project.";
    return step;
  }
  // Other files inside the project stay where they are, even outside their class's usual folder.
  if (!step.inside) {
    step.copy = true;
    step.destination = into(name);
  }
  return step;
}

}  // namespace marrow::core::project
