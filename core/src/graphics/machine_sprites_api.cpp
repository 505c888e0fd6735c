// The calls of the NES, Atari 8-bit, Atari 7800 and Apple II sprite workshops. A sprite travels
// as its file's JSON object, read back through the file's own rules, so a screen can never hand
// core something a saved file could not hold.
#include <cstdio>
#include <utility>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/common/api.hpp"
#include "marrow/core/graphics/apple2_graphics.hpp"
#include "marrow/core/graphics/atari7800_sprite.hpp"
#include "marrow/core/graphics/atari8_sprite.hpp"
#include "marrow/core/graphics/machine_sprites.hpp"
#include "marrow/core/graphics/nes_sprite.hpp"
#include "marrow/core/graphics/nes_tilemap.hpp"

namespace marrow::core {

namespace graphics {

// The sprite is read by its own machine's rules before the picture is converted, so a broken
// document fails first. The Atari 8-bit converter needs only the object number from it; the other
// three take the whole document.
CellFrame machinePictureToFrame(std::string_view machine, const Json& sprite, const std::uint8_t* rgba,
                                std::size_t size, std::size_t width, std::size_t height) {
  if (machine == "nes") return nesPictureToFrame(rgba, size, width, height, readNesSpriteDocument(sprite));
  if (machine == "atari8")
    return atariPictureToFrame(rgba, size, width, height, readAtariSpriteDocument(sprite).spriteId);
  if (machine == "atari7800")
    return atari7800PictureToFrame(rgba, size, width, height, readAtari7800SpriteDocument(sprite));
  if (machine == "apple2") return apple2PictureToFrame(rgba, size, width, height, readApple2GraphicsDocument(sprite));
  // This function has no `Args` whose `fail` could name a field, so it throws the error itself.
  // The view is copied into a string to be joined with the text.
  throw ArgumentError("No sprite workshop for the machine `" + std::string(machine) + "`");
}

}  // namespace graphics

namespace {

using namespace graphics;

// Returns a reference into the call's own JSON, not a copy, so it must not be kept after those
// arguments are gone.
const Json& objectArg(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_object()) a.fail(key, "is not an asset object");
  return *v;
}

// `sprites`: [{fileName, sprite}], each read by `read`.
template <typename Source, typename Read>
std::vector<Source> sources(const Args& a, Read read) {
  // An empty list is accepted and gives no sources; a single bad entry fails the whole call.
  const Json* list = a.find("sprites");
  if (!list || !list->is_array()) a.fail("sprites", "is not a list of sprites");
  std::vector<Source> out;
  for (const Json& s : *list) {
    // Wrapping each entry in its own `Args` lets the string and object checks work on it as they
    // do on a whole call.
    const Args one(s, "sprites");
    // The braces fill `Source` by position, so its first two members must be the file name and the
    // sprite. They also fix the order: the name is read before the sprite. List order is kept in
    // the result.
    out.push_back({one.string("fileName"), read(objectArg(one, "sprite"))});
  }
  return out;
}

// A missing key and a number that `wholeNumber` turns down end in the same failure. The limits are
// `int`, so the final cast loses nothing.
int intArg(const Args& a, std::string_view key, int min, int max) {
  const Json* v = a.find(key);
  auto n = v ? wholeNumber(*v, min, max) : std::nullopt;
  if (!n) a.fail(key, "is not a whole number in range");
  return static_cast<int>(*n);
}

// Gives the same bytes twice, as numbers and as the text made by `byteList`, so the two cannot
// disagree.
Json bytesJson(const std::vector<std::uint8_t>& bytes) {
  return Json{{"bytes", bytes}, {"text", byteList(bytes.data(), bytes.size())}};
}

Json css(Rgb c) {
  // Eight characters are just enough: the hash, six digits and the closing zero. Each channel is a
  // byte, so `%02X` prints exactly two digits; 221, 0 and 51 give #DD0033. The JSON string takes
  // its own copy of the text, so returning from the local buffer is fine.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

// Shared by `atari7800SpriteInfo` and `atari7800Modes`, so a mode has the same fields in both
// answers.
Json modeInfo(const MariaModeInfo& m) {
  return Json{{"name", m.name},
              {"readMode", m.readMode},
              {"writeMode", m.writeMode},
              {"bitsPerPixel", m.bitsPerPixel},
              {"screenPixelsPerByte", m.screenPixelsPerByte},
              {"screenPixelsPerArtPixel", m.screenPixelsPerArtPixel},
              {"entries", m.entries},
              {"oneBit", m.oneBit},
              {"note", m.note}};
}

// Read calls take a file's text and answer with its JSON object; write calls take the object, read
// it by the file's rules and answer with text. The lambdas capture nothing, so the sprite has to
// come with each call that works on it. The Apple II calls take theirs under `graphics`, the
// others under `sprite`.
const ApiCall kCalls[] = {
    // NES
    ApiCall{"nesSpriteNew", [](const Args&) -> Json { return nesSpriteJson(newNesSprite()); }},
    ApiCall{"nesSpriteRead", [](const Args& a) -> Json { return nesSpriteJson(readNesSprite(a.string("text"))); }},
    ApiCall{"nesSpriteWrite",
            [](const Args& a) -> Json { return writeNesSprite(readNesSpriteDocument(objectArg(a, "sprite"))); }},
    ApiCall{"nesSpriteTileBytes",
            [](const Args& a) -> Json {
              const NesSprite s = readNesSpriteDocument(objectArg(a, "sprite"));
              // The limit comes from the sprite's own frame count, so four frames allow 0 to 3 and
              // the index below stays inside the list. The count is made an `int` before 1 is
              // taken, so an empty list would give -1 and not a huge unsigned number.
              const auto f = static_cast<std::size_t>(intArg(a, "frame", 0, static_cast<int>(s.frames.size()) - 1));
              const auto tile = packNesTile(s.frames[f]);
              // The tile is a fixed-size array, while `bytesJson` wants a vector; the braces build
              // one from the two iterators.
              return bytesJson({tile.begin(), tile.end()});
            }},
    ApiCall{"nesSpriteInclude",
            [](const Args& a) -> Json {
              return nesSpriteInclude(sources<NesSpriteSource>(a, [](const Json& j) { return readNesSpriteDocument(j); }));
            }},
    ApiCall{"nesSpriteColours",
            [](const Args&) -> Json {
              Json out = Json::array();
              // Covers 0 to 63, the numbers the mask in `nesPpuColour` leaves unchanged, so list
              // position and `index` agree.
              for (int i = 0; i < 64; ++i) out.push_back({{"index", i}, {"css", css(nesPpuColour(i))}, {"label", nesColourLabel(i)}});
              return out;
            }},
    // Atari 8-bit and 5200
    ApiCall{"atariSpriteNew", [](const Args&) -> Json { return atariSpriteJson(newAtariSprite()); }},
    ApiCall{"atariSpriteRead",
            [](const Args& a) -> Json { return atariSpriteJson(readAtariSprite(a.string("text"))); }},
    ApiCall{"atariSpriteWrite",
            [](const Args& a) -> Json { return writeAtariSprite(readAtariSpriteDocument(objectArg(a, "sprite"))); }},
    ApiCall{"atariSpriteObject",
            [](const Args& a) -> Json {
              // The object number is checked before `withObject` runs, so it never sees one
              // outside 0 to 7. The answer is the changed sprite; the caller's own object is left
              // as it was.
              return atariSpriteJson(
                  withObject(readAtariSpriteDocument(objectArg(a, "sprite")), intArg(a, "spriteId", 0, 7)));
            }},
    ApiCall{"atariSpriteFrameBytes",
            [](const Args& a) -> Json {
              const AtariSprite s = readAtariSpriteDocument(objectArg(a, "sprite"));
              const auto f = static_cast<std::size_t>(intArg(a, "frame", 0, static_cast<int>(s.frames.size()) - 1));
              // Packing needs the object number as well as the frame, so a frame alone does not
              // determine its bytes.
              return bytesJson(packAtariFrame(s.frames[f], s.spriteId));
            }},
    ApiCall{"atariSpriteInclude",
            [](const Args& a) -> Json {
              return atariSpriteInclude(
                  sources<AtariSpriteSource>(a, [](const Json& j) { return readAtariSpriteDocument(j); }));
            }},
    ApiCall{"atariColours",
            [](const Args&) -> Json {
              Json out = Json::array();
              // One entry for each value a byte can take, so the byte casts in the two colour
              // helpers change nothing here.
              for (int i = 0; i < 256; ++i)
                out.push_back({{"index", i}, {"css", css(atariNtscColour(i))}, {"label", atariColourLabel(i)}});
              return out;
            }},
    // Atari 7800
    ApiCall{"atari7800SpriteNew",
            [](const Args& a) -> Json {
              // `kernel` may be left out and then counts as false.
              return atari7800SpriteJson(newAtari7800Sprite(a.optionalBoolean("kernel").value_or(false)));
            }},
    ApiCall{"atari7800SpriteRead",
            [](const Args& a) -> Json { return atari7800SpriteJson(readAtari7800Sprite(a.string("text"))); }},
    ApiCall{"atari7800SpriteWrite",
            [](const Args& a) -> Json {
              return writeAtari7800Sprite(readAtari7800SpriteDocument(objectArg(a, "sprite")));
            }},
    ApiCall{"atari7800SpriteMode",
            [](const Args& a) -> Json {
              // The mode name is settled first, so an unknown mode is reported before the sprite
              // is read.
              auto mode = mariaModeNamed(a.string("mode"));
              if (!mode) a.fail("mode", "is not a MARIA mode");
              // The result is read back by the file's rules, so a mode the art cannot take is
              // refused with the reader's sentence instead of making a file that cannot load.
              const Json out = atari7800SpriteJson(withMode(readAtari7800SpriteDocument(objectArg(a, "sprite")), *mode));
              (void)readAtari7800SpriteDocument(out);
              return out;
            }},
    ApiCall{"atari7800SpriteInfo",
            [](const Args& a) -> Json {
              const Atari7800Sprite s = readAtari7800SpriteDocument(objectArg(a, "sprite"));
              // The sizes are worked out from the sprite on each call. `frameBytes` covers one
              // frame, not all of them: 4 bytes a row over 16 rows is 64.
              return Json{{"width", artWidth(s)},
                          {"height", artHeight(s)},
                          {"bytesPerRow", bytesPerRow(s)},
                          {"screenWidth", screenWidth(s)},
                          {"frameBytes", bytesPerRow(s) * artHeight(s)},
                          {"mode", modeInfo(mariaMode(s.mode))}};
            }},
    ApiCall{"atari7800SpriteFrameBytes",
            [](const Args& a) -> Json {
              const Atari7800Sprite s = readAtari7800SpriteDocument(objectArg(a, "sprite"));
              const auto f = static_cast<std::size_t>(intArg(a, "frame", 0, static_cast<int>(s.frames.size()) - 1));
              // The whole sprite goes along with the frame, because the packing depends on more
              // than the frame's own cells.
              return bytesJson(pack7800Frame(s, s.frames[f]));
            }},
    ApiCall{"atari7800SpriteInclude",
            [](const Args& a) -> Json {
              // Unlike the NES and Atari 8-bit include calls, this one also needs an `includeName`
              // from the caller.
              return atari7800SpriteInclude(
                  sources<Atari7800SpriteSource>(a, [](const Json& j) { return readAtari7800SpriteDocument(j); }),
                  a.string("includeName"));
            }},
    ApiCall{"atari7800Modes",
            [](const Args&) -> Json {
              Json out = Json::array();
              for (const auto& m : mariaModes()) out.push_back(modeInfo(m));
              return out;
            }},
    // Apple II
    ApiCall{"apple2GraphicsNew",
            [](const Args& a) -> Json {
              // A missing preset falls back to `hgr-sprite`, but a name that is given and unknown
              // fails.
              const auto id = a.optionalString("preset").value_or("hgr-sprite");
              auto g = apple2FromPreset(id);
              if (!g) a.fail("preset", "is not an Apple II preset");
              return apple2GraphicsJson(*g);
            }},
    ApiCall{"apple2GraphicsPresets",
            [](const Args&) -> Json {
              Json out = Json::array();
              // Lists each preset's id, label and mode name only; the graphics themselves come
              // from `apple2GraphicsNew`.
              for (const auto& p : apple2Presets())
                out.push_back({{"id", p.id}, {"label", p.label}, {"mode", apple2ModeName(p.mode)}});
              return out;
            }},
    ApiCall{"apple2GraphicsRead",
            [](const Args& a) -> Json { return apple2GraphicsJson(readApple2Graphics(a.string("text"))); }},
    ApiCall{"apple2GraphicsWrite",
            [](const Args& a) -> Json {
              return writeApple2Graphics(readApple2GraphicsDocument(objectArg(a, "graphics")));
            }},
    ApiCall{"apple2GraphicsResize",
            [](const Args& a) -> Json {
              // The limits 1 to 1000 are checked before `resizeApple2` is called, so 0 and 1001
              // are refused here with the name of the field.
              return apple2GraphicsJson(resizeApple2(readApple2GraphicsDocument(objectArg(a, "graphics")),
                                                     intArg(a, "width", 1, 1000), intArg(a, "height", 1, 1000)));
            }},
    ApiCall{"apple2GraphicsExport",
            [](const Args& a) -> Json { return apple2Export(readApple2GraphicsDocument(objectArg(a, "graphics"))); }},
    ApiCall{"apple2Colours",
            [](const Args&) -> Json {
              Json out = Json::array();
              // Sixteen entries match the colour table, so the mask in the helpers changes
              // nothing. Entry 0 is labelled Transparent, yet its `css` is plain black, #000000.
              for (int i = 0; i < 16; ++i)
                out.push_back({{"index", i}, {"css", css(apple2LoresColour(i))}, {"label", apple2LoresName(i)}});
              return out;
            }},
};

}  // namespace

// The table is static, so the span stays valid after the call returns.
std::span<const ApiCall> machineSpriteCalls() { return kCalls; }

}  // namespace marrow::core
