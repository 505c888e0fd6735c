/*
 * Keeps the working model of an Atari 7800 tile map and moves it between JSON, an editor and
 * generated source. The readers turn project text into an A78TileMap or throw, the editing
 * functions change that map or one of its screens in place, and the writers turn it back into JSON
 * or into an include of constants and procedures. Three conventions tie these together: a tile's
 * position is its ID, tile 0 is blank, and a screen cell of -1 means empty. The budget, the
 * warnings and the include's span tables all draw on the same palette runs.
 */
#include "marrow/core/graphics/atari7800_tilemap.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/generated_include.hpp"
#include "tilemap_json.hpp"

namespace marrow::core::graphics {

const char* const kA78RuleMessage =
    "Atari 7800 tile maps need 40 x 24 or smaller screens, at most 256 eight-by-eight one-bit tiles with a palette "
    "each, and eight palettes of three MARIA colour bytes.";

namespace {

[[noreturn]] void broken() { throw AssetError(kA78RuleMessage); }

std::string at(int x, int y) { return "column " + std::to_string(x + 1) + ", row " + std::to_string(y + 1); }

std::string markerLabel(const std::string& kind) {
  for (const auto& k : markerKinds())
    if (k.id == kind) return std::string(k.label);
  return kind;
}

// Builds one tile from JSON, or throws. Pixel (x, y) lands at index y * 8 + x, so x 3 on row 2 is
// index 19. The collision name is kept as text but must be one collisionCode knows, because the
// include export later dereferences that lookup.
A78Tile tileOf(const Json& t) {
  if (!t.is_object()) broken();
  A78Tile out;
  auto name = nonEmptyString(t, "name");
  auto palette = intIn(t, "palette", 0, 7);
  auto collision = stringOf(t, "collision");
  const Json* pixels = arrayOf(t, "pixels");
  if (!name || !palette || !collision || !collisionCode(*collision) || !pixels || pixels->size() != 8) broken();
  for (std::size_t y = 0; y < 8; ++y) {
    const Json& row = (*pixels)[y];
    if (!row.is_array() || row.size() != 8) broken();
    for (std::size_t x = 0; x < 8; ++x) {
      auto v = intOf(row[x], 0, 1);
      if (!v) broken();
      out.pixels[y * 8 + x] = static_cast<std::uint8_t>(*v);
    }
  }
  out.name = *name;
  out.palette = *palette;
  out.collision = *collision;
  return out;
}

bool blank(const A78Tile& t) {
  return std::all_of(t.pixels.begin(), t.pixels.end(), [](std::uint8_t p) { return p == 0; });
}

// Turns a screen name into an upper-case symbol behind the include's prefix. A run of characters
// other than ASCII letters and digits becomes one underscore, also at either end: "Boss - 2" gives
// BOSS_2 and "Boss!" gives BOSS_. Different names can give the same symbol, so the caller has to
// separate them.
std::string screenSymbol(const std::string& inc, const std::string& name) {
  std::string s;
  bool run = false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalnum(u)) {
      if (run) s += '_';
      run = false;
      s += static_cast<char>(std::toupper(u));
    } else {
      run = true;
    }
  }
  if (run) s += '_';
  // Only an empty name reaches the first case, as a name of punctuation alone has already become
  // "_". A leading digit gets a prefix: "1up" becomes SCREEN_1UP.
  if (s.empty()) s = "SCREEN";
  else if (std::isdigit(static_cast<unsigned char>(s[0]))) s = "SCREEN_" + s;
  return inc + "_" + s;
}

}  // namespace

