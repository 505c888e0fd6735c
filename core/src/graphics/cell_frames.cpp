/*
 * Helpers for cell-based graphics: they read and write grids of small numbers as JSON, format
 * bytes and generated source lines, and reduce RGBA pictures to blocks of average colour. Grids
 * are indexed by row, then column. Reading is strict: readCells passes cells through wholeNumber
 * and gives up at the first bad one. Picture reduction first finds the box around the drawn
 * pixels, then averages blocks of that box. No state is kept between calls.
 */
#include "marrow/core/graphics/cell_frames.hpp"

#include <algorithm>
#include <cstdio>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/c64_sprite.hpp"

namespace marrow::core::graphics {

CellFrame blankCells(std::size_t width, std::size_t height) { return CellFrame(height, CellRow(width, 0)); }

// Unsigned values are tested first because the JSON library also reports them as integers.
// Floating-point numbers are refused, even whole ones such as 3.0.
std::optional<std::int64_t> wholeNumber(const Json& v, std::int64_t min, std::int64_t max) {
  std::int64_t n;
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // Compared while still unsigned, so a value beyond the signed range cannot turn negative in
    // the cast.
    if (u > static_cast<std::uint64_t>(max < 0 ? 0 : max)) return std::nullopt;
    n = static_cast<std::int64_t>(u);
  } else if (v.is_number_integer()) {
    n = v.get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  if (n < min || n > max) return std::nullopt;
  return n;
}

// maxValue must not exceed 255, because accepted cells are narrowed to a byte.
std::optional<CellFrame> readCells(const Json& frame, std::size_t width, std::size_t height, int maxValue) {
  if (!frame.is_array() || frame.size() != height) return std::nullopt;
  CellFrame out;
  out.reserve(height);
  for (const Json& row : frame) {
    if (!row.is_array() || row.size() != width) return std::nullopt;
    CellRow cells;
    cells.reserve(width);
    for (const Json& cell : row) {
      auto v = wholeNumber(cell, 0, maxValue);
      if (!v) return std::nullopt;
      cells.push_back(static_cast<std::uint8_t>(*v));
    }
    out.push_back(std::move(cells));
  }
  return out;
}

// The result has no trailing comma or line break, so the caller can place it inside a larger
// object.
std::string framesJson(const std::vector<CellFrame>& frames, std::string_view indent) {
  const std::string in(indent);
  std::string out = in + "\"frames\": [";
  for (std::size_t f = 0; f < frames.size(); ++f) {
    out += f ? ",\n" + in + "  [" : "\n" + in + "  [";
    for (std::size_t r = 0; r < frames[f].size(); ++r) {
      out += r ? ",\n" + in + "    [" : "\n" + in + "    [";
      for (std::size_t c = 0; c < frames[f][r].size(); ++c) {
        if (c) out += ", ";
        out += std::to_string(frames[f][r][c]);
      }
      out += "]";
    }
    out += frames[f].empty() ? "]" : "\n" + in + "  ]";
  }
  out += frames.empty() ? "]" : "\n" + in + "]";
  return out;
}

// Recurses to keep a nested value on one line with a space after commas and colons, which the
// library's compact dump leaves out.
std::string inlineJson(const Json& value) {
  if (value.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + inlineJson(value[i]);
    return out + "]";
  }
  if (value.is_object()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : value.items()) {
      out += (first ? "" : ", ") + Json(k).dump() + ": " + inlineJson(v);
      first = false;
    }
    return out + "}";
  }
  // The replace handler substitutes invalid UTF-8 in a string, where the default one would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string byteHex(std::uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "$%02X", b);
  return buf;
}

std::string byteList(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  // Five characters per byte: three for a value such as $0A and two for the separator.
  out.reserve(count * 5);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += byteHex(bytes[i]);
  }
  return out;
}

void addPaletteLoaderWarning(std::vector<std::string>& lines, const std::vector<std::string>& loaders) {
  if (loaders.size() <= 1) return;
  std::string list;
  for (std::size_t g = 0; g < loaders.size(); ++g) list += (g ? ", " : "") + loaders[g];
  lines.push_back("' WARNING: the selected sprites disagree about the shared sprite palettes.");
  lines.push_back("' Only one palette loader belongs in a program. Loaders: " + list + ".");
  lines.push_back("");
}

