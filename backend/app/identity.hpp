// The application's identity, fixed when the executable is built. The version here is the
// only one: CMake reads it for the project and the package.
#pragma once

#include <string_view>

namespace marrow::backend::identity {

inline constexpr std::string_view kProductName = "MarrowStudio";
inline constexpr std::string_view kVersion = "0.4.0";
inline constexpr std::string_view kDescription = "A cross-platform IDE for marrowBASIC";
inline constexpr std::string_view kAuthors = "MarrowStudio contributors";
inline constexpr std::string_view kPackageName = "marrow-studio";
inline constexpr std::string_view kApplicationId = "org.marrowstudio.MarrowStudio";
// The desktop entry's name without ".desktop": the window is matched to its entry by it.
inline constexpr std::string_view kDesktopFileName = "marrow-studio";

}  // namespace marrow::backend::identity
