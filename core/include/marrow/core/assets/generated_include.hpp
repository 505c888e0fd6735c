// The asset marker that opens every generated include, its reader, and the overwrite guard that
// keeps an export from replacing hand-written source. Shared by every exporter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marrow::core::assets {

struct Marker {
  std::string kind;
  std::string name;
  std::string target;
};

enum class OverwriteState { New, Safe, Mismatch, TargetMismatch, Unmarked };

struct Verdict {
  bool allowed = false;
  std::string message;  // empty for `new`
};

bool isAssetKind(std::string_view kind);
// The display name used inside the guard's messages ("sprite set", "music", ...).
std::string kindDisplayName(std::string_view kind);

// The marker line with its line feed; the name is quoted when it holds blanks or quotes.
std::string writeMarker(std::string_view kind, std::string_view name, std::string_view target);
std::optional<Marker> readMarker(std::optional<std::string_view> text);

// The first line of the NES tile-map include, which stands in for the marker it does not have.
inline constexpr std::string_view kNesTileMapIncludeHead = "' MarrowStudio NES background tile map generated from ";

OverwriteState classify(std::optional<std::string_view> existing, std::string_view kind,
                        std::optional<std::string_view> target = std::nullopt);
Verdict verdict(OverwriteState state, std::string_view kind, std::string_view path,
                std::optional<std::string_view> target = std::nullopt);

// Symbol base: runs of non-alphanumerics become `_`, trimmed of `_`, upper-cased; the fallback
// when nothing is left, and the guard word when the result starts with a digit.
std::string symbolBase(std::string_view base, std::string_view fallback, std::string_view digitGuard);

// How one exporter forms its symbols from base names (the suffix already removed).
struct SymbolRule {
  std::string prefix;      // "C64_SPRITE_"
  std::string fallback;    // "SPRITE"
  std::string digitGuard;  // "SPRITE_"; empty for none
  // The fallback carries the item's 1-based position in the export: "SPRITE_3".
  bool positionalFallback = false;
};

// The symbols of one export, in order: each is the prefix and the symbol base, and one already
// given out in this export gets `_2`, `_3`, ….
class ExportSymbols {
 public:
  explicit ExportSymbols(SymbolRule rule) : rule_(std::move(rule)) {}
  std::string next(std::string_view base);

 private:
  SymbolRule rule_;
  std::size_t position_ = 0;
  std::vector<std::string> taken_;
};

// The export dialogs' list of existing includes of a kind. First the candidates worth reading
// (project-relative paths under src/ ending in .mbi, any case; backslashes become slashes), then
// of those read, the last segments of the ones whose marker is of the kind, sorted.
std::vector<std::string> includeCandidates(const std::vector<std::string>& projectFiles);
struct ReadInclude {
  std::string path;
  std::optional<std::string> text;  // absent when it could not be read
};
std::vector<std::string> includesOfKind(const std::vector<ReadInclude>& files, std::string_view kind);
// For an exporter whose include carries no marker: every .mbi directly or indirectly under
// src/, as its path relative to src/, sorted as the listing above.
std::vector<std::string> includesUnderSrc(const std::vector<std::string>& projectFiles);

// Include names typed into an export dialog, relative to src/. Traversal: trimmed; no
// backslash, no empty, "." or ".." segment; subfolders allowed. Separator: no "/" or "\" at all.
// Both append ".mbi" unless the name already ends in it (any case). Absent when refused.
enum class IncludeNameRule { Traversal, Separator };
std::optional<std::string> includeName(std::string_view typed, IncludeNameRule rule);

// A New dialog's file name: the suffix appended unless already there (any case). Absent when
// the name holds a folder separator.
std::optional<std::string> assetFileName(std::string_view typed, std::string_view suffix);

// An asset's name as a file stem: lower case, every run of characters other than a-z and 0-9
// one "-", no "-" at either end; the fallback when nothing is left.
std::string assetSlug(std::string_view name, std::string_view fallback);

// Where a workshop's first save proposes to write, relative to the project folder, and the key
// under which its save dialog remembers the last folder.
struct FirstSave {
  std::string path;
  std::string dialogKey;
};
// `workshop` names the workshop ("c64Sprite", "nesTileMap", "c64Sound", "sidMusic", …); `name`
// is the asset's own name where the default file is named after it (sounds and songs). Absent
// for an unknown workshop.
std::optional<FirstSave> firstSave(std::string_view workshop, std::string_view name = {});

}  // namespace marrow::core::assets
