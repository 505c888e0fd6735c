// Project search: a literal text in the project's saved source and text files, answered per
// file as the matching lines with their character positions, with caps that keep the answer
// small enough for the search panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_table.hpp"

namespace marrow::backend::files {

struct SearchMatch {
  std::uint32_t line = 0;    // from 1
  std::uint32_t column = 0;  // from 1, in Unicode scalar values
  std::uint32_t length = 0;  // the query's length in characters
  std::uint32_t count = 0;   // non-overlapping matches on the line
  std::string text;          // trailing white space removed, at most 400 characters
};

struct SearchFile {
  std::string path;  // relative to the project folder, "/"-separated, lossy UTF-8
  std::vector<SearchMatch> matches;
};

struct SearchResult {
  std::vector<SearchFile> files;
  std::uint32_t total = 0;
  bool truncated = false;
};

inline constexpr std::uint64_t kSearchMaxFileBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kSearchMaxLinesPerFile = 200;
inline constexpr std::uint32_t kSearchMaxTotalLines = 2000;
inline constexpr std::size_t kSearchMaxTextChars = 400;

// The candidate files below `folder`, sorted component by component: dot-entries are never
// entered, links are followed (a link back to a folder on the current path is not), and only
// files whose extension, lower-cased, is in `extensions` (already normalised) are kept.
// Throws CommandError with the path and the system's message when a folder cannot be read.
std::vector<std::string> collectSearchFiles(const std::string& folder,
                                            const std::vector<std::string>& extensions);

SearchResult searchProjectFiles(const std::string& projectPath, const std::string& query,
                                bool matchCase, const std::vector<std::string>& extensions);

Json searchResultJson(const SearchResult& result);

void registerSearchCommands(CommandTable& table);

}  // namespace marrow::backend::files
