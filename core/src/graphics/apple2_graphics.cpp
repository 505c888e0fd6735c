/*
 * Loads, saves, resizes and exports Apple II graphics, held as frames made of rows of cell values.
 * Reading is the strict step: a document that breaks a rule throws an AssetError, and the other
 * functions then rely on sizes and cells being within the limits of the mode. Cells are 0 or 1 in
 * hi-res and 0 to 15 in lo-res, with 0 as clear or transparent. Export flattens each frame into a
 * MarrowBASIC array.
 */
#include "marrow/core/graphics/apple2_graphics.hpp"

#include <algorithm>
#include <cstdio>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/asset_json.hpp"

namespace marrow::core::graphics {
namespace {

// This message is for text that can't be parsed; the next one is for valid JSON that breaks a rule
// of the format.
constexpr const char* kNotJson = "Invalid Apple II lo-res project file.";
constexpr const char* kBad = "Invalid Apple II graphics project file.";

std::optional<Apple2Mode> modeFrom(const Json& v) {
  if (v == "HGR") return Apple2Mode::Hgr;
  if (v == "BITMAP_LORES") return Apple2Mode::BitmapLores;
  if (v == "LGR_MIXED") return Apple2Mode::LgrMixed;
  return std::nullopt;
}

}  // namespace

std::string_view apple2ModeName(Apple2Mode mode) {
  switch (mode) {
    case Apple2Mode::BitmapLores: return "BITMAP_LORES";
    case Apple2Mode::LgrMixed: return "LGR_MIXED";
    case Apple2Mode::Hgr: break;
  }
  return "HGR";
}

bool isHires(Apple2Mode mode) { return mode == Apple2Mode::Hgr; }
int apple2MaxWidth(Apple2Mode mode) { return isHires(mode) ? 280 : 40; }
// Mixed mode is limited to 40 rows because the bottom of the 48-row lo-res screen shows text.
int apple2MaxHeight(Apple2Mode mode) {
  return mode == Apple2Mode::Hgr ? 192 : mode == Apple2Mode::LgrMixed ? 40 : 48;
}

const std::vector<Apple2Preset>& apple2Presets() {
  // Built on the first call and kept until the program ends, so references to the list stay valid.
  static const std::vector<Apple2Preset> presets{
      {"hgr-sprite", "Hi-res sprite \u00b7 14 \u00d7 8", Apple2Mode::Hgr, 14, 8, 2, 22, "sprite"},
      {"hgr-square", "Hi-res sprite \u00b7 16 \u00d7 16", Apple2Mode::Hgr, 16, 16, 2, 20, "sprite"},
      {"hgr-bitmap", "Hi-res bitmap \u00b7 280 \u00d7 192", Apple2Mode::Hgr, 280, 192, 1, 280, "bitmap"},
      {"lores-sprite", "Lo-res sprite \u00b7 5 \u00d7 5", Apple2Mode::BitmapLores, 5, 5, 2, 6, "sprite"},
      {"lores-tile", "Lo-res tile \u00b7 8 \u00d7 8", Apple2Mode::BitmapLores, 8, 8, 1, 8, "tile"},
      {"lores-bitmap", "Lo-res bitmap \u00b7 40 \u00d7 48", Apple2Mode::BitmapLores, 40, 48, 1, 40, "bitmap"},
  };
  return presets;
}

// Makes blank frames in the preset's size and mode. Fields the preset doesn't give, such as the
// anchor, keep the defaults of Apple2Graphics. An unknown id yields nothing.
std::optional<Apple2Graphics> apple2FromPreset(std::string_view id) {
  for (const auto& p : apple2Presets()) {
    if (p.id != id) continue;
    Apple2Graphics g;
    g.mode = p.mode;
    g.width = p.width;
    g.height = p.height;
    g.frames.assign(static_cast<std::size_t>(p.frames), blankCells(p.width, p.height));
    g.assetType = p.assetType;
    g.advanceX = p.advance;
    return g;
  }
  return std::nullopt;
}

Apple2Graphics readApple2Graphics(std::string_view text) {
  return readApple2GraphicsDocument(parseAssetJson(text, kNotJson));
}

// The order of checks matters: the mode sets the limits for width and height, and these in turn
// set the limits for the anchor and the frames.
Apple2Graphics readApple2GraphicsDocument(const Json& doc) {
  const auto need = [](bool ok) {
    if (!ok) throw AssetError(kBad);
  };
  // Must come first, because value() on anything but an object throws nlohmann's own error instead
  // of an AssetError.
  need(doc.is_object());
  const Json format = doc.value("format", Json());
  const bool older = format == "marrowstudio-apple2-lores";
  need(older || format == "marrowstudio-apple2-graphics");
  need(doc.contains("version") && wholeNumber(doc["version"], 1, 1).has_value());
  auto mode = modeFrom(doc.value("mode", Json()));
  need(mode.has_value());
  Apple2Graphics g;
  // The older lo-res workshop wrote HGR for its full-screen bitmap; its cells are lo-res colours.
  g.mode = older && *mode == Apple2Mode::Hgr ? Apple2Mode::BitmapLores : *mode;
  // A missing key, a value that isn't a whole number and one out of range all end in the same
  // AssetError, so the cast to int only sees checked values.
  const auto number = [&](const char* key, std::int64_t min, std::int64_t max) {
    auto v = doc.contains(key) ? wholeNumber(doc[key], min, max) : std::nullopt;
    need(v.has_value());
    return static_cast<int>(*v);
  };
  g.width = number("width", 1, apple2MaxWidth(g.mode));
  g.height = number("height", 1, apple2MaxHeight(g.mode));
  const Json type = doc.value("assetType", Json());
  need(type == "sprite" || type == "tile" || type == "bitmap");
  g.assetType = type.get<std::string>();
  g.anchorX = number("anchorX", 0, g.width - 1);
  g.anchorY = number("anchorY", 0, g.height - 1);
  g.advanceX = number("advanceX", 1, apple2MaxWidth(g.mode));
  // The phase may be absent and then counts as 0, but if present it must be 0 or 1.
  g.hgrPhase = doc.contains("hgrPhase") ? number("hgrPhase", 0, 1) : 0;
  need(doc.contains("frames") && doc["frames"].is_array() && !doc["frames"].empty() &&
       doc["frames"].size() <= kApple2MaxFrames);
  for (const Json& f : doc["frames"]) {
    auto frame = readCells(f, static_cast<std::size_t>(g.width), static_cast<std::size_t>(g.height),
                           isHires(g.mode) ? 1 : 15);
    need(frame.has_value());
    g.frames.push_back(std::move(*frame));
  }
  return g;
}

// Writes the same fields as writeApple2Graphics, so a new field has to be added to both and to the
// reader. The newer format name is used even for a project read from the older one, whose mode has
// already been corrected by then.
Json apple2GraphicsJson(const Apple2Graphics& g) {
  return Json{{"format", "marrowstudio-apple2-graphics"},
              {"version", 1},
              {"mode", apple2ModeName(g.mode)},
              {"width", g.width},
              {"height", g.height},
              {"frames", g.frames},
              {"assetType", g.assetType},
              {"anchorX", g.anchorX},
              {"anchorY", g.anchorY},
              {"advanceX", g.advanceX},
              {"hgrPhase", g.hgrPhase}};
}

// Assembles the text by hand so that the order of keys and the layout stay fixed. Only assetType
// goes through dump, which adds the quotes and any escapes it needs.
std::string writeApple2Graphics(const Apple2Graphics& g) {
  std::string out = "{\n  \"format\": \"marrowstudio-apple2-graphics\",\n  \"version\": 1,\n";
  out += "  \"mode\": \"" + std::string(apple2ModeName(g.mode)) + "\",\n";
  out += "  \"width\": " + std::to_string(g.width) + ",\n";
  out += "  \"height\": " + std::to_string(g.height) + ",\n";
  out += framesJson(g.frames) + ",\n";
  out += "  \"assetType\": " + Json(g.assetType).dump() + ",\n";
  out += "  \"anchorX\": " + std::to_string(g.anchorX) + ",\n";
  out += "  \"anchorY\": " + std::to_string(g.anchorY) + ",\n";
  out += "  \"advanceX\": " + std::to_string(g.advanceX) + ",\n";
  out += "  \"hgrPhase\": " + std::to_string(g.hgrPhase) + "\n}\n";
  return out;
}

// Works on a copy and keeps the top left corner. Going from 16 by 16 to 8 by 20 keeps the first 8
// columns of all 16 rows and adds 4 blank rows. Sizes outside the mode's limits are clamped, not
// refused.
Apple2Graphics resizeApple2(const Apple2Graphics& graphics, int width, int height) {
  Apple2Graphics g = graphics;
  g.width = std::clamp(width, 1, apple2MaxWidth(g.mode));
  g.height = std::clamp(height, 1, apple2MaxHeight(g.mode));
  for (CellFrame& f : g.frames) {
    CellFrame n = blankCells(static_cast<std::size_t>(g.width), static_cast<std::size_t>(g.height));
    for (std::size_t y = 0; y < n.size() && y < f.size(); ++y)
      for (std::size_t x = 0; x < n[y].size() && x < f[y].size(); ++x) n[y][x] = f[y][x];
    f = std::move(n);
  }
  // Runs after the new size is set, so an anchor at 15 moves to 7 when the width drops to 8. The
  // advance is limited by the screen instead, since it may exceed the width: the 14-wide preset
  // advances by 22.
  g.anchorX = std::clamp(g.anchorX, 0, g.width - 1);
  g.anchorY = std::clamp(g.anchorY, 0, g.height - 1);
  g.advanceX = std::clamp(g.advanceX, 1, apple2MaxWidth(g.mode));
  return g;
}

// Converts an RGBA picture into one frame of g's size. If pictureCells can't deliver cells, the
// frame stays blank and no error is raised.
CellFrame apple2PictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                               const Apple2Graphics& g) {
  const auto w = static_cast<std::size_t>(g.width), h = static_cast<std::size_t>(g.height);
  CellFrame frame = blankCells(w, h);
  auto cells = pictureCells(rgba, size, width, height, w, h);
  if (!cells) return frame;
  std::vector<Rgb> colours;
  // Colour 0 is left out because it means transparent. The list therefore starts at colour 1, and
  // the 1 added below turns a list index back into a colour number: index 4 becomes cell value 5.
  for (int i = 1; i < 16; ++i) colours.push_back(apple2LoresColour(i));
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const Rgb c = (*cells)[y][x];
      // Dark cells keep the 0 from blankCells, so a dark background turns clear rather than into a
      // colour.
      if (isDark(c)) continue;
      frame[y][x] = isHires(g.mode) ? 1 : static_cast<std::uint8_t>(1 + nearestColour(c, colours));
    }
  return frame;
}

