/*
 * Reads, edits and exports tile maps whose layer cells are indexes into a metatile list, with -1
 * for empty; files store ids in place of the indexes. Reading resolves metatiles before layers,
 * since the cells need the id table. The palette code works on groups of 2 x 2 cells in the first
 * layer, because NES attribute data holds one palette per group: a vote picks the winner, and
 * repair swaps the losing cells to metatile variants. Export repairs a copy when groups conflict,
 * then writes the include from it.
 */
#include "marrow/core/graphics/nes_tilemap.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "metatile_editing.hpp"
#include "tilemap_json.hpp"

namespace marrow::core::graphics {
namespace {

// Shared by the full document and the partial one, so a metatile has the same form in both.
Json metatileJson(const NesMetatile& m) {
  return Json{{"id", m.id}, {"name", m.name}, {"width", m.width}, {"height", m.height}, {"cells", m.cells}, {"palette", m.palette}};
}

constexpr const char* kInvalid = "Invalid NES tile map project file.";
// Being noreturn, it lets the readers use an optional's value straight after a failed check has
// called it.
[[noreturn]] void invalid() { throw AssetError(kInvalid); }

struct PpuColour {
  std::uint32_t rgb;
  const char* name;
};
// The position is the PPU colour index, four entries to a line, so index 0x21 (33) is the second
// entry of the ninth line, Light blue. Entries must not be moved or removed: stored palettes refer
// to them by position.
constexpr PpuColour kPpu[64] = {
    {0x7C7C7C, "Gray"},         {0x0000FC, "Deep blue"},   {0x0000BC, "Blue"},         {0x4428BC, "Violet blue"},
    {0x940084, "Purple"},       {0xA80020, "Dark red"},    {0xA81000, "Red"},          {0x881400, "Red brown"},
    {0x503000, "Brown"},        {0x007800, "Dark green"},  {0x006800, "Green"},        {0x005800, "Green blue"},
    {0x004058, "Teal"},         {0x000000, "Black (unstable on NTSC)"}, {0x000000, "Black"}, {0x000000, "Black"},
    {0xBCBCBC, "Light gray"},   {0x0078F8, "Bright blue"}, {0x0058F8, "Blue"},         {0x6844FC, "Violet"},
    {0xD800CC, "Magenta"},      {0xE40058, "Pink red"},    {0xF83800, "Orange red"},   {0xE45C10, "Orange"},
    {0xAC7C00, "Ochre"},        {0x00B800, "Green"},       {0x00A800, "Bright green"}, {0x00A844, "Mint green"},
    {0x008888, "Blue green"},   {0x000000, "Black"},       {0x000000, "Black"},        {0x000000, "Black"},
    {0xF8F8F8, "White"},        {0x3CBCFC, "Light blue"},  {0x6888FC, "Periwinkle"},   {0x9878F8, "Lavender"},
    {0xF878F8, "Light pink"},   {0xF85898, "Rose"},        {0xF87858, "Salmon"},       {0xFCA044, "Peach"},
    {0xF8B800, "Yellow"},       {0xB8F818, "Yellow green"}, {0x58D854, "Light green"}, {0x58F898, "Mint"},
    {0x00E8D8, "Cyan"},         {0x787878, "Dark gray"},   {0x000000, "Black"},        {0x000000, "Black"},
    {0xFCFCFC, "Bright white"}, {0xA4E4FC, "Pale blue"},   {0xB8B8F8, "Pale violet"},  {0xD8B8F8, "Pale lavender"},
    {0xF8B8F8, "Pale pink"},    {0xF8A4C0, "Pale rose"},   {0xF0D0B0, "Cream pink"},   {0xFCE0A8, "Cream"},
    {0xF8D878, "Pale yellow"},  {0xD8F878, "Pale green"},  {0xB8F8B8, "Pale mint"},    {0xB8F8D8, "Pale aqua"},
    {0x00FCFC, "Bright cyan"},  {0xD8D8D8, "Silver"},      {0x000000, "Black"},        {0x000000, "Black"}};

// Accepts a flat list of 64 values or eight rows of eight, and stores both as 64 row-major pixels.
// Any other shape, or a value outside 0 to 3, gives nullopt and leaves the error to the caller.
std::optional<NesPattern> patternOf(const Json& t) {
  NesPattern p{};
  if (!t.is_array()) return std::nullopt;
  if (t.size() == 64) {  // a flat pattern is the same 64 pixels
    for (std::size_t i = 0; i < 64; ++i) {
      auto v = intOf(t[i], 0, 3);
      if (!v) return std::nullopt;
      p[i] = static_cast<std::uint8_t>(*v);
    }
    return p;
  }
  if (t.size() != 8) return std::nullopt;
  for (std::size_t y = 0; y < 8; ++y) {
    if (!t[y].is_array() || t[y].size() != 8) return std::nullopt;
    for (std::size_t x = 0; x < 8; ++x) {
      auto v = intOf(t[y][x], 0, 3);
      if (!v) return std::nullopt;
      // Row-major: pixel x 3 of row 2 lands at index 19.
      p[y * 8 + x] = static_cast<std::uint8_t>(*v);
    }
  }
  return p;
}

NesMetatile metatileOf(const Json& m) {
  if (!m.is_object()) invalid();
  auto id = nonEmptyString(m, "id");
  auto name = stringOf(m, "name");
  auto w = intIn(m, "width", 1, kNesMetatileMaxSide);
  auto h = intIn(m, "height", 1, kNesMetatileMaxSide);
  auto palette = intIn(m, "palette", 0, 3);
  if (!id || !name || !w || !h || !palette) invalid();
  // The sizes must have passed the check above before they are multiplied. The product is the
  // exact cell count wanted, so a 2 x 3 metatile needs six tile numbers.
  auto cells = intList(m, "cells", 0, 255, static_cast<std::size_t>(*w * *h));
  if (!cells) invalid();
  return {*id, *name, *w, *h, std::move(*cells), *palette};
}

// Rounds up, so a last odd column or row still forms a group: 5 cells give 3 groups.
int groupsAcross(int cells) { return (cells + 1) / 2; }

}  // namespace

// Each palette opens with the same 0x0F, black, as the NES shows one common backdrop colour for
// entry 0 of the background palettes.
NesPalettes defaultNesPalettes() {
  return {{{0x0F, 0x11, 0x21, 0x30}, {0x0F, 0x06, 0x16, 0x30}, {0x0F, 0x1A, 0x2A, 0x30}, {0x0F, 0x19, 0x29, 0x30}}};
}

NesTileMap newNesTileMap(std::string name) {
  NesTileMap map;
  map.name = std::move(name);
  map.chrStart = 0;
  map.chrCount = 64;
  map.palettes = defaultNesPalettes();
  // The list holds 256 patterns whatever chrCount says, because the reader demands exactly that
  // many.
  map.tiles.assign(256, NesPattern{});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 8 + x);
      map.tiles[1][i] = 1;
      // Tile 2 gets stripes on the even rows plus a left edge in colour 1; tile 3 gets only its
      // top row and left column, in colour 2. Tile 0 stays blank.
      map.tiles[2][i] = (y % 2 == 0 || x == 0) ? 1 : 0;
      map.tiles[3][i] = (y == 0 || x == 0) ? 2 : 0;
    }
  // The single cell of each metatile is the number of a tile drawn above, and the last value is
  // its palette. Reordering the tiles would change what these show.
  map.metatiles = {{"blank", "Blank", 1, 1, {0}, 0},
                   {"solid", "Solid", 1, 1, {1}, 0},
                   {"edge", "Edge", 1, 1, {2}, 1},
                   {"corner", "Corner", 1, 1, {3}, 2}};
  // 32 x 30 cells is one full NES nametable, and -1 marks every cell as empty.
  map.layers.push_back({"background", {32, 30, std::vector<int>(32 * 30, -1)}});
  return map;
}

