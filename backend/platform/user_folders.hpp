// Where the user's folders are, as the platform reports them.
#pragma once

#include <optional>
#include <string>

namespace marrow::platform {

std::optional<std::string> homeFolder();
// $XDG_CONFIG_HOME or ~/.config on Linux, ~/Library/Application Support on macOS.
std::optional<std::string> configFolder();
// $XDG_DATA_HOME or ~/.local/share on Linux, ~/Library/Application Support on macOS.
std::optional<std::string> dataFolder();
// $XDG_CACHE_HOME or ~/.cache on Linux, ~/Library/Caches on macOS.
std::optional<std::string> cacheFolder();
// XDG_DOCUMENTS_DIR from user-dirs.dirs when set, else ~/Documents.
std::optional<std::string> documentsFolder();
std::optional<std::string> currentFolder();
std::string tempFolder();
std::optional<std::string> executablePath();

}  // namespace marrow::platform
