/*
 * Reads, checks and writes 8 x 8 sprite projects with pixel values 0 to 3, packs frames to and
 * from 16-byte NES tiles, and turns a set of sprites into an include. Text goes through the JSON
 * parser to readNesSpriteDocument, which throws AssetError at the first bad field, so a returned
 * sprite has passed the checks. The include builder takes several sprites at once, because sprites
 * with equal palettes share one loader, and packs each frame with packNesTile.
 */
#include "marrow/core/graphics/nes_sprite.hpp"

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/asset_json.hpp"
#include "marrow/core/assets/generated_include.hpp"

namespace marrow::core::graphics {
namespace {

constexpr const char* kBadFile = "Invalid NES sprite project file.";
constexpr const char* kBadPixels = "NES sprite pixels must be 8 × 8 values from 0 to 3.";
constexpr const char* kBadMeta = "Invalid NES sprite metadata.";
constexpr const char* kBadPalettes = "NES sprite palettes must be four sets of three PPU colour indices from 0 to 63.";

}  // namespace

// One row per sprite palette slot. The three entries colour pixel values 1 to 3; value 0 has no
// entry here because the NES shows it as transparent.
NesSpritePalettes defaultNesSpritePalettes() {
  return {{{0x21, 0x11, 0x30}, {0x15, 0x25, 0x30}, {0x17, 0x27, 0x30}, {0x19, 0x29, 0x30}}};
}

NesSprite newNesSprite() {
  NesSprite s;
  // Start with two blank frames, so the sprite already meets the reader's rule of at least one
  // frame.
  s.frames = {blankCells(kNesSide, kNesSide), blankCells(kNesSide, kNesSide)};
  return s;
}

NesSprite readNesSprite(std::string_view text) {
  return readNesSpriteDocument(parseAssetJson(text, kBadFile));
}

// The sprite is built in a local and returned only after the last check, so a caller gets a whole
// sprite or an AssetError. Frames, palette and tileIndex are required; palettes may be absent.
NesSprite readNesSpriteDocument(const Json& doc) {
  if (!doc.is_object() || doc.value("format", Json()) != "marrowstudio-nes-sprite") throw AssetError(kBadFile);
  if (!doc.contains("version") || !wholeNumber(doc["version"], 1, 1)) throw AssetError(kBadFile);
  if (!doc.contains("frames") || !doc["frames"].is_array() || doc["frames"].empty() ||
      doc["frames"].size() > kNesMaxFrames)
    throw AssetError(kBadFile);
  NesSprite s;
  for (const Json& f : doc["frames"]) {
    auto frame = readCells(f, kNesSide, kNesSide, 3);
    if (!frame) throw AssetError(kBadPixels);
    s.frames.push_back(std::move(*frame));
  }
  // A missing key and an out-of-range value both end as nullopt, so one test below covers both.
  // The palette is a slot number from 0 to 3, not a colour.
  const auto palette = doc.contains("palette") ? wholeNumber(doc["palette"], 0, 3) : std::nullopt;
  const auto tile = doc.contains("tileIndex") ? wholeNumber(doc["tileIndex"], 0, 255) : std::nullopt;
  if (!palette || !tile) throw AssetError(kBadMeta);
  s.palette = static_cast<int>(*palette);
  s.tileIndex = static_cast<int>(*tile);
  // An absent or null table keeps the palettes a new NesSprite starts with. A table that is
  // present must be complete: four slots of three whole numbers.
  if (doc.contains("palettes") && !doc["palettes"].is_null()) {
    const Json& p = doc["palettes"];
    if (!p.is_array() || p.size() != 4) throw AssetError(kBadPalettes);
    for (std::size_t i = 0; i < 4; ++i) {
      if (!p[i].is_array() || p[i].size() != 3) throw AssetError(kBadPalettes);
      for (std::size_t c = 0; c < 3; ++c) {
        auto v = wholeNumber(p[i][c], 0, 63);
        if (!v) throw AssetError(kBadPalettes);
        s.palettes[i][c] = static_cast<int>(*v);
      }
    }
  }
  return s;
}

Json nesSpriteJson(const NesSprite& s) {
  return Json{{"format", "marrowstudio-nes-sprite"}, {"version", 1},          {"frames", s.frames},
              {"palette", s.palette},                {"tileIndex", s.tileIndex}, {"palettes", s.palettes}};
}

// The text is assembled by hand, which fixes the key order and puts each palette field on one
// line. A field added here must also go into nesSpriteJson and the reader, or the forms drift
// apart.
std::string writeNesSprite(const NesSprite& s) {
  std::string out = "{\n  \"format\": \"marrowstudio-nes-sprite\",\n  \"version\": 1,\n";
  out += framesJson(s.frames) + ",\n";
  out += "  \"palette\": " + std::to_string(s.palette) + ",\n";
  out += "  \"tileIndex\": " + std::to_string(s.tileIndex) + ",\n";
  out += "  \"palettes\": " + inlineJson(Json(s.palettes)) + "\n}\n";
  return out;
}

// Each row gives two bytes: bit 0 of the pixels goes to byte y, bit 1 to byte 8 + y, leftmost
// pixel in the top bit. A row 0 1 2 3 0 0 0 0 gives 0x50 in the low plane and 0x30 in the high
// one. Short rows or frames leave zero bits, and anything past 8 is ignored.
std::array<std::uint8_t, 16> packNesTile(const CellFrame& frame) {
  std::array<std::uint8_t, 16> out{};
  for (std::size_t y = 0; y < kNesSide && y < frame.size(); ++y)
    for (std::size_t x = 0; x < kNesSide && x < frame[y].size(); ++x) {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> x);
      if (frame[y][x] & 1) out[y] |= bit;
      if (frame[y][x] & 2) out[8 + y] |= bit;
    }
  return out;
}

