// The machine sprite files (one target per reader, chosen at build time by SPRITE_READER): whatever
// loads must write and load back as the same asset, pack and generate its include or export.
#include <cstdlib>

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/graphics/apple2_graphics.hpp"
#include "marrow/core/graphics/atari7800_sprite.hpp"
#include "marrow/core/graphics/atari8_sprite.hpp"
#include "marrow/core/graphics/nes_sprite.hpp"

using namespace marrow::core;
using namespace marrow::core::graphics;

namespace {

// Aborts by itself instead of using assert, so the checks still run, and their arguments are still
// evaluated, when NDEBUG is defined.
void check(bool ok) {
  if (!ok) std::abort();
}

void nes(std::string_view text) {
  const NesSprite s = readNesSprite(text);
  check(readNesSprite(writeNesSprite(s)) == s);
  check(readNesSpriteDocument(nesSpriteJson(s)) == s);
  for (const auto& f : s.frames) check(unpackNesTile(packNesTile(f).data()) == f);
  // The same path and sprite are passed twice so the include generator also meets a repeated
  // entry.
  check(nesSpriteInclude({{"a.nessprite.json", s}, {"a.nessprite.json", s}}).ends_with("\n"));
}

void atari8(std::string_view text) {
  const AtariSprite s = readAtariSprite(text);
  check(readAtariSprite(writeAtariSprite(s)) == s);
  // Subtracting from 7 changes the id whatever it was, since 7 is odd: 2 becomes 5, and 5 becomes
  // 2. The document path is thus tested with an id other than the one in the file.
  check(readAtariSpriteDocument(atariSpriteJson(withObject(s, 7 - s.spriteId))) == withObject(s, 7 - s.spriteId));
  check(atariSpriteInclude({{"a.atari8sprite.json", s}}).ends_with("ENDPROC\n"));
}

void atari7800(std::string_view text) {
  const Atari7800Sprite s = readAtari7800Sprite(text);
  check(readAtari7800Sprite(writeAtari7800Sprite(s)) == s);
  check(readAtari7800SpriteDocument(atari7800SpriteJson(s)) == s);
  // A kernel sprite's frame packs to bytesPerRow times artHeight bytes, so 2 bytes by 16 rows
  // gives 32; without a kernel it is 8 bytes whatever the art.
  for (const auto& f : s.frames)
    check(pack7800Frame(s, f).size() == (s.kernel ? static_cast<std::size_t>(bytesPerRow(s) * artHeight(s)) : 8u));
  check(atari7800SpriteInclude({{"a.atari7800sprite.json", s}, {"b", s}}, "x.mbi").ends_with("\n"));
}

void apple2(std::string_view text) {
  const Apple2Graphics g = readApple2Graphics(text);
  check(readApple2Graphics(writeApple2Graphics(g)) == g);
  check(apple2Export(g).ends_with("\n"));
  // Only the number of frames has to survive the resize, so the pixels are not compared.
  check(readApple2GraphicsDocument(apple2GraphicsJson(resizeApple2(g, g.height, g.width))).frames.size() ==
        g.frames.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
#if SPRITE_READER == 1
    nes(text);
#elif SPRITE_READER == 2
    atari8(text);
#elif SPRITE_READER == 3
    atari7800(text);
#elif SPRITE_READER == 4
    apple2(text);
#else
    // The older lo-res files: any JSON object read as one, so the fuzzer explores its rules.
    Json doc = Json::parse(text, nullptr, false);
    // The parse is told not to throw, so broken JSON gives a discarded value that is no object.
    // That input, like an array or a number, goes to the reader as raw text below.
    if (doc.is_object()) {
      // Overwrites any format the input named, so mutations spend their time on the fields behind
      // the format check.
      doc["format"] = "marrowstudio-apple2-lores";
      apple2(doc.dump());
    } else {
      apple2(text);
    }
#endif
  } catch (const AssetError&) {
  }
  return 0;
}
