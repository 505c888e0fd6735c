/*
 * Orders paths by ranking the slash below every other character, so a folder's contents stay
 * together: a/b sorts before a-b, although '-' precedes '/' in ASCII.
 */
#include "marrow/core/common/paths.hpp"

#include <algorithm>

namespace marrow::core {

bool pathComponentLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] == '/') return true;
    if (b[i] == '/') return false;
    // Compared as unsigned, so bytes above 0x7F sort after ASCII whether or not char is signed.
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

}  // namespace marrow::core
