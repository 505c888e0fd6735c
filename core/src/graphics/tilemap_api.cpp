// The tile-map calls of core.wasm. A map travels as its file's own JSON shape and is read by
// the file's rules on the way in, so every edit the screen asks for meets the same checks as a
// file opened from disk. The C64 and NES calls also take `session`, a map held in core
// (tilemap_session.hpp) whose changed parts were sent by the same rules; an edit of a held map
// answers only the parts it changed, and the cells are read back through the cell door.
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/common/api.hpp"
#include "marrow/core/graphics/atari7800_palettes.hpp"
#include "marrow/core/graphics/atari7800_tilemap.hpp"
#include "marrow/core/graphics/c64_tilemap.hpp"
#include "marrow/core/graphics/nes_tilemap.hpp"
#include "marrow/core/graphics/tilemap_session.hpp"

namespace marrow::core {
namespace {

using namespace graphics;

// Only checks that a JSON object was sent; its fields are left to the document reader it is passed
// to. The reference points into the arguments, so it lasts no longer than they do. The dereference
// counts on a.fail not returning, as do the other argument helpers here.
const Json& mapArg(const Args& a) {
  const Json* v = a.find("map");
  if (!v || !v->is_object()) a.fail("map", "is not a tile map");
  return *v;
}

// Takes any JSON number, not only whole ones: a fraction is converted to int, so 2.9 arrives as 2.
int intArg(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number()) a.fail(key, "is not a number");
  return v->get<int>();
}

// Keeps the number as a double for the map and screen resize calls, so a fraction or a huge value
// reaches them unchanged instead of being cut down to int here.
double numberArg(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number()) a.fail(key, "is not a number");
  return v->get<double>();
}

// Checks the lower bound only. The sign test has to come before the cast, as -1 would otherwise
// turn into an enormous index. The upper bound depends on the list being indexed, so it is tested
// by the code that uses the index or left to the function it is passed to.
std::size_t indexArg(const Args& a, std::string_view key) {
  const int v = intArg(a, key);
  if (v < 0) a.fail(key, "is not an index");
  return static_cast<std::size_t>(v);
}

// Wraps the bare rows in a one-key manifest so that manifestColourRam reads them by the same rules
// as a table stored in a project manifest. Where that function answers with no table, this one
// throws, so a caller gets a usable table or an AssetError.
ColourRam ramOf(const Json& rows) {
  auto ram = manifestColourRam(Json{{"atari7800ColourRam", rows}});
  if (!ram) throw AssetError("The colour RAM table needs eight rows of four colour bytes.");
  return *ram;
}

// Gives each row as an array of four numbers, the row shape that ramOf asks for.
Json ramJson(const ColourRam& ram) {
  Json rows = Json::array();
  for (const auto& r : ram) rows.push_back(Json::array({r[0], r[1], r[2], r[3]}));
  return rows;
}

// The answer to an edit of a map that was sent whole: the full document goes back, with a null
// status when the edit had nothing to say. Edits of held maps answer through editHeld instead.
Json edited(Json map, std::optional<std::string> status) {
  return Json{{"map", std::move(map)}, {"status", status ? Json(*status) : Json(nullptr)}};
}

// The reference leads to the map inside the session store, so whatever is written through it is
// seen by later calls on the same session.
HeldTileMap& heldArg(const Args& a) {
  HeldTileMap* held = tileMapSessions().find(intArg(a, "session"));
  if (!held) a.fail("session", "no tile map session is open for");
  return *held;
}

template <typename Map>
Map& heldMap(const Args& a) {
  // The held value is a variant over the machines' map types, and get_if gives null when it holds
  // another one. A C64 call on an NES session therefore fails here with a message instead of going
  // on with the wrong map.
  Map* map = std::get_if<Map>(&heldArg(a));
  if (!map) a.fail("session", "another machine's tile map is held in");
  return *map;
}

// The map a call works on: the session's, else the one sent whole.
template <typename Map, typename Read>
const Map& mapOf(const Args& a, std::optional<Map>& sent, Read read) {
  // A session wins over a map sent along with it, and a session that can't be found fails the call
  // instead of falling back to `map`.
  if (a.find("session")) return heldMap<Map>(a);
  // The map read here is stored in the caller's `sent`, because the function returns a reference:
  // a local map would be gone by the time the caller used it.
  sent = read(mapArg(a));
  return *sent;
}

