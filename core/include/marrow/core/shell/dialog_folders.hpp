// Where the native file dialogs start: the folder each dialog key remembers, and the default
// path of a save dialog given the place the caller suggests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marrow::core {

// Trimmed, trailing separators removed; a bare drive "C:" becomes "C:/" and a root stays a root.
std::string normaliseDialogFolder(std::string_view folder);

// The part before the last "/" or "\"; a root is its own parent; no separator means none.
std::optional<std::string> dialogParent(std::string_view path);

// The path a save dialog opens at. A suggestion inside the project keeps the dialog inside the
// project, even when the user last saved somewhere else.
std::string saveDialogDefault(std::optional<std::string_view> remembered,
                              std::optional<std::string_view> suggestion);

}  // namespace marrow::core
