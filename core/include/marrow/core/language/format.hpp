// The casing formatter: every identifier in code upper-cased or in Proper Case, while block
// comments, string literals, `'` comments and lines starting with REM keep their text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "marrow/core/language/services.hpp"

namespace marrow::core::language {

enum class Casing { Upper, Proper };

std::string formatCasing(std::string_view text, Casing casing);

// The change as one edit over the lines that differ; none when nothing changes.
struct FormatEdit {
  Range range;
  std::string text;
};
std::optional<FormatEdit> formatEdit(std::string_view text, Casing casing);

}  // namespace marrow::core::language
