#include "marrow/core/graphics/machine_colours.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace marrow::core::graphics {
namespace {

struct Named {
  std::uint32_t rgb;
  const char* name;
};

constexpr Named kPpu[64] = {
    {0x7C7C7C, "Gray"},        {0x0000FC, "Deep blue"},   {0x0000BC, "Blue"},         {0x4428BC, "Violet blue"},
    {0x940084, "Purple"},      {0xA80020, "Dark red"},    {0xA81000, "Red"},          {0x881400, "Red brown"},
    {0x503000, "Brown"},       {0x007800, "Dark green"},  {0x006800, "Green"},        {0x005800, "Green blue"},
    {0x004058, "Teal"},        {0x000000, "Black (unstable on NTSC)"}, {0x000000, "Black"}, {0x000000, "Black"},
    {0xBCBCBC, "Light gray"},  {0x0078F8, "Bright blue"}, {0x0058F8, "Blue"},         {0x6844FC, "Violet"},
    {0xD800CC, "Magenta"},     {0xE40058, "Pink red"},    {0xF83800, "Orange red"},   {0xE45C10, "Orange"},
    {0xAC7C00, "Ochre"},       {0x00B800, "Green"},       {0x00A800, "Bright green"}, {0x00A844, "Mint green"},
    {0x008888, "Blue green"},  {0x000000, "Black"},       {0x000000, "Black"},        {0x000000, "Black"},
    {0xF8F8F8, "White"},       {0x3CBCFC, "Light blue"},  {0x6888FC, "Periwinkle"},   {0x9878F8, "Lavender"},
    {0xF878F8, "Light pink"},  {0xF85898, "Rose"},        {0xF87858, "Salmon"},       {0xFCA044, "Peach"},
    {0xF8B800, "Yellow"},      {0xB8F818, "Yellow green"}, {0x58D854, "Light green"}, {0x58F898, "Mint"},
    {0x00E8D8, "Cyan"},        {0x787878, "Dark gray"},   {0x000000, "Black"},        {0x000000, "Black"},
    {0xFCFCFC, "Bright white"}, {0xA4E4FC, "Pale blue"},  {0xB8B8F8, "Pale violet"},  {0xD8B8F8, "Pale lavender"},
    {0xF8B8F8, "Pale pink"},   {0xF8A4C0, "Pale rose"},   {0xF0D0B0, "Cream pink"},   {0xFCE0A8, "Cream"},
    {0xF8D878, "Pale yellow"}, {0xD8F878, "Pale green"},  {0xB8F8B8, "Pale mint"},    {0xB8F8D8, "Pale aqua"},
    {0x00FCFC, "Bright cyan"}, {0xD8D8D8, "Silver"},      {0x000000, "Black"},        {0x000000, "Black"},
};

constexpr const char* kHues[16] = {"Grey",        "Gold",   "Orange",    "Red-Orange", "Pink",        "Purple",
                                   "Purple-Blue", "Blue 1", "Blue 2",    "Light-Blue", "Turquoise",   "Green-Blue",
                                   "Green",       "Yellow-Green", "Orange-Green", "Light-Orange"};

constexpr Named kLores[16] = {
    {0x000000, "Transparent"}, {0xDD0033, "Magenta"}, {0x000099, "Dark blue"}, {0xDD22DD, "Purple"},
    {0x007722, "Dark green"},  {0x555555, "Dark grey"}, {0x2222FF, "Blue"},    {0x66AAFF, "Light blue"},
    {0x885500, "Brown"},       {0xFF6600, "Orange"},  {0xAAAAAA, "Grey"},      {0xFF9988, "Pink"},
    {0x11DD00, "Green"},       {0xFFFF00, "Yellow"},  {0x44FF99, "Aqua"},      {0xFFFFFF, "White"},
};

Rgb unpack(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::string hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "$%02X", v & 0xFF);
  return buf;
}

}  // namespace

Rgb nesPpuColour(int index) { return unpack(kPpu[index & 63].rgb); }
std::string_view nesPpuName(int index) { return kPpu[index & 63].name; }
std::string nesPpuLabel(int index) { return hex2(index & 63) + " \u00b7 " + std::string(nesPpuName(index)); }

std::string_view atariHueName(int hue) { return kHues[hue & 15]; }
std::string atariColourLabel(int byte) {
  return hex2(byte) + " \u00b7 " + std::string(atariHueName((byte >> 4) & 15)) + " " + std::to_string(byte & 15);
}

Rgb atariNtscColour(int byte) {
  // Luminance in eight steps; hue 1 is gold and each further hue turns the colour burst phase
  // by 24 degrees through orange, red, purple, blue and green, as these chips look on an NTSC
  // television.
  const int hue = (byte >> 4) & 15;
  const double y = 0.06 + 0.90 * (((byte & 15) >> 1) / 7.0);
  double i = 0, q = 0;
  if (hue) {
    const double angle = (-30.0 + (hue - 1) * 24.0) * 3.14159265358979 / 180.0;
    const double chroma = 0.19;
    i = chroma * std::cos(angle);
    q = chroma * std::sin(angle);
  }
  const auto clamp = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return {clamp(y + 0.956 * i + 0.621 * q), clamp(y - 0.272 * i - 0.647 * q), clamp(y - 1.106 * i + 1.703 * q)};
}

std::string_view apple2LoresName(int index) { return kLores[index & 15].name; }
Rgb apple2LoresColour(int index) { return unpack(kLores[index & 15].rgb); }

std::string cssColour(Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

}  // namespace marrow::core::graphics
