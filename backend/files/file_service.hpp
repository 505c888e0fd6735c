// The project file service: reading, saving, deleting, renaming, copying and listing the files
// of a project, with the paths exactly as the front end sends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_table.hpp"

namespace marrow::backend::files {

struct ProjectFileState {
  std::string path;        // relative to the project folder, "/"-separated, lossy UTF-8
  std::uint64_t modified;  // ms since 1970, 0 when unknown or earlier
  std::uint64_t size;
};

std::string defaultProjectsRoot();
std::string readSourceFile(const std::string& path);
std::vector<std::uint8_t> readBinaryFile(const std::string& path);
void saveFile(const std::string& path, std::string_view bytes);
void deleteProjectFile(const std::string& path);
void renameProjectFile(const std::string& path, const std::string& nextPath);
void copyProjectFile(const std::string& path, const std::string& nextPath);
// Sorted by the UTF-8 bytes of `path`.
std::vector<ProjectFileState> listProjectFileStates(const std::string& projectPath);

void registerFileCommands(CommandTable& table);

}  // namespace marrow::backend::files
