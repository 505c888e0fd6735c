/*
 * Moves C64 sprites between five forms: project JSON, plain byte text, packed hardware bytes, RGBA
 * pictures and a source include. In memory a frame is a list of rows of cell values, 0 to 3 in
 * multicolour and 0 or 1 in standard mode, and the mode fixes how many cells a row has. Reading
 * tries the strict project form first, then a forgiving one, and falls back to byte text when the
 * input is not JSON at all. packFrame and unpackFrame are the one place where cells meet bits, so
 * the byte readers and the exporters go through them. Bad input ends in an AssetError, while the
 * helpers report it with an empty optional.
 */
#include "marrow/core/graphics/c64_sprite.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "marrow/core/assets/generated_include.hpp"
#include "marrow/core/common/json_args.hpp"
#include "marrow/core/graphics/grid.hpp"

namespace marrow::core::assets {
namespace {

constexpr const char* kBadData = "Invalid C64 sprite data.";
constexpr const char* kBadProject = "Invalid C64 sprite project file.";

// A fixed ASCII set, so splitting does not depend on the locale and takes negative char values as
// they come.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Numbers separated by commas or white space, decimal or `$` hexadecimal, 63 or 64 of them
// (a 64th, the slot's padding byte, is dropped).
std::optional<std::vector<std::uint8_t>> parseByteText(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ',' || isSpace(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && text[i] != ',' && !isSpace(text[i])) ++i;
    // The token holds at least one character, because the separators were skipped above, so
    // front() has something to read.
    std::string_view token = text.substr(start, i - start);
    bool hex = token.front() == '$';
    if (hex) token.remove_prefix(1);
    // A lone `$` leaves nothing and is refused. Eight digits at most keep the sum below within 32
    // bits: even `$FFFFFFFF` fits an unsigned long, so the range test sees the true value and not
    // a wrapped one.
    if (token.empty() || token.size() > 8) return std::nullopt;
    unsigned long value = 0;
    for (char c : token) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::nullopt;
      // For `$1F` the value goes 0, 1, then 1 * 16 + 15 = 31.
      value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    if (value > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
    // Gives up at the 65th number, so a long text that is not sprite data is not read to its end.
    if (bytes.size() > 64) return std::nullopt;
  }
  if (bytes.size() == 64) bytes.pop_back();
  if (bytes.size() != kSpriteBytes) return std::nullopt;
  return bytes;
}

// Takes whole numbers only: 3.0 or "3" gives nullopt. Unsigned values above 2^30 are refused
// before the cast, which could turn a huge one negative. Signed values pass unchanged, so callers
// must still test both ends of their range.
std::optional<std::int64_t> integer(const Json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    return u > 1u << 30 ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(u));
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

bool isColour(const Json& o, const char* key) {
  // The key must be known to exist before the next line, as operator[] on a const object has no
  // defined result for a missing key.
  if (!o.contains(key)) return false;
  auto v = integer(o[key]);
  return v && *v >= 0 && *v <= 15;
}

std::optional<SpriteFrame> gridFrame(const Json& frame, SpriteMode mode) {
  const std::size_t width = spriteWidth(mode);
  // The shape must match the mode exactly, with no padding or cropping: a 24 cell row in a
  // multicolour project makes the whole frame fail.
  if (!frame.is_array() || frame.size() != kSpriteRows) return std::nullopt;
  SpriteFrame out;
  out.reserve(kSpriteRows);
  for (const Json& row : frame) {
    if (!row.is_array() || row.size() != width) return std::nullopt;
    SpriteRow cells;
    cells.reserve(width);
    for (const Json& cell : row) {
      auto v = integer(cell);
      if (!v || *v < 0 || *v > 3) return std::nullopt;
      std::uint8_t value = static_cast<std::uint8_t>(*v);
      // Standard mode has one bit per pixel, so 2 and 3 count as set and are stored as 1.
      if (mode == SpriteMode::Standard && value) value = 1;
      cells.push_back(value);
    }
    out.push_back(std::move(cells));
  }
  return out;
}

// Accepts byte text, a flat array of 63 or 64 numbers, or an object wrapping either. An object
// hands its inner value back to this method, so each call goes one nesting level deeper.
std::optional<SpriteFrame> bytesFrame(const Json& value, SpriteMode mode) {
  if (value.is_string()) {
    auto bytes = parseByteText(value.get<std::string>());
    if (!bytes) return std::nullopt;
    return unpackFrame(bytes->data(), mode);
  }
  if (value.is_array()) {
    if (value.size() != 63 && value.size() != 64) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < kSpriteBytes; ++i) {
      auto v = integer(value[i]);
      if (!v || *v < 0 || *v > 255) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(*v));
    }
    // The padding byte is not used, yet it must be a byte too, or the array is refused as
    // something other than sprite data.
    if (value.size() == 64) {
      auto v = integer(value[63]);
      if (!v || *v < 0 || *v > 255) return std::nullopt;
    }
    return unpackFrame(bytes.data(), mode);
  }
  if (value.is_object()) {
    // The first key present decides: if "bytes" exists but cannot be read, "data" is not tried.
    for (const char* key : {"bytes", "data"})
      if (value.contains(key)) return bytesFrame(value[key], mode);
  }
  return std::nullopt;
}