namespace {

// The file's parts, each read by the file's rules: the whole document reads them all, and the
// resident session door reads those it is sent.
void readName(const Json& d, NesTileMap& map) {
  auto name = nonEmptyString(d, "name");
  if (!name) invalid();
  map.name = *name;
}

void readProfile(const Json* profile, NesTileMap& map) {
  // An absent field yields an empty optional, which compares unequal to the wanted value, so
  // missing and wrong are refused alike.
  if (!profile || stringOf(*profile, "mode") != "chr-2bpp" || intIn(*profile, "tileWidth", 8, 8) != 8 ||
      intIn(*profile, "tileHeight", 8, 8) != 8)
    invalid();
  auto start = intIn(*profile, "chrStart", 0, 255);
  auto count = intIn(*profile, "chrCount", 1, 256);
  // The range must end within the 256 tiles: start 200 with count 56 passes, count 57 is refused.
  if (!start || !count || *start + *count > 256) invalid();
  map.chrStart = *start;
  map.chrCount = *count;
}

// Values go into the map as they are checked, so a failure can leave some rows changed. Callers
// therefore pass a map they drop when this throws.
void readPalettes(const Json& palettes, NesTileMap& map) {
  if (!palettes.is_array() || palettes.size() != 4) invalid();
  for (std::size_t p = 0; p < 4; ++p) {
    const Json& row = palettes[p];
    if (!row.is_array() || row.size() != 4) invalid();
    for (std::size_t c = 0; c < 4; ++c) {
      auto v = intOf(row[c], 0, 63);
      if (!v) invalid();
      map.palettes[p][c] = static_cast<std::uint8_t>(*v);
    }
  }
}

// Returns the table from id to list position that readLayers uses to turn cell ids into indexes.
// The map's own list is replaced only after every entry has been accepted.
std::map<std::string, int> readMetatiles(const Json* metatiles, NesTileMap& map) {
  if (!metatiles || metatiles->empty()) invalid();
  std::map<std::string, int> index;
  std::vector<NesMetatile> list;
  list.reserve(metatiles->size());
  for (const Json& m : *metatiles) {
    list.push_back(metatileOf(m));
    // A repeated id is refused: emplace reports that it was already there, and cells naming it
    // could not be resolved to one metatile.
    if (!index.emplace(list.back().id, static_cast<int>(list.size() - 1)).second) invalid();
  }
  map.metatiles = std::move(list);
  return index;
}

// With `index` the layers' cells are read as ids; without, the layers come empty of their size
// and their cells follow through the session's cell door.
void readLayers(const Json* layers, const std::map<std::string, int>* index, NesTileMap& map) {
  // At least one layer is required, since the editing and export code takes layers.front() without
  // a test.
  if (!layers || layers->empty()) invalid();
  std::vector<NesLayer> out;
  for (const Json& l : *layers) {
    auto lname = stringOf(l, "name");
    auto w = intIn(l, "width", 1, kNesMapMaxWidth);
    auto h = intIn(l, "height", 1, kNesMapMaxHeight);
    if (!lname || !w || !h) invalid();
    if (index) {
      auto grid = idGrid(l, *w, *h, *index);
      if (!grid) invalid();
      out.push_back({*lname, std::move(*grid)});
    } else {
      out.push_back({*lname, {*w, *h, std::vector<int>(static_cast<std::size_t>(*w * *h), -1)}});
    }
  }
  map.layers = std::move(out);
}

}  // namespace

