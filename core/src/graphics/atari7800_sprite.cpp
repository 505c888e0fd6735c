/*
 * Reads, checks, writes, converts and exports Atari 7800 sprite projects. The reader turns JSON
 * into an Atari7800Sprite or throws AssetError, and the later steps lean on the limits it has
 * checked. The mode table drives the geometry, which in turn sizes the frames, the packed rows and
 * the exported constants. Files without a mode carry an older pixel numbering, tracked by
 * olderNumbering, which the packer, picture import and both writers must honour until withMode
 * converts it. The include builder names the sprites, groups their palettes, then writes loaders
 * and packed data as source text.
 */
#include "marrow/core/graphics/atari7800_sprite.hpp"

#include <algorithm>
#include <cmath>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/asset_json.hpp"
#include "marrow/core/assets/generated_include.hpp"

namespace marrow::core::graphics {
namespace {

// Being noreturn, it lets the reader dereference an optional straight after the check that refuses
// an empty one.
[[noreturn]] void refuse(const std::string& message) { throw AssetError(message); }

// The replace handler matters because the default one throws on invalid UTF-8, which would swap
// the intended refusal for a different exception.
std::string shown(const Json* v) { return v ? v->dump(-1, ' ', false, Json::error_handler_t::replace) : "null"; }

// Looks before indexing, because operator[] on a const object requires the key to exist. A missing
// key prints as null.
std::string shown(const Json& o, const char* key) { return shown(o.contains(key) ? &o[key] : nullptr); }

}  // namespace

// Rows must stay in the order of the MariaMode enumerators, as mariaMode indexes this table by the
// enumerator's value.
const std::vector<MariaModeInfo>& mariaModes() {
  static const std::vector<MariaModeInfo> modes{
      {MariaMode::M160A, "160A", 0, 0, 2, 8, 2, 4, 4, false,
       "each byte is four 2-bit pixels, two screen pixels wide; values 1-3 pick palette entries 1-3 and 0 is "
       "transparent."},
      {MariaMode::M160B, "160B", 0, 1, 4, 4, 2, 4, 2, false,
       "each byte is two pixels, two screen pixels wide; values 1-3 pick palette entries 1-3 and 0 shows the "
       "background colour."},
      {MariaMode::M320A, "320A", 3, 0, 1, 8, 1, 2, 4, true,
       "each byte is eight 1-bit pixels, one screen pixel wide; a set bit shows palette entry 2, a clear bit is "
       "transparent."},
      {MariaMode::M320B, "320B", 2, 1, 2, 4, 1, 4, 2, false,
       "each byte is two nibbles of paired colour bits, one screen pixel a pixel; it reaches palette entries 1-3 "
       "and 0 is transparent."},
      {MariaMode::M320C, "320C", 3, 1, 1, 4, 1, 2, 2, true,
       "each byte is four 1-bit pixels, one screen pixel wide; a set bit shows palette entry 2, a clear bit is "
       "transparent."},
      {MariaMode::M320D, "320D", 2, 0, 1, 8, 1, 4, 4, false,
       "each byte is bit pairs read against the palette bits, one screen pixel a pixel; it reaches palette entries "
       "1-3 and 0 is transparent."},
  };
  return modes;
}

const MariaModeInfo& mariaMode(MariaMode mode) { return mariaModes()[static_cast<std::size_t>(mode)]; }

// The match is exact, so "160a" gives nullopt.
std::optional<MariaMode> mariaModeNamed(std::string_view name) {
  for (const auto& m : mariaModes())
    if (name == m.name) return m.mode;
  return std::nullopt;
}

int artWidth(const Atari7800Sprite& s) { return s.cellCols * 8; }
int artHeight(const Atari7800Sprite& s) { return s.cellRows * 8; }
int bytesPerRow(const Atari7800Sprite& s) {
  // A byte covers 2k art pixels and a partly filled last byte still counts. With k = 4 a 16-pixel
  // row takes (16 + 7) / 8 = 2 bytes; with k = 2 it takes (16 + 3) / 4 = 4.
  const int perByte = 2 * mariaMode(s.mode).k;
  return std::max(1, (artWidth(s) + perByte - 1) / perByte);
}
// Measured from whole bytes, so the width includes padding in the last byte and can differ from
// the art width.
int screenWidth(const Atari7800Sprite& s) { return bytesPerRow(s) * mariaMode(s.mode).screenPixelsPerByte; }

Atari7800Sprite newAtari7800Sprite(bool kernel) {
  Atari7800Sprite s;
  if (kernel) {
    s.kernel = true;
    s.cellCols = s.cellRows = 2;
    s.depth = 2;
  }
  // The cell counts must be set before this, since the two blank frames take their size from them.
  s.frames.assign(2, blankCells(static_cast<std::size_t>(artWidth(s)), static_cast<std::size_t>(artHeight(s))));
  return s;
}

Atari7800Sprite readAtari7800Sprite(std::string_view text) {
  return readAtari7800SpriteDocument(parseAssetJson(text, "Invalid Atari 7800 sprite project file."));
}

// The order of the steps matters: size, depth and mode come first because the frame check needs
// them, and frames come before animations because frame references are checked against the count.
// A refusal throws, so no partly read sprite gets out. Optional keys that are absent leave the
// struct's starting values.
Atari7800Sprite readAtari7800SpriteDocument(const Json& doc) {
  if (!doc.is_object()) refuse("Atari 7800 sprite projects must be a JSON object.");
  if (doc.value("format", Json()) != "marrowstudio-atari7800-sprite")
    refuse("This file is not a MarrowStudio Atari 7800 sprite project.");
  // The version is checked but not kept. Which pixel numbering applies is decided further down by
  // whether a mode key is present.
  if (!doc.contains("version") || !wholeNumber(doc["version"], 1, 2))
    refuse("Atari 7800 sprite project version must be 1 or 2, not " + shown(doc, "version") + ".");
  Atari7800Sprite s;
  if (doc.contains("output")) {
    if (doc["output"] == "kernel") s.kernel = true;
    else if (doc["output"] != "api")
      refuse("Atari 7800 sprite output must be \"api\" or \"kernel\", not " + shown(doc, "output") + ".");
  }
  if (doc.contains("depth")) {
    auto d = wholeNumber(doc["depth"], 1, 2);
    if (!d) refuse("Atari 7800 sprite depth must be 1 or 2, not " + shown(doc, "depth") + ".");
    s.depth = static_cast<int>(*d);
  }
  if (doc.contains("mode")) {
    auto m = doc["mode"].is_string() ? mariaModeNamed(doc["mode"].get<std::string>()) : std::nullopt;
    if (!m)
      refuse("Atari 7800 sprite mode must be one of 160A, 160B, 320A, 320B, 320C, 320D, not " + shown(doc, "mode") +
             ".");
    s.mode = *m;
  } else {
    // No mode key means the pixel values use the older numbering. They are stored as they are, and
    // the flag tells later steps how to read them.
    s.olderNumbering = true;
  }
  for (const char* key : {"cellCols", "cellRows"}) {
    if (!doc.contains(key)) continue;
    auto v = wholeNumber(doc[key], 1, 8);
    if (!v)
      refuse(std::string("Atari 7800 sprite ") + key + " must be a whole number of cells from 1 to 8, not " +
             shown(doc, key) + ".");
    (std::string_view(key) == "cellCols" ? s.cellCols : s.cellRows) = static_cast<int>(*v);
  }
  // Rules that join several fields wait until those fields are read, so the order of keys in the
  // file doesn't matter.
  if (!s.kernel && (s.cellCols != 1 || s.cellRows != 1 || s.depth != 1))
    refuse("Atari 7800 sprites with output \"api\" must be 8 x 8 at depth 1; this one is " +
           std::to_string(artWidth(s)) + " x " + std::to_string(artHeight(s)) + " at depth " +
           std::to_string(s.depth) + ". Use output \"kernel\" for a cell grid at depth 2.");
  if (mariaMode(s.mode).oneBit && s.depth != 1)
    refuse(std::string("Atari 7800 sprite mode ") + mariaMode(s.mode).name +
           " reads one bit per pixel, so it cannot carry depth-" + std::to_string(s.depth) +
           " art. Store depth 1, or choose a two-bit mode (160A, 160B, 320B, 320D).");
  // These limits apply to the derived size, not the cell counts. Three cell rows pass the 1 to 8
  // check above, yet make 24 scanlines and are refused here.
  if (s.kernel) {
    if (bytesPerRow(s) > 32)
      refuse("Atari 7800 sprite is " + std::to_string(bytesPerRow(s)) +
             " MARIA bytes across; an object may fetch 1 to 32 bytes. Shrink cellCols or use a 320 mode, which takes "
             "four pixels a byte.");
    if (artHeight(s) > 16)
      refuse("Atari 7800 sprite is " + std::to_string(artHeight(s)) +
             " scanlines tall; a zone may be 1 to 16 lines.");
  }
  if (doc.contains("palette")) {
    auto p = wholeNumber(doc["palette"], 0, 7);
    if (!p) refuse("Atari 7800 sprite palette must be an index from 0 to 7, not " + shown(doc, "palette") + ".");
    s.palette = static_cast<int>(*p);
  }
  if (doc.contains("palettes")) {
    const Json& p = doc["palettes"];
    const char* bad = "Atari 7800 sprite palettes must be up to eight rows of three MARIA colour bytes.";
    if (!p.is_array() || p.empty() || p.size() > kMariaPalettes) refuse(bad);
    // A table shorter than eight rows is accepted; the rows after its last keep the values the
    // sprite started with.
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (!p[i].is_array() || p[i].size() != 3) refuse(bad);
      for (std::size_t c = 0; c < 3; ++c) {
        auto v = wholeNumber(p[i][c], 0, 255);
        if (!v) refuse(bad);
        s.palettes[i][c] = static_cast<std::uint8_t>(*v);
      }
    }
  }
  if (!doc.contains("frames") || !doc["frames"].is_array() || doc["frames"].empty())
    refuse("Atari 7800 sprite projects must have at least one frame.");
  const Json& frames = doc["frames"];
  if (frames.size() > k7800MaxFrames)
    refuse("Atari 7800 sprite sheets hold at most 256 frames; this one has " + std::to_string(frames.size()) + ".");
  // Depth 1 cells hold 0 or 1 and depth 2 cells hold 0 to 3; readCells applies this limit along
  // with the size.
  const int maxValue = s.depth == 1 ? 1 : 3;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    auto f = readCells(frames[i], static_cast<std::size_t>(artWidth(s)), static_cast<std::size_t>(artHeight(s)),
                       maxValue);
    if (!f)
      refuse("Atari 7800 sprite frame " + std::to_string(i) + " must be " + std::to_string(artHeight(s)) +
             " rows of " + std::to_string(artWidth(s)) + " values from 0 to " + std::to_string(maxValue) + ".");
    s.frames.push_back(std::move(*f));
  }
  if (doc.contains("animations")) {
    const Json& list = doc["animations"];
    if (!list.is_array()) refuse("Atari 7800 sprite animations must be a list of named frame sequences.");
    const std::size_t n = s.frames.size();
    for (std::size_t a = 0; a < list.size(); ++a) {
      const Json& anim = list[a];
      const std::string bad =
          "Atari 7800 sprite animation " + std::to_string(a) + " must be an object with a name, frames and fps.";
      if (!anim.is_object() || !anim.contains("name") || !anim["name"].is_string() || !anim.contains("frames") ||
          !anim["frames"].is_array() || !anim.contains("fps") || !anim["fps"].is_number())
        refuse(bad);
      const std::string name = anim["name"].get<std::string>();
      if (name.empty()) refuse("Atari 7800 sprite animation " + std::to_string(a) + " must have a non-empty name.");
      const double fps = anim["fps"].get<double>();
      // Written as !(fps > 0) so that NaN is refused too, since a comparison with NaN is false.
      if (!(fps > 0) || !std::isfinite(fps))
        refuse("Atari 7800 sprite animation \"" + name + "\" must have an fps greater than 0, not " +
               shown(&anim["fps"]) + ".");
      if (anim["frames"].empty()) refuse("Atari 7800 sprite animation \"" + name + "\" must list at least one frame.");
      for (const Json& f : anim["frames"]) {
        if (!f.is_number_integer()) refuse(bad);
        // n is at least 1 because an empty frame list was refused earlier, so neither this n - 1
        // nor the unsigned one in the message can wrap.
        if (!wholeNumber(f, 0, static_cast<std::int64_t>(n) - 1))
          refuse("Atari 7800 sprite animation \"" + name + "\" refers to frame " + shown(&f) + ", but the sheet has " +
                 std::to_string(n) + " frame(s) (0-" + std::to_string(n - 1) + ").");
      }
    }
    // Kept as the original JSON rather than parsed structs, so extra keys in an animation survive
    // a save.
    s.animations = list;
  }
  return s;
}