// Expects an object. A nullopt means only that the document is not in the exact form;
// readSpriteDocument then gives it to lenientProject, so no error is raised here. The mode is
// settled before the frames because gridFrame needs it for the row width.
std::optional<SpriteProject> exactProject(const Json& o) {
  if (o.value("format", Json()) != "marrowstudio-c64-sprite") return std::nullopt;
  auto version = o.contains("version") ? integer(o["version"]) : std::nullopt;
  if (!version || *version != 1) return std::nullopt;
  const Json mode = o.value("mode", Json());
  if (mode != "standard" && mode != "multicolor") return std::nullopt;
  for (const char* key : {"spriteColor", "shared0", "shared1"})
    if (!isColour(o, key)) return std::nullopt;
  for (const char* key : {"expandX", "expandY"})
    if (!o.contains(key) || !o[key].is_boolean()) return std::nullopt;
  if (!o.contains("frames") || !o["frames"].is_array() || o["frames"].empty()) return std::nullopt;
  SpriteProject p;
  p.mode = mode == "multicolor" ? SpriteMode::Multicolor : SpriteMode::Standard;
  for (const Json& f : o["frames"]) {
    auto frame = gridFrame(f, p.mode);
    if (!frame) return std::nullopt;
    p.frames.push_back(std::move(*frame));
  }
  // These dereferences rely on the isColour loop above, which has already shown each value to be a
  // whole number from 0 to 15.
  p.spriteColor = static_cast<int>(*integer(o["spriteColor"]));
  p.shared0 = static_cast<int>(*integer(o["shared0"]));
  p.shared1 = static_cast<int>(*integer(o["shared1"]));
  p.expandX = o["expandX"].get<bool>();
  p.expandY = o["expandY"].get<bool>();
  return p;
}

// Fills in what is missing and throws only when no frame can be had. An unknown mode becomes
// standard, and a colour that is absent or out of range takes its fallback by itself, without
// touching the others.
SpriteProject lenientProject(const Json& o) {
  SpriteProject p;
  p.mode = o.value("mode", Json()) == "multicolor" ? SpriteMode::Multicolor : SpriteMode::Standard;
  std::vector<const Json*> sources;
  if (o.contains("frames") && o["frames"].is_array()) {
    // The pointers refer into the caller's document and are used up before this method returns, so
    // no frame is copied.
    for (const Json& f : o["frames"]) sources.push_back(&f);
  } else {
    for (const char* key : {"bytes", "data", "spriteData"}) {
      if (o.contains(key)) {
        sources.push_back(&o[key]);
        break;
      }
    }
  }
  // An empty "frames" array ends here as well: once that key holds an array, the single-frame keys
  // are not looked at.
  if (sources.empty()) throw AssetError(kBadProject);
  for (const Json* f : sources) {
    // The grid form is tried first. A flat array of 63 numbers does not have the row count of a
    // grid, so it falls through to the byte reader without ambiguity.
    auto frame = gridFrame(*f, p.mode);
    if (!frame) frame = bytesFrame(*f, p.mode);
    if (!frame) throw AssetError(kBadProject);
    p.frames.push_back(std::move(*frame));
  }
  const auto colour = [&](const char* key, int fallback) {
    return isColour(o, key) ? static_cast<int>(*integer(o[key])) : fallback;
  };
  p.spriteColor = colour("spriteColor", 7);
  p.shared0 = colour("shared0", 2);
  p.shared1 = colour("shared1", 3);
  // Only a JSON true counts; 1 or "true" leaves the flag off.
  p.expandX = o.contains("expandX") && o["expandX"] == true;
  p.expandY = o.contains("expandY") && o["expandY"] == true;
  return p;
}