// An edit of a held map: it runs on a copy that replaces the held map once the edit has
// succeeded, and answers the status with the parts that changed (null when unchanged);
// `layers` set means the cells of every layer are to be read again.
template <typename Map, typename Parts>
Json editHeld(Map& held, Parts parts, const std::function<std::optional<std::string>(Map&)>& edit) {
  Map map = held;
  const std::optional<std::string> status = edit(map);
  // Both comparisons need the old map, so they have to be made before the move below overwrites
  // it.
  const bool metatiles = map.metatiles != held.metatiles;
  const bool layers = map.layers != held.layers;
  held = std::move(map);
  // The parts are built once, from the new map, and not at all when neither list differs. In that
  // case p stays an empty object, and the conditionals below never look up a key in it.
  Json p = (metatiles || layers) ? parts(held) : Json::object();
  return Json{{"status", status ? Json(*status) : Json(nullptr)},
              {"metatiles", metatiles ? std::move(p["metatiles"]) : Json(nullptr)},
              {"layers", layers ? std::move(p["layers"]) : Json(nullptr)}};
}

// Runs one edit chosen by name, for held maps and maps sent whole alike. The status stays empty
// for resizeMetatile, which has no message to give, and an unknown name fails the call.
std::optional<std::string> c64Edit(C64TileMap& map, const Args& a) {
  const std::string edit = a.string("edit");
  std::optional<std::string> status;
  if (edit == "addMetatile") status = addC64Metatile(map);
  else if (edit == "deleteMetatile") status = deleteC64Metatile(map, indexArg(a, "index"));
  else if (edit == "resizeMap") status = resizeC64Map(map, numberArg(a, "width"), numberArg(a, "height"));
  else if (edit == "resizeMetatile") {
    const std::size_t i = indexArg(a, "index");
    // The bound is tested here because resizeC64Metatile is handed the metatile itself and can't
    // tell whether the index was good. deleteC64Metatile gets the map and the index together.
    if (i >= map.metatiles.size()) a.fail("index", "is not a metatile");
    resizeC64Metatile(map.metatiles[i], intArg(a, "width"), intArg(a, "height"));
  } else if (edit == "clear") status = clearC64Map(map);
  else a.fail("edit", "is not a C64 tile map edit");
  return status;
}

// The NES counterpart of c64Edit, with the same names and arguments except that it has no "clear";
// that name ends in the failure at the bottom.
std::optional<std::string> nesEdit(NesTileMap& map, const Args& a) {
  const std::string edit = a.string("edit");
  std::optional<std::string> status;
  if (edit == "addMetatile") status = addNesMetatile(map);
  else if (edit == "deleteMetatile") status = deleteNesMetatile(map, indexArg(a, "index"));
  else if (edit == "resizeMap") status = resizeNesMap(map, numberArg(a, "width"), numberArg(a, "height"));
  else if (edit == "resizeMetatile") {
    const std::size_t i = indexArg(a, "index");
    // Has to come before the subscript on the next line, since operator[] on a vector does no
    // checking of its own.
    if (i >= map.metatiles.size()) a.fail("index", "is not a metatile");
    resizeNesMetatile(map.metatiles[i], intArg(a, "width"), intArg(a, "height"));
  } else a.fail("edit", "is not a NES tile map edit");
  return status;
}

// Opens a session from a whole document or from parts. When both are sent the whole document is
// used and the parts are not read. The map reaches the session store only after it has been read,
// so input that makes a reader throw opens no session.
Json openSession(const Args& a) {
  const std::string machine = a.string("machine");
  const Json* parts = a.find("parts");
  const Json* whole = a.find("map");
  if (!whole && !parts) a.fail("parts", "is missing");
  if (machine == "c64") {
    C64TileMap map = whole ? readC64TileMapDocument(*whole) : newC64TileMap();
    // With no earlier map to update, the parts are read onto a newly made default map, by the same
    // reader that tilemapSessionUpdate uses on a held one.
    if (!whole) readC64TileMapParts(*parts, map);
    return tileMapSessions().open(std::move(map));
  }
  if (machine == "nes") {
    NesTileMap map = whole ? readNesTileMapDocument(*whole) : newNesTileMap();
    if (!whole) readNesTileMapParts(*parts, map);
    return tileMapSessions().open(std::move(map));
  }
  // Nothing is returned after this line: the function relies on a.fail leaving by an exception.
  a.fail("machine", "is not a machine with tile map sessions");
}