// Indexes name, frames and fps without checks, so it relies on the reader's validation. Code that
// sets animations by other means must supply the same shape.
std::vector<Atari7800Animation> animationsOf(const Atari7800Sprite& s) {
  std::vector<Atari7800Animation> out;
  if (!s.animations) return out;
  for (const Json& a : *s.animations) {
    Atari7800Animation anim{a["name"].get<std::string>(), {}, a["fps"].get<double>()};
    for (const Json& f : a["frames"]) anim.frames.push_back(f.get<int>());
    out.push_back(std::move(anim));
  }
  return out;
}

Json atari7800SpriteJson(const Atari7800Sprite& s) {
  Json j{{"format", "marrowstudio-atari7800-sprite"},
         {"version", 2},
         {"output", s.kernel ? "kernel" : "api"},
         {"cellCols", s.cellCols},
         {"cellRows", s.cellRows},
         {"depth", s.depth}};
  // Leaving the mode out is what marks the older numbering: on reading the file back, the reader
  // sets the flag again. Writing a mode here without converting the values would change what the
  // pixels mean.
  if (!s.olderNumbering) j["mode"] = mariaMode(s.mode).name;
  j["frames"] = s.frames;
  j["palette"] = s.palette;
  j["palettes"] = s.palettes;
  if (s.animations) j["animations"] = *s.animations;
  return j;
}