// The starter stamps refer to tiles by position, so reordering the tile list means changing the
// numbers in the stamp cells too. The first tile has to stay blank, or the saved map cannot be
// read back.
A78TileMap newAtari7800TileMap(std::string name, const ColourRam& palettes) {
  A78TileMap map;
  map.name = std::move(name);
  map.palettes = palettesOf(palettes);
  auto rows = [](std::initializer_list<const char*> lines) {
    std::array<std::uint8_t, 64> px{};
    std::size_t y = 0;
    for (const char* l : lines) {
      for (std::size_t x = 0; x < 8; ++x) px[y * 8 + x] = l[x] == 'X' ? 1 : 0;
      ++y;
    }
    return px;
  };
  A78Tile solid{"Solid", {}, 0, "solid"};
  solid.pixels.fill(1);
  A78Tile surface{"Surface", {}, 0, "solid"};
  for (std::size_t i = 32; i < 64; ++i) surface.pixels[i] = 1;
  A78Tile checker{"Checker", {}, 1, "solid"};
  // Halving x and y makes 2 x 2 blocks: on row 0 pixels 0 and 1 are lit (0 + 0), 2 and 3 are not
  // (1 + 0), and row 2 starts unlit.
  for (std::size_t y = 0; y < 8; ++y)
    for (std::size_t x = 0; x < 8; ++x) checker.pixels[y * 8 + x] = ((x / 2 + y / 2) % 2 == 0) ? 1 : 0;
  A78Tile brick{"Brick",
                rows({"XXXXXXXX", "X..X..X.", "X..X..X.", "XXXXXXXX", "..X..X..", "..X..X..", "XXXXXXXX", "........"}),
                2, "solid"};
  map.tiles = {A78Tile{"Blank", {}, 0, "empty"}, solid, surface, checker, brick};
  map.stamps = {{"tile-1", "Solid", 1, 1, {1}}, {"tile-2", "Surface", 1, 1, {2}}, {"solid-2x2", "2 x 2 solid", 2, 2, {1, 1, 1, 1}}};
  map.screens.push_back({"screen-1", {40, 24, std::vector<int>(40 * 24, -1)}, {}});
  return map;
}

// Tiles are read before stamps and screens because the tile count sets the highest ID their cells
// may hold. A failed check throws while the map is still a local, so a caller gets a whole map or
// none.
A78TileMap readAtari7800TileMapDocument(const Json& d) {
  if (!d.is_object() || stringOf(d, "format") != "marrowstudio-atari7800-tilemap" || intIn(d, "version", 1, 1) != 1 ||
      stringOf(d, "target") != "atari7800")
    broken();
  A78TileMap map;
  auto name = nonEmptyString(d, "name");
  const Json* profile = objectOf(d, "profile");
  if (!name || !profile || stringOf(*profile, "mode") != "maria-320a" || intIn(*profile, "tileWidth", 8, 8) != 8 ||
      intIn(*profile, "tileHeight", 8, 8) != 8)
    broken();
  auto columns = intIn(*profile, "columns", 1, kA78MaxColumns);
  auto rows = intIn(*profile, "rows", 1, kA78MaxRows);
  if (!columns || !rows) broken();
  map.name = *name;
  map.columns = *columns;
  map.rows = *rows;
  const Json* palettes = arrayOf(d, "palettes");
  if (!palettes || palettes->size() != kMariaPalettes) broken();
  for (std::size_t p = 0; p < kMariaPalettes; ++p) {
    const Json& row = (*palettes)[p];
    if (!row.is_array() || row.size() != 3) broken();
    for (std::size_t c = 0; c < 3; ++c) {
      auto v = intOf(row[c], 0, 255);
      if (!v) broken();
      map.palettes[p][c] = static_cast<std::uint8_t>(*v);
    }
  }
  const Json* tiles = arrayOf(d, "tiles");
  if (!tiles || tiles->empty() || tiles->size() > kA78MaxTiles) broken();
  for (const Json& t : *tiles) map.tiles.push_back(tileOf(t));
  // Empty cells are exported as tile 0, whose pixels the include never defines, so a picture there
  // would be lost on export.
  if (!blank(map.tiles.front())) broken();
  const int tileCount = static_cast<int>(map.tiles.size());
  const Json* stamps = arrayOf(d, "stamps");
  if (!stamps) broken();
  std::set<std::string> ids;
  for (const Json& s : *stamps) {
    auto id = nonEmptyString(s, "id");
    auto sname = nonEmptyString(s, "name");
    auto w = intIn(s, "width", 1, kA78StampMaxSide);
    auto h = intIn(s, "height", 1, kA78StampMaxSide);
    // insert reports false for an id already seen, so duplicate stamp ids are refused along with
    // missing fields.
    if (!id || !sname || !w || !h || !ids.insert(*id).second) broken();
    auto cells = intList(s, "cells", 0, tileCount - 1, static_cast<std::size_t>(*w * *h));
    if (!cells) broken();
    map.stamps.push_back({*id, *sname, *w, *h, std::move(*cells)});
  }
  const Json* screens = arrayOf(d, "screens");
  if (!screens || screens->empty()) broken();
  for (const Json& s : *screens) {
    auto sname = nonEmptyString(s, "name");
    auto w = intIn(s, "width", 1, kA78MaxColumns);
    auto h = intIn(s, "height", 1, kA78MaxRows);
    const Json* cells = arrayOf(s, "cells");
    const Json* markers = arrayOf(s, "markers");
    if (!sname || !w || !h || !cells || !markers || cells->size() != static_cast<std::size_t>(*w * *h)) broken();
    A78Screen screen{*sname, {*w, *h, {}}, {}};
    screen.grid.cells.reserve(cells->size());
    for (const Json& c : *cells) {
      // null and 0 stay distinct in the model, -1 for empty and 0 for a placed blank tile, so
      // saving keeps the difference; the include merges both into 0.
      if (c.is_null()) {
        screen.grid.cells.push_back(-1);
        continue;
      }
      auto v = intOf(c, 0, tileCount - 1);
      if (!v) broken();
      screen.grid.cells.push_back(*v);
    }
    for (const Json& m : *markers) {
      auto x = intIn(m, "x", 0, *w - 1);
      auto y = intIn(m, "y", 0, *h - 1);
      auto kind = stringOf(m, "kind");
      if (!x || !y || !kind || !markerCode(*kind)) broken();
      screen.markers.push_back({*x, *y, *kind});
    }
    map.screens.push_back(std::move(screen));
  }
  return map;
}