Json plan(const Args& a) {
  const Json* start = a.find("startRow");
  // startRow counts from one, so the fallback of 1.0 means the top row; it is used when the value
  // is absent and also when it is not a number. It stays a double because planRowImport does the
  // rounding and clamping.
  const RowImport p = planRowImport(a.string("text"), intArg(a, "width"), intArg(a, "height"),
                                    start && start->is_number() ? start->get<double>() : 1.0, a.string("blank"),
                                    a.string("tile"));
  Json rows = Json::array();
  // Each row goes out as an array of booleans, true for the tile character and false for the blank
  // one.
  for (const auto& r : p.rows) rows.push_back(r);
  // firstRow counts from zero, while the preview and status texts count from one: a two-row paste
  // at startRow 3 gives firstRow 2 and the preview "rows 3-4". The `name` argument is read only
  // when the plan applies, so a paste with problems can be reported without it.
  return Json{{"problems", p.problems},
              {"applies", p.applies()},
              {"firstRow", p.firstRow},
              {"rowCount", p.rowCount},
              {"rows", std::move(rows)},
              {"preview", rowImportPreview(p)},
              {"status", p.applies() ? Json(rowImportStatus(p, a.string("name"))) : Json(nullptr)}};
}

Json kinds() {
  Json collision = Json::array(), roles = Json::array(), markers = Json::array();
  for (const auto& k : collisionKinds()) collision.push_back(Json{{"id", k.id}, {"code", k.code}, {"label", k.label}});
  for (const auto& k : gameplayRoles()) roles.push_back(Json{{"id", k.id}, {"code", k.code}, {"label", k.label}});
  // The letter is turned into a one-character string because a plain char would go into the JSON
  // as a number.
  for (const auto& k : markerKinds())
    markers.push_back(Json{{"id", k.id}, {"code", k.code}, {"label", k.label}, {"letter", std::string(1, k.letter)}});
  Json sizes = Json::array();
  for (auto [w, h] : metatileSizes()) sizes.push_back(Json::array({w, h}));
  return Json{{"collision", std::move(collision)}, {"roles", std::move(roles)}, {"markers", std::move(markers)},
              {"metatileSizes", std::move(sizes)}};
}

