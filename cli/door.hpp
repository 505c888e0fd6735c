// The shared plumbing of marrow-assets: argument parsing, file reading, atomic writes, the
// overwrite guard, and the tables each area's door file contributes commands to.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// A refusal or failure: printed as it stands on standard error, exit status 1.
struct Failure {
  std::string message;
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  const std::string* option(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? nullptr : &it->second;
  }
};

// A command is named by one or more words ("include", "sid import").
struct Command {
  std::vector<std::string> words;
  std::string usage;  // the arguments after the words
  std::string help;   // what it does, wrapped to the help page's width
  std::vector<std::string> valued;  // options that take a value
  int (*run)(const Args&);
};

// What `include` writes for one asset file.
struct Generated {
  std::string kind, target, text;
  // Files written beside the include once the guard lets it through (a song's sample bank).
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> companions = {};
};

struct IncludeOptions {
  std::string includeName;            // the -o file's name, or the default
  bool named = false;                 // the name came from -o
  std::optional<std::string> target;  // --target, where the export depends on it
  std::optional<std::string> existing;  // the text of the -o file it replaces, when readable
};

// One asset kind the `include` command can export.
struct IncludeDoor {
  std::vector<std::string> suffixes;  // lower case, matched case-insensitively
  std::string label;                  // named in the "not an asset" message
  Generated (*generate)(const std::string& path, const IncludeOptions&);
};

std::vector<std::uint8_t> readBytes(const std::string& path);
std::string readText(const std::string& path);
std::optional<std::string> readTextIfAny(const std::string& path);
// Replaces a file whole: a temporary beside it, then a rename.
void writeFile(const std::string& path, const void* data, std::size_t size);
void writeText(const std::string& path, const std::string& text);
// Writes to -o when given (else standard output).
void writeOutput(const Args& a, const std::string& text);
// Writes an include through the overwrite guard: replaced only when it is generated output of
// the same kind (and machine, where one is named).
void writeIncludeGuarded(const std::string& path, const Generated& g);

std::string baseName(const std::string& path);
bool endsWithNoCase(std::string_view s, std::string_view suffix);
// The file name without the first of the suffixes it ends with.
std::string stemWithout(const std::string& path, const std::vector<std::string>& suffixes);

// Each area's door file.
std::vector<Command> sidCommands();
std::vector<Command> musicCommands();
std::vector<Command> includeCommands();
std::vector<IncludeDoor> spriteIncludeDoors();
std::vector<IncludeDoor> machineSpriteIncludeDoors();
std::vector<IncludeDoor> sidIncludeDoors();
std::vector<IncludeDoor> tilemapIncludeDoors();
std::vector<Command> charsetCommands();
std::vector<IncludeDoor> charsetIncludeDoors();
std::vector<Command> soundCommands();
std::vector<IncludeDoor> soundIncludeDoors();
std::vector<Command> musicPlayerCommands();
std::vector<IncludeDoor> musicPlayerIncludeDoors();

}  // namespace door
