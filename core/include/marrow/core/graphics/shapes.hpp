// Portable shapes: named 8 × 8 one-bit pictures that belong to no machine, the eight bytes
// `TILE_DEFINE` and `SPRITE_DATA_8X8` read on every target. The `.shapes.json` set with its
// reader and writer, the editor's edits and byte field, the symbols, and the `shapes` include
// of plain CONST arrays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/common/json_args.hpp"

namespace marrow::core::assets {

enum class ShapeRole { Sprites, Tiles };
std::string_view shapeRoleName(ShapeRole role);  // "sprites" / "tiles"

using ShapeGlyph = std::array<std::array<std::uint8_t, 8>, 8>;  // rows of cells 0 or 1

struct Shape {
  std::string name;
  ShapeGlyph glyph{};
};

struct ShapeSet {
  ShapeRole role = ShapeRole::Sprites;
  std::vector<Shape> shapes;  // at least one
};

// One blank shape named SPRITE or TILE.
ShapeSet newShapeSet(ShapeRole role);
// A blank shape named SHAPE_<position> (1-based position it will take).
Shape newShape(std::size_t position);

// Throws AssetError "Invalid portable shapes project file." for anything but the set's rules;
// names are trimmed.
ShapeSet readShapeSet(std::string_view text);
ShapeSet readShapeDocument(const nlohmann::ordered_json& document);
nlohmann::ordered_json shapeDocument(const ShapeSet& set);
// Two-space JSON with a final line feed.
std::string writeShapeSet(const ShapeSet& set);

std::array<std::uint8_t, 8> shapeBytes(const ShapeGlyph& glyph);
ShapeGlyph shapeFromBytes(const std::array<std::uint8_t, 8>& bytes);
ShapeGlyph invertShape(const ShapeGlyph& glyph);

// The byte field: the eight bytes in decimal joined by ", ", and its parser: tokens split at
// blanks and commas, hexadecimal when `0x`-prefixed or holding a letter a–f, else decimal; the
// first eight taken modulo 256, missing ones 0. Absent for an empty list or an unreadable token.
std::string shapeByteText(const ShapeGlyph& glyph);
std::optional<std::array<std::uint8_t, 8>> parseShapeByteText(std::string_view text);

// The set's file stem: without folder and `.shapes.json`; "shapes" when empty.
std::string shapeSetStem(std::string_view fileName);
// `SHAPES_<STEM>`.
std::string shapeSetBase(std::string_view fileName);
// Each shape's symbol in order, `_2`, `_3`, … for one already used in the set.
std::vector<std::string> shapeSymbols(const ShapeSet& set, std::string_view fileName);
// The export dialog's proposal: `<stem>.mbi`, "art.mbi" without a file.
std::string defaultShapesIncludeName(std::string_view fileName);
// The whole include text, ending in exactly one line feed.
std::string shapesInclude(const ShapeSet& set, std::string_view fileName);

}  // namespace marrow::core::assets