// Builds the text by hand to control its layout. Its keys and their order match
// atari7800SpriteJson, so a new field has to be added in both places.
std::string writeAtari7800Sprite(const Atari7800Sprite& s) {
  std::string out = "{\n  \"format\": \"marrowstudio-atari7800-sprite\",\n  \"version\": 2,\n";
  out += std::string("  \"output\": \"") + (s.kernel ? "kernel" : "api") + "\",\n";
  out += "  \"cellCols\": " + std::to_string(s.cellCols) + ",\n";
  out += "  \"cellRows\": " + std::to_string(s.cellRows) + ",\n";
  out += "  \"depth\": " + std::to_string(s.depth) + ",\n";
  if (!s.olderNumbering) out += std::string("  \"mode\": \"") + mariaMode(s.mode).name + "\",\n";
  out += framesJson(s.frames) + ",\n";
  out += "  \"palette\": " + std::to_string(s.palette) + ",\n";
  out += "  \"palettes\": " + inlineJson(Json(s.palettes));
  if (s.animations) {
    out += ",\n  \"animations\": [";
    for (std::size_t a = 0; a < s.animations->size(); ++a) out += (a ? ",\n    " : "\n    ") + inlineJson((*s.animations)[a]);
    // An empty list closes on the same line as "[]"; otherwise the bracket goes on its own line
    // after the last entry.
    out += s.animations->empty() ? "]" : "\n  ]";
  }
  out += "\n}\n";
  return out;
}