// Builds a fresh map and throws on the first broken rule, so no half-read map gets out.
NesTileMap readNesTileMapDocument(const Json& d) {
  if (!d.is_object() || stringOf(d, "format") != "marrowstudio-nes-tilemap" || intIn(d, "version", 1, 1) != 1 ||
      stringOf(d, "target") != "nes")
    invalid();
  NesTileMap map;
  readName(d, map);
  readProfile(objectOf(d, "profile"), map);
  // Defaults first, for files without a palettes key. A key that is present must hold a valid
  // table; null is refused too.
  map.palettes = defaultNesPalettes();
  if (auto it = d.find("palettes"); it != d.end()) readPalettes(*it, map);
  const Json* tiles = arrayOf(d, "tiles");
  if (!tiles || tiles->size() != 256) invalid();
  map.tiles.reserve(256);
  for (const Json& t : *tiles) {
    auto p = patternOf(t);
    if (!p) invalid();
    map.tiles.push_back(*p);
  }
  // Metatiles must come before layers, because the returned table is what gives the cell ids their
  // meaning.
  const auto index = readMetatiles(arrayOf(d, "metatiles"), map);
  readLayers(arrayOf(d, "layers"), &index, map);
  return map;
}

// Applies only the keys that are present, on a copy that replaces the map at the end. If any part
// fails, the caller's map is unchanged. Tile patterns are not read here.
void readNesTileMapParts(const Json& parts, NesTileMap& map) {
  if (!parts.is_object()) invalid();
  NesTileMap next = map;
  if (parts.contains("name")) readName(parts, next);
  if (parts.contains("profile")) readProfile(objectOf(parts, "profile"), next);
  if (auto it = parts.find("palettes"); it != parts.end()) readPalettes(*it, next);
  // The id table is dropped, as cells are not read as ids on this path. Kept cells go on using
  // their old indexes, now into the new list.
  if (parts.contains("metatiles")) readMetatiles(arrayOf(parts, "metatiles"), next);
  if (parts.contains("layers")) readLayers(arrayOf(parts, "layers"), nullptr, next);
  // Cells kept from before must still name a metatile.
  if (!cellsWithin(next.layers, next.metatiles.size())) invalid();
  map = std::move(next);
}