std::string hex(std::uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

// The weights add up to 1000, so the result stays on the 0 to 255 scale of its inputs.
double luma(double r, double g, double b) { return (299 * r + 587 * g + 114 * b) / 1000; }

}  // namespace

// Both widths fill 24 bits, three bytes a row: 24 cells of one bit or 12 cells of two bits. A
// multicolour cell is therefore drawn two pixels wide.
std::size_t spriteWidth(SpriteMode mode) { return mode == SpriteMode::Multicolor ? 12 : 24; }
std::string_view modeName(SpriteMode mode) { return mode == SpriteMode::Multicolor ? "multicolor" : "standard"; }

SpriteFrame blankFrame(SpriteMode mode) { return SpriteFrame(kSpriteRows, SpriteRow(spriteWidth(mode), 0)); }

SpriteProject newSpriteProject() {
  SpriteProject p;
  p.frames = {blankFrame(p.mode), blankFrame(p.mode)};
  return p;
}

SpriteProject readSpriteProject(std::string_view text) {
  Json doc;
  try {
    // Byte lists such as `$00, $3C` or `0, 60` are not valid JSON, so the parse failure is the
    // normal way into the byte reader. Broken JSON takes the same way and is reported as bad
    // sprite data.
    doc = Json::parse(text);
  } catch (const Json::exception&) {
    auto bytes = parseByteText(text);
    if (!bytes) throw AssetError(kBadData);
    SpriteProject p;
    SpriteFrame frame = unpackFrame(bytes->data(), SpriteMode::Standard);
    // Byte text carries no mode or colours, so it is read as standard and the project defaults
    // stay. The single picture is put in twice, giving two frames as newSpriteProject does.
    p.frames = {frame, frame};
    return p;
  }
  return readSpriteDocument(doc);
}

SpriteProject readSpriteDocument(const Json& doc) {
  if (!doc.is_object()) throw AssetError(kBadProject);
  SpriteProject p;
  if (auto exact = exactProject(doc)) p = std::move(*exact);
  else p = lenientProject(doc);
  // Checked here, after either reader, because neither of them limits the number of frames.
  if (p.frames.size() > kMaxSpriteFrames) throw AssetError(kBadProject);
  return p;
}

// The text is assembled by hand and needs no escaping, as only numbers, booleans and the two mode
// names go in. A project without frames can be written, but readSpriteProject refuses the result.
std::string writeSpriteProject(const SpriteProject& p) {
  // Each row stays on one line: a frame reads as a picture and diffs stay small.
  std::string out = "{\n  \"format\": \"marrowstudio-c64-sprite\",\n  \"version\": 1,\n  \"mode\": \"";
  out += modeName(p.mode);
  out += "\",\n  \"frames\": [";
  for (std::size_t f = 0; f < p.frames.size(); ++f) {
    // Separators go before every item but the first, so no trailing comma can arise, which JSON
    // would not allow.
    out += f ? ",\n    [" : "\n    [";
    for (std::size_t r = 0; r < p.frames[f].size(); ++r) {
      out += r ? ",\n      [" : "\n      [";
      for (std::size_t c = 0; c < p.frames[f][r].size(); ++c) {
        if (c) out += ", ";
        out += std::to_string(p.frames[f][r][c]);
      }
      out += "]";
    }
    out += "\n    ]";
  }
  out += "\n  ],\n";
  out += "  \"spriteColor\": " + std::to_string(p.spriteColor) + ",\n";
  out += "  \"shared0\": " + std::to_string(p.shared0) + ",\n";
  out += "  \"shared1\": " + std::to_string(p.shared1) + ",\n";
  out += std::string("  \"expandX\": ") + (p.expandX ? "true" : "false") + ",\n";
  out += std::string("  \"expandY\": ") + (p.expandY ? "true" : "false") + "\n}\n";
  return out;
}