// Returns a changed copy. Choosing a mode also ends the older numbering, even when the mode itself
// stays the same, because a saved mode key would make the reader take the values as current.
Atari7800Sprite withMode(const Atari7800Sprite& sprite, MariaMode mode) {
  Atari7800Sprite s = sprite;
  s.mode = mode;
  if (s.olderNumbering) {
    // Depth 2 values 0, 1, 2, 3 become 3, 0, 1, 2. That is the same mapping pack7800Frame applies
    // to older files, so the packed pixel values don't change. Depth 1 needs no step because
    // packing tests only for zero or non-zero.
    if (s.depth == 2)
      for (CellFrame& f : s.frames)
        for (CellRow& row : f)
          for (auto& v : row) v = static_cast<std::uint8_t>((v + 3) & 3);
    s.olderNumbering = false;
  }
  return s;
}

// Returns rows from top to bottom: eight bytes for an api shape, bytesPerRow times artHeight for a
// kernel one. Cells outside the frame read as 0, which also covers a last byte that reaches past
// the art's right edge.
std::vector<std::uint8_t> pack7800Frame(const Atari7800Sprite& s, const CellFrame& frame) {
  const auto at = [&](std::size_t y, std::size_t x) -> int {
    return y < frame.size() && x < frame[y].size() ? frame[y][x] : 0;
  };
  // An api shape ignores mode and depth. A non-zero cell sets one bit with the leftmost pixel in
  // bit 7, so a row with only cells 0 and 7 set packs to 0x81.
  if (!s.kernel) {
    std::vector<std::uint8_t> out(8, 0);
    for (std::size_t y = 0; y < 8; ++y)
      for (std::size_t x = 0; x < 8; ++x)
        if (at(y, x)) out[y] |= static_cast<std::uint8_t>(0x80 >> x);
    return out;
  }
  const MariaModeInfo& m = mariaMode(s.mode);
  const auto packed = [&](std::size_t y, std::size_t x) -> int {
    const int v = at(y, x);
    // A set depth 1 pixel becomes 2, so in a two-bit slot it picks palette entry 2, the middle
    // colour an api shape also shows.
    if (s.depth == 1) return v ? 2 : 0;
    return s.olderNumbering ? (v + 3) & 3 : std::min(v, 3);
  };
  // A byte covers 2k art pixels; where it has fewer slots than that, a slot takes the larger
  // value of its two pixels.
  const auto pair = [&](std::size_t y, std::size_t x) { return std::max(packed(y, x), packed(y, x + 1)); };
  const std::size_t b = static_cast<std::size_t>(bytesPerRow(s)), h = static_cast<std::size_t>(artHeight(s));
  const std::size_t per = static_cast<std::size_t>(2 * m.k);
  const bool is160 = m.name[0] == '1';
  // Turns a pixel value from 0 to 3 into the nibble written for it in the last branch below. The
  // index can't go past the end, because packed returns nothing above 3.
  static constexpr int kNibble[4] = {0, 6, 9, 11};
  std::vector<std::uint8_t> out;
  out.reserve(b * h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t byte = 0; byte < b; ++byte) {
      const std::size_t x0 = byte * per;
      int v = 0;
      if (is160) {
        // Fills k two-bit slots from the top of the byte down, each standing for two art pixels.
        // With k = 4, slot values 1, 0, 2, 3 give 0x40 | 0x08 | 0x03 = 0x4B; with k = 2 the low
        // nibble stays 0.
        for (std::size_t t = 0; t < static_cast<std::size_t>(m.k); ++t) v |= pair(y, x0 + 2 * t) << (6 - 2 * t);
      } else if (s.depth == 1) {
        // One bit for each art pixel here, with no pairing: pixels 0 and 3 set give 0x80 | 0x10 =
        // 0x90.
        for (std::size_t t = 0; t < per; ++t)
          if (packed(y, x0 + t)) v |= 0x80 >> t;
      } else if (m.writeMode == 0) {
        for (std::size_t t = 0; t < 4; ++t) v |= pair(y, x0 + 2 * t) << (6 - 2 * t);
      } else {
        // Two nibbles cover four art pixels, the left pair in the high one. Pair values 1 and 2
        // look up 6 and 9, giving 0x69.
        v = kNibble[pair(y, x0)] << 4 | kNibble[pair(y, x0 + 2)];
      }
      out.push_back(static_cast<std::uint8_t>(v));
    }
  }
  return out;
}

