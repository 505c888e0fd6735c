// The word lists of marrowBASIC shared by colouring and completion, in their given order.
#pragma once

#include <span>
#include <string_view>

namespace marrow::core::language {

std::span<const std::string_view> keywords();         // 45
std::span<const std::string_view> controlKeywords();  // 20
std::span<const std::string_view> endKeywords();      // 7
std::span<const std::string_view> optionNames();      // 3
std::span<const std::string_view> builtIns();         // 62
std::span<const std::string_view> directives();       // 7, with their `@`

// A word of any list but the directives (case-insensitive).
bool isLanguageWord(std::string_view word);

}  // namespace marrow::core::language
