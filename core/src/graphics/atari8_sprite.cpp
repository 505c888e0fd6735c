/*
 * Models an Atari 8-bit player or missile sprite and carries it between JSON, pictures and
 * generated source. The object id decides the shape of the data: 0 to 3 are players with rows of
 * eight pixels, 4 to 7 are missiles with rows of one. The readers validate a document into an
 * AtariSprite, withObject reshapes the frames when the id changes kind, and packAtariFrame turns a
 * frame into the 16 bytes that atariSpriteInclude prints. Code that sets spriteId directly must
 * keep the frame widths in step.
 */
#include "marrow/core/graphics/atari8_sprite.hpp"

#include "marrow/core/assets/asset_error.hpp"
#include "marrow/core/assets/asset_json.hpp"
#include "marrow/core/assets/generated_include.hpp"

namespace marrow::core::graphics {
namespace {

constexpr const char* kNotJson = "Invalid Atari sprite project file.";
constexpr const char* kBroken =
    "Atari sprite projects must be 8 × 16 (or 1 × 16 for a missile) one-bit frames with a PMG object id 0-7 and a "
    "GTIA colour byte.";

}  // namespace

// The reader matches these same names, so changing one here means changing it there. Normal leaves
// the switch and shares the final return with any value outside the enum.
std::string_view pmSizeName(PmSize size) {
  switch (size) {
    case PmSize::Double: return "double";
    case PmSize::Quad: return "quad";
    case PmSize::Normal: break;
  }
  return "normal";
}

std::string_view pmSizeLabel(PmSize size) {
  switch (size) {
    case PmSize::Double: return "Double \u00b7 16 clocks";
    case PmSize::Quad: return "Quad \u00b7 32 clocks";
    case PmSize::Normal: break;
  }
  return "Normal \u00b7 8 clocks";
}

bool isMissile(int spriteId) { return spriteId >= 4; }
std::size_t atariWidth(int spriteId) { return isMissile(spriteId) ? 1 : 8; }
// The low two bits are the number within the kind, so id 2 is Player 2 and id 6 is Missile 2.
std::string atariObjectLabel(int spriteId) {
  return (isMissile(spriteId) ? "Missile " : "Player ") + std::to_string(spriteId & 3);
}
std::string atariObjectSymbol(int spriteId) {
  return (isMissile(spriteId) ? "PMG_MISSILE" : "PMG_PLAYER") + std::to_string(spriteId & 3);
}

// The blank frames are eight pixels wide, so they suit a player id and not a missile.
AtariSprite newAtariSprite() {
  AtariSprite s;
  s.frames = {blankCells(8, kAtariRows), blankCells(8, kAtariRows)};
  return s;
}

AtariSprite readAtariSprite(std::string_view text) {
  return readAtariSpriteDocument(parseAssetJson(text, kNotJson));
}

// Checks and fills the sprite in one pass. spriteId has to be read before the frames because it
// sets the row width passed to readCells: 8 for a player, 1 for a missile. The first failed need
// throws, so the lines after it may use what it tested.
AtariSprite readAtariSpriteDocument(const Json& doc) {
  const auto need = [](bool ok) {
    if (!ok) throw AssetError(kBroken);
  };
  need(doc.is_object());
  need(doc.value("format", Json()) == "marrowstudio-atari8-sprite");
  need(doc.contains("version") && wholeNumber(doc["version"], 1, 1).has_value());
  AtariSprite s;
  const auto id = doc.contains("spriteId") ? wholeNumber(doc["spriteId"], 0, 7) : std::nullopt;
  const auto colour = doc.contains("colour") ? wholeNumber(doc["colour"], 0, 255) : std::nullopt;
  need(id && colour);
  s.spriteId = static_cast<int>(*id);
  s.colour = static_cast<int>(*colour);
  const Json size = doc.value("size", Json());
  if (size == "normal") s.size = PmSize::Normal;
  else if (size == "double") s.size = PmSize::Double;
  else if (size == "quad") s.size = PmSize::Quad;
  else need(false);
  // A real JSON boolean is required; 0 or 1 is refused.
  need(doc.contains("fifthPlayer") && doc["fifthPlayer"].is_boolean());
  s.fifthPlayer = doc["fifthPlayer"].get<bool>();
  need(doc.contains("frames") && doc["frames"].is_array() && !doc["frames"].empty() &&
       doc["frames"].size() <= kAtariMaxFrames);
  for (const Json& f : doc["frames"]) {
    auto frame = readCells(f, atariWidth(s.spriteId), kAtariRows, 1);
    need(frame.has_value());
    s.frames.push_back(std::move(*frame));
  }
  return s;
}

Json atariSpriteJson(const AtariSprite& s) {
  return Json{{"format", "marrowstudio-atari8-sprite"}, {"version", 1}, {"spriteId", s.spriteId},
              {"colour", s.colour}, {"size", pmSizeName(s.size)}, {"fifthPlayer", s.fifthPlayer},
              {"frames", s.frames}};
}

// Builds the text by hand instead of going through atariSpriteJson, so a new field has to go into
// both and into the reader.
std::string writeAtariSprite(const AtariSprite& s) {
  std::string out = "{\n  \"format\": \"marrowstudio-atari8-sprite\",\n  \"version\": 1,\n";
  out += "  \"spriteId\": " + std::to_string(s.spriteId) + ",\n";
  out += "  \"colour\": " + std::to_string(s.colour) + ",\n";
  out += "  \"size\": \"" + std::string(pmSizeName(s.size)) + "\",\n";
  out += std::string("  \"fifthPlayer\": ") + (s.fifthPlayer ? "true" : "false") + ",\n";
  out += framesJson(s.frames) + "\n}\n";
  return out;
}

// Returns a copy with the new id and reshapes the frames only when the kind changes, so Player 0
// to Player 3 keeps its pixels. Going to a missile, a row with any lit pixel becomes one lit cell;
// going to a player, that cell lights the two leftmost pixels. The round trip loses detail:
// 00010000 becomes 1 and then 11000000.
AtariSprite withObject(const AtariSprite& sprite, int spriteId) {
  AtariSprite s = sprite;
  s.spriteId = spriteId;
  if (isMissile(sprite.spriteId) == isMissile(spriteId)) return s;
  for (CellFrame& frame : s.frames) {
    CellFrame shaped = blankCells(atariWidth(spriteId), kAtariRows);
    for (std::size_t y = 0; y < kAtariRows && y < frame.size(); ++y) {
      bool lit = false;
      for (auto v : frame[y]) lit |= v != 0;
      if (isMissile(spriteId)) shaped[y][0] = lit;
      else if (lit) shaped[y][0] = shaped[y][1] = 1;
    }
    frame = std::move(shaped);
  }
  return s;
}

// Returns one byte per sprite row whatever the frame's height, with missing rows or pixels left as
// 0. Pixel 0 is the top bit, so a player row with pixels 0 and 7 lit packs to $80 + $01 = $81. A
// missile row uses the low two bits, whatever the missile's number.
std::vector<std::uint8_t> packAtariFrame(const CellFrame& frame, int spriteId) {
  std::vector<std::uint8_t> out(kAtariRows, 0);
  for (std::size_t y = 0; y < kAtariRows && y < frame.size(); ++y) {
    if (isMissile(spriteId)) {
      out[y] = !frame[y].empty() && frame[y][0] ? 0x03 : 0x00;
      continue;
    }
    for (std::size_t x = 0; x < 8 && x < frame[y].size(); ++x)
      if (frame[y][x]) out[y] |= static_cast<std::uint8_t>(0x80 >> x);
  }
  return out;
}

// A cell is lit unless isDark says otherwise, which reduces colour to one bit. If pictureCells
// yields nothing, the result is a blank frame of the right size, which a caller cannot tell from
// an all-dark picture.
CellFrame atariPictureToFrame(const std::uint8_t* rgba, std::size_t size, std::size_t width, std::size_t height,
                              int spriteId) {
  const std::size_t w = atariWidth(spriteId);
  CellFrame frame = blankCells(w, kAtariRows);
  auto cells = pictureCells(rgba, size, width, height, w, kAtariRows);
  if (!cells) return frame;
  for (std::size_t y = 0; y < kAtariRows; ++y)
    for (std::size_t x = 0; x < w; ++x) frame[y][x] = !isDark((*cells)[y][x]);
  return frame;
}

std::string atariSpriteLabel(std::string_view fileName) {
  return stripSuffix(fileName, {".atari8sprite.json", ".atari8sprite"});
}

// Writes a shared header, then the constants, data and LOAD procedure of each sprite. A sprite
// must have at least one frame, because the data array's last index is 16 times the frame count
// minus 1: two frames give 31.
std::string atariSpriteInclude(const std::vector<AtariSpriteSource>& sprites) {
  const std::size_t n = sprites.size();
  std::vector<std::string> lines;
  std::string marker =
      assets::writeMarker("sprites", n == 1 ? atariSpriteLabel(sprites[0].fileName) : std::to_string(n) + " sprites",
                          "atari8");
  marker.pop_back();
  lines.push_back(marker);
  for (const char* l : {
           "' Atari 8-bit Player/Missile sprite data generated by MarrowStudio Atari Sprite Workshop.",
       })
    lines.push_back(l);
  lines.push_back("' " + std::to_string(n) + " selected Atari sprite(s). Each frame is 16 bytes, one per scanline.");
  for (const char* l : {"'",
                        "' Player bytes are eight pixels, most significant bit leftmost. A missile row is",
                        "' stored as $03 (its two colour clocks on) and PMG_STRIP_PAINT shifts it to the",
                        "' right object.",
                        "",
                        "' CHIP-WIDE STATE, NOT PER SPRITE. These calls affect every sprite on screen,",
                        "' so a program should choose them once rather than let two assets fight:",
                        "'   PMPRIORITY    between players, playfields and the fifth player",
                        "'   PMFIFTH_PLAYER  draws all four missiles in GTIA.COLPF3 instead of their own",
                        "'   SIZEM         PM-SIZE on a missile sets every missile's width, not just one",
                        "",
                        "' Player N and Missile N share one colour register (COLPMn, $D012-$D015).",
                        "' Loading a player's colour also changes its missile, and the reverse.",
                        ""})
    lines.push_back(l);
  // Missiles alone trigger the fifth-player notice; a player with the flag set still exports
  // FIFTH_PLAYER = 1 but does not bring the notice in.
  bool fifth = false;
  for (const auto& s : sprites) fifth |= isMissile(s.sprite.spriteId) && s.sprite.fifthPlayer;
  if (fifth)
    for (const char* l : {"' One or more of these sprites expects fifth-player mode: call PMFIFTH_PLAYER 1",
                          "' and set GTIA.COLPF3 (playfield colour 3) to the colour the missiles should use.",
                          "' PMCOLOR on a missile is ignored while fifth-player mode is on.", ""})
      lines.push_back(l);
  assets::ExportSymbols rule({"ATARI_SPRITE_", "SPRITE", "SPRITE_", true});
  // Indexed by the PmSize value, so the order here must follow the enum's.
  static constexpr const char* kSizes[] = {"PMG_SIZE_NORMAL", "PMG_SIZE_DOUBLE", "PMG_SIZE_QUAD"};
  for (std::size_t i = 0; i < n; ++i) {
    const AtariSprite& s = sprites[i].sprite;
    const std::string sym = rule.next(atariSpriteLabel(sprites[i].fileName));
    const bool missile = isMissile(s.spriteId);
    if (i) lines.push_back("");
    lines.push_back("' " + sprites[i].fileName);
    const auto konst = [&](const char* key, const std::string& value) {
      lines.push_back("CONST " + sym + "_" + key + " = " + value);
    };
    konst("SPRITE_ID", atariObjectSymbol(s.spriteId));
    konst("IS_MISSILE", missile ? "1" : "0");
    konst("WIDTH", missile ? "1" : "8");
    konst("HEIGHT", "16");
    konst("SIZE", kSizes[static_cast<int>(s.size)]);
    konst("COLOR", byteHex(static_cast<std::uint8_t>(s.colour)));
    konst("FIFTH_PLAYER", s.fifthPlayer ? "1" : "0");
    konst("FRAME_COUNT", std::to_string(s.frames.size()));
    lines.push_back("CONST " + sym + "_DATA(" + std::to_string(16 * s.frames.size() - 1) + ") AS U8 =");
    // Frame f begins at byte 16 * f, and the comma after each line but the last continues the
    // list.
    for (std::size_t f = 0; f < s.frames.size(); ++f) {
      const auto bytes = packAtariFrame(s.frames[f], s.spriteId);
      lines.push_back("    " + byteList(bytes.data(), bytes.size()) + (f + 1 < s.frames.size() ? "," : ""));
    }
    lines.push_back("");
    // The two kinds get different signatures: a missile's LOAD also takes Y, the row handed to
    // PMG_STRIP_PAINT.
    if (!missile) {
      lines.push_back("PROC LOAD_" + sym + "(FRAME AS U8)");
      lines.push_back("    SPRITE_DATA " + sym + "_SPRITE_ID, ADDR " + sym + "_DATA + FRAME * " + sym + "_HEIGHT");
      lines.push_back("    SPRITE_COLOR " + sym + "_SPRITE_ID, " + sym + "_COLOR");
      lines.push_back("    PMSIZE " + sym + "_SPRITE_ID, " + sym + "_SIZE");
    } else {
      lines.push_back("' Missiles cannot take SPRITE_DATA; PMG_STRIP_PAINT writes the strip into the");
      lines.push_back("' missile graphics at a screen row instead.");
      lines.push_back("PROC LOAD_" + sym + "(Y AS U8, FRAME AS U8)");
      lines.push_back("    PMCOLOR " + sym + "_SPRITE_ID, " + sym + "_COLOR");
      lines.push_back("    PMSIZE " + sym + "_SPRITE_ID, " + sym + "_SIZE");
      lines.push_back("    PMG_STRIP_PAINT " + sym + "_SPRITE_ID, Y, ADDR " + sym + "_DATA + FRAME * " + sym +
                      "_HEIGHT, " + sym + "_HEIGHT");
    }
    lines.push_back("ENDPROC");
  }
  return joinLines(lines);
}

}  // namespace marrow::core::graphics