// Brings a picture to the sprite's art size and maps each cell to a pixel value. If pictureCells
// yields nothing, the caller gets a blank frame rather than an error.
CellFrame atari7800PictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                                  const Atari7800Sprite& s) {
  const auto w = static_cast<std::size_t>(artWidth(s)), h = static_cast<std::size_t>(artHeight(s));
  CellFrame frame = blankCells(w, h);
  auto cells = pictureCells(rgba, size, width, height, w, h);
  if (!cells) return frame;
  // The mask keeps the index within the eight palettes.
  const MariaPalette& p = s.palettes[static_cast<std::size_t>(s.palette & 7)];
  const std::vector<Rgb> colours{atariNtscColour(p[0]), atariNtscColour(p[1]), atariNtscColour(p[2])};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const Rgb c = (*cells)[y][x];
      // Dark cells are skipped before any colour matching, so they keep the blank value instead of
      // snapping to the nearest palette colour.
      if (isDark(c)) continue;
      if (s.depth == 1) {
        frame[y][x] = 1;
        continue;
      }
      // nearestColour gives an index into the three colours, and adding 1 turns it into palette
      // entry 1 to 3.
      const int v = 1 + static_cast<int>(nearestColour(c, colours));
      // An older file stores v so that (v + 3) AND 3 is the packed value.
      frame[y][x] = static_cast<std::uint8_t>(s.olderNumbering ? (v + 1) & 3 : v);
    }
  return frame;
}

