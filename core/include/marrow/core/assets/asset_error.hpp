// The error every asset reader and exporter throws: its message is the user's one sentence.
#pragma once

#include <stdexcept>

namespace marrow::core {

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace marrow::core