Json nesTileMapParts(const NesTileMap& map) { return tileMapParts(map, metatileJson); }

NesTileMap readNesTileMap(std::string_view text) {
  auto d = parseJson(text);
  if (!d) invalid();
  return readNesTileMapDocument(*d);
}

// Cells are written as metatile ids, so the file does not depend on list positions. Patterns are
// written as eight rows of eight, even if they were read from flat lists.
Json nesTileMapDocument(const NesTileMap& map) {
  Json palettes = Json::array();
  for (const auto& p : map.palettes) palettes.push_back(Json::array({p[0], p[1], p[2], p[3]}));
  Json tiles = Json::array();
  for (const auto& t : map.tiles) {
    Json rows = Json::array();
    for (int y = 0; y < 8; ++y) {
      Json row = Json::array();
      for (int x = 0; x < 8; ++x) row.push_back(t[static_cast<std::size_t>(y * 8 + x)]);
      rows.push_back(std::move(row));
    }
    tiles.push_back(std::move(rows));
  }
  Json metatiles = Json::array();
  std::vector<std::string> ids;
  for (const auto& m : map.metatiles) {
    // The ids must be gathered in list order, because layersJson looks each cell's index up in
    // them.
    ids.push_back(m.id);
    metatiles.push_back(metatileJson(m));
  }
  Json layers = layersJson(map.layers, ids);
  return Json{{"format", "marrowstudio-nes-tilemap"},
              {"version", 1},
              {"target", "nes"},
              {"name", map.name},
              {"profile", Json{{"mode", "chr-2bpp"},
                               {"tileWidth", 8},
                               {"tileHeight", 8},
                               {"chrStart", 0},
                               {"chrCount", map.chrCount}}},
              {"palettes", std::move(palettes)},
              {"tiles", std::move(tiles)},
              {"metatiles", std::move(metatiles)},
              {"layers", std::move(layers)}};
}

std::string writeNesTileMap(const NesTileMap& map) { return nesTileMapDocument(map).dump(2) + "\n"; }

std::string addNesMetatile(NesTileMap& map) {
  // Appending leaves the existing indexes valid, so no layer needs renumbering. The id is made
  // unique against the current ones, since the reader refuses duplicates. The four cells all show
  // tile 0.
  map.metatiles.push_back({uniqueId("new-metatile", idsOf(map.metatiles)), "New Metatile", 2, 2, {0, 0, 0, 0}, 0});
  return "Created a new metatile";
}

std::optional<std::string> deleteNesMetatile(NesTileMap& map, std::size_t index) {
  return deleteMetatileAt(map, index);
}

void resizeNesMetatile(NesMetatile& m, int width, int height) {
  resizeMetatileCells(m, width, height, kNesMetatileMaxSide);
}

std::string resizeNesMap(NesTileMap& map, double width, double height) {
  // Only the first layer is resized; other layers keep their size.
  return resizeFirstLayer(map, width, height, kNesMapMaxWidth, kNesMapMaxHeight);
}