// The inverse of packNesTile. The pointer carries no length, so the caller must supply at least 16
// readable bytes.
CellFrame unpackNesTile(const std::uint8_t* bytes) {
  CellFrame frame = blankCells(kNesSide, kNesSide);
  for (std::size_t y = 0; y < kNesSide; ++y)
    for (std::size_t x = 0; x < kNesSide; ++x)
      frame[y][x] = static_cast<std::uint8_t>(((bytes[y] >> (7 - x)) & 1) | (((bytes[8 + y] >> (7 - x)) & 1) << 1));
  return frame;
}

CellFrame nesPictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                            const NesSprite& sprite) {
  CellFrame frame = blankCells(kNesSide, kNesSide);
  auto cells = pictureCells(rgba, size, width, height, kNesSide, kNesSide);
  // A picture that cannot be cut into cells gives a blank frame, not an error.
  if (!cells) return frame;
  // The mask keeps the slot index within the four palettes whatever number the sprite holds.
  const auto& slot = sprite.palettes[static_cast<std::size_t>(sprite.palette & 3)];
  const std::vector<Rgb> colours{nesPpuColour(slot[0]), nesPpuColour(slot[1]), nesPpuColour(slot[2])};
  for (std::size_t y = 0; y < kNesSide; ++y)
    for (std::size_t x = 0; x < kNesSide; ++x) {
      const Rgb c = (*cells)[y][x];
      // Dark cells become 0. For the others the nearest of the three colours, index 0 to 2, is
      // moved up by one, since value 0 is already taken.
      frame[y][x] = isDark(c) ? 0 : static_cast<std::uint8_t>(1 + nearestColour(c, colours));
    }
  return frame;
}

std::string nesSpriteLabel(std::string_view fileName) {
  return stripSuffix(fileName, {".nessprite.json", ".nessprite"});
}

