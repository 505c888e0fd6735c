// The picture the sprite benchmarks convert: a bright disc with a reddish ring on black, so
// every cell class occurs and the content box is smaller than the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marrow::bench {

inline std::vector<std::uint8_t> discPicture(std::size_t side) {
  std::vector<std::uint8_t> px(side * side * 4);
  const double c = side / 2.0, r = side * 0.4;
  for (std::size_t y = 0; y < side; ++y)
    for (std::size_t x = 0; x < side; ++x) {
      const double d = (x - c) * (x - c) + (y - c) * (y - c);
      std::uint8_t* p = &px[(y * side + x) * 4];
      p[3] = 255;
      if (d < r * r * 0.5) p[0] = p[1] = p[2] = 230;
      else if (d < r * r) p[0] = 200, p[1] = 60, p[2] = 40;
    }
  return px;
}

}  // namespace marrow::bench