// Rows or cells missing from a short frame become zero bits, and surplus ones are ignored, so the
// result has its full size whatever the frame's shape.
std::array<std::uint8_t, kSpriteBytes> packFrame(const SpriteFrame& frame, SpriteMode mode) {
  std::array<std::uint8_t, kSpriteBytes> out{};
  const bool multi = mode == SpriteMode::Multicolor;
  const std::size_t perByte = multi ? 4 : 8;
  for (std::size_t r = 0; r < kSpriteRows && r < frame.size(); ++r) {
    for (std::size_t b = 0; b < 3; ++b) {
      std::uint8_t byte = 0;
      for (std::size_t k = 0; k < perByte; ++k) {
        const std::size_t c = b * perByte + k;
        const std::uint8_t v = c < frame[r].size() ? frame[r][c] : 0;
        // The leftmost cell ends in the highest bits. Multicolour cells 1, 2, 3, 0 give 01 10 11
        // 00, which is $6C; standard cells 1, 0, 0, 0, 0, 0, 0, 1 give $81.
        byte = multi ? static_cast<std::uint8_t>((byte << 2) | (v & 3))
                     : static_cast<std::uint8_t>((byte << 1) | (v != 0));
      }
      out[r * 3 + b] = byte;
    }
  }
  return out;
}

// The inverse of packFrame. The pointer must have kSpriteBytes readable bytes behind it; no length
// is passed, so callers check it first.
SpriteFrame unpackFrame(const std::uint8_t* bytes, SpriteMode mode) {
  SpriteFrame frame = blankFrame(mode);
  const bool multi = mode == SpriteMode::Multicolor;
  for (std::size_t r = 0; r < kSpriteRows; ++r) {
    for (std::size_t c = 0; c < spriteWidth(mode); ++c) {
      const std::uint8_t byte = bytes[r * 3 + (multi ? c / 4 : c / 8)];
      // With $6C in multicolour, cell 1 is shifted right by 6 - 2 = 4, leaving 6, and the mask
      // gives 2.
      frame[r][c] = multi ? static_cast<std::uint8_t>((byte >> (6 - 2 * (c % 4))) & 3)
                          : static_cast<std::uint8_t>((byte >> (7 - c % 8)) & 1);
    }
  }
  return frame;
}

