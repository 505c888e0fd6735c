// Checks on a source's text that need no compiler: the live check behind the editor's
// squiggles and the note about an empty MAIN after a build. Both take the text with block
// comments already blanked (the language area's blanking keeps lines and columns in place).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/build/problems.hpp"

namespace marrow::core::build {

inline constexpr std::string_view kDimTypeMessage =
    "DIM declarations need a type. Add AS U8, AS I16, AS STRING, or another supported type.";

// One error per DIM line without a whole word AS; columns count UTF-16 code units, as the
// editor does. `filePath` (when given) is set on each, with its file name.
std::vector<Diagnostic> liveProblems(std::string_view blankedText,
                                     const std::optional<std::string>& filePath);

// The note when the first PROC or FUNCTION MAIN is followed directly by its end, or none.
std::optional<std::string> emptyMainNote(std::string_view blankedText, std::string_view fileName);

}  // namespace marrow::core::build
