// Character sets of 256 8 × 8 glyphs, shared by the C64 Charset Editor and the Atari Tile Editor:
// the charset project file with its reader and writer, the glyph bytes in standard and
// multicolour form, the `.64c` character dump, mode conversion, the Byte data field, and both
// `charset` include texts with the export dialog's defaults. The C64 tile map reads its glyphs
// and palette through the same reader, and the build reads single glyphs through it too
// (charsetGlyphBytes, declared with the other build readers in c64_packing.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/common/json_args.hpp"

namespace marrow::core::assets {

// Which editor: the C64 charset (standard or multicolour) or the Atari tile glyphs (one bit only).
enum class CharsetSide { C64, Atari8 };
enum class CharsetMode { Standard, Multicolor };

constexpr std::size_t kCharsetGlyphs = 256;
constexpr std::size_t kGlyphRows = 8;
constexpr std::size_t kGlyphBytes = 8;

// Cells per glyph row: 8 pixels (standard) or 4 double-width colour cells (multicolour).
std::size_t glyphWidth(CharsetMode mode);
std::string_view charsetModeName(CharsetMode mode);  // "standard" / "multicolor"
std::string_view charsetTargetName(CharsetSide side);  // "c64" / "atari8"
std::string_view charsetFormatName(CharsetSide side);  // "marrowstudio-c64-charset" / "marrowstudio-atari8-tiles"

using GlyphRow = std::vector<std::uint8_t>;
using Glyph = std::vector<GlyphRow>;  // kGlyphRows rows of glyphWidth(mode) cells: 0..1 or 0..3

// The screen colours multicolour values resolve to: C64 palette indices 0..15.
struct CharsetPalette {
  int background = 0;
  int color1 = 11;
  int color2 = 12;
  int cell = 15;
  bool operator==(const CharsetPalette&) const = default;
};

struct CharsetProject {
  CharsetSide side = CharsetSide::C64;
  CharsetMode mode = CharsetMode::Standard;
  CharsetPalette palette;
  std::vector<Glyph> glyphs;  // kCharsetGlyphs
};

Glyph blankGlyph(CharsetMode mode);
// 256 blank standard glyphs and the default palette.
CharsetProject newCharsetProject(CharsetSide side);

// The project file's rules; anything else throws AssetError "Invalid charset project file.".
// The side comes from the format (or a `target` of `atari8`); the Atari side is always standard.
CharsetProject readCharsetProject(std::string_view text);
CharsetProject readCharsetDocument(const nlohmann::ordered_json& document);
nlohmann::ordered_json charsetDocument(const CharsetProject& project);
// Two-space JSON with a final line feed.
std::string writeCharsetProject(const CharsetProject& project);

// Eight bytes, top row first. Standard: bit 7 is the leftmost pixel. Multicolour: the leftmost
// cell in bits 7–6. Cells beyond the mode's range are masked.
std::array<std::uint8_t, kGlyphBytes> packGlyph(const Glyph& glyph, CharsetMode mode);
Glyph unpackGlyph(const std::uint8_t* bytes, CharsetMode mode);

// Every glyph converted: to multicolour a cell is 1 when either of its two pixels was lit; to
// standard both pixels of a cell are lit when the cell was non-zero.
std::vector<Glyph> convertCharsetMode(const std::vector<Glyph>& glyphs, CharsetMode from, CharsetMode to);

// The paint tools that belong to a glyph rather than to any grid: invert turns lit cells to 0
// and clear ones to the paint value.
Glyph invertGlyph(const Glyph& glyph, std::uint8_t paint);
std::size_t litCells(const Glyph& glyph);
// The first glyph with a lit cell, else 0: the one the editor selects on opening.
std::size_t firstLitGlyph(const std::vector<Glyph>& glyphs);

// A binary character dump: a little-endian load address, then eight bytes per glyph. Decoded in
// `mode` and padded to 256 glyphs. Throws AssetError with the refusal for a short, ragged or
// oversized file.
struct CharsetDump {
  std::vector<Glyph> glyphs;  // kCharsetGlyphs
  std::size_t count = 0;      // glyphs the file held
  std::uint16_t loadAddress = 0;
};
CharsetDump readCharsetDump(const std::uint8_t* data, std::size_t size, CharsetMode mode);
// A `.64c` dump turned into a standard C64 charset project (the studio's import).
CharsetProject charsetProjectFromDump(const std::uint8_t* data, std::size_t size);

// The Byte data field: "$3C, $42, …" and its parser (commas, blanks, tabs and line breaks
// between `$` or `0x` hexadecimal or decimal values). Absent unless exactly eight values 0..255.
std::string glyphByteText(const Glyph& glyph, CharsetMode mode);
std::optional<std::array<std::uint8_t, kGlyphBytes>> parseGlyphByteText(std::string_view text);

// The export dialog.
struct GlyphRange {
  int first = 0;
  int last = 0;
  bool operator==(const GlyphRange&) const = default;
};
// 64..127 for the C64, 0..15 for the Atari.
GlyphRange defaultGlyphRange(CharsetSide side);
// First clamped to 0..255, last to first..255.
GlyphRange clampGlyphRange(int first, int last);
// The range recorded in an existing include (`CHARSET_INSTALL_RANGE first, count`, else
// `glyphs a..b`), clamped; absent when there is none or it runs backwards.
std::optional<GlyphRange> includeGlyphRange(std::string_view includeText);
// The loaded file's stem (charset, tiles, .json and .mbi suffixes removed), lower case, runs of
// other characters than letters and digits as "-", plus ".mbi"; "charset.mbi" without a file.
std::string defaultCharsetIncludeName(std::string_view loadedFileName);
// The file name without folder and without its charset, tiles or .json suffix.
std::string charsetFileStem(std::string_view fileName);
// True when the typed names name the same include (trimmed, lower case, without ".mbi").
bool sameIncludeName(std::string_view a, std::string_view b);
// `C64_CHARSET_<STEM>` / `ATARI_TILES_<STEM>` from the include name.
std::string charsetSymbol(CharsetSide side, std::string_view includeName);

struct CharsetExport {
  std::string includeName;  // relative to src/, with ".mbi"
  std::string assetName;    // the marker's and comments' name: the loaded file's stem, else the include's
  GlyphRange range;         // clamped by the include writer
};
// The whole include text, ending in one line feed.
std::string charsetInclude(const CharsetProject& project, const CharsetExport& settings);
// The asset name an export records: the loaded file's stem, else the include's stem.
std::string charsetAssetName(std::string_view loadedFileName, std::string_view includeName);

}  // namespace marrow::core::assets