A78TileMap readAtari7800TileMap(std::string_view text) {
  auto d = parseJson(text);
  if (!d) throw AssetError("Invalid Atari 7800 tile map project file.");
  return readAtari7800TileMapDocument(*d);
}

// Mirrors readAtari7800TileMapDocument key for key, so a field added here needs its counterpart
// there. The map is written as it stands, without the reader's checks.
Json atari7800TileMapDocument(const A78TileMap& map) {
  Json palettes = Json::array();
  for (const auto& p : map.palettes) palettes.push_back(Json::array({p[0], p[1], p[2]}));
  Json tiles = Json::array();
  for (const auto& t : map.tiles) {
    Json rows = Json::array();
    for (std::size_t y = 0; y < 8; ++y) {
      Json row = Json::array();
      for (std::size_t x = 0; x < 8; ++x) row.push_back(t.pixels[y * 8 + x]);
      rows.push_back(std::move(row));
    }
    tiles.push_back(Json{{"name", t.name}, {"pixels", std::move(rows)}, {"palette", t.palette}, {"collision", t.collision}});
  }
  Json stamps = Json::array();
  for (const auto& s : map.stamps)
    stamps.push_back(Json{{"id", s.id}, {"name", s.name}, {"width", s.width}, {"height", s.height}, {"cells", s.cells}});
  Json screens = Json::array();
  for (const auto& s : map.screens) {
    Json cells = Json::array();
    for (int c : s.grid.cells) cells.push_back(c < 0 ? Json(nullptr) : Json(c));
    Json markers = Json::array();
    for (const auto& m : s.markers) markers.push_back(Json{{"x", m.x}, {"y", m.y}, {"kind", m.kind}});
    screens.push_back(Json{{"name", s.name},
                           {"width", s.grid.width},
                           {"height", s.grid.height},
                           {"cells", std::move(cells)},
                           {"markers", std::move(markers)}});
  }
  return Json{{"format", "marrowstudio-atari7800-tilemap"},
              {"version", 1},
              {"target", "atari7800"},
              {"name", map.name},
              {"profile", Json{{"mode", "maria-320a"},
                               {"columns", map.columns},
                               {"rows", map.rows},
                               {"tileWidth", 8},
                               {"tileHeight", 8}}},
              {"palettes", std::move(palettes)},
              {"tiles", std::move(tiles)},
              {"stamps", std::move(stamps)},
              {"screens", std::move(screens)}};
}

std::string writeAtari7800TileMap(const A78TileMap& map) { return atari7800TileMapDocument(map).dump(2) + "\n"; }

// Returns an empty string and changes nothing when the cell is off the grid or the tile ID does
// not exist. -1 counts as no such tile, so this cannot clear a cell to empty.
std::string paintA78(A78Screen& screen, const A78TileMap& map, int x, int y, int tile) {
  if (x < 0 || y < 0 || x >= screen.grid.width || y >= screen.grid.height || tile < 0 ||
      tile >= static_cast<int>(map.tiles.size()))
    return {};
  screen.grid.at(x, y) = tile;
  return "Painted tile " + std::to_string(tile) + " " + map.tiles[static_cast<std::size_t>(tile)].name;
}

// Puts the stamp's top-left corner at (x, y) and clips what falls outside, so x may be negative: a
// 2 x 2 stamp at x -1 writes its right column into column 0. Zeros in the stamp overwrite existing
// cells too. The returned text is the same even if everything was clipped.
std::string stampA78(A78Screen& screen, const A78Stamp& stamp, int x, int y) {
  for (int dy = 0; dy < stamp.height; ++dy)
    for (int dx = 0; dx < stamp.width; ++dx) {
      const int cx = x + dx, cy = y + dy;
      if (cx < 0 || cy < 0 || cx >= screen.grid.width || cy >= screen.grid.height) continue;
      screen.grid.at(cx, cy) = stamp.cells[static_cast<std::size_t>(dy * stamp.width + dx)];
    }
  return "Stamped " + stamp.name + " at " + at(x, y);
}

