// Reading an asset project file's text as JSON: a syntax error, or a number too large to hold,
// is the reader's own one-sentence refusal rather than the parser's message.
#pragma once

#include <string_view>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core {

// The parsed document, or AssetError(refusal).
Json parseAssetJson(std::string_view text, const char* refusal);

}  // namespace marrow::core
