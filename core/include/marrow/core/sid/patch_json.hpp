// An instrument as the project files hold it: the tune's instrument list and a sound effect's
// SID instrument are written the same way, field for field.
#pragma once

#include <nlohmann/json.hpp>

#include "marrow/core/sid/tune.hpp"

namespace marrow::core::sid {

// Whole numbers are written without a fraction, so a saved file reads as it was typed.
nlohmann::ordered_json patchJson(const Patch& patch);

}  // namespace marrow::core::sid