// The first two frames are lettered and later ones use their index, giving A, B, 2, 3. These
// become part of the exported array names.
std::string apple2FrameName(std::size_t index) {
  return index == 0 ? "A" : index == 1 ? "B" : std::to_string(index);
}

std::string apple2Export(const Apple2Graphics& g) {
  const bool hires = isHires(g.mode);
  const std::string p = hires ? "HGR_" : "LORES_";
  std::vector<std::string> lines;
  lines.push_back(std::string("' MarrowStudio Apple II ") + (hires ? "hi-res " : "lo-res ") + g.assetType + " export");
  const auto konst = [&](const char* key, int value) {
    lines.push_back("CONST " + p + key + " = " + std::to_string(value));
  };
  konst("SCREEN_WIDTH", hires ? 280 : 40);
  konst("SCREEN_HEIGHT", hires ? 192 : 48);
  konst("ASSET_WIDTH", g.width);
  konst("ASSET_HEIGHT", g.height);
  konst("ANCHOR_X", g.anchorX);
  konst("ANCHOR_Y", g.anchorY);
  konst("ADVANCE_X", g.advanceX);
  if (hires) konst("PHASE", g.hgrPhase);
  else konst("TRANSPARENT", 0);
  lines.push_back("");
  lines.push_back(hires ? "' Each value is one hi-res pixel: 0 is clear and 1 is set. HGR colours depend on pixel "
                          "phase and screen X alignment."
                        : "' Each value is one Apple II lo-res colour cell. Zero is transparent.");
  const std::size_t cells = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
  for (std::size_t f = 0; f < g.frames.size(); ++f) {
    // The number in brackets is the last index, not the count: 14 by 8 cells give [111].
    std::string line = "DIM " + p + "FRAME_" + apple2FrameName(f) + "[" + std::to_string(cells - 1) + "] AS U8 = ";
    // A cell takes at most four characters, as in ", $F", so the line isn't reallocated while it
    // grows.
    line.reserve(line.size() + cells * 4);
    // Declared outside the row loop so that commas also join the rows into one list.
    bool first = true;
    for (const CellRow& row : g.frames[f])
      for (std::uint8_t v : row) {
        if (!first) line += ", ";
        first = false;
        if (hires) {
          line += v ? '1' : '0';
        } else {
          line += '$';
          // Masking with 15 keeps the index inside the sixteen digits whatever the cell holds.
          line += "0123456789ABCDEF"[v & 15];
        }
      }
    lines.push_back(std::move(line));
  }
  lines.push_back("");
  lines.push_back(hires ? "' Use the values with your MarrowBASIC hi-res bitmap drawing loop."
                        : "' Draw each non-zero cell with GFX_COLOR followed by FILLBOX.");
  return joinLines(lines);
}

}  // namespace marrow::core::graphics
