// Small string rules shared by the project and document areas: the front end compares names
// and paths case-insensitively the way JavaScript's toLowerCase() does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marrow::core::project {

// Lower-cases ASCII and the one-to-one mappings of Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals. Other characters (and the few whose lower case is longer, like U+0130)
// stay as they are, which keeps the length of the UTF-8 text unchanged for ASCII input.
std::string lowerCase(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
bool endsWithIgnoreCase(std::string_view text, std::string_view lowerSuffix);
std::string replaceAll(std::string text, char from, char to);
// Trims the white space JavaScript's trim() removes within ASCII, plus no-break space.
std::string trim(std::string_view text);
// The lines of a text split at "\n", each without a trailing "\r"; a final line feed leaves an
// empty last line, as an editor shows it.
std::vector<std::string_view> splitLines(std::string_view text);
// A name as a file stem: lower-case ASCII letters and digits, every run of anything else one
// "-" between them; `fallback` when nothing is left.
std::string slug(std::string_view name, std::string_view fallback);

}  // namespace marrow::core::project