// Gives nullopt both outside the first layer and on an empty cell, so a caller cannot tell the two
// apart.
std::optional<int> nesCellPalette(const NesTileMap& map, int x, int y) {
  const auto& g = map.layers.front().grid;
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return std::nullopt;
  const int c = g.at(x, y);
  if (c < 0) return std::nullopt;
  return map.metatiles[static_cast<std::size_t>(c)].palette;
}

namespace {
// The painted cells of a group in scan order (left to right, top to bottom).
template <typename F>
void forGroupCells(const CellGrid& g, int gx, int gy, F&& f) {
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      // Group (3, 1) covers columns 6 and 7 of rows 2 and 3.
      const int x = gx * 2 + dx, y = gy * 2 + dy;
      // With an odd width or height the outermost group reaches past the grid, so the bounds must
      // be tested before the cell is read.
      if (x < g.width && y < g.height && g.at(x, y) >= 0) f(x, y, g.at(x, y));
    }
}

// The winning palette of a group and whether its painted cells disagree.
struct GroupVote {
  // Stays 0 when the group has no painted cell.
  int winner = 0;
  bool conflict = false;
};
// Counts the palettes of a group's painted cells and takes the most frequent; on a tie the one met
// first in scan order wins. Palettes 2, 1, 1, 2 count two each and give 2, while 2, 1, 1 and an
// empty cell give 1. Both are conflicts. Palettes must be 0 to 3, as they index counts.
GroupVote vote(const NesTileMap& map, int gx, int gy) {
  const auto& g = map.layers.front().grid;
  int counts[4] = {0, 0, 0, 0};
  int order[4];
  int seen = 0;
  forGroupCells(g, gx, gy, [&](int, int, int c) {
    const int p = map.metatiles[static_cast<std::size_t>(c)].palette;
    // Only the first sighting adds to order, so it holds at most four distinct palettes.
    if (counts[p]++ == 0) order[seen++] = p;
  });
  GroupVote v;
  if (seen == 0) return v;
  v.conflict = seen > 1;
  v.winner = order[0];
  for (int i = 1; i < seen; ++i)
    if (counts[order[i]] > counts[v.winner]) v.winner = order[i];
  return v;
}
}  // namespace

std::size_t nesConflictCount(const NesTileMap& map) {
  const auto& g = map.layers.front().grid;
  std::size_t n = 0;
  for (int gy = 0; gy < groupsAcross(g.height); ++gy)
    for (int gx = 0; gx < groupsAcross(g.width); ++gx)
      if (vote(map, gx, gy).conflict) ++n;
  return n;
}

int nesGroupPalette(const NesTileMap& map, int gx, int gy) { return vote(map, gx, gy).winner; }

// Gives the losing cells of each conflicting group a metatile with the same tiles but the winning
// palette. The edits go to a copy that replaces the map only at the end, so a throw leaves the
// caller's map as it was.
NesRepair repairNesPalettes(NesTileMap& map) {
  NesTileMap work = map;
  // This reference stays valid throughout, because the loop below adds to the metatile list but
  // not to the layers.
  auto& g = work.layers.front().grid;
  NesRepair result;
  // (metatile, palette) → its variant, made once per repair.
  std::map<std::pair<int, int>, int> variants;
  auto variantOf = [&](int metatile, int palette) {
    auto key = std::make_pair(metatile, palette);
    if (auto it = variants.find(key); it != variants.end()) return it->second;
    // A copy, not a reference: the list it comes from can move in memory when a variant is added.
    const NesMetatile base = work.metatiles[static_cast<std::size_t>(metatile)];
    const std::string wanted = base.id + "-palette-" + std::to_string(palette);
    // A variant an earlier repair made is used again rather than copied once more.
    int found = -1;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < work.metatiles.size(); ++i) {
      const auto& m = work.metatiles[i];
      ids.push_back(m.id);
      // The id alone is not enough to reuse a metatile. If one with that id has other tiles, size
      // or palette, a new variant is made.
      if (m.id == wanted && m.palette == palette && m.width == base.width && m.height == base.height &&
          m.cells == base.cells)
        found = static_cast<int>(i);
    }
    if (found < 0) {
      // Checked before adding, so a list of 256 can still reuse variants but cannot gain one.
      if (work.metatiles.size() >= kNesMaxMetatiles)
        throw AssetError("This map needs more than 256 metatiles after NES palette repair.");
      NesMetatile v = base;
      // The wanted id may belong to a metatile that failed the match, so it still has to be made
      // unique.
      v.id = uniqueId(wanted, ids);
      v.name = base.name + " (P" + std::to_string(palette) + ")";
      v.palette = palette;
      work.metatiles.push_back(std::move(v));
      found = static_cast<int>(work.metatiles.size() - 1);
      ++result.variants;
    }
    variants[key] = found;
    return found;
  };
  for (int gy = 0; gy < groupsAcross(g.height); ++gy)
    for (int gx = 0; gx < groupsAcross(g.width); ++gx) {
      // Voting on the map under repair is sound because groups share no cells: changes in one
      // group cannot alter the vote in the next.
      const GroupVote v = vote(work, gx, gy);
      if (!v.conflict) continue;
      ++result.groups;
      forGroupCells(g, gx, gy, [&](int x, int y, int c) {
        // Only the cell just visited is written, so the scan still reads the others unchanged.
        // Cells that already have the winning palette keep their metatile.
        if (work.metatiles[static_cast<std::size_t>(c)].palette != v.winner) g.at(x, y) = variantOf(c, v.winner);
      });
    }
  // Catches a map that was over the limit from the start, even if nothing needed a variant.
  if (work.metatiles.size() > kNesMaxMetatiles)
    throw AssetError("This map needs more than 256 metatiles after NES palette repair.");
  map = std::move(work);
  return result;
}

