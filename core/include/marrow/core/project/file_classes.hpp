// How files enter a project: the class a file name falls in, the folder and manifest list it
// goes to, the sprite kind it opens as, the routes of a drag, and the per-file plan of an
// import. Pure string rules; the front end carries the plan out through the back end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core::project {

enum class FileClass { Sprite, Charset, TileMap, ShapeSet, Sound, Music, Source, Other };

struct FileClassInfo {
  FileClass cls;
  std::string name;    // "sprite", "charset", "tilemap", "shapes", "sound", "music", "source", "other"
  std::string folder;  // destination folder, "" for the project folder
  std::string list;    // manifest asset list, "" for none
};

// By file name, case-insensitively, in the order the classes are tested.
FileClassInfo classifyFile(std::string_view path);
// .mod, .wav, .8svx, .svx: read into the Music Workshop.
bool isModuleOrSample(std::string_view path);
// .sid, .sng, .mid, .midi: the SID Music Workshop's imports.
bool isSidTune(std::string_view path);
// "atari7800", "atari8", "nes", "apple2" or "c64".
std::string spriteKind(std::string_view path);
// A sprite name that says no machine (.sprite, .sprite.json, .c64sprite, .c64sprite.json).
bool spriteKindIsGeneric(std::string_view path);
// Atari 8-bit tile glyphs are a "tile set" where other charsets are a "charset".
bool isAtariTileSet(std::string_view path);

// What a drag carries: the first project manifest, else the first SID tune and the first
// charset file (indices into the paths).
struct DragCandidates {
  std::optional<std::size_t> project;
  std::optional<std::size_t> tune;
  std::optional<std::size_t> charset;
};
DragCandidates dragCandidates(const std::vector<std::string>& paths);

// New File's proposed name: untitled.mbi, else the first free untitled-N.mbi; `taken` holds
// open document names and the file names of the project's files (compared case-insensitively).
std::string newFileName(const std::vector<std::string>& taken);

// One file of an import, decided before anything is written.
struct ImportStep {
  FileClassInfo info;
  bool inside = false;          // the file lies in the project folder
  std::string relativePath;     // its project-relative path when inside
  // Where it ends up (project-relative); "" when it is left where it is.
  std::string destination;
  bool copy = false;            // copied from outside with copy_project_file
  bool convert = false;         // a .64c written converted as <folder>/<name>.c64charset.json
  // A source inside the project but outside src/: the question, asked before moving.
  std::optional<std::string> moveQuestion;
  std::string moveRefused;      // the report when the move is refused
  bool replacesOnMove = false;  // the project already lists the move's target
};
ImportStep planImport(std::string_view manifestPath, std::string_view path, const std::vector<std::string>& projectFiles);

}  // namespace marrow::core::project