std::string joinLines(const std::vector<std::string>& lines) {
  // Trailing empty lines are dropped, so the text ends in exactly one line break, or is empty when
  // nothing remains.
  std::size_t end = lines.size();
  while (end > 0 && lines[end - 1].empty()) --end;
  std::string out;
  for (std::size_t i = 0; i < end; ++i) {
    out += lines[i];
    out += '\n';
  }
  return out;
}

double luma(Rgb c) { return (299.0 * c.r + 587.0 * c.g + 114.0 * c.b) / 1000; }
bool isDark(Rgb c) { return luma(c) <= 60; }

// Uses squared RGB distance. The strict comparison lets the earliest candidate win a tie. An empty
// list also gives 0, so callers must not index with the result unless they have candidates.
std::size_t nearestColour(Rgb c, const std::vector<Rgb>& candidates) {
  std::size_t best = 0;
  long bestDistance = -1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const long dr = c.r - candidates[i].r, dg = c.g - candidates[i].g, db = c.b - candidates[i].b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

std::optional<std::vector<std::vector<Rgb>>> pictureCells(const std::uint8_t* rgba, std::size_t size,
                                                           std::size_t width, std::size_t height, std::size_t cols,
                                                           std::size_t rows) {
  // Zero sides are refused before the division by width. Dividing the size avoids overflow in
  // width * height * 4: a 10 by 10 picture with 399 bytes gives 9 full rows and is refused.
  if (!width || !height || width > kMaxPictureSide || height > kMaxPictureSide || !rgba ||
      size / 4 / width < height || !cols || !rows)
    throw AssetError("Could not read those images.");
  // The bounding box of what is drawn: visible and brighter than the dark background.
  std::size_t left = width, right = 0, top = height, bottom = 0;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* p = rgba + y * width * 4;
    for (std::size_t x = 0; x < width; ++x, p += 4) {
      // The same cutoff as isDark, scaled by 1000 to stay in integers. Alpha below 8 counts as
      // invisible.
      if (p[3] < 8 || 299 * p[0] + 587 * p[1] + 114 * p[2] <= 60000) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // The starting values leave left above right unless a pixel was drawn, so this detects an empty
  // picture.
  if (left > right) return std::nullopt;
  const std::size_t boxW = right - left + 1, boxH = bottom - top + 1;
  // Splits extent into count half-open ranges of at least one pixel. Extent 5 in 2 parts gives
  // 0..2 and 2..5; extent 2 in 4 parts repeats pixels instead of leaving empty parts.
  const auto span = [](std::size_t i, std::size_t extent, std::size_t count) {
    const std::size_t from = i * extent / count;
    return std::pair{from, std::max(from + 1, (i + 1) * extent / count)};
  };
  std::vector<std::vector<Rgb>> out(rows, std::vector<Rgb>(cols));
  for (std::size_t r = 0; r < rows; ++r) {
    auto [y0, y1] = span(r, boxH, rows);
    y1 = std::min(y1, boxH);
    for (std::size_t c = 0; c < cols; ++c) {
      auto [x0, x1] = span(c, boxW, cols);
      x1 = std::min(x1, boxW);
      std::uint64_t sr = 0, sg = 0, sb = 0, n = 0;
      for (std::size_t y = top + y0; y < top + y1; ++y) {
        const std::uint8_t* p = rgba + (y * width + left + x0) * 4;
        for (std::size_t x = x0; x < x1; ++x, p += 4) {
          sr += p[0];
          sg += p[1];
          sb += p[2];
        }
        n += x1 - x0;
      }
      if (!n) continue;
      // Adding n / 2 rounds to nearest: a sum of 7 over 2 pixels gives 4.
      out[r][c] = {static_cast<std::uint8_t>((sr + n / 2) / n), static_cast<std::uint8_t>((sg + n / 2) / n),
                   static_cast<std::uint8_t>((sb + n / 2) / n)};
    }
  }
  return out;
}

// The first matching suffix wins, so callers list longer ones first. A name that consists of just
// the suffix is kept whole.
std::string stripSuffix(std::string_view fileName, const std::vector<std::string_view>& suffixes) {
  for (std::string_view suffix : suffixes)
    if (fileName.size() > suffix.size() && fileName.ends_with(suffix))
      return std::string(fileName.substr(0, fileName.size() - suffix.size()));
  return std::string(fileName);
}

std::string spriteIncludeExportName(std::string_view typed) { return assets::spriteExportName(typed); }

}  // namespace marrow::core::graphics
