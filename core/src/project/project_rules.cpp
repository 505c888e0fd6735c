/*
 * Holds the rules for starting, opening and tidying a project: starter text, name checks, the
 * startup file, the asset lists, the recent list and the report on opening. The functions work on
 * strings and JSON passed in and keep no changing state, so callers store the results themselves.
 * Paths are mostly compared in lower case with forward slashes, but returned in their own
 * spelling. nameOrderLess settles ties, which makes the choice of a startup file independent of
 * the order in which files are listed.
 */
#include "marrow/core/project/project_rules.hpp"

#include <algorithm>
#include <array>

#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::project {
namespace {

// Takes the part before the first dot, so "Atari800.x" gives "atari800". Without a dot find
// returns npos and the whole target is used.
std::string familyOf(const std::string& target) {
  return lowerCase(std::string_view(target).substr(0, target.find('.')));
}

// Only 1 is singular: 0 gives "0 source files".
std::string plural(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// Lower-cases only the first four characters, which is all the test needs. A backslash after src
// does not count, so callers must pass forward slashes.
bool isUnderSrc(std::string_view path) { return startsWith(lowerCase(path.substr(0, 4)), "src/"); }

// Counts slashes and adds one: "main.mbs" is 1 and "src/main.mbs" is 2.
std::size_t segmentCount(std::string_view path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

// Besides a lone separator, only a drive with its separator counts, such as "C:/". "C:" alone is
// two characters and does not.
bool isRoot(std::string_view path) {
  if (path == "/" || path == "\\") return true;
  return path.size() == 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// One row says which extensions, in which top folders, belong to a manifest list. Two rows may
// feed the same list, as the two for "charsets" do.
struct AssetRule {
  const char* list;
  std::vector<std::string_view> folders;
  std::vector<std::string_view> extensions;
};

// Built on the first call and shared afterwards. Rows for the same list must stay next to each
// other, because rebuildAssetLists remembers only the last list it filled.
const std::vector<AssetRule>& assetRules() {
  static const std::vector<AssetRule> rules{
      {"sprites",
       {"sprites"},
       {".sprite", ".sprite.json", ".c64sprite", ".c64sprite.json", ".nessprite", ".nessprite.json",
        ".atari8sprite", ".atari8sprite.json", ".atari7800sprite", ".atari7800sprite.json",
        ".apple2graphics", ".apple2graphics.json", ".apple2lores", ".apple2lores.json"}},
      {"charsets",
       {"charsets"},
       {".64c", ".charset", ".charset.json", ".c64charset", ".c64charset.json", ".atari8charset",
        ".atari8charset.json"}},
      {"charsets", {"tiles"}, {".atari8tiles", ".atari8tiles.json"}},
      {"tilemaps",
       {"tiles"},
       {".tilemap", ".tilemap.json", ".c64tilemap", ".c64tilemap.json", ".nestilemap",
        ".nestilemap.json", ".atari7800tilemap", ".atari7800tilemap.json"}},
      {"shapes", {"shapes"}, {".shapes", ".shapes.json"}},
      {"sounds",
       {"sound", "sounds"},
       {".json", ".bin", ".c64sound.json", ".nessound.json", ".amigasound.json", ".c64sound",
        ".sound", ".sfx"}},
      {"music",
       {"music"},
       {".json", ".bin", ".marrowmusic.json", ".c64music.json", ".c64music", ".music", ".mod",
        ".sng", ".ftm", ".fmt", ".wav", ".8svx", ".svx"}},
  };
  return rules;
}

// Expects a lower-cased path relative to the project. The slash after the folder forces a whole
// segment: for "sounds/hit.sfx" the folder "sound" fails on the "s" that follows it, and "sounds"
// matches. The length test guards that index.
bool matches(const AssetRule& rule, const std::string& lower) {
  const bool inFolder = std::any_of(rule.folders.begin(), rule.folders.end(), [&](auto folder) {
    return lower.size() > folder.size() && startsWith(lower, folder) && lower[folder.size()] == '/';
  });
  return inFolder && std::any_of(rule.extensions.begin(), rule.extensions.end(),
                                 [&](auto ext) { return endsWith(lower, ext); });
}

}  // namespace

// The family picks the template. The NES text has a fixed target line, while the other two insert
// the target exactly as given.
std::string starterSource(const std::string& target) {
  const std::string family = familyOf(target);
  if (family == "nes") {
    return "@OPTION TARGET nes\n"
           "@OPTION MAPPER nrom\n"
           "\n"
           "' NES INVADERS starter project\n"
           "' Use the NES Sprite Workshop for 8 \u00d7 8 sprite tiles and the Charset/Tile Editor "
           "for background tiles.\n"
           "\n"
           "CONST SCREEN_WIDTH = 32\n"
           "CONST SCREEN_HEIGHT = 30\n"
           "DIM frame AS U16\n"
           "\n"
           "PROC MAIN\n"
           "    ' TODO: configure the palette and draw the first nametable.\n"
           "    ' TODO: read the controller and update the player sprite.\n"
           "    ' TODO: move invaders, fire shots, and wait for the next frame.\n"
           "    WHILE 1 = 1\n"
           "        frame = frame + 1\n"
           "        DELAY 1\n"
           "    ENDWHILE\n"
           "ENDPROC\n";
  }
  if (family == "atari800" || family == "atari5200") {
    return "@OPTION TARGET " + target +
           "\n"
           "\n"
           "' Atari 8-bit starter project\n"
           "' Use the Atari Sprite Workshop for Player/Missile sprites. A player is an\n"
           "' 8 x 16 one-colour shape; a missile is a two-colour-clock sliver. The exported\n"
           "' include has a loader for each (SPRITE_DATA for players, PMG_STRIP_PAINT for\n"
           "' missiles) and says which state is chip-wide rather than per sprite.\n"
           "\n"
           "PROC MAIN\n"
           "    DISPLAY GRAPHICS_0\n"
           "    CURSOR_HIDE\n"
           "    PMGRAPHICS PMG_DOUBLE_LINE\n"
           "    PMPRIORITY PMG_PRIORITY_PM_OVER_PF\n"
           "    DO\n"
           "        FRAME_WAIT\n"
           "    LOOP\n"
           "ENDPROC\n";
  }
  // Every other target gets the smallest program: its target line and an empty MAIN.
  return "@OPTION TARGET " + target + "\n\nPROC MAIN\nENDPROC\n";
}

// Returns the first problem found, or nothing when the input is acceptable, so the order of the
// tests decides which message appears.
std::optional<std::string> newProjectCheck(std::string_view name, std::string_view parent,
                                           bool desktop) {
  const std::string trimmed = trim(name);
  if (trimmed.empty()) return "Enter a project name.";
  if (trimmed.find_first_of("/\\") != std::string::npos) {
    return "Project name cannot contain path separators.";
  }
  // The parent is required only on the desktop; elsewhere it may be blank.
  if (desktop && trim(parent).empty()) return "Choose a parent folder.";
  return std::nullopt;
}

NewProjectPaths newProjectPaths(std::string_view parent, std::string_view name) {
  // At most one trailing separator is removed: "/home/me/" with "Demo" gives "/home/me/Demo" and
  // "/home/me/Demo/Demo.marrow".
  std::string base(parent);
  // A root keeps its separator: "/" must not turn into "" and make the folder relative.
  if (!base.empty() && isSeparator(base.back()) && !isRoot(base)) base.pop_back();
  std::string folder;
  // Without a parent the folder is just the name, which makes it a relative path.
  if (base.empty()) {
    folder = std::string(name);
  } else {
    // Only a root still ends in a separator here, so adding another would give "//Demo" instead of
    // "/Demo".
    folder = base + (isSeparator(base.back()) ? "" : "/") + std::string(name);
  }
  return {folder, folder + "/" + std::string(name) + ".marrow"};
}

std::string projectFileName(std::string_view name) { return slug(name, "marrow-project") + ".marrow"; }

bool nameOrderLess(std::string_view a, std::string_view b) {
  const std::string la = lowerCase(a);
  const std::string lb = lowerCase(b);
  // Case decides only when the names are otherwise equal. Without that tie-break "Main.mbs" and
  // "main.mbs" would count as equal, and their order would depend on the input.
  if (la != lb) return la < lb;
  return a < b;
}

StartupFile resolveStartupFile(std::string_view main, const std::vector<std::string>& files,
                               const std::optional<std::string>& manifestPath) {
  std::vector<std::string> candidates;
  candidates.reserve(files.size());
  // The sort and the matching below look for forward slashes, so backslashes are replaced first.
  for (const auto& f : files) candidates.push_back(replaceAll(f, '\\', '/'));
  // Sorting puts the best candidate first, so each search below can stop at its first hit. Files
  // under src/ lead, then shallower paths, then names: "lib/x.mbs", "src/b/c.mbs", "src/z.mbs"
  // becomes "src/z.mbs", "src/b/c.mbs", "lib/x.mbs".
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    const bool srcA = isUnderSrc(a);
    const bool srcB = isUnderSrc(b);
    if (srcA != srcB) return srcA;
    const auto segA = segmentCount(a);
    const auto segB = segmentCount(b);
    if (segA != segB) return segA < segB;
    return nameOrderLess(a, b);
  });

  StartupFile out;
  // The result takes the candidate's spelling, not the one in the manifest. declared tells whether
  // the manifest's own path led to it.
  const auto choose = [&](const std::string& path, bool declared) {
    out.relativePath = path;
    out.absolutePath = resolveProjectPath(manifestPath, path);
    out.declared = declared;
    return out;
  };
  const std::string lowerMain = lowerCase(replaceAll(std::string(main), '\\', '/'));
  if (!lowerMain.empty()) {
    for (const auto& c : candidates) {
      const std::string lower = lowerCase(c);
      // The slash before the tail makes the match start at a segment: "main.mbs" finds
      // "game/main.mbs" but not "src/domain.mbs".
      if (lower == lowerMain || lower == "src/" + lowerMain || endsWith(lower, "/" + lowerMain)) {
        return choose(c, true);
      }
    }
    // The path did not match, so the bare file name is tried next: "old/game.mbs" finds
    // "src/game.mbs". That is a guess, hence declared is false.
    const std::string mainName = lowerCase(fileName(lowerMain));
    for (const auto& c : candidates) {
      if (!mainName.empty() && lowerCase(fileName(c)) == mainName) return choose(c, false);
    }
  }
  // With no match by name, any source file will do, but the whole list is searched for one under
  // src/ before the rest are considered.
  for (const auto& c : candidates) {
    if (isUnderSrc(c) && isSourceFile(c)) return choose(c, false);
  }
  for (const auto& c : candidates) {
    if (isSourceFile(c)) return choose(c, false);
  }
  // Set only when the list holds no usable file at all; both paths then stay empty.
  out.needsRepair = true;
  return out;
}

std::string startupRepairMessage(std::string_view oldMain, std::string_view newMain) {
  // An empty old name needs its own sentence, since there is nothing to quote.
  if (oldMain.empty()) {
    return "The project had no entry point, so it now names " + std::string(newMain) + ".";
  }
  return "The project named its entry point " + std::string(oldMain) + ", and " +
         std::string(newMain) + " is the file that answers to it. The project now names " +
         std::string(newMain) + ".";
}

StartupAfterDelete startupAfterDelete(const std::string& main,
                                      const std::vector<std::string>& deleted,
                                      const std::vector<std::string>& files) {
  StartupAfterDelete out;
  out.main = main;
  if (main.empty()) return out;
  // Either side may carry the longer path: deleting "src/main.mbs" affects main "main.mbs", and
  // the reverse holds too. Unlike resolveStartupFile, this compares case exactly.
  out.affected = std::any_of(deleted.begin(), deleted.end(), [&](const std::string& d) {
    return d == main || endsWith(d, "/" + main) || endsWith(main, "/" + d);
  });
  if (!out.affected) return out;
  std::optional<std::string> next;
  for (const auto& f : files) {
    if (!isUnderSrc(f) || !isStartupFile(f)) continue;
    // The file list may still contain what was just deleted, and such a file must not be chosen as
    // the successor.
    if (std::find(deleted.begin(), deleted.end(), f) != deleted.end()) continue;
    // Keeps the smallest name seen so far, which gives the first in name order without sorting.
    if (!next || nameOrderLess(f, *next)) next = f;
  }
  // An empty main means that no startup file is left.
  out.main = next.value_or("");
  out.message = next ? "Startup file deleted. " + *next + " is now the startup file."
                     : std::string("Startup file deleted. No .mbs files remain in the project.");
  return out;
}

Json rebuildAssetLists(const std::vector<std::string>& paths) {
  Json lists = Json::object();
  // All six lists are created first, so one that has lost its last file comes back as an empty
  // array rather than a missing key.
  for (const char* list : {"sprites", "charsets", "tilemaps", "shapes", "sounds", "music"}) {
    lists[list] = Json::array();
  }
  for (const auto& path : paths) {
    const std::string lower = lowerCase(path);
    // A path joins each list once, even when two rows of the same list match it.
    std::string_view last;
    for (const AssetRule& rule : assetRules()) {
      // The comparison is by text, because last is a string_view. Matching uses the lower-cased
      // path, but the original spelling is what gets stored.
      if (rule.list != last && matches(rule, lower)) {
        lists[rule.list].push_back(path);
        last = rule.list;
      }
    }
  }
  return lists;
}

std::vector<RecentProject> recentFromJson(const Json& value) {
  std::vector<RecentProject> out;
  if (!value.is_array()) return out;
  for (const Json& e : value) {
    // The limit counts accepted entries, so malformed ones do not use up places.
    if (out.size() == kMaxRecentProjects) break;
    if (!e.is_object()) continue;
    const auto path = e.find("path");
    const auto name = e.find("name");
    // The end tests must come before the type tests, which dereference the iterators.
    if (path == e.end() || name == e.end() || !path->is_string() || !name->is_string()) continue;
    out.push_back({path->get<std::string>(), name->get<std::string>()});
  }
  return out;
}

std::vector<RecentProject> recentRead(const std::optional<std::string>& text) {
  if (!text) return {};
  // The last argument turns exceptions off, so broken text gives a discarded value, and the recent
  // list starts empty instead of failing.
  const Json value = Json::parse(*text, nullptr, false);
  return value.is_discarded() ? std::vector<RecentProject>{} : recentFromJson(value);
}

std::vector<RecentProject> recentAdd(std::vector<RecentProject> list, const std::string& path,
                                     const std::string& name) {
  // Removing the path first means that opening a project again moves it to the front, with its new
  // name, rather than listing it twice.
  list = recentRemove(std::move(list), path);
  list.insert(list.begin(), {path, name});
  // The new entry is at the front, so the cut drops the oldest ones at the end.
  if (list.size() > kMaxRecentProjects) list.resize(kMaxRecentProjects);
  return list;
}

std::vector<RecentProject> recentRename(std::vector<RecentProject> list, std::string_view path,
                                        const std::string& name) {
  // Entries are matched by recentIdentity rather than raw text, as in recentRemove. Every match
  // gets the name, while its stored path is untouched.
  const std::string id = recentIdentity(path);
  for (auto& e : list) {
    if (recentIdentity(e.path) == id) e.name = name;
  }
  return list;
}

std::vector<RecentProject> recentRemove(std::vector<RecentProject> list, std::string_view path) {
  const std::string id = recentIdentity(path);
  std::erase_if(list, [&](const RecentProject& e) { return recentIdentity(e.path) == id; });
  return list;
}

// Writes the same path and name fields that recentFromJson reads, so a list survives the round
// trip.
Json recentToJson(const std::vector<RecentProject>& list) {
  Json out = Json::array();
  for (const auto& e : list) {
    Json entry = Json::object();
    entry["path"] = e.path;
    entry["name"] = e.name;
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<Report> openProjectReport(const std::string& name,
                                      const std::optional<std::string>& listingError,
                                      std::size_t sourceCount,
                                      const std::vector<std::string>& failures) {
  if (listingError)
    return {{"error", "Could not list the files in " + name + ": " + *listingError}};
  // This must precede the next test: with no sources and no failures, 0 >= 0 would report that
  // none could be read.
  if (sourceCount == 0) return {{"info", name + " has no source files in it yet."}};
  if (failures.size() >= sourceCount) {
    return {{"error", "None of the " + plural(sourceCount, "source file") + " in " + name +
                          " could be read, so the editor has nothing to show."}};
  }
  // Everything was read, so there is nothing to report.
  if (failures.empty()) return {};
  std::string text = "Could not read " + plural(failures.size(), "source file") + ": ";
  // At most three failures are quoted to keep the message short. Five failures give three texts
  // and " (and 2 more)".
  for (std::size_t i = 0; i < failures.size() && i < 3; ++i) {
    if (i) text += "; ";
    text += failures[i];
  }
  if (failures.size() > 3) text += " (and " + std::to_string(failures.size() - 3) + " more)";
  return {{"error", text}};
}

}  // namespace marrow::core::project
