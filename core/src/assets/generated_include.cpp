/*
 * Tells generated includes from hand-written source before an export replaces a file, and derives
 * the names used for exports and saves. The marker line from writeMarker is what readMarker later
 * finds; classify compares its kind and target with the new export, and verdict turns the
 * resulting state into a permission and a message. The same marker lets includesOfKind pick files
 * out of a project. ExportSymbols is the one part that carries state between calls, remembering
 * the symbols already given out.
 */
#include "marrow/core/assets/generated_include.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "marrow/core/common/utf8.hpp"
#include "marrow/core/project/text.hpp"
#include "marrow/core/toolchain/toolchain_rules.hpp"

namespace marrow::core::assets {
namespace {

struct KindRow {
  std::string_view id;
  std::string_view display;
};
// readMarker accepts only these ids. A new kind needs a row here, or its own includes read as
// unmarked and verdict refuses to replace them.
constexpr std::array<KindRow, 6> kKinds{{{"charset", "charset"},
                                         {"tilemap", "tile map"},
                                         {"sprites", "sprite set"},
                                         {"shapes", "portable shapes"},
                                         {"sfx", "sound effects"},
                                         {"music", "music"}}};

// This one-character test hides the toolchain rules' isBlank(string_view) in this namespace, so
// that one needs its qualified name here.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// The cast matters: where char is signed, a byte above 127 would reach isalnum as a negative
// value, which is undefined.
bool isWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

bool isAssetKind(std::string_view kind) {
  for (const auto& k : kKinds)
    if (k.id == kind) return true;
  return false;
}

// An id without a row comes back unchanged, so a message can still name it.
std::string kindDisplayName(std::string_view kind) {
  for (const auto& k : kKinds)
    if (k.id == kind) return std::string(k.display);
  return std::string(kind);
}

// Quotes the name only when it holds a blank or a quote mark. Inner double quotes become single
// ones because readMarker ends a quoted value at the next double quote: `Boss "A"` is written as
// `"Boss 'A'"` and reads back in that form. Kind and target are written bare, so neither may
// contain a blank.
std::string writeMarker(std::string_view kind, std::string_view name, std::string_view target) {
  bool quote = false;
  for (char c : name)
    if (isBlank(c) || c == '\'' || c == '"') quote = true;
  std::string shown;
  if (quote) {
    shown = "\"";
    for (char c : name) shown += c == '"' ? '\'' : c;
    shown += '"';
  } else {
    shown = name;
  }
  return "' @marrow-asset kind=" + std::string(kind) + " name=" + shown + " target=" + std::string(target) +
         "\n";
}

namespace {

// The first `count` characters of a text: a character is a UTF-8 sequence, and a byte that
// starts no valid sequence counts as one, as a decoder would show it.
std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // Without the floor of 1, a length of 0 would hold `at` on the same byte for the rest of the
  // count.
  for (std::size_t n = 0; n < count && at < text.size(); ++n) at += std::max<std::size_t>(1, validSequenceLength(text, at));
  return text.substr(0, at);
}

// The marker's tag at the start of a line: the comment mark, blanks, then the tag word. A
// hand-edited marker with its blanks widened is still the studio's own file. Answers the rest
// of the line after the tag, or nothing.
std::optional<std::string_view> afterTag(std::string_view line) {
  constexpr std::string_view kWord = "@marrow-asset";
  if (line.empty() || line.front() != '\'') return std::nullopt;
  std::size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // An `i` of 1 means no blank followed the comment mark, so `'@marrow-asset` is refused while
  // several spaces or a tab pass.
  if (i == 1 || line.substr(i, kWord.size()) != kWord) return std::nullopt;
  return line.substr(i + kWord.size());
}

}  // namespace

// Searches at most 12 lines within the first 600 characters. The first tagged line decides:
// without a known kind the file counts as unmarked, even if a later line would qualify. A missing
// name or target reads as empty.
std::optional<Marker> readMarker(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view head = firstCharacters(*text, 600);
  std::size_t start = 0;
  for (int lineNo = 0; lineNo < 12 && start <= head.size(); ++lineNo) {
    std::size_t end = head.find('\n', start);
    std::string_view line = head.substr(start, end == std::string_view::npos ? head.size() - start : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    line.remove_prefix(i);
    if (auto rest = afterTag(line)) {
      std::map<std::string, std::string> pairs;
      std::size_t p = 0;
      // Collects `key=value` pairs and steps over everything else. The rest ` kind=sfx name="Big
      // Boom" target=nes` stores `sfx`, `Big Boom` and `nes`; a repeated key keeps its last value.
      while (p < rest->size()) {
        if (!isWord((*rest)[p])) {
          ++p;
          continue;
        }
        std::size_t k = p;
        while (p < rest->size() && isWord((*rest)[p])) ++p;
        if (p >= rest->size() || (*rest)[p] != '=') continue;
        std::string key(rest->substr(k, p - k));
        ++p;
        std::string value;
        // A quoted value needs its closing quote on the same line. Without one the value ends at
        // the next blank and keeps its opening quote, so `name="Big Boom` gives `"Big`.
        if (p < rest->size() && (*rest)[p] == '"' && rest->find('"', p + 1) != std::string_view::npos) {
          std::size_t close = rest->find('"', p + 1);
          value = std::string(rest->substr(p, close - p + 1));
          p = close + 1;
        } else {
          std::size_t v = p;
          while (p < rest->size() && !isBlank((*rest)[p])) ++p;
          // `key=` followed by nothing is no pair at all; `key=""` is a pair with an empty value.
          if (p == v) continue;
          value = std::string(rest->substr(v, p - v));
        }
        // The size test stops a lone quote mark from counting as both the opening and the closing
        // one.
        if (value.size() > 1 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        pairs[key] = value;
      }
      auto kind = pairs.find("kind");
      if (kind == pairs.end() || !isAssetKind(kind->second)) return std::nullopt;
      return Marker{kind->second, pairs.count("name") ? pairs["name"] : "", pairs.count("target") ? pairs["target"] : ""};
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// Kind is compared before target, so a file that differs in both is a Mismatch. A target that is
// absent or empty on either side cannot disagree, and the answer is then Safe.
OverwriteState classify(std::optional<std::string_view> existing, std::string_view kind,
                        std::optional<std::string_view> target) {
  if (!existing) return OverwriteState::New;
  auto marker = readMarker(existing);
  // The NES tile-map include carries no marker; its own opening line says what wrote it, so a
  // re-export over it is the same as over any generated tile map.
  if (!marker && existing->starts_with(kNesTileMapIncludeHead)) marker = Marker{"tilemap", "", "nes"};
  if (!marker) return OverwriteState::Unmarked;
  if (marker->kind != kind) return OverwriteState::Mismatch;
  if (target && !target->empty() && !marker->target.empty() && marker->target != *target)
    return OverwriteState::TargetMismatch;
  return OverwriteState::Safe;
}

// Only New and Safe allow the write. Safe's message is a question to put to the user, New's is
// empty, and the others explain the refusal.
Verdict verdict(OverwriteState state, std::string_view kind, std::string_view path,
                std::optional<std::string_view> target) {
  const std::string p(path), k = kindDisplayName(kind);
  switch (state) {
    case OverwriteState::New:
      return {true, ""};
    case OverwriteState::Safe:
      return {true, "Replace the generated " + k + " include " + p + "?"};
    case OverwriteState::Mismatch:
      return {false, p + " is a generated " + k +
                         " include's file, but it holds other generated output. Choose a different name."};
    case OverwriteState::TargetMismatch: {
      std::string clause = target && !target->empty() ? ", and this export is for " + std::string(*target) : "";
      return {false, p + " is a generated " + k + " include for a different machine" + clause +
                         ". Choose a different name."};
    }
    case OverwriteState::Unmarked:
      break;
  }
  return {false, p + " is not generated output - it looks like hand-written source. Refusing to overwrite it. "
                     "Choose a different name."};
}

// A run of other characters becomes one underscore, held back until the next kept character so
// that none lands at either end: ` big--boom!` gives `BIG_BOOM`. With the guard `SOUND_`, `2nd
// hit` gives `SOUND_2ND_HIT`. The fallback is returned as given, without the guard.
std::string symbolBase(std::string_view base, std::string_view fallback, std::string_view digitGuard) {
  std::string out;
  bool pendingSep = false;
  for (char c : base) {
    // The limit of 128 keeps symbols in ASCII even where the C locale counts higher bytes as
    // letters.
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) {
      if (pendingSep && !out.empty()) out += '_';
      pendingSep = false;
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
      pendingSep = true;
    }
  }
  if (out.empty()) return std::string(fallback);
  if (std::isdigit(static_cast<unsigned char>(out[0]))) out = std::string(digitGuard) + out;
  return out;
}

std::string ExportSymbols::next(std::string_view base) {
  // Counts each call, named or not, so a positional fallback reflects the item's place in the
  // export and not how many items lacked a name.
  ++position_;
  const std::string fallback =
      rule_.positionalFallback ? rule_.fallback + "_" + std::to_string(position_) : rule_.fallback;
  const std::string symbol = rule_.prefix + symbolBase(base, fallback, rule_.digitGuard);
  std::string unique = symbol;
  // Compares complete symbols, suffixes included. With no prefix, the bases `hit`, `hit` and
  // `hit_2` give `HIT`, `HIT_2` and `HIT_2_2`.
  for (int k = 2; std::find(taken_.begin(), taken_.end(), unique) != taken_.end(); ++k)
    unique = symbol + "_" + std::to_string(k);
  taken_.push_back(unique);
  return unique;
}

namespace {
// Splits at `/` only, so both callers turn backslashes into slashes first.
std::string lastSegment(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}
}  // namespace

std::vector<std::string> includeCandidates(const std::vector<std::string>& projectFiles) {
  std::vector<std::string> out;
  for (std::string path : projectFiles) {
    std::replace(path.begin(), path.end(), '\\', '/');
    // The folder and the extension match in any letter case, but the path keeps its own:
    // `Src\gfx\HERO.MBI` comes back as `Src/gfx/HERO.MBI`.
    if (asciiLower(path.substr(0, 4)) == "src/" &&
        endsWithIgnoreAsciiCase(lastSegment(path), ".mbi"))
      out.push_back(path);
  }
  return out;
}

namespace {
// Case-blind first, so "b" follows "A" as a person reading the list expects.
void sortForListing(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = asciiLower(a), lb = asciiLower(b);
    // Names that differ only in letter case fall back to the exact comparison; std::sort promises
    // no order for elements that compare equal.
    return la != lb ? la < lb : a < b;
  });
}
}  // namespace

std::vector<std::string> includesUnderSrc(const std::vector<std::string>& projectFiles) {
  std::vector<std::string> out;
  // Dropping four characters removes the `src/` that includeCandidates has already checked, so
  // `src/gfx/hero.mbi` becomes `gfx/hero.mbi`.
  for (const std::string& path : includeCandidates(projectFiles)) out.push_back(path.substr(4));
  sortForListing(out);
  return out;
}

std::vector<std::string> includesOfKind(const std::vector<ReadInclude>& files, std::string_view kind) {
  std::vector<std::string> out;
  for (const auto& f : files) {
    if (!f.text) continue;
    auto marker = readMarker(std::string_view(*f.text));
    std::string path = f.path;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Only the last path segment is listed, so files of one name in two folders give two equal
    // entries.
    if (marker && marker->kind == kind) out.push_back(lastSegment(path));
  }
  sortForListing(out);
  return out;
}

// Traversal trims the name and allows subfolders, but refuses backslashes and empty, `.` or `..`
// segments: `gfx/hero` gives `gfx/hero.mbi`, while `../hero` and `/hero` give nothing. Separator
// refuses both kinds of slash and keeps surrounding blanks.
std::optional<std::string> includeName(std::string_view typed, IncludeNameRule rule) {
  std::string name;
  if (rule == IncludeNameRule::Traversal) {
    std::string_view t = trim(typed);
    if (t.empty() || t.find('\\') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    while (true) {
      std::size_t end = t.find('/', start);
      std::string_view seg = t.substr(start, end == std::string_view::npos ? t.size() - start : end - start);
      if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    name = std::string(t);
  } else {
    if (trim(typed).empty() || typed.find('/') != std::string_view::npos || typed.find('\\') != std::string_view::npos)
      return std::nullopt;
    name = std::string(typed);
  }
  if (!endsWithIgnoreAsciiCase(name, ".mbi")) name += ".mbi";
  return name;
}

// A suffix already there in any letter case is not added again. Empty text is not refused and
// gives the suffix alone.
std::optional<std::string> assetFileName(std::string_view typed, std::string_view suffix) {
  if (typed.find('/') != std::string_view::npos || typed.find('\\') != std::string_view::npos) return std::nullopt;
  std::string name(typed);
  if (!endsWithIgnoreAsciiCase(name, suffix)) name += suffix;
  return name;
}

std::string assetSlug(std::string_view name, std::string_view fallback) { return project::slug(name, fallback); }

namespace {
struct FirstSaveRow {
  std::string_view workshop;
  std::string_view dialogKey;
  std::string_view folder;
  std::string_view stem;  // the file stem, or the slug's fallback when `named`
  std::string_view suffix;
  bool named;  // the stem is the asset's name as a slug
};
// The size must equal the number of rows. A smaller one does not compile, and a larger one leaves
// blank rows that would match an empty workshop name.
constexpr std::array<FirstSaveRow, 16> kFirstSaves{{
    {"c64Sprite", "saveSprite", "sprites", "sprite", ".c64sprite.json", false},
    {"nesSprite", "saveNesSprite", "sprites", "sprite", ".nessprite.json", false},
    {"atariSprite", "saveAtariSprite", "sprites", "sprite", ".atari8sprite.json", false},
    {"atari7800Sprite", "saveAtari7800Sprite", "sprites", "sprite", ".atari7800sprite.json", false},
    {"apple2Graphics", "saveApple2Graphics", "sprites", "apple2-graphics", ".apple2graphics.json", false},
    {"c64Charset", "saveCharset", "charsets", "c64-charset", ".c64charset.json", false},
    {"atariTiles", "saveCharset", "tiles", "tiles", ".atari8tiles.json", false},
    {"shapes", "saveShapes", "shapes", "art", ".shapes.json", false},
    {"c64TileMap", "saveTileMap", "tiles", "platform", ".c64tilemap.json", false},
    {"nesTileMap", "saveNesTileMap", "tiles", "scrolling-background", ".nestilemap.json", false},
    {"atari7800TileMap", "saveAtari7800TileMap", "tiles", "atari7800-tilemap", ".atari7800tilemap.json", false},
    {"c64Sound", "saveSound", "sound", "sound", ".c64sound.json", true},
    {"nesSound", "saveSound", "sound", "sound", ".nessound.json", true},
    {"amigaSound", "saveSound", "sound", "sound", ".amigasound.json", true},
    {"sidMusic", "saveSidMusic", "music", "sid-tune", ".c64music.json", true},
    {"music", "saveMusic", "music", "music", ".marrowmusic.json", true},
}};
}  // namespace

// `c64Charset` gives `charsets/c64-charset.c64charset.json` whatever the name, while a `named` row
// such as `c64Sound` builds its stem from the name's slug. An unknown workshop gives nothing,
// which assetFirstSave reports as a failure.
std::optional<FirstSave> firstSave(std::string_view workshop, std::string_view name) {
  for (const auto& row : kFirstSaves) {
    if (row.workshop != workshop) continue;
    const std::string stem = row.named ? assetSlug(name, row.stem) : std::string(row.stem);
    return FirstSave{std::string(row.folder) + "/" + stem + std::string(row.suffix), std::string(row.dialogKey)};
  }
  return std::nullopt;
}

}  // namespace marrow::core::assets