std::string nesSpriteInclude(const std::vector<NesSpriteSource>& sprites) {
  const std::size_t n = sprites.size();
  std::vector<std::string> labels, symbols;
  assets::ExportSymbols rule({"NES_SPRITE_", "SPRITE", "SPRITE_", true});
  // Labels and symbols are filled in input order, so index i means the same sprite in all three
  // lists.
  for (const auto& s : sprites) {
    labels.push_back(nesSpriteLabel(s.fileName));
    symbols.push_back(rule.next(labels.back()));
  }
  // Sprites with identical palette tables share one loader, named after the group's first.
  const PaletteGroups groups = paletteGroups(sprites);
  const std::vector<std::size_t>& groupOf = groups.of;
  const std::vector<std::size_t>& groupFirst = groups.first;
  const auto loader = [&](std::size_t g) { return "LOAD_" + symbols[groupFirst[g]] + "_PALETTES"; };

  std::vector<std::string> lines;
  std::string marker = assets::writeMarker("sprites", n == 1 ? labels[0] : std::to_string(n) + " sprites", "nes");
  // The marker ends in a line break, which must go because the lines are joined again at the end.
  marker.pop_back();
  lines.push_back(marker);
  lines.push_back("' NES sprite tile data generated by MarrowStudio NES Sprite Workshop.");
  lines.push_back("' " + std::to_string(n) +
                  " selected NES sprite(s). Each frame occupies 16 bytes: 8 low-plane bytes followed by 8 high-plane "
                  "bytes.");
  lines.push_back("' Sprite palettes are global hardware state: four slots of three colours, shared by every sprite.");
  lines.push_back("");
  std::vector<std::string> loaders;
  for (std::size_t g = 0; g < groupFirst.size(); ++g) loaders.push_back(loader(g));
  addPaletteLoaderWarning(lines, loaders);
  for (std::size_t g = 0; g < groupFirst.size(); ++g) {
    const std::size_t first = groupFirst[g];
    const std::string& sym = symbols[first];
    std::string also;
    // The search starts after first, as the group's first sprite is already named at the head of
    // the comment line.
    for (std::size_t i = first + 1; i < n; ++i)
      if (groupOf[i] == g) also += (also.empty() ? "" : ", ") + labels[i];
    lines.push_back("' Sprite palettes: " + labels[first] + (also.empty() ? "" : " (also used by " + also + ")"));
    lines.push_back("' Feed these to SPRITE_PALETTE_SET, or call " + loader(g) + ".");
    lines.push_back("CONST " + sym + "_PALETTE_COUNT = 4");
    lines.push_back("CONST " + sym + "_PALETTE_DATA(11) AS U8 =");
    std::vector<std::uint8_t> data;
    for (const auto& slot : sprites[first].sprite.palettes)
      for (int c : slot) data.push_back(static_cast<std::uint8_t>(c));
    lines.push_back("    " + byteList(data.data(), data.size()));
    lines.push_back("PROC " + loader(g));
    // The data is flat, three bytes per slot, so slot 2 starts at data[6].
    for (std::size_t s = 0; s < 4; ++s)
      lines.push_back("    SPRITE_PALETTE_SET " + std::to_string(s) + ", " + byteList(&data[s * 3], 3));
    lines.push_back("ENDPROC");
    lines.push_back("");
  }
  for (std::size_t i = 0; i < n; ++i) {
    const NesSprite& s = sprites[i].sprite;
    const std::string& sym = symbols[i];
    lines.push_back("' " + sprites[i].fileName);
    lines.push_back("' CHR_UPLOAD " + sym + "_TILE_INDEX, ADDR " + sym + "_DATA, " + sym + "_FRAME_COUNT");
    lines.push_back("' Uses sprite palette slot " + std::to_string(s.palette) + "; palettes: " + loader(groupOf[i]));
    lines.push_back("CONST " + sym + "_TILE_INDEX = " + byteHex(static_cast<std::uint8_t>(s.tileIndex)));
    lines.push_back("CONST " + sym + "_PALETTE = " + std::to_string(s.palette));
    lines.push_back("CONST " + sym + "_FRAME_COUNT = " + std::to_string(s.frames.size()));
    // The number in brackets is the highest index, not the count: two frames make 32 bytes and
    // give 31. The sprite must have at least one frame.
    lines.push_back("CONST " + sym + "_DATA(" + std::to_string(16 * s.frames.size() - 1) + ") AS U8 =");
    for (std::size_t f = 0; f < s.frames.size(); ++f) {
      const auto bytes = packNesTile(s.frames[f]);
      lines.push_back("    " + byteList(bytes.data(), bytes.size()) + (f + 1 < s.frames.size() ? "," : ""));
    }
    lines.push_back("");
  }
  return joinLines(lines);
}

}  // namespace marrow::core::graphics
