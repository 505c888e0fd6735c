// What the pixel-grid sprite workshops share: frames as rows of small cell values, their JSON
// reading and writing, the include text's byte lists, and the first half of every picture import
// (the content's bounding box averaged into a grid of cell colours).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"
#include "marrow/core/graphics/machine_colours.hpp"

namespace marrow::core::graphics {

using CellRow = std::vector<std::uint8_t>;
using CellFrame = std::vector<CellRow>;

CellFrame blankCells(std::size_t width, std::size_t height);

// A JSON integer (not a float, not a bool) within the range, else absent.
std::optional<std::int64_t> wholeNumber(const Json& v, std::int64_t min, std::int64_t max);
// `height` rows of `width` integers 0..maxValue, else absent.
std::optional<CellFrame> readCells(const Json& frame, std::size_t width, std::size_t height, int maxValue);

// `"frames": [...]` as the workshops write it: one row of a frame per line, so a frame reads as
// a picture and diffs stay small. `indent` is the key's indentation.
std::string framesJson(const std::vector<CellFrame>& frames, std::string_view indent = "  ");
// A JSON value written compactly in the writers' style (`[1, 2, 3]`).
std::string inlineJson(const Json& value);

// "$0F", upper case.
std::string byteHex(std::uint8_t b);
// "$00, $3C, $7E".
std::string byteList(const std::uint8_t* bytes, std::size_t count);
// Lines joined by line feeds; trailing empty lines dropped, so the text ends in exactly one.
std::string joinLines(const std::vector<std::string>& lines);

// Sprites whose palette tables are equal share one loader: `of[i]` is sprite i's group and
// `first[g]` the first sprite of group g, groups numbered in the order they first appear.
struct PaletteGroups {
  std::vector<std::size_t> of;
  std::vector<std::size_t> first;
};
template <typename Sources>
PaletteGroups paletteGroups(const Sources& sprites) {
  PaletteGroups groups;
  groups.of.resize(sprites.size());
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    std::size_t g = 0;
    while (g < groups.first.size() && sprites[groups.first[g]].sprite.palettes != sprites[i].sprite.palettes) ++g;
    if (g == groups.first.size()) groups.first.push_back(i);
    groups.of[i] = g;
  }
  return groups;
}
// The include's warning when more than one loader is written (nothing for one): a program
// should call only one of them, since the palettes are chip-wide.
void addPaletteLoaderWarning(std::vector<std::string>& lines, const std::vector<std::string>& loaders);

// A picture's largest side; anything larger is refused before it is read.
constexpr std::size_t kMaxPictureSide = 8192;

// The RGBA picture's content (alpha of at least 8 and a luma above 60) cut into `cols` × `rows`
// cells, each the average of its pixels; absent when nothing is drawn. Throws AssetError
// "Could not read those images." for an empty, oversized or short buffer.
std::optional<std::vector<std::vector<Rgb>>> pictureCells(const std::uint8_t* rgba, std::size_t size,
                                                           std::size_t width, std::size_t height, std::size_t cols,
                                                           std::size_t rows);
double luma(Rgb c);
// Dark cells (luma at most 60) are background.
bool isDark(Rgb c);
// The index of the nearest of the candidates (squared RGB distance; the first wins a tie).
std::size_t nearestColour(Rgb c, const std::vector<Rgb>& candidates);

// The file name without the first of the suffixes it ends with (exactly, longer than it).
std::string stripSuffix(std::string_view fileName, const std::vector<std::string_view>& suffixes);
// The export name rule of every sprite include: the typed name with `.mbi`, or AssetError with
// the dialog's sentence.
std::string spriteIncludeExportName(std::string_view typed);

}  // namespace marrow::core::graphics