// Pairs each call's name with its handler. The C64 and NES handlers that work on an existing map
// look for `session` first, while the Atari 7800 ones read the whole map from `map` every time and
// hold nothing between calls.
const ApiCall kCalls[] = {
    ApiCall{"tilemapKinds", [](const Args&) -> Json { return kinds(); }},
    ApiCall{"tilemapRowImport", [](const Args& a) -> Json { return plan(a); }},
    // Maps held between calls: opened from a whole document or from its parts (the cells and
    // CHR pixels then follow through the binary doors), updated by the parts that changed.
    ApiCall{"tilemapSessionOpen", [](const Args& a) -> Json { return openSession(a); }},
    ApiCall{"tilemapSessionUpdate",
            [](const Args& a) -> Json {
              const Json* parts = a.find("parts");
              if (!parts) a.fail("parts", "is missing");
              // The session id alone decides which machine's reader runs, so the caller doesn't
              // name the machine again when it updates a held map.
              std::visit(
                  [&](auto& map) {
                    // Whatever is not an NES map is given to the C64 reader, so a further map type
                    // in the variant would need its own branch here.
                    if constexpr (std::is_same_v<std::decay_t<decltype(map)>, NesTileMap>) readNesTileMapParts(*parts, map);
                    else readC64TileMapParts(*parts, map);
                  },
                  heldArg(a));
              return nullptr;
            }},
    ApiCall{"tilemapSessionClose", [](const Args& a) -> Json { return tileMapSessions().close(intArg(a, "session")); }},
    // C64
    ApiCall{"tilemapC64New",
            [](const Args& a) -> Json {
              // The new map only goes back as a document; it is not held until the screen opens a
              // session with it.
              const auto name = a.optionalString("name");
              return c64TileMapDocument(newC64TileMap(name ? *name : "Platform Level", a.optionalString("charset")));
            }},
    ApiCall{"tilemapC64Read", [](const Args& a) -> Json { return c64TileMapDocument(readC64TileMap(a.string("text"))); }},
    ApiCall{"tilemapC64Write",
            [](const Args& a) -> Json {
              // Left empty when the call names a session; otherwise it holds the map that mapOf
              // returns a reference to.
              std::optional<C64TileMap> sent;
              return writeC64TileMap(mapOf(a, sent, readC64TileMapDocument));
            }},
    ApiCall{"tilemapC64Include",
            [](const Args& a) -> Json {
              std::optional<C64TileMap> sent;
              return c64TileMapInclude(mapOf(a, sent, readC64TileMapDocument));
            }},
    ApiCall{"tilemapC64Edit",
            [](const Args& a) -> Json {
              // Both paths run c64Edit, so the edit rules are the same. They differ in the answer:
              // a held map gives back its changed parts, a map sent whole gives back the full
              // document.
              if (a.find("session"))
                return editHeld<C64TileMap>(heldMap<C64TileMap>(a), c64TileMapParts, [&](C64TileMap& m) { return c64Edit(m, a); });
              C64TileMap map = readC64TileMapDocument(mapArg(a));
              const auto status = c64Edit(map, a);
              return edited(c64TileMapDocument(map), status);
            }},
    // NES
    ApiCall{"tilemapNesNew",
            [](const Args& a) -> Json {
              const auto name = a.optionalString("name");
              return nesTileMapDocument(newNesTileMap(name ? *name : "Scrolling Background"));
            }},
    ApiCall{"tilemapNesRead", [](const Args& a) -> Json { return nesTileMapDocument(readNesTileMap(a.string("text"))); }},
    ApiCall{"tilemapNesWrite",
            [](const Args& a) -> Json {
              std::optional<NesTileMap> sent;
              return writeNesTileMap(mapOf(a, sent, readNesTileMapDocument));
            }},
    ApiCall{"tilemapNesCheck",
            [](const Args& a) -> Json {
              std::optional<NesTileMap> sent;
              // This may refer to `sent` or to the held map, so `sent` has to stay in scope for as
              // long as `map` is used.
              const NesTileMap& map = mapOf(a, sent, readNesTileMapDocument);
              const auto attr = nesAttributeBytes(map);
              // The attribute bytes are copied into ints so that they go out as a plain list of
              // numbers.
              return Json{{"conflicts", nesConflictCount(map)}, {"attributes", std::vector<int>(attr.begin(), attr.end())}};
            }},
    ApiCall{"tilemapNesRepair",
            [](const Args& a) -> Json {
              if (a.find("session"))
                return editHeld<NesTileMap>(heldMap<NesTileMap>(a), nesTileMapParts,
                                            [](NesTileMap& m) -> std::optional<std::string> { return nesRepairStatus(repairNesPalettes(m)); });
              NesTileMap map = readNesTileMapDocument(mapArg(a));
              // The repair changes the map in place and returns the record its status text is made
              // from, so the document has to be built after this line.
              const NesRepair r = repairNesPalettes(map);
              return edited(nesTileMapDocument(map), nesRepairStatus(r));
            }},
    ApiCall{"tilemapNesExport",
            [](const Args& a) -> Json {
              std::optional<NesTileMap> sent;
              // The map is passed on as const, so a held map stays as it is even when
              // repairedGroups is not zero. Changing the held map itself is left to
              // tilemapNesRepair.
              const NesExport e = nesTileMapExport(mapOf(a, sent, readNesTileMapDocument));
              return Json{{"text", e.text}, {"repairedGroups", e.repairedGroups}};
            }},
    ApiCall{"tilemapNesEdit",
            [](const Args& a) -> Json {
              if (a.find("session"))
                return editHeld<NesTileMap>(heldMap<NesTileMap>(a), nesTileMapParts, [&](NesTileMap& m) { return nesEdit(m, a); });
              NesTileMap map = readNesTileMapDocument(mapArg(a));
              const auto status = nesEdit(map, a);
              return edited(nesTileMapDocument(map), status);
            }},
    ApiCall{"tilemapNesColours",
            [](const Args&) -> Json {
              Json out = Json::array();
              // The position in the list is the colour number, so entry 5 describes colour 5 and
              // the order must be kept.
              for (int i = 0; i < 64; ++i) out.push_back(Json{{"rgb", nesColourRgb(i)}, {"label", nesColourLabel(i)}});
              return out;
            }},
    // Atari 7800
    ApiCall{"tilemapA78New",
            [](const Args& a) -> Json {
              const auto name = a.optionalString("name");
              // The default table is used only when colourRam is left out; one that is present but
              // malformed fails in ramOf.
              const Json* ram = a.find("colourRam");
              return atari7800TileMapDocument(
                  newAtari7800TileMap(name ? *name : "Tile Map", ram ? ramOf(*ram) : defaultColourRam()));
            }},
    ApiCall{"tilemapA78Read",
            [](const Args& a) -> Json { return atari7800TileMapDocument(readAtari7800TileMap(a.string("text"))); }},
    ApiCall{"tilemapA78Write",
            [](const Args& a) -> Json { return writeAtari7800TileMap(readAtari7800TileMapDocument(mapArg(a))); }},
    ApiCall{"tilemapA78Include",
            [](const Args& a) -> Json {
              return atari7800TileMapInclude(readAtari7800TileMapDocument(mapArg(a)), a.string("includeName"));
            }},
    ApiCall{"tilemapA78Budget",
            [](const Args& a) -> Json {
              const A78TileMap map = readAtari7800TileMapDocument(mapArg(a));
              // An index past the end falls back to the last screen, so 7 on a map of three
              // screens becomes 2. This counts on the reader giving at least one screen, as size()
              // - 1 would wrap round on an empty list.
              const std::size_t screen = std::min(indexArg(a, "screen"), map.screens.size() - 1);
              const A78Budget b = atari7800Budget(map, screen);
              // rowBytes is worked out for the chosen screen alone, while the warnings are asked
              // for the whole map.
              return Json{{"within", b.within},
                          {"mapBytes", b.mapBytes},
                          {"busiestRow", b.busiestRow},
                          {"busiestBytes", b.busiestBytes},
                          {"headroom", b.headroom},
                          {"tileBytes", b.tileBytes},
                          {"romBytes", b.romBytes},
                          {"overRows", b.overRows},
                          {"activeCount", b.activeCount},
                          {"rowBytes", rowBytes(map, map.screens[screen])},
                          {"warnings", atari7800Warnings(map)}};
            }},
    ApiCall{"tilemapA78Edit",
            [](const Args& a) -> Json {
              A78TileMap map = readAtari7800TileMapDocument(mapArg(a));
              const std::string edit = a.string("edit");
              std::optional<std::string> status;
              // The `screen` argument is read only when an edit calls this, so edits on tiles and
              // stamps can leave it out. The reference points into map.screens and is used within
              // the same statement, before anything could add or remove a screen.
              auto screen = [&]() -> A78Screen& {
                const std::size_t s = indexArg(a, "screen");
                if (s >= map.screens.size()) a.fail("screen", "is not a screen");
                return map.screens[s];
              };
              if (edit == "addTile") status = addA78Tile(map, indexArg(a, "selected"));
              else if (edit == "deleteTile") status = deleteA78Tile(map, indexArg(a, "tile"));
              else if (edit == "fillTile") {
                if (!fillA78Tile(map, indexArg(a, "tile"), intArg(a, "x"), intArg(a, "y"))) status = std::nullopt;
              } else if (edit == "addStamp") status = addA78Stamp(map, intArg(a, "tile"));
              else if (edit == "resizeStamp") {
                const std::size_t i = indexArg(a, "index");
                // resizeA78Stamp gets the stamp and not its index, so the range has to be settled
                // here, as with the metatiles above.
                if (i >= map.stamps.size()) a.fail("index", "is not a stamp");
                resizeA78Stamp(map.stamps[i], intArg(a, "width"), intArg(a, "height"));
              } else if (edit == "stamp") {
                const std::size_t i = indexArg(a, "index");
                if (i >= map.stamps.size()) a.fail("index", "is not a stamp");
                // Two indexes are in play: `index` picks the stamp and `screen` the screen it is
                // put on.
                status = stampA78(screen(), map.stamps[i], intArg(a, "x"), intArg(a, "y"));
              } else if (edit == "toggleMarker") status = toggleA78Marker(screen(), intArg(a, "x"), intArg(a, "y"), a.string("kind"));
              else if (edit == "placeMarker") {
                // An index that is absent or not a number is passed on as no index at all, while a
                // negative number still fails in indexArg.
                const Json* i = a.find("index");
                placeA78Marker(screen(), i && i->is_number() ? std::optional<std::size_t>(indexArg(a, "index")) : std::nullopt,
                               intArg(a, "x"), intArg(a, "y"), a.string("kind"));
              } else if (edit == "addScreen") addA78Screen(map);
              else if (edit == "duplicateScreen") duplicateA78Screen(map, indexArg(a, "screen"));
              else if (edit == "deleteScreen") deleteA78Screen(map, indexArg(a, "screen"));
              else if (edit == "renameScreen") renameA78Screen(map, indexArg(a, "screen"), a.string("name"));
              else if (edit == "resizeScreen") resizeA78Screen(screen(), numberArg(a, "width"), numberArg(a, "height"));
              else a.fail("edit", "is not an Atari 7800 tile map edit");
              return edited(atari7800TileMapDocument(map), status);
            }},
    ApiCall{"tilemapA78TileInUse",
            [](const Args& a) -> Json { return a78TileInUse(readAtari7800TileMapDocument(mapArg(a)), indexArg(a, "tile")); }},
    // The project palette table.
    ApiCall{"mariaColours",
            [](const Args&) -> Json {
              Json out = Json::array();
              // Covers each value a colour byte can have, with the position as the byte. The
              // counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach
              // 256.
              for (int c = 0; c < 256; ++c)
                out.push_back(Json{{"rgb", mariaPreviewRgb(static_cast<std::uint8_t>(c))},
                                   {"label", mariaColourLabel(static_cast<std::uint8_t>(c))}});
              return out;
            }},
    ApiCall{"mariaDefaultColourRam", [](const Args&) -> Json { return ramJson(defaultColourRam()); }},
    ApiCall{"mariaManifestColourRam",
            [](const Args& a) -> Json {
              const Json* m = a.find("manifest");
              if (!m) a.fail("manifest", "is missing");
              // Unlike in ramOf, finding no table is not an error here: the answer is null and the
              // caller decides what to use.
              auto ram = manifestColourRam(*m);
              return ram ? ramJson(*ram) : Json(nullptr);
            }},
    ApiCall{"mariaSetManifestColourRam",
            [](const Args& a) -> Json {
              const Json* m = a.find("manifest");
              const Json* rows = a.find("colourRam");
              if (!m || !m->is_object()) a.fail("manifest", "is not a manifest");
              if (!rows) a.fail("colourRam", "is missing");
              // The arguments are read-only, so the table is set in a copy of the manifest, and
              // that copy is the answer.
              Json out = *m;
              setManifestColourRam(out, ramOf(*rows));
              return out;
            }},
    ApiCall{"mariaAdoptColourRam",
            [](const Args& a) -> Json {
              const Json* assets = a.find("assets");
              if (!assets || !assets->is_array()) a.fail("assets", "is not a list of assets");
              std::vector<PaletteSource> sources;
              for (const Json& asset : *assets) {
                PaletteSource s{assetPaletteTable(asset), std::nullopt};
                // The order of these tests matters: contains must come before the subscript,
                // because looking up a missing key in a const JSON object is undefined. A palette
                // that is not a whole number is ignored, leaving `selected` empty.
                if (asset.is_object() && asset.contains("palette") && asset["palette"].is_number_integer())
                  s.selected = asset["palette"].get<int>();
                sources.push_back(std::move(s));
              }
              auto ram = adoptColourRam(sources);
              // Null tells the caller that no table was adopted. manifestName is read only after
              // this point, so it isn't needed in that case.
              if (!ram) return nullptr;
              return Json{{"colourRam", ramJson(*ram)}, {"message", adoptedMessage(a.string("manifestName"))}};
            }},
    ApiCall{"mariaWithPalettes",
            [](const Args& a) -> Json {
              const Json* asset = a.find("asset");
              const Json* rows = a.find("colourRam");
              if (!asset || !asset->is_object()) a.fail("asset", "is not an asset");
              if (!rows) a.fail("colourRam", "is missing");
              // ramOf runs before withPalettes is entered, so a malformed table fails before any
              // palettes are applied.
              return withPalettes(*asset, ramOf(*rows));
            }},
};

}  // namespace

// The span points straight at kCalls, which lives as long as the program, so callers may keep it.
std::span<const ApiCall> tilemapCalls() { return kCalls; }

}  // namespace marrow::core
