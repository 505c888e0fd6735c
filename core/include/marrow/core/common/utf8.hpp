// UTF-8 validation and lossy conversion: names and texts from the outside world cross into
// JSON as valid UTF-8, with every invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace marrow::core {

bool isValidUtf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when it is invalid there.
std::size_t validSequenceLength(std::string_view bytes, std::size_t at);

// Replaces each maximal invalid subsequence by U+FFFD, the way WHATWG decoders do.
std::string toLossyUtf8(std::string_view bytes);

}  // namespace marrow::core
