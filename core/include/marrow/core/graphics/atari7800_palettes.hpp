// The project's eight MARIA palettes, shared by the Atari 7800 sprite and tile-map workshops:
// the manifest's colour RAM table (and the older three-byte form it replaces), the adoption of
// a table from the project's assets when the manifest has none, the copies every 7800 asset
// keeps in its own `palettes`, and how a MARIA colour byte is named and previewed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core::graphics {

constexpr std::size_t kMariaPalettes = 8;

// Entry 0 of each row is the one shared background register; entries 1–3 the palette's colours.
using ColourRamRow = std::array<std::uint8_t, 4>;
using ColourRam = std::array<ColourRamRow, kMariaPalettes>;
// A palette as an asset file keeps it: colours 1–3 of a colour RAM row.
using MariaPalette = std::array<std::uint8_t, 3>;
using MariaPalettes = std::array<MariaPalette, kMariaPalettes>;

ColourRam defaultColourRam();
MariaPalettes palettesOf(const ColourRam& ram);
// The file's eight palettes under the project's shared background (entry 0 of row 0).
ColourRam colourRamOf(const MariaPalettes& palettes, std::uint8_t background = 0);

// The manifest's table: `atari7800ColourRam` (eight rows of four bytes), else an older
// `atari7800Palettes` (one to eight rows of three; background 0, missing rows from the
// defaults). Absent when the manifest has neither, or one that breaks its shape.
std::optional<ColourRam> manifestColourRam(const Json& manifest);
// Writes `atari7800ColourRam` and drops the older `atari7800Palettes`, keeping key order.
void setManifestColourRam(Json& manifest, const ColourRam& ram);

// An asset's own `palettes` table (one to eight rows of three bytes), absent when it has none.
std::optional<std::vector<MariaPalette>> assetPaletteTable(const Json& asset);

// What a project without a table offers for adoption, one entry per sprite and tile-map asset
// in manifest order (assets that could not be read are left out by the caller).
struct PaletteSource {
  std::optional<std::vector<MariaPalette>> palettes;  // the asset's `palettes`
  std::optional<int> selected;                         // the asset's `palette`, where it records one
};
// The first table found is the base (missing rows from the defaults); every asset that also
// selects a palette contributes that row from its own table. Absent when no asset has a table.
std::optional<ColourRam> adoptColourRam(const std::vector<PaletteSource>& sources);
std::string adoptedMessage(const std::string& manifestFileName);
std::string paletteCopyFailure(const std::string& file, const std::string& error);
// The asset with its `palettes` replaced by the project's eight (inserted when it had none).
Json withPalettes(Json asset, const ColourRam& ram);

// "$1A · Gold 10": hue in the upper nibble, luminance in the lower.
std::string mariaColourLabel(std::uint8_t colour);
std::string mariaHueName(std::uint8_t colour);
// 0xRRGGBB of the NTSC preview.
std::uint32_t mariaPreviewRgb(std::uint8_t colour);
const std::array<std::uint32_t, 256>& mariaPreviewTable();

}  // namespace marrow::core::graphics
