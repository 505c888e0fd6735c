// The settings record stored under "marrowstudio.tools": reading it back with its defaults,
// the older single-path fields it replaces, and the normalised highlight colour.
#pragma once

#include <optional>
#include <string>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::shell {

inline constexpr double kMinUiScale = 0.85;
inline constexpr double kMaxUiScale = 1.6;

// "#" and six lower-case hex digits; anything that is not a string of three or six hex digits
// (optional "#", surrounding white space ignored) gives the default highlight.
std::string normaliseColour(const Json& value);

Json defaultSettings();

// The stored text, or none when the key is missing. Unreadable or non-object JSON gives the
// defaults. Fields the record does not know are kept, so a newer studio's fields survive.
Json readSettings(const std::optional<std::string>& text);

}  // namespace marrow::core::shell