std::string nesRepairStatus(const NesRepair& r) {
  return "Fixed " + std::to_string(r.groups) + " NES palette groups \u00b7 " + std::to_string(r.variants) +
         " palette variant(s) added";
}

// One byte covers 4 x 4 cells, as four groups of two bits: top left lowest, then top right, bottom
// left and bottom right. Palettes 1, 2, 3, 0 give 1 + 8 + 48 + 0 = 57. A 32 x 30 map gives 8 x 8
// bytes.
std::vector<std::uint8_t> nesAttributeBytes(const NesTileMap& map) {
  const auto& g = map.layers.front().grid;
  const int aw = (g.width + 3) / 4, ah = (g.height + 3) / 4;
  const int gw = groupsAcross(g.width), gh = groupsAcross(g.height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(aw * ah), 0);
  for (int by = 0; by < ah; ++by)
    for (int bx = 0; bx < aw; ++bx) {
      int byte = 0;
      for (int q = 0; q < 4; ++q) {
        const int gx = bx * 2 + (q & 1), gy = by * 2 + (q >> 1);
        // Groups beyond the edge count as palette 0. With 30 rows there are 15 group rows, so the
        // lower half of the last byte row is zero.
        const int p = (gx < gw && gy < gh) ? nesGroupPalette(map, gx, gy) : 0;
        byte |= p << (2 * q);
      }
      out[static_cast<std::size_t>(by * aw + bx)] = static_cast<std::uint8_t>(byte);
    }
  return out;
}

