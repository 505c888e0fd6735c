// The Emscripten surface of core: a call name and JSON arguments in, a JSON envelope out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emscripten/emscripten.h>

#include "marrow/core/common/api.hpp"
#include "marrow/core/graphics/c64_sprite.hpp"
#include "marrow/core/graphics/machine_sprites.hpp"
#include "marrow/core/graphics/tilemap_session.hpp"
#include "marrow/core/language/session.hpp"

namespace {

// The language session of this module instance, so the texts its caller sends stay resident
// between requests. In the studio only the language worker's own instance is called this way
// (the in-app benchmark also uses the page's); texts leave by `languageForget`.
marrow::core::language::Session& languageSession() {
  static marrow::core::language::Session session;
  return session;
}

char* copyOut(const std::string& out) {
  char* buffer = static_cast<char*>(std::malloc(out.size() + 1));
  if (!buffer) return nullptr;
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  return buffer;
}

}  // namespace

extern "C" {

// Returns a malloc'ed NUL-terminated string the caller frees with marrow_core_free.
EMSCRIPTEN_KEEPALIVE char* marrow_core_call(const char* name, const char* argsJson) {
  return copyOut(marrow::core::callApi(name ? name : "", argsJson ? argsJson : ""));
}

// The same door with this instance's language session: sources may be sent as ids or edits of
// the texts sent before (see callLanguage). Freed with marrow_core_free.
EMSCRIPTEN_KEEPALIVE char* marrow_language_call(const char* name, const char* argsJson) {
  return copyOut(
      marrow::core::callLanguage(languageSession(), name ? name : "", argsJson ? argsJson : ""));
}

EMSCRIPTEN_KEEPALIVE void marrow_core_free(char* p) { std::free(p); }

// Image pixels are too many to travel as JSON: the RGBA bytes are handed over in core's own
// memory and the frame comes back as 21 rows of cells in `out` (21 × 24 bytes). Answers 0, or
// 1 when the image cannot become a frame.
EMSCRIPTEN_KEEPALIVE int marrow_sprite_image_to_frame(const unsigned char* rgba, unsigned size, unsigned width,
                                                      unsigned height, int multicolor, unsigned char* out) {
  using namespace marrow::core::assets;
  try {
    const SpriteMode mode = multicolor ? SpriteMode::Multicolor : SpriteMode::Standard;
    const SpriteFrame frame = imageToFrame(rgba, size, width, height, mode);
    for (std::size_t r = 0; r < frame.size(); ++r)
      for (std::size_t c = 0; c < frame[r].size(); ++c) out[r * 24 + c] = frame[r][c];
    return 0;
  } catch (...) {
    return 1;
  }
}

// The same for the NES, Atari 8-bit, Atari 7800 and Apple II workshops: `sprite` is the asset's
// JSON (it gives the frame's shape and colours); the frame's cells come back row by row in `out`.
// Answers the number of cells written, or -1 when the picture cannot become a frame.
EMSCRIPTEN_KEEPALIVE int marrow_machine_picture_to_frame(const char* machine, const char* sprite,
                                                         const unsigned char* rgba, unsigned size, unsigned width,
                                                         unsigned height, unsigned char* out, unsigned capacity) {
  try {
    const auto frame = marrow::core::graphics::machinePictureToFrame(
        machine ? machine : "", marrow::core::Json::parse(sprite ? sprite : ""), rgba, size, width, height);
    std::size_t n = 0;
    for (const auto& row : frame)
      for (auto cell : row) {
        if (n >= capacity) return -1;
        out[n++] = cell;
      }
    return static_cast<int>(n);
  } catch (...) {
    return -1;
  }
}

// The next slice of a SID preview render as 16-bit stereo in `out` (room for `capacity` frames).
// Answers the frames written, or -1 when the render was cancelled or replaced; `*done` is set
// to 1 once the whole preview is rendered.
EMSCRIPTEN_KEEPALIVE long marrow_sid_render_slice(int id, unsigned samples, short* out, unsigned capacity, int* done) {
  bool finished = false;
  const long n = marrow::core::sidRenderSliceInto(id, samples, out, capacity, finished);
  *done = finished ? 1 : 0;
  return n;
}

// A Sound Editor preview as WAV bytes: a malloc'ed buffer of `*size` bytes the caller frees with
// marrow_core_free. When the sound cannot be rendered `*failed` is 1 and the buffer holds the
// error text instead.
EMSCRIPTEN_KEEPALIVE unsigned char* marrow_sound_render_wav(const char* soundJson, unsigned* size, int* failed) {
  std::string error;
  try {
    const auto wav = marrow::core::soundRenderWav(soundJson ? soundJson : "");
    auto* out = static_cast<unsigned char*>(std::malloc(wav.size() ? wav.size() : 1));
    if (!out) return nullptr;
    if (!wav.empty()) std::memcpy(out, wav.data(), wav.size());
    *size = static_cast<unsigned>(wav.size());
    *failed = 0;
    return out;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "the preview could not be rendered";
  }
  *failed = 1;
  *size = static_cast<unsigned>(error.size());
  return reinterpret_cast<unsigned char*>(copyOut(error));
}

// A finished preview mix as WAV bytes: too many to travel as JSON. Answers a malloc'ed buffer
// the caller frees with marrow_core_free and sets `*size`; null when there is no finished mix.
EMSCRIPTEN_KEEPALIVE unsigned char* marrow_music_mix_wav(int id, unsigned* size) {
  const auto wav = marrow::core::takeMusicMixWav(id);
  *size = static_cast<unsigned>(wav.size());
  if (wav.empty()) return nullptr;
  auto* out = static_cast<unsigned char*>(std::malloc(wav.size()));
  if (out) std::memcpy(out, wav.data(), wav.size());
  return out;
}

// The doors of a resident tile map (tilemapSessionOpen) for what is too bulky for JSON: cells
// as 32-bit integers, CHR pixels as bytes, in core's own memory. Each answers 0 when done and
// -1 when refused (no such session or layer, a size or value the map cannot take), changing
// nothing then.

// Painted cells of the first layer: `count` integers, (cell index, value) pairs.
EMSCRIPTEN_KEEPALIVE int marrow_tilemap_put_cells(int session, const std::int32_t* pairs, unsigned count) {
  auto* map = marrow::core::graphics::tileMapSessions().find(session);
  return map && marrow::core::graphics::putCells(*map, {pairs, count}) ? 0 : -1;
}

// Every cell of one layer, row-major.
EMSCRIPTEN_KEEPALIVE int marrow_tilemap_put_layer(int session, unsigned layer, const std::int32_t* cells, unsigned count) {
  auto* map = marrow::core::graphics::tileMapSessions().find(session);
  return map && marrow::core::graphics::putLayer(*map, layer, {cells, count}) ? 0 : -1;
}

// The cells of one layer into `out`; answers how many there are (none written when more than
// `capacity`), or -1 without such a layer.
EMSCRIPTEN_KEEPALIVE int marrow_tilemap_layer(int session, unsigned layer, std::int32_t* out, unsigned capacity) {
  auto* map = marrow::core::graphics::tileMapSessions().find(session);
  const auto* grid = map ? marrow::core::graphics::layerGrid(*map, layer) : nullptr;
  if (!grid) return -1;
  if (grid->cells.size() <= capacity) std::copy(grid->cells.begin(), grid->cells.end(), out);
  return static_cast<int>(grid->cells.size());
}

// The 256 CHR patterns of an NES map, 64 pixel values each.
EMSCRIPTEN_KEEPALIVE int marrow_tilemap_put_nes_tiles(int session, const std::uint8_t* pixels, unsigned count) {
  auto* map = marrow::core::graphics::tileMapSessions().find(session);
  auto* nes = map ? std::get_if<marrow::core::graphics::NesTileMap>(map) : nullptr;
  return nes && marrow::core::graphics::putNesTiles(*nes, {pixels, count}) ? 0 : -1;
}
}
