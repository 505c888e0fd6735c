// Forgiving reads of a project file's fields, for the formats that keep what they can and fall
// back to a default for the rest (sound effects, SID tunes, songs): a field that is absent,
// null or of the wrong kind reads as the fallback, and a number is held to its range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::lenient {

// The field's value unless `j` is not an object or the field is absent or null.
const Json* field(const Json& j, std::string_view key);
// A number that is neither infinite nor NaN.
bool finiteNumber(const Json* v);
std::optional<double> numberAt(const Json& j, std::string_view key);
// Rounded to the nearest whole number, then clamped.
int roundedIn(const Json& j, std::string_view key, int lo, int hi, int fallback);
double realIn(const Json& j, std::string_view key, double lo, double hi, double fallback);
std::string stringOr(const Json& j, std::string_view key, const std::string& fallback);
bool boolOr(const Json& j, std::string_view key, bool fallback);

}  // namespace marrow::core::lenient
