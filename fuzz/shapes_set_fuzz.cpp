#include <cstdlib>
#include <string_view>

#include "marrow/core/graphics/shapes.hpp"

using namespace marrow::core::assets;

// The shape set reader and the byte field's parser. An accepted set writes, reads back unchanged
// and exports an include with one CONST per shape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const ShapeSet set = readShapeSet(text);
    const ShapeSet back = readShapeSet(writeShapeSet(set));
    if (back.shapes.size() != set.shapes.size() || back.role != set.role) std::abort();
    for (std::size_t i = 0; i < set.shapes.size(); ++i)
      if (back.shapes[i].name != set.shapes[i].name || back.shapes[i].glyph != set.shapes[i].glyph) std::abort();
    const std::string include = shapesInclude(set, "art.shapes.json");
    if (include.empty() || include.back() != '\n' || include.ends_with("\n\n")) std::abort();
  } catch (const marrow::core::AssetError&) {
  }
  if (auto bytes = parseShapeByteText(text)) {
    if (parseShapeByteText(shapeByteText(shapeFromBytes(*bytes))) != bytes) std::abort();
  }
  return 0;
}