// Same two-plane layout as packNesTile, but taken from a flat pattern: low bits in bytes 0 to 7,
// high bits in 8 to 15.
std::array<std::uint8_t, 16> nesChrBytes(const NesPattern& p) {
  std::array<std::uint8_t, 16> out{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int v = p[static_cast<std::size_t>(y * 8 + x)];
      if (v & 1) out[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
      if (v & 2) out[static_cast<std::size_t>(8 + y)] |= static_cast<std::uint8_t>(0x80 >> x);
    }
  return out;
}

// Writes the map as it stands. A conflicting group simply gets its winning palette in the
// attribute bytes, which is why nesTileMapExport repairs first.
std::string nesTileMapInclude(const NesTileMap& map) {
  // Map values are written as U8, so an index above 255 would not fit.
  if (map.metatiles.size() > kNesMaxMetatiles)
    throw AssetError("This map needs more than 256 metatiles after NES palette repair.");
  const std::string sym = "NES_TILEMAP_" + assets::symbolBase(map.name, "BACKGROUND", "MAP_");
  const auto& g = map.layers.front().grid;
  const std::size_t n = map.metatiles.size();
  std::vector<int> palette, chr, first, cells, attr;
  for (const auto& p : map.palettes)
    for (auto c : p) palette.push_back(c);
  for (int t = 0; t < map.chrCount; ++t) {
    const auto bytes = nesChrBytes(map.tiles[static_cast<std::size_t>(t)]);
    chr.insert(chr.end(), bytes.begin(), bytes.end());
  }
  // A metatile is represented by its first, top-left cell, so its cell list must not be empty.
  for (const auto& m : map.metatiles) first.push_back(m.cells.front());
  cells.reserve(g.cells.size());
  // The exported map has no value for empty, so an empty cell becomes metatile 0.
  for (int c : g.cells) cells.push_back(c < 0 ? 0 : c);
  for (auto b : nesAttributeBytes(map)) attr.push_back(b);
  const auto line = [&](const std::string& s) { return "CONST " + sym + s + "\n"; };
  std::string out;
  out.reserve(cells.size() * 5 + chr.size() * 5 + 2048);
  out += std::string(kNesIncludeHead) + map.name + ".\n";
  out += "' 2bpp CHR patterns, nametable cells, and attribute bytes are exported together.\n";
  out += line("_WIDTH = " + std::to_string(g.width));
  out += line("_HEIGHT = " + std::to_string(g.height));
  out += line("_METATILE_COUNT = " + std::to_string(n));
  out += line("_CHR_START = " + hexByte(map.chrStart));
  out += line("_CHR_COUNT = " + std::to_string(map.chrCount));
  out += line("_PALETTE_COUNT = 4");
  out += line("_PALETTE_DATA(15) AS U8 = " + hexList(palette));
  // Array bounds are highest indexes: 64 tiles of 16 bytes make 1024 values and a bound of 1023.
  out += line("_CHR_DATA(" + std::to_string(chr.size() - 1) + ") AS U8 = " + hexList(chr));
  out += line("_METATILE_CHR_DATA(" + std::to_string(n - 1) + ") AS U8 = " + decimalList(first));
  out += line("_MAP(" + std::to_string(cells.size() - 1) + ") AS U8 = " + decimalList(cells));
  out += line("_ATTR_WIDTH = " + std::to_string((g.width + 3) / 4));
  out += line("_ATTR_HEIGHT = " + std::to_string((g.height + 3) / 4));
  out += line("_ATTR(" + std::to_string(attr.size() - 1) + ") AS U8 = " + decimalList(attr));
  out += "PROC LOAD_" + sym + "_CHR\n";
  out += "    CHR_UPLOAD " + sym + "_CHR_START, ADDR " + sym + "_CHR_DATA, " + sym + "_CHR_COUNT\n";
  out += "ENDPROC\n\n' Metatile order:\n";
  for (std::size_t i = 0; i < n; ++i) {
    const auto& m = map.metatiles[i];
    out += "' " + std::to_string(i) + ": " + m.id + " (" + std::to_string(m.width) + "x" + std::to_string(m.height) +
           ") palette " + std::to_string(m.palette) + "\n";
  }
  out += "\n' MAP values address metatiles; METATILE_CHR_DATA resolves each metatile to its CHR tile.\n";
  return out;
}

// Returns the include text and the number of groups repaired, 0 if none conflicted. Repair runs on
// a copy, so exporting does not change the open map.
NesExport nesTileMapExport(const NesTileMap& map) {
  if (nesConflictCount(map) == 0) return {nesTileMapInclude(map), 0};
  NesTileMap copy = map;
  try {
    const NesRepair r = repairNesPalettes(copy);
    return {nesTileMapInclude(copy), r.groups};
  } catch (const AssetError& e) {
    // The prefix tells the user that the export failed, while the inner message gives the cause.
    // The conflict-free path above lets its errors through as they are.
    throw AssetError("Could not prepare a NES-compatible export: " + std::string(e.what()));
  }
}

// The mask wraps an index into the 64 entries, so 64 reads entry 0 and the table is not overrun.
std::uint32_t nesColourRgb(int index) { return kPpu[index & 63].rgb; }
std::string nesColourName(int index) { return kPpu[index & 63].name; }
std::string nesColourLabel(int index) { return hexByte(index) + " \u00b7 " + nesColourName(index); }

}  // namespace marrow::core::graphics