// Acts on the first marker found in the cell: the same kind removes it, another kind replaces it,
// and a free cell gains one. The returned text is the same in all three cases. Coordinates are
// stored as passed, so they must already lie within the screen.
std::string toggleA78Marker(A78Screen& screen, int x, int y, const std::string& kind) {
  auto it = std::find_if(screen.markers.begin(), screen.markers.end(), [&](const A78Marker& m) { return m.x == x && m.y == y; });
  if (it != screen.markers.end() && it->kind == kind) {
    screen.markers.erase(it);
  } else if (it != screen.markers.end()) {
    it->kind = kind;
  } else {
    screen.markers.push_back({x, y, kind});
  }
  return markerLabel(kind) + " at " + at(x, y);
}

// Moves the marker at index, or adds one if index is absent or out of range. Clamping needs a grid
// of at least 1 x 1. Either way, other markers on the target cell are removed, so the placed one
// wins.
void placeA78Marker(A78Screen& screen, std::optional<std::size_t> index, int x, int y, const std::string& kind) {
  x = std::clamp(x, 0, screen.grid.width - 1);
  y = std::clamp(y, 0, screen.grid.height - 1);
  if (index && *index < screen.markers.size()) {
    screen.markers[*index] = {x, y, kind};
    for (std::size_t i = 0; i < screen.markers.size();) {
      if (i != *index && screen.markers[i].x == x && screen.markers[i].y == y) {
        screen.markers.erase(screen.markers.begin() + static_cast<std::ptrdiff_t>(i));
        // Erasing an earlier entry shifts the kept marker down by one, so the index follows it.
        // With markers at (1,1) and (2,2), moving index 1 to (1,1) erases entry 0 and lowers the
        // index to 0; otherwise the loop would take the kept marker for a duplicate and erase it
        // as well.
        if (i < *index) --*index;
      } else {
        ++i;
      }
    }
    return;
  }
  std::erase_if(screen.markers, [&](const A78Marker& m) { return m.x == x && m.y == y; });
  screen.markers.push_back({x, y, kind});
}

// Appends, so existing IDs stay valid. The new tile borrows the selected tile's palette, or 0 when
// the selection is out of range; a full map gives nullopt.
std::optional<std::string> addA78Tile(A78TileMap& map, std::size_t selected) {
  if (map.tiles.size() >= kA78MaxTiles) return std::nullopt;
  const int palette = selected < map.tiles.size() ? map.tiles[selected].palette : 0;
  map.tiles.push_back({"Tile " + std::to_string(map.tiles.size()), {}, palette, "empty"});
  return "Added tile " + std::to_string(map.tiles.size() - 1);
}

// Looks in stamps as well as screens, since deletion rewrites both. deleteA78Tile does not call
// this, so a caller that wants to ask first must do so itself.
bool a78TileInUse(const A78TileMap& map, std::size_t tile) {
  const int t = static_cast<int>(tile);
  for (const auto& s : map.screens)
    if (std::find(s.grid.cells.begin(), s.grid.cells.end(), t) != s.grid.cells.end()) return true;
  for (const auto& s : map.stamps)
    if (std::find(s.cells.begin(), s.cells.end(), t) != s.cells.end()) return true;
  return false;
}

// Removes the tile and renumbers the references, because IDs are positions. Deleting tile 2 turns
// screen cells 1, 2, 3, -1 into 1, -1, 2, -1. Stamps have no empty value, so there the deleted ID
// becomes 0. Tile 0 is refused because the map needs its blank tile.
std::optional<std::string> deleteA78Tile(A78TileMap& map, std::size_t tile) {
  if (tile == 0 || tile >= map.tiles.size()) return std::nullopt;
  const int t = static_cast<int>(tile);
  map.tiles.erase(map.tiles.begin() + static_cast<std::ptrdiff_t>(tile));
  for (auto& s : map.screens)
    for (int& c : s.grid.cells) {
      if (c == t) c = -1;
      else if (c > t) --c;
    }
  for (auto& s : map.stamps)
    for (int& c : s.cells) {
      if (c == t) c = 0;
      else if (c > t) --c;
    }
  return "Deleted tile " + std::to_string(tile);
}