std::string atari7800SpriteLabel(std::string_view fileName) {
  return stripSuffix(fileName, {".atari7800sprite.json", ".atari7800sprite"});
}

namespace {

std::string animationName(const std::string& name) { return assets::symbolBase(name, "ANIM", ""); }

// Whole rates are written without a fraction, so 12.0 gives 12 while 7.5 stays 7.5. The size limit
// keeps the cast well inside the int64 range.
std::string fpsText(double fps) {
  Json v = fps;
  if (std::floor(fps) == fps && std::fabs(fps) < 1e15) v = static_cast<std::int64_t>(fps);
  return v.dump();
}

}  // namespace

// Writes the file in a fixed sequence: header comments, one palette block for each group, then one
// data block for each sprite. The labels, symbols and groupOf lists share the index of the sprites
// list, so they must be filled in the same order.
std::string atari7800SpriteInclude(const std::vector<Atari7800SpriteSource>& sprites, std::string_view includeName) {
  const std::size_t n = sprites.size();
  std::string stem(includeName);
  // Drops a .mbi ending in any letter case, then any folder part, so "out/Heroes.MBI" leaves
  // "Heroes". The length test keeps the substr start from wrapping on short names.
  if (stem.size() >= 4) {
    std::string tail = stem.substr(stem.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".mbi") stem.resize(stem.size() - 4);
  }
  if (auto slash = stem.find_last_of('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
  const std::string inc = assets::symbolBase(stem, "ATARI7800_SPRITES", "INCLUDE_");

  std::vector<std::string> labels, symbols;
  // One rule object serves the whole list, and next is called in sprite order.
  assets::ExportSymbols rule({"ATARI7800_SPRITE_", "SPRITE", "SPRITE_", true});
  std::size_t apiCount = 0;
  for (const auto& s : sprites) {
    labels.push_back(atari7800SpriteLabel(s.fileName));
    symbols.push_back(rule.next(labels.back()));
    apiCount += !s.sprite.kernel;
  }
  const PaletteGroups groups = paletteGroups(sprites);
  const std::vector<std::size_t>& groupOf = groups.of;
  const std::vector<std::size_t>& groupFirst = groups.first;
  // The first group uses the bare include symbol and later ones add a number from 2 up. The
  // header's call line depends on this, since it names the first group's loader.
  const auto group = [&](std::size_t g) { return g == 0 ? inc : inc + "_" + std::to_string(g + 1); };
  const auto loader = [&](std::size_t g) { return group(g) + "_SET_PALETTES"; };

  std::vector<std::string> lines;
  std::string marker = assets::writeMarker("sprites", n == 1 ? labels[0] : std::to_string(n) + " sprites", "atari7800");
  marker.pop_back();
  lines.push_back(marker);
  lines.push_back("' Atari 7800 MARIA sprite data generated by MarrowStudio Atari 7800 Sprite Workshop.");
  const auto add = [&](std::initializer_list<const char*> block) {
    for (const char* l : block) lines.push_back(l);
  };
  // With an empty list both counts are 0, so this branch runs and nothing indexes the sprites.
  if (apiCount == n) {
    lines.push_back("' " + std::to_string(n) +
                    " selected 7800 sprite(s). Each frame is 8 bytes: 8 x 8, one bit per pixel, bit 7 leftmost.");
    add({"'", "' A sprite's own colour is not in this file. A shape selects one of the eight",
         "' shared palettes with SPRITE_PALETTE, and the palettes are set once for the screen.",
         "' SPRITE_COLORS_PER_SPRITE is 1, so an 8 x 8 shape reads one colour of the",
         "' palette it selects: entry 2, the middle one. The other two entries are",
         "' carried because they are real palette state - a 160 mode uses them."});
  } else {
    lines.push_back("' " + std::to_string(n) + " selected 7800 sprite(s): " + std::to_string(apiCount) +
                    " base-api 8 x 8 one-bit shape(s) and " + std::to_string(n - apiCount) +
                    " custom MARIA kernel asset(s).");
    lines.push_back(
        "' A base-api shape is 8 bytes per frame, one byte per row, bit 7 leftmost, installed with SPRITE_DATA_8X8.");
    for (std::size_t i = 0; i < n; ++i) {
      const Atari7800Sprite& s = sprites[i].sprite;
      if (!s.kernel) continue;
      lines.push_back("' " + labels[i] + ": mode " + mariaMode(s.mode).name + ", " + std::to_string(bytesPerRow(s)) +
                      " byte(s) across (the header width field) x " + std::to_string(artHeight(s)) +
                      " scanline(s) = " + std::to_string(screenWidth(s)) + " x " + std::to_string(artHeight(s)) +
                      " screen pixels; " + std::to_string(s.depth) + " bit(s) per pixel.");
    }
    add({"' A kernel asset is raw rows with _MODE, _BYTES_PER_ROW, _SCANLINES, _SCREEN_W, _SCREEN_H, _ROW_BYTES, "
         "_FRAME_BYTES and _DEPTH written out so a display list never hardcodes one.",
         "'", "' A sprite's own colour is not in this file. An object selects one of the eight",
         "' shared palettes with SPRITE_PALETTE, and the palettes are set once for the screen.",
         "' In a 160 mode a fetched byte is four 2-bit cells and each cell is TWO screen",
         "' pixels wide, while a scanline is one pixel tall - so the art is 2:1 unless it",
         "' was drawn knowing that. An api shape reads the middle colour of its palette,",
         "' because SPRITE_COLORS_PER_SPRITE is 1; a 2bpp object reaches entries 1, 2",
         "' and 3 (value 0 is transparent unless the mode is 160B, which makes it the",
         "' background). Every entry is carried because it is real palette state."});
  }
  lines.push_back("'");
  lines.push_back("' Call " + inc + "_SET_PALETTES once before moving any sprite.");
  lines.push_back("");
  std::vector<std::string> loaders;
  for (std::size_t g = 0; g < groupFirst.size(); ++g) loaders.push_back(loader(g));
  addPaletteLoaderWarning(lines, loaders);
  for (std::size_t g = 0; g < groupFirst.size(); ++g) {
    // The group's table is taken from its first member and stands for the others, which refer to
    // the same loader.
    const std::size_t first = groupFirst[g];
    const std::size_t members = static_cast<std::size_t>(std::count(groupOf.begin(), groupOf.end(), g));
    lines.push_back("' Sprite palettes: " + group(g) +
                    (members == 1 ? " (from " + labels[first] + ")"
                                  : " (used by " + labels[first] + " and " + std::to_string(members - 1) + " more)"));
    lines.push_back("' Call this once before moving any sprite: the palettes are chip-wide.");
    lines.push_back("CONST " + group(g) + "_PALETTE_COUNT = 8");
    // The number in brackets is the last index, not the length: eight palettes of three bytes make
    // 24 values, 0 to 23.
    lines.push_back("CONST " + group(g) + "_PALETTE_DATA(23) AS U8 =");
    std::vector<std::uint8_t> data;
    for (const auto& p : sprites[first].sprite.palettes) data.insert(data.end(), p.begin(), p.end());
    lines.push_back("    " + byteList(data.data(), data.size()));
    lines.push_back("PROC " + loader(g));
    for (std::size_t p = 0; p < kMariaPalettes; ++p)
      lines.push_back("\tSPRITE_PALETTE_SET " + std::to_string(p) + ", " + byteList(&data[p * 3], 3));
    lines.push_back("ENDPROC");
    lines.push_back("");
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Atari7800Sprite& s = sprites[i].sprite;
    const std::string& sym = symbols[i];
    const std::string frames = std::to_string(s.frames.size());
    if (i) lines.push_back("");
    lines.push_back("' " + labels[i]);
    const auto konst = [&](const char* key, const std::string& value) {
      lines.push_back("CONST " + sym + "_" + key + " = " + value);
    };
    // Puts count bytes on a line, which must be at least 1 or the loop would not advance;
    // bytesPerRow guarantees that for kernel art. The frames form one continuous list, so a comma
    // follows each line except the last line of the last frame.
    const auto dataLines = [&](std::size_t count) {
      for (std::size_t f = 0; f < s.frames.size(); ++f) {
        const auto bytes = pack7800Frame(s, s.frames[f]);
        for (std::size_t at = 0; at < bytes.size(); at += count) {
          const bool last = f + 1 == s.frames.size() && at + count >= bytes.size();
          lines.push_back("    " + byteList(&bytes[at], std::min(count, bytes.size() - at)) + (last ? "" : ","));
        }
      }
    };
    if (!s.kernel) {
      lines.push_back("' SPRITE_DATA_8X8 ID, ADDR " + sym + "_DATA + FRAME * 8, then the palette the shape uses.");
      konst("PALETTE", std::to_string(s.palette));
      konst("FRAME_COUNT", frames);
      // Two frames make 16 bytes, so the declared last index is 15. The loader below steps through
      // them with FRAME * 8.
      lines.push_back("CONST " + sym + "_DATA(" + std::to_string(8 * s.frames.size() - 1) + ") AS U8 =");
      dataLines(8);
      lines.push_back("");
      lines.push_back("' Palettes: " + loader(groupOf[i]));
      lines.push_back("PROC LOAD_" + sym + "(ID AS U8, FRAME AS U8)");
      lines.push_back("\tSPRITE_DATA_8X8 ID, ADDR " + sym + "_DATA + FRAME * 8");
      lines.push_back("\tSPRITE_PALETTE ID, " + sym + "_PALETTE");
      lines.push_back("ENDPROC");
      // An api shape ends here with its own LOAD_ procedure. Kernel assets get constants and raw
      // rows but no loader for the shape.
      continue;
    }
    const MariaModeInfo& m = mariaMode(s.mode);
    const int b = bytesPerRow(s), h = artHeight(s);
    lines.push_back(std::string("' Custom MARIA object: mode ") + m.name + " - " + m.note);
    lines.push_back("' " + std::to_string(b) + " byte(s) across (the header's width field), " + std::to_string(h) +
                    " scanline(s) down, " + std::to_string(screenWidth(s)) + " x " + std::to_string(h) +
                    " screen pixels, " + std::to_string(s.depth) + " bit(s) per pixel.");
    konst("MODE", std::string("\"") + m.name + "\"");
    konst("CELLS_W", std::to_string(s.cellCols));
    konst("CELLS_H", std::to_string(s.cellRows));
    konst("W", std::to_string(artWidth(s)));
    konst("H", std::to_string(h));
    konst("BYTES_PER_ROW", std::to_string(b));
    konst("SCANLINES", std::to_string(h));
    konst("SCREEN_W", std::to_string(screenWidth(s)));
    konst("SCREEN_H", std::to_string(h));
    konst("ROW_BYTES", std::to_string(b));
    konst("FRAME_BYTES", std::to_string(b * h));
    konst("FRAME_COUNT", frames);
    konst("DEPTH", std::to_string(s.depth));
    konst("PALETTE", std::to_string(s.palette));
    const auto anims = animationsOf(s);
    konst("ANIM_COUNT", std::to_string(anims.size()));
    std::vector<std::string> taken;
    for (const auto& a : anims) {
      // Two animation names can reduce to the same symbol, so repeats gain _2, _3 and so on until
      // the name is unused. Names are tracked for each sprite separately, because the sprite's
      // symbol already sets them apart.
      std::string name = animationName(a.name), unique = name;
      for (int k = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++k)
        unique = name + "_" + std::to_string(k);
      taken.push_back(unique);
      std::string list;
      for (std::size_t f = 0; f < a.frames.size(); ++f) list += (f ? ", " : "") + std::to_string(a.frames[f]);
      konst(("ANIM_" + unique + "_COUNT").c_str(), std::to_string(a.frames.size()));
      konst(("ANIM_" + unique + "_FPS").c_str(), fpsText(a.fps));
      // The reader refuses an animation with no frames, so size - 1 can't wrap. Its limit of 256
      // frames also keeps each index within a U8.
      lines.push_back("CONST " + sym + "_ANIM_" + unique + "(" + std::to_string(a.frames.size() - 1) +
                      ") AS U8 = " + list);
    }
    lines.push_back("");
    lines.push_back("' Palettes: " + loader(groupOf[i]));
    // Two frames of 16 scanlines at 2 bytes a row hold 64 bytes, so the last index is 63.
    // dataLines then writes one scanline to a line.
    lines.push_back("CONST " + sym + "_DATA(" + std::to_string(s.frames.size() * static_cast<std::size_t>(h * b) - 1) +
                    ") AS U8 =");
    dataLines(static_cast<std::size_t>(b));
  }
  return joinLines(lines);
}

}  // namespace marrow::core::graphics
