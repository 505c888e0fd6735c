// Rules on "/"-separated path strings, with no file system behind them.
#pragma once

#include <string_view>

namespace marrow::core {

// Orders paths component by component: a separator sorts before every byte of a name, so
// "a/b" comes before "a-b", and "a" before "a/b". Bytes compare unsigned.
bool pathComponentLess(std::string_view a, std::string_view b);

}  // namespace marrow::core