// Flood-fills unlit pixels through their four side neighbours, so the fill does not leak through a
// diagonal gap. Returns false when nothing changed: tile 0, a position off the tile, or a start
// pixel already lit.
bool fillA78Tile(A78TileMap& map, std::size_t tile, int x, int y) {
  if (tile == 0 || tile >= map.tiles.size() || x < 0 || y < 0 || x > 7 || y > 7) return false;
  auto& px = map.tiles[tile].pixels;
  if (px[static_cast<std::size_t>(y * 8 + x)]) return false;
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    auto [cx, cy] = stack.back();
    stack.pop_back();
    // Neighbours are pushed unchecked and sorted out here. A pixel pushes its neighbours just
    // once, when it is lit, so the stack is bound to drain.
    if (cx < 0 || cy < 0 || cx > 7 || cy > 7) continue;
    auto& p = px[static_cast<std::size_t>(cy * 8 + cx)];
    if (p) continue;
    p = 1;
    stack.insert(stack.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
  }
  return true;
}

std::string addA78Stamp(A78TileMap& map, int selectedTile) {
  std::vector<std::string> ids;
  for (const auto& s : map.stamps) ids.push_back(s.id);
  // Turns a selection such as -1 into a real tile so that the stamp's cells stay valid; the map
  // must hold at least one tile.
  const int t = std::clamp(selectedTile, 0, static_cast<int>(map.tiles.size()) - 1);
  map.stamps.push_back({uniqueId("new-stamp", ids), "New Stamp", 2, 2, {t, t, t, t}});
  return "Added " + map.stamps.back().id;
}

void resizeA78Stamp(A78Stamp& s, int width, int height) {
  width = std::clamp(width, 1, kA78StampMaxSide);
  height = std::clamp(height, 1, kA78StampMaxSide);
  // The cells are rearranged before width and height are replaced, because resizeCells is given
  // the old shape along with the new one.
  s.cells = resizeCells(s.cells, s.width, s.height, width, height);
  s.width = width;
  s.height = height;
}

std::string uniqueScreenName(const A78TileMap& map, const std::string& base) {
  std::vector<std::string> names;
  for (const auto& s : map.screens) names.push_back(s.name);
  return uniqueId(base, names);
}

void addA78Screen(A78TileMap& map) {
  map.screens.push_back({uniqueScreenName(map, "screen"), {40, 24, std::vector<int>(40 * 24, -1)}, {}});
}

// Works on a copy because inserting may move the vector's storage. The copy lands just after its
// source, so later screens shift up one index.
void duplicateA78Screen(A78TileMap& map, std::size_t screen) {
  if (screen >= map.screens.size()) return;
  A78Screen copy = map.screens[screen];
  copy.name = uniqueScreenName(map, copy.name);
  map.screens.insert(map.screens.begin() + static_cast<std::ptrdiff_t>(screen) + 1, std::move(copy));
}

// Refuses to remove the last screen: the reader rejects a map without screens, and atari7800Budget
// has to pick one.
bool deleteA78Screen(A78TileMap& map, std::size_t screen) {
  if (map.screens.size() <= 1 || screen >= map.screens.size()) return false;
  map.screens.erase(map.screens.begin() + static_cast<std::ptrdiff_t>(screen));
  return true;
}

void renameA78Screen(A78TileMap& map, std::size_t screen, const std::string& name) {
  if (screen >= map.screens.size()) return;
  map.screens[screen].name = name.empty() ? "screen" : name;
}

// The grid is replaced before the markers are filtered because the test reads the new size;
// shrinking to 20 columns drops markers at x 20 and beyond.
void resizeA78Screen(A78Screen& screen, double width, double height) {
  screen.grid = resizeGrid(screen.grid, clampSize(width, kA78MaxColumns), clampSize(height, kA78MaxRows),
                           kA78MaxColumns, kA78MaxRows, -1);
  std::erase_if(screen.markers,
                [&](const A78Marker& m) { return m.x >= screen.grid.width || m.y >= screen.grid.height; });
}

// Cuts each row into stretches of cells that share a palette. Palettes 0 0 1 1 1 on a five-wide
// row give start 0 count 2 palette 0, then start 2 count 3 palette 1. Different tiles with the
// same palette stay in one run. Rows need at least one column, as cell 0 is read first.
std::vector<PaletteRun> paletteRuns(const A78TileMap& map, const A78Screen& screen) {
  std::vector<PaletteRun> runs;
  const auto& g = screen.grid;
  auto paletteAt = [&](int x, int y) {
    // An empty cell counts with tile 0's palette, so gaps can split a run: with tile 0 on palette
    // 0, one empty cell between palette 1 tiles makes three runs.
    const int c = g.at(x, y);
    return map.tiles[static_cast<std::size_t>(c < 0 ? 0 : c)].palette;
  };
  for (int y = 0; y < g.height; ++y) {
    int start = 0;
    int palette = paletteAt(0, y);
    for (int x = 1; x <= g.width; ++x) {
      // One step past the row yields -1, which no valid tile palette equals, so the last run is
      // closed by the same branch as the others.
      const int p = x < g.width ? paletteAt(x, y) : -1;
      if (p != palette) {
        runs.push_back({y, start, x - start, palette});
        start = x;
        palette = p;
      }
    }
  }
  return runs;
}