std::string frameByteText(const SpriteFrame& frame, SpriteMode mode) {
  auto bytes = packFrame(frame, mode);
  return formatC64Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Changes the cell width, so a change of mode loses detail. Standard cells 0, 1 merge into one
// multicolour cell of 2, which goes back as 1, 1; multicolour values 1 and 3 also come back as 2.
std::vector<SpriteFrame> convertMode(const std::vector<SpriteFrame>& frames, SpriteMode from, SpriteMode to) {
  if (from == to) return frames;
  std::vector<SpriteFrame> out;
  for (const SpriteFrame& f : frames) {
    SpriteFrame n = blankFrame(to);
    for (std::size_t r = 0; r < kSpriteRows && r < f.size(); ++r) {
      for (std::size_t c = 0; c < spriteWidth(to); ++c) {
        const auto at = [&](std::size_t i) { return i < f[r].size() ? f[r][i] : 0; };
        // Value 2 is the bit pair that the VIC-II draws in the sprite's own colour, so set pixels
        // keep their colour when a standard sprite becomes multicolour.
        n[r][c] = to == SpriteMode::Multicolor ? ((at(2 * c) || at(2 * c + 1)) ? 2 : 0) : (at(c / 2) ? 1 : 0);
      }
    }
    out.push_back(std::move(n));
  }
  return out;
}

SpriteFrame flipX(const SpriteFrame& frame) {
  if (frame.empty() || frame.front().empty()) return frame;
  // The flip moves whole cells, not bits, so a multicolour pair keeps its value and only its place
  // changes.
  auto grid = graphics::Grid::fromRows(frame);
  graphics::flipHorizontal(grid);
  return grid.rows();
}

SpriteFrame floodFill(const SpriteFrame& frame, std::size_t row, std::size_t col, std::uint8_t value) {
  if (frame.empty() || frame.front().empty()) return frame;
  auto grid = graphics::Grid::fromRows(frame);
  graphics::fill(grid, {row, col}, value);
  return grid.rows();
}

// Crops to the bright part of the picture and stretches that box over the whole sprite, without
// keeping its proportions. Each cell is then the mean colour of its pixels, sorted into one of
// four values. A picture with nothing bright gives a blank frame.
SpriteFrame imageToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                         SpriteMode mode) {
  // The side limits are tested before the product, which keeps width * height * 4 from growing
  // past what they allow.
  if (!width || !height || width > kMaxImageSide || height > kMaxImageSide || !rgba || size < width * height * 4)
    throw AssetError("Could not read those images.");
  // The bounding box of what is drawn: visible and brighter than the dark background.
  std::size_t left = width, right = 0, top = height, bottom = 0;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* p = rgba + y * width * 4;
    for (std::size_t x = 0; x < width; ++x, p += 4) {
      // The integer form of luma() <= 60, with both sides multiplied by 1000: a grey of 60 gives
      // 60000 and is skipped, while 61 counts.
      if (p[3] < 8 || 299 * p[0] + 587 * p[1] + 114 * p[2] <= 60000) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  SpriteFrame frame = blankFrame(mode);
  // The box began inside out, with left at width and right at 0, and is still so when no pixel
  // qualified.
  if (left > right) return frame;
  const std::size_t boxW = right - left + 1, boxH = bottom - top + 1, cols = spriteWidth(mode);
  const auto span = [](std::size_t i, std::size_t size, std::size_t count) {
    const std::size_t from = i * size / count;
    // Takes at least one pixel, so a box smaller than the sprite repeats pixels and the divisor n
    // cannot be zero. For 10 pixels over 24 columns, column 5 starts at 50 / 24 = 2 and would also
    // end at 60 / 24 = 2, so its end is raised to 3.
    return std::pair{from, std::max(from + 1, (i + 1) * size / count)};
  };
  for (std::size_t r = 0; r < kSpriteRows; ++r) {
    auto [y0, y1] = span(r, boxH, kSpriteRows);
    for (std::size_t c = 0; c < cols; ++c) {
      auto [x0, x1] = span(c, boxW, cols);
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
      const double R = static_cast<double>(sr) / n, G = static_cast<double>(sg) / n, B = static_cast<double>(sb) / n;
      std::uint8_t v;
      // The order matters, since reddish is tested before bright: a mean of (255, 200, 150) has a
      // luma near 211 but becomes 1. Dark pixels in the box count in the mean, so one white pixel
      // among five, the rest black, gives 51 and the cell stays empty.
      if (luma(R, G, B) <= 60) v = 0;
      else if (R - B >= 20 && R - G >= 10) v = 1;
      else if (luma(R, G, B) >= 170) v = 3;
      else v = 2;
      if (mode == SpriteMode::Standard && v) v = 1;
      frame[r][c] = v;
    }
  }
  return frame;
}

std::string spriteLabel(std::string_view fileName) {
  for (std::string_view suffix : {std::string_view(".c64sprite.json"), std::string_view(".c64sprite")})
    if (fileName.size() > suffix.size() && fileName.ends_with(suffix))
      return std::string(fileName.substr(0, fileName.size() - suffix.size()));
  return std::string(fileName);
}

// Writes one block per sprite: its constants, then its frames as a single array. Each project
// needs at least one frame, because the array's upper bound is computed as the size minus one.
std::string spriteInclude(const std::vector<SpriteSource>& sprites) {
  const std::size_t n = sprites.size();
  const std::string label = n == 1 ? spriteLabel(sprites[0].fileName) : std::to_string(n) + " sprites";
  std::vector<std::string> lines;
  std::string marker = writeMarker("sprites", label, "c64");
  // The marker ends with its own line break, and the final join adds one to each line; keeping
  // both would leave a blank line after it.
  marker.pop_back();
  lines.push_back(marker);
  lines.push_back("' C64 VIC-II sprite data generated by MarrowStudio Sprite Workshop.");
  lines.push_back("' " + std::to_string(n) + " selected C64 sprite" + (n == 1 ? "" : "s") +
                  ". Each frame occupies 63 bytes of native sprite pattern data.");
  lines.push_back("");
  bool anyMulti = false;
  for (const auto& s : sprites) anyMulti |= s.project.mode == SpriteMode::Multicolor;
  if (anyMulti) {
    for (const char* l : {"' Multicolour sprites: the _SHARED_0 and _SHARED_1 values below are NOT per",
                          "' sprite. The C64 holds them in the chip-wide registers $D025 and $D026, so",
                          "' every multicolour sprite on screen reads the same pair and only one entry",
                          "' can be in effect at a time. Set $D025/$D026 once, chosen for the sprites",
                          "' that share the screen. The per-sprite _COLOR value is unaffected.", ""})
      lines.push_back(l);
  }
  lines.push_back("' " + label);
  lines.push_back("");
  ExportSymbols symbols({"C64_SPRITE_", "SPRITE", "SPRITE_"});
  for (std::size_t i = 0; i < n; ++i) {
    const SpriteSource& s = sprites[i];
    // Asked once per sprite, so that all of the sprite's constants share one prefix.
    const std::string unique = symbols.next(spriteLabel(s.fileName));
    const SpriteProject& p = s.project;
    if (i) lines.push_back("");
    lines.push_back("' " + s.fileName);
    const auto konst = [&](const char* key, long value) {
      lines.push_back("CONST " + unique + "_" + key + " = " + std::to_string(value));
    };
    konst("FRAME_COUNT", static_cast<long>(p.frames.size()));
    konst("MODE", p.mode == SpriteMode::Multicolor ? 1 : 0);
    konst("COLOR", p.spriteColor);
    konst("SHARED_0", p.shared0);
    konst("SHARED_1", p.shared1);
    konst("EXPAND_X", p.expandX ? 1 : 0);
    konst("EXPAND_Y", p.expandY ? 1 : 0);
    // The number in brackets is the last index, not the size: two frames hold 126 bytes and give
    // 125.
    lines.push_back("CONST " + unique + "_DATA(" + std::to_string(63 * p.frames.size() - 1) + ") AS U8 =");
    for (std::size_t f = 0; f < p.frames.size(); ++f) {
      std::string line = "    ";
      auto bytes = packFrame(p.frames[f], p.mode);
      for (std::size_t b = 0; b < bytes.size(); ++b) {
        if (b) line += ", ";
        line += "$" + hex(bytes[b]);
      }
      // The comma carries the array on to the next line, so the last frame must go without one.
      if (f + 1 < p.frames.size()) line += ",";
      lines.push_back(std::move(line));
    }
  }
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

namespace {
bool endsInSprites(std::string_view name) {
  constexpr std::string_view kEnd = "-sprites.mbi";
  if (name.size() < kEnd.size()) return false;
  std::string tail(name.substr(name.size() - kEnd.size()));
  // The ending matches in any letter case. The cast to unsigned char is needed because tolower is
  // undefined for negative values.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == kEnd;
}
}  // namespace

// The throwing form, with a message for each broken rule; spriteIncludeName applies the same two
// rules but answers with nullopt.
std::string spriteExportName(std::string_view typed) {
  auto name = includeName(typed, IncludeNameRule::Traversal);
  if (!name) throw AssetError("Enter a valid include name without folder traversal.");
  if (!endsInSprites(*name)) throw AssetError("Sprite includes must end in -sprites.mbi.");
  return *name;
}

std::optional<std::string> spriteIncludeName(std::string_view typed) {
  auto name = includeName(typed, IncludeNameRule::Traversal);
  if (!name || !endsInSprites(*name)) return std::nullopt;
  return name;
}

}  // namespace marrow::core::assets
