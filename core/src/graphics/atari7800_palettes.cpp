/*
 * Moves Atari 7800 colours between colour RAM (rows of four bytes, entry 0 being the background),
 * palettes of three colours a row, and the JSON of manifests and assets. Reading goes from byteOf
 * through rowOf to a whole table, and one bad byte refuses the table rather than leaving it half
 * filled. The manifest is read under a newer key first and an older one second, and writing leaves
 * just the newer key. When a manifest has no table, adoptColourRam can assemble one from the
 * assets. Labels and an RGB preview for single colour bytes complete the set.
 */
#include "marrow/core/graphics/atari7800_palettes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "marrow/core/project/manifest.hpp"

namespace marrow::core::graphics {
namespace {

// The project's own default colour table, so a sprite and the project start from the same RAM.
const ColourRam& defaultRam() {
  // Built once, on the first call. The functions that patch rows take a copy first, so the shared
  // table stays as built.
  static const ColourRam ram = [] {
    ColourRam out{};
    const auto& table = project::atari7800DefaultTable();
    for (std::size_t p = 0; p < out.size(); ++p)
      for (std::size_t c = 0; c < out[p].size(); ++c) out[p][c] = static_cast<std::uint8_t>(table[p][c]);
    return out;
  }();
  return ram;
}

// Takes integers from 0 to 255, so 12.0 and "12" give nullopt. An unsigned number too big for
// int64 turns negative in the conversion and fails the same range test.
std::optional<std::uint8_t> byteOf(const Json& v) {
  if (!v.is_number_integer()) return std::nullopt;
  const auto n = v.get<std::int64_t>();
  if (n < 0 || n > 255) return std::nullopt;
  return static_cast<std::uint8_t>(n);
}

// The row must hold exactly N entries; a short row is not padded and a long one is not cut.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> rowOf(const Json& row) {
  if (!row.is_array() || row.size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto b = byteOf(row[i]);
    if (!b) return std::nullopt;
    out[i] = *b;
  }
  return out;
}

// Indexed by the high four bits of a colour byte, so the order of the names matters.
constexpr const char* kHues[16] = {"Grey",       "Gold",      "Orange",      "Red-Orange", "Pink",  "Purple",
                                   "Purple-Blue", "Blue 1",    "Blue 2",      "Light-Blue", "Turquoise",
                                   "Green-Blue",  "Green",     "Yellow-Green", "Orange-Green", "Light-Orange"};

std::array<std::uint32_t, 256> buildPreview() {
  // An NTSC decode of each hue's chroma phase at the luminance's level: hue 0 carries no colour
  // burst, and hues 1–15 step round the colour wheel from gold, as the console's own do.
  std::array<std::uint32_t, 256> table{};
  const double pi = 3.14159265358979323846;
  for (int c = 0; c < 256; ++c) {
    const int hue = c >> 4, lum = c & 15;
    // Brightness runs from 0.06 to 0.96, so greys reach neither pure black nor pure white: colour
    // 0 gives 0x0F0F0F and colour 15 gives 0xF5F5F5.
    const double y = 0.06 + 0.9 * lum / 15.0;
    double i = 0, q = 0;
    if (hue != 0) {
      const double angle = (hue - 1) * (2 * pi / 15.0) - 0.35;
      const double sat = 0.22;
      i = sat * std::cos(angle);
      q = sat * std::sin(angle);
    }
    // The matrix can leave the 0 to 1 range, and an unclamped channel would spill into its
    // neighbour when packed. Colour 0x1F has red near 1.11, which clamps to 255, and the entry
    // becomes 0xFFF39A.
    auto clamp = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const std::uint32_t r = clamp(y + 0.956 * i + 0.621 * q);
    const std::uint32_t g = clamp(y - 0.272 * i - 0.647 * q);
    const std::uint32_t b = clamp(y - 1.106 * i + 1.703 * q);
    table[static_cast<std::size_t>(c)] = (r << 16) | (g << 8) | b;
  }
  return table;
}

}  // namespace

ColourRam defaultColourRam() { return defaultRam(); }

// Drops entry 0 of each row, so the background has to be passed back in when colourRamOf rebuilds
// the table.
MariaPalettes palettesOf(const ColourRam& ram) {
  MariaPalettes out{};
  for (std::size_t p = 0; p < kMariaPalettes; ++p) out[p] = {ram[p][1], ram[p][2], ram[p][3]};
  return out;
}

ColourRam colourRamOf(const MariaPalettes& palettes, std::uint8_t background) {
  ColourRam out{};
  for (std::size_t p = 0; p < kMariaPalettes; ++p)
    out[p] = {background, palettes[p][0], palettes[p][1], palettes[p][2]};
  return out;
}