// Charges five bytes for each 32 tiles or part of them: 32 tiles cost 5, while 40 need (40 + 31) /
// 32 = 2 pieces and cost 10.
int runBytes(int count) { return 5 * ((count + 31) / 32); }

std::vector<int> rowBytes(const A78TileMap& map, const A78Screen& screen) {
  std::vector<int> bytes(static_cast<std::size_t>(screen.grid.height), 0);
  for (const auto& r : paletteRuns(map, screen)) bytes[static_cast<std::size_t>(r.row)] += runBytes(r.count);
  return bytes;
}

// Counts the leftover bytes in whole groups of four, and the early 0 keeps an overfull row from
// going negative. With the 26-byte row quoted in the messages, using 10 leaves 16 / 4 = 4.
int spriteRoom(int bytes) { return bytes >= kA78RowBytes ? 0 : (kA78RowBytes - bytes) / 4; }

// Adds up ROM for the whole map but row costs for a single screen. An index past the end picks the
// last screen, and the map must have at least one. A new map of five tiles gives 32 tile bytes, 61
// with palettes and collision, then 960 cells and 24 runs of 4 bytes: 1117 in all.
A78Budget atari7800Budget(const A78TileMap& map, std::size_t screenIndex) {
  A78Budget b;
  const int tiles = static_cast<int>(map.tiles.size());
  b.tileBytes = (tiles - 1) * 8;
  // 24 is eight palettes of three bytes, and tiles adds one collision byte per tile, matching the
  // tables atari7800TileMapInclude emits.
  b.romBytes = b.tileBytes + 24 + tiles;
  for (const auto& s : map.screens)
    b.romBytes += s.grid.width * s.grid.height + 4 * static_cast<int>(paletteRuns(map, s).size()) +
                  3 * static_cast<int>(s.markers.size());
  const A78Screen& screen = map.screens[std::min(screenIndex, map.screens.size() - 1)];
  b.mapBytes = screen.grid.width * screen.grid.height;
  const auto bytes = rowBytes(map, screen);
  for (std::size_t r = 0; r < bytes.size(); ++r) {
    if (bytes[r] > b.busiestBytes) {
      b.busiestBytes = bytes[r];
      b.busiestRow = static_cast<int>(r);
    }
    if (bytes[r] > kA78RowBytes) {
      b.within = false;
      b.overRows.push_back("Row " + std::to_string(r + 1) + " needs " + std::to_string(bytes[r]) +
                           " of 26 display-list bytes for its palette runs; merge palettes or split the run.");
    }
  }
  b.headroom = spriteRoom(b.busiestBytes);
  b.activeCount = "The program must set @OPTION TILE_ACTIVE_COUNT " + std::to_string(tiles) +
                  " before TILE_BEGIN 1, 1. Tile 0 is never written, so the " + std::to_string(tiles) +
                  " tile slots cost " + std::to_string(b.tileBytes) + " bytes of the " + std::to_string(b.romBytes) + ".";
  return b;
}

// Covers every screen, where the budget rates the rows of one. The list never comes back empty,
// because a map without warnings gets a closing line that says so; callers cannot use emptiness as
// the test.
std::vector<std::string> atari7800Warnings(const A78TileMap& map) {
  std::vector<std::string> out;
  if (map.tiles.size() >= kA78MaxTiles) out.push_back("256 tiles is the limit: a map value is one byte.");
  for (const auto& s : map.screens) {
    if (s.grid.width < kA78MaxColumns || s.grid.height < kA78MaxRows)
      out.push_back(s.name + " is " + std::to_string(s.grid.width) + " x " + std::to_string(s.grid.height) +
                    ": the rest of the 40 x 24 tile area is left as it was.");
    const auto bytes = rowBytes(map, s);
    for (std::size_t r = 0; r < bytes.size(); ++r)
      if (bytes[r] > kA78RowBytes)
        out.push_back(s.name + " row " + std::to_string(r) + " needs " + std::to_string(bytes[r]) +
                      " display-list bytes for its palette runs, over the 26 a row has; merge palettes or split the "
                      "row's tiles.");
  }
  if (out.empty()) out.push_back("No warnings. Every screen fits its display-list rows.");
  return out;
}

