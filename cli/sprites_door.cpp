// The NES, Atari 8-bit, Atari 7800 and Apple II sprite workshops' includes, as their export
// dialogs write them by default for one saved asset.
#include "door.hpp"
#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/apple2_graphics.hpp"
#include "marrow/core/graphics/atari7800_sprite.hpp"
#include "marrow/core/graphics/atari8_sprite.hpp"
#include "marrow/core/graphics/nes_sprite.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace door {
namespace {

// Runs the callback inside the try, so an AssetError from reading or from exporting becomes a
// Failure with the same prefix: "bad palette" turns into "Could not load sprite: bad palette".
// Other exception types pass through.
template <typename F>
Generated loading(F&& generate) {
  try {
    return generate();
  } catch (const AssetError& e) {
    throw Failure{"Could not load sprite: " + std::string(e.what())};
  }
}

Generated nes(const std::string& path, const IncludeOptions&) {
  // Capturing by reference works because loading calls the lambda before it returns. The exporter
  // takes a list; here it holds one sprite with its file's base name.
  return loading([&] {
    return Generated{"sprites", "nes", nesSpriteInclude({{baseName(path), readNesSprite(readText(path))}})};
  });
}

Generated atari8(const std::string& path, const IncludeOptions&) {
  return loading([&] {
    return Generated{"sprites", "atari8", atariSpriteInclude({{baseName(path), readAtariSprite(readText(path))}})};
  });
}

// The one generator here that reads its options: o.includeName is used only when o.named is set,
// otherwise the fixed default below.
Generated atari7800(const std::string& path, const IncludeOptions& o) {
  // The palette loaders are named after the include: the dialog proposes atari7800-sprites.mbi.
  return loading([&] {
    return Generated{"sprites", "atari7800",
                     atari7800SpriteInclude({{baseName(path), readAtari7800Sprite(readText(path))}},
                                            o.named ? o.includeName : "atari7800-sprites.mbi")};
  });
}

Generated apple2(const std::string& path, const IncludeOptions&) {
  // This exporter takes the graphics alone, with no file name, and no machine is named in the
  // result.
  return loading([&] { return Generated{"sprites", "", apple2Export(readApple2Graphics(readText(path)))}; });
}

}  // namespace

// The .apple2graphics and .apple2lores suffixes share one generator, so readApple2Graphics has to
// accept both.
std::vector<IncludeDoor> machineSpriteIncludeDoors() {
  return {{{".nessprite.json", ".nessprite"}, "NES sprite projects (.nessprite.json)", nes},
          {{".atari8sprite.json", ".atari8sprite"}, "Atari sprite projects (.atari8sprite.json)", atari8},
          {{".atari7800sprite.json", ".atari7800sprite"}, "Atari 7800 sprite projects (.atari7800sprite.json)",
           atari7800},
          {{".apple2graphics.json", ".apple2graphics", ".apple2lores.json", ".apple2lores"},
           "Apple II graphics (.apple2graphics.json, .apple2lores.json)", apple2}};
}

}  // namespace door