// A malformed newer table gives nullopt even if a good older one is present; the older key is read
// only when the newer is absent.
std::optional<ColourRam> manifestColourRam(const Json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  if (auto it = manifest.find("atari7800ColourRam"); it != manifest.end()) {
    if (!it->is_array() || it->size() != kMariaPalettes) return std::nullopt;
    ColourRam ram{};
    for (std::size_t p = 0; p < kMariaPalettes; ++p) {
      auto row = rowOf<4>((*it)[p]);
      if (!row) return std::nullopt;
      ram[p] = *row;
    }
    return ram;
  }
  if (auto it = manifest.find("atari7800Palettes"); it != manifest.end()) {
    auto table = assetPaletteTable(Json{{"palettes", *it}});
    if (!table) return std::nullopt;
    // The older table may have fewer than eight rows. Rows it lacks keep the project default,
    // while rows it supplies get background 0.
    ColourRam ram = defaultRam();
    for (std::size_t p = 0; p < table->size(); ++p) ram[p] = {0, (*table)[p][0], (*table)[p][1], (*table)[p][2]};
    return ram;
  }
  return std::nullopt;
}

// The manifest must already be a JSON object, since erasing by key throws on other JSON types.
void setManifestColourRam(Json& manifest, const ColourRam& ram) {
  Json rows = Json::array();
  for (const auto& row : ram) rows.push_back(Json::array({row[0], row[1], row[2], row[3]}));
  // An older table's place in the manifest is where the new one goes.
  if (manifest.contains("atari7800Palettes") && !manifest.contains("atari7800ColourRam")) {
    // Renaming a key in place isn't possible, so the object is rebuilt entry by entry with the new
    // key inserted where the old one was met.
    Json out = Json::object();
    for (auto it = manifest.begin(); it != manifest.end(); ++it) {
      if (it.key() == "atari7800Palettes") out["atari7800ColourRam"] = rows;
      else out[it.key()] = it.value();
    }
    manifest = std::move(out);
    return;
  }
  manifest.erase("atari7800Palettes");
  manifest["atari7800ColourRam"] = std::move(rows);
}

std::optional<std::vector<MariaPalette>> assetPaletteTable(const Json& asset) {
  if (!asset.is_object()) return std::nullopt;
  auto it = asset.find("palettes");
  // The result has one to eight rows, so callers must go by its size and not assume a full table.
  if (it == asset.end() || !it->is_array() || it->empty() || it->size() > kMariaPalettes) return std::nullopt;
  std::vector<MariaPalette> out;
  for (const Json& row : *it) {
    auto r = rowOf<3>(row);
    if (!r) return std::nullopt;
    out.push_back(*r);
  }
  return out;
}

// The first source with palettes sets the base table, then each source's selected row is laid over
// it. If A selects 0 and B selects 3, row 3 comes from B and the rest from A; when two select the
// same row, the later source wins.
std::optional<ColourRam> adoptColourRam(const std::vector<PaletteSource>& sources) {
  std::optional<ColourRam> ram;
  for (const auto& s : sources) {
    if (!s.palettes) continue;
    if (!ram) {
      ram = defaultRam();
      for (std::size_t p = 0; p < s.palettes->size(); ++p)
        (*ram)[p] = {0, (*s.palettes)[p][0], (*s.palettes)[p][1], (*s.palettes)[p][2]};
    }
  }
  if (!ram) return std::nullopt;
  for (const auto& s : sources) {
    if (!s.palettes || !s.selected) continue;
    const int p = *s.selected;
    if (p < 0 || static_cast<std::size_t>(p) >= s.palettes->size()) continue;
    const auto& row = (*s.palettes)[static_cast<std::size_t>(p)];
    (*ram)[static_cast<std::size_t>(p)] = {0, row[0], row[1], row[2]};
  }
  return ram;
}

std::string adoptedMessage(const std::string& manifestFileName) {
  return "Adopted the Atari 7800 palette table from the project's assets into " + manifestFileName + ".";
}

std::string paletteCopyFailure(const std::string& file, const std::string& error) {
  return "Could not update the palette copy in " + file + ": " + error;
}

Json withPalettes(Json asset, const ColourRam& ram) {
  Json rows = Json::array();
  for (const auto& row : ram) rows.push_back(Json::array({row[1], row[2], row[3]}));
  asset["palettes"] = std::move(rows);
  return asset;
}

std::string mariaHueName(std::uint8_t colour) { return kHues[colour >> 4]; }

// Colour 0x1F reads "$1F · Gold 15": the byte in hex, the hue from the high nibble and the
// luminance from the low one.
std::string mariaColourLabel(std::uint8_t colour) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "$%02X", colour);
  return std::string(hex) + " \u00b7 " + mariaHueName(colour) + " " + std::to_string(colour & 15);
}

const std::array<std::uint32_t, 256>& mariaPreviewTable() {
  static const std::array<std::uint32_t, 256> table = buildPreview();
  return table;
}

std::uint32_t mariaPreviewRgb(std::uint8_t colour) { return mariaPreviewTable()[colour]; }

}  // namespace marrow::core::graphics