// Collects the include as separate lines and joins them at the end: constants first, then one
// INSTALL procedure, then a SHOW procedure per screen. The map must meet the reader's rules, since
// collision and marker names are looked up and dereferenced directly and each screen needs cells.
std::string atari7800TileMapInclude(const A78TileMap& map, std::string_view includeName) {
  std::string base(includeName);
  // The suffixes are tried in this order, ignoring case, so "level.atari7800tilemap.json.mbi"
  // loses both and becomes "level".
  for (std::string_view suffix : {".mbi", ".atari7800tilemap.json"}) {
    if (base.size() >= suffix.size()) {
      std::string tail = base.substr(base.size() - suffix.size());
      std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
      if (tail == suffix) base.resize(base.size() - suffix.size());
    }
  }
  const std::string inc = assets::symbolBase(base, "ATARI7800_TILEMAP", "INCLUDE_");
  const int t = static_cast<int>(map.tiles.size());
  std::vector<std::string> lines;
  auto add = [&](std::string s) { lines.push_back(std::move(s)); };
  std::string marker = assets::writeMarker("tilemap", includeName, "atari7800");
  marker.pop_back();
  add(marker);
  add("' Atari 7800 tile map generated by MarrowStudio Atari 7800 Tilemap Editor.");
  add("' " + std::to_string(map.screens.size()) + " screen(s), " + std::to_string(t) + " tiles, " +
      std::to_string(map.columns) + " x " + std::to_string(map.rows) + " in MARIA_320A.");
  add("' Tile IDs are 0 based and tile 0 is blank, which is what an empty cell means.");
  add("'");
  add("' Set @OPTION TILE_ACTIVE_COUNT " + std::to_string(t) + " in the program, then TILE_BEGIN 1, 1.");
  add("' Call " + inc + "_INSTALL once: the palettes are chip-wide. Draw a screen with");
  add("' " + inc + "_<SCREEN>_SHOW. A 320A tile shows entry 2 of its palette - the middle");
  add("' colour - so a tile's colour is the second byte of the palette it selects.");
  add("");
  add("CONST " + inc + "_TILE_COUNT = " + std::to_string(t));
  add("CONST " + inc + "_COLUMNS = " + std::to_string(map.columns));
  add("CONST " + inc + "_ROWS = " + std::to_string(map.rows));
  add("CONST " + inc + "_SCREEN_COUNT = " + std::to_string(map.screens.size()));
  add("");
  add("' Marker kinds. A screen's marker table is x, y, kind triples in tile coordinates.");
  add("CONST " + inc + "_MARKER_SPAWN = 7");
  add("CONST " + inc + "_MARKER_GOAL = 8");
  add("CONST " + inc + "_MARKER_ENEMY = 9");
  add("CONST " + inc + "_MARKER_PICKUP = 5");
  add("CONST " + inc + "_MARKER_CHECKPOINT = 6");
  add("");
  add("' Tile pictures. Tile 0 is deliberately not defined: an undefined bank slot");
  add("' reads as background, which is what makes the blank tile blank.");
  for (int i = 1; i < t; ++i) {
    add("CONST " + inc + "_TILE_" + std::to_string(i) + "(7) AS U8 = %");
    const auto& px = map.tiles[static_cast<std::size_t>(i)].pixels;
    for (std::size_t y = 0; y < 8; ++y) {
      std::string row;
      for (std::size_t x = 0; x < 8; ++x) row += px[y * 8 + x] ? 'X' : '.';
      add(row);
    }
    add("END%");
  }
  add("");
  add("' Collision: 0 = empty, 1 = solid, 2 = one-way, 3 = ladder, 4 = hazard.");
  std::vector<int> collision;
  // Tile 0 is included here, though it has no picture, so a tile ID indexes the table directly.
  for (const auto& tile : map.tiles) collision.push_back(*collisionCode(tile.collision));
  add("CONST " + inc + "_COLLISION(" + std::to_string(t - 1) + ") AS U8 = " + decimalList(collision));
  add("");
  add("' Shared palettes, three MARIA colour bytes each: entry 2 is the colour a tile shows.");
  add("CONST " + inc + "_PALETTE_COUNT = 8");
  add("CONST " + inc + "_PALETTE_DATA(23) AS U8 =");
  std::vector<int> palette;
  for (const auto& p : map.palettes)
    for (auto c : p) palette.push_back(c);
  add("    " + hexList(palette));
  add("");
  std::vector<std::string> screenSyms;
  for (const auto& s : map.screens) {
    // Two screens whose names differ only in punctuation still get symbols of their own.
    std::string sym = screenSymbol(inc, s.name);
    // With "Level 1" and "Level-1" both giving LEVEL_1, the second screen becomes LEVEL_1_2. The
    // chosen symbol is stored because the SHOW procedures below reuse it.
    std::string u = sym;
    for (int k = 2; std::find(screenSyms.begin(), screenSyms.end(), u) != screenSyms.end(); ++k)
      u = sym + "_" + std::to_string(k);
    screenSyms.push_back(u);
    const auto runs = paletteRuns(map, s);
    add("' " + s.name);
    add("CONST " + u + "_WIDTH = " + std::to_string(s.grid.width));
    add("CONST " + u + "_HEIGHT = " + std::to_string(s.grid.height));
    add("CONST " + u + "_SPAN_COUNT = " + std::to_string(runs.size()));
    // The declared number is the last index, not the length: three runs give 12 values and index
    // 11. A table without values is declared with index 0 and a single 0.
    const std::size_t spanLast = runs.empty() ? 0 : 4 * runs.size() - 1;
    add("CONST " + u + "_SPAN_DATA(" + std::to_string(spanLast) + ") AS U8 =");
    std::vector<int> span;
    for (const auto& r : runs) span.insert(span.end(), {r.row, r.start, r.count, r.palette});
    add("    " + (span.empty() ? std::string("0") : decimalList(span)));
    add("CONST " + u + "_MARKER_COUNT = " + std::to_string(s.markers.size()));
    std::vector<int> markers;
    for (const auto& m : s.markers) markers.insert(markers.end(), {m.x, m.y, *markerCode(m.kind)});
    const std::size_t markerLast = markers.empty() ? 0 : markers.size() - 1;
    add("CONST " + u + "_MARKERS(" + std::to_string(markerLast) + ") AS U8 = " +
        (markers.empty() ? std::string("0") : decimalList(markers)));
    add("CONST " + u + "_MAP(" + std::to_string(s.grid.cells.size() - 1) + ") AS U8 =");
    // Breaks the source line after 40 values whatever the screen's width, so a 20-wide screen puts
    // 20 x 2 cells on one line. The last line gets no comma. max turns the -1 of an empty cell
    // into 0, since the table holds unsigned bytes.
    for (std::size_t i = 0; i < s.grid.cells.size(); i += 40) {
      std::vector<int> chunk;
      for (std::size_t j = i; j < std::min(i + 40, s.grid.cells.size()); ++j)
        chunk.push_back(std::max(s.grid.cells[j], 0));
      add("    " + decimalList(chunk) + (i + 40 < s.grid.cells.size() ? "," : ""));
    }
    add("");
  }
  add("PROC " + inc + "_INSTALL");
  add("\tI AS U8");
  add("");
  for (int i = 1; i < t; ++i) add("\tTILE_DEFINE " + std::to_string(i) + ", ADDR " + inc + "_TILE_" + std::to_string(i));
  add("");
  add("\tI = 0");
  add("\tWHILE I < " + inc + "_PALETTE_COUNT");
  add("\t\tSET_PALETTE I, " + inc + "_PALETTE_DATA[I * 3], " + inc + "_PALETTE_DATA[I * 3 + 1], " + inc +
      "_PALETTE_DATA[I * 3 + 2]");
  add("\t\tI = I + 1");
  add("\tENDWHILE");
  add("ENDPROC");
  for (const auto& u : screenSyms) {
    add("");
    add("PROC " + u + "_SHOW");
    add("\tI AS U8");
    add("");
    add("\tI = 0");
    add("\tWHILE I < " + u + "_SPAN_COUNT");
    add("\t\tTILE_SPAN_PALETTE " + u + "_SPAN_DATA[I], " + u + "_SPAN_DATA[I + 1], " + u + "_SPAN_DATA[I + 2], " + u +
        "_SPAN_DATA[I + 3]");
    add("\t\tI = I + 4");
    add("\tENDWHILE");
    add("");
    add("\tTILE_BLIT ADDR " + u + "_MAP, 0, 0, " + u + "_WIDTH, " + u + "_HEIGHT");
    add("ENDPROC");
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  // Limits a run of newlines to two, which leaves at most one blank line: four in a row lose the
  // last two. Trailing newlines are then stripped so that the text ends in exactly one.
  std::string out;
  out.reserve(text.size() + 1);
  int feeds = 0;
  for (char c : text) {
    if (c == '\n') {
      if (++feeds > 2) continue;
    } else {
      feeds = 0;
    }
    out += c;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  out += '\n';
  return out;
}

}  // namespace marrow::core::graphics
