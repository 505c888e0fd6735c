/*
 * Reads, checks, edits and writes the project manifest as JSON. Each operation parses the text it
 * is given, changes a copy and passes both to answer, which reports the new object, its text and
 * whether anything differs; saving is left to the caller. parseManifest applies the full rules,
 * while parseManifestObject asks only for a JSON object, so editManifest and the colour table
 * functions also work on manifests that the full check refuses. No state is kept between calls.
 */
#include "marrow/core/project/manifest.hpp"

#include <cmath>

#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/text.hpp"

namespace marrow::core::project {
namespace {

// These lists may be absent, and readManifest then adds them as empty arrays. Those in
// kRequiredLists must be present or validate throws.
constexpr std::array kOptionalLists{"charsets", "tilemaps", "shapes"};
constexpr std::array kRequiredLists{"sprites", "sounds", "music"};

bool isStringArray(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& e : value) {
    if (!e.is_string()) return false;
  }
  return true;
}

// A float holding a whole number prints as JavaScript prints it: without ".0".
bool isWholeFloat(const Json& value) {
  if (!value.is_number_float()) return false;
  const double d = value.get<double>();
  // The limit is 2^53, below which a double holds every whole number exactly. It also keeps the
  // cast to int64 in wholeFloatsToIntegers within range.
  return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0;
}

void wholeFloatsToIntegers(Json& value) {
  if (isWholeFloat(value)) {
    value = static_cast<std::int64_t>(value.get<double>());
  } else if (value.is_structured()) {
    for (Json& child : value) wholeFloatsToIntegers(child);
  }
}

std::string numberText(const Json& number) {
  Json copy = number;
  wholeFloatsToIntegers(copy);
  return copy.dump();
}

// Throws ManifestError unless the manifest meets every rule. Keys it does not know are ignored.
void validate(const Json& m) {
  if (!m.is_object()) throw ManifestError(std::string(kInvalidManifest));
  const auto format = m.find("format");
  const auto version = m.find("version");
  // Tested before the general rules so that a newer manifest gets a message naming its version.
  // Version 2.0 is printed as 2 through numberText.
  if (format != m.end() && *format == "marrow-project" && version != m.end() &&
      version->is_number() && version->get<double>() > 1) {
    throw ManifestError("This project uses manifest format " + numberText(*version) +
                        ", and this build understands 1. Update Marrow Studio to open it.");
  }
  const auto isString = [&](const char* key) {
    const auto it = m.find(key);
    return it != m.end() && it->is_string();
  };
  bool ok = format != m.end() && *format == "marrow-project" && version != m.end() &&
            version->is_number() && version->get<double>() == 1 && isString("name") &&
            isString("target") && isString("main");
  // The ok tests also guard the lookups: operator[] on a const object needs the key to exist, and
  // assets is dereferenced only once it is known to be there.
  if (ok && m.contains("targets")) ok = isStringArray(m["targets"]);
  if (ok && m.contains("folder")) ok = m["folder"].is_string();
  const auto assets = m.find("assets");
  ok = ok && assets != m.end() && assets->is_object();
  if (ok) {
    for (const char* list : kRequiredLists)
      ok = ok && assets->contains(list) && isStringArray((*assets)[list]);
    for (const char* list : kOptionalLists)
      ok = ok && (!assets->contains(list) || isStringArray((*assets)[list]));
  }
  if (!ok) throw ManifestError(std::string(kInvalidManifest));
}

bool isUntitledBaseName(std::string_view base) {
  const std::string lower = lowerCase(base);
  return lower == "untitled" || lower == "untitled-project" || lower == "untitled project";
}

std::string baseName(std::string_view manifestPath) {
  std::string name = fileName(manifestPath);
  // 7 is the length of ".marrow".
  if (endsWithIgnoreCase(name, ".marrow")) name.resize(name.size() - 7);
  return name;
}

std::vector<std::string> stringsOf(const Json& value) {
  std::vector<std::string> out;
  if (value.is_array()) {
    for (const Json& e : value) {
      if (e.is_string()) out.push_back(e.get<std::string>());
    }
  }
  return out;
}

ManifestUpdate answer(const Json& before, Json after) {
  ManifestUpdate out;
  // Compares the JSON values and not the text, so input that differs only in spacing or
  // indentation counts as unchanged even though out.text is laid out anew.
  out.changed = before != after;
  out.text = manifestText(after);
  out.manifest = std::move(after);
  return out;
}

// upTo is an inclusive index and is capped by the path's size, so 0 gives the first key alone and
// path.size() gives the whole path.
std::string joinedPath(const std::vector<std::string>& path, std::size_t upTo) {
  std::string out;
  for (std::size_t i = 0; i <= upTo && i < path.size(); ++i) {
    if (i) out += '.';
    out += path[i];
  }
  return out;
}

// Accepts whole floats as well as integers, so 36.0 passes and 36.5 does not. byteOf relies on
// this having been checked first.
bool isByte(const Json& v) {
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    return n >= 0 && n <= 255;
  }
  if (isWholeFloat(v)) {
    const double d = v.get<double>();
    return d >= 0 && d <= 255;
  }
  return false;
}

int byteOf(const Json& v) { return static_cast<int>(v.get<double>()); }

}  // namespace

Json parseManifestObject(std::string_view text) {
  // The false argument turns off parse exceptions, so bad JSON comes back as a discarded value and
  // is reported as a ManifestError.
  Json m = Json::parse(text, nullptr, false);
  if (m.is_discarded() || !m.is_object()) throw ManifestError(std::string(kInvalidManifest));
  return m;
}

Json parseManifest(std::string_view text) {
  Json m = Json::parse(text, nullptr, false);
  if (m.is_discarded()) throw ManifestError(std::string(kInvalidManifest));
  validate(m);
  return m;
}

std::string manifestText(const Json& manifest) {
  Json copy = manifest;
  wholeFloatsToIntegers(copy);
  // The replace handler swaps invalid UTF-8 for a replacement character; the default handler would
  // throw instead.
  return copy.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Makes sure the selected target is in the list. If it is there, the order stays as it was; if
// not, it goes in front, so "c64" with ["nes"] gives ["c64", "nes"].
std::vector<std::string> projectTargets(const std::string& target,
                                        const std::vector<std::string>& targets) {
  for (const auto& t : targets) {
    if (t == target) return targets;
  }
  std::vector<std::string> out{target};
  out.insert(out.end(), targets.begin(), targets.end());
  return out;
}

// Validates first, then fills in what a manifest may leave out. A manifest without targets
// therefore comes back with changed set to true.
ManifestUpdate readManifest(std::string_view text, std::string_view manifestPath) {
  const Json read = parseManifest(text);
  Json m = read;
  const std::string target = m["target"].get<std::string>();
  m["targets"] = projectTargets(target, stringsOf(m.value("targets", Json::array())));
  Json& assets = m["assets"];
  for (const char* list : kOptionalLists) {
    if (!assets.contains(list)) assets[list] = Json::array();
  }
  const std::string name = m["name"].get<std::string>();
  // Only these two exact placeholder names are replaced by the file's base name, and only if that
  // base is neither empty nor another form of "untitled".
  if (name == "Untitled Project" || name == "Untitled C64 Project") {
    const std::string base = baseName(manifestPath);
    if (!base.empty() && !isUntitledBaseName(base)) m["name"] = base;
  }
  return answer(read, std::move(m));
}

// Applies the edits in order to a copy, so a later edit sees the result of an earlier one. An edit
// that throws discards them all. The result is not run through validate.
ManifestUpdate editManifest(std::string_view text, const std::vector<ManifestEdit>& edits) {
  const Json before = parseManifestObject(text);
  Json m = before;
  for (const ManifestEdit& edit : edits) {
    if (edit.path.empty()) throw std::invalid_argument("A manifest edit needs a key path.");
    if (!edit.remove && !edit.value) {
      throw std::invalid_argument("The manifest edit of `" +
                                  joinedPath(edit.path, edit.path.size()) +
                                  "` has neither a value nor remove.");
    }
    Json* object = &m;
    bool missing = false;
    for (std::size_t i = 0; i + 1 < edit.path.size(); ++i) {
      const std::string& key = edit.path[i];
      // Writing creates missing parent objects on the way down, but a removal must not: it stops
      // here, and the edit is skipped with nothing added.
      if (!object->contains(key)) {
        if (edit.remove) {
          missing = true;
          break;
        }
        (*object)[key] = Json::object();
      }
      object = &(*object)[key];
      // A parent that holds some other type is an error and is not overwritten.
      if (!object->is_object()) {
        throw std::invalid_argument("Cannot edit the manifest: `" + joinedPath(edit.path, i) +
                                    "` is not an object.");
      }
    }
    if (missing) continue;
    const std::string& key = edit.path.back();
    // With ifAbsent, a key that exists is left alone, even if its value is null.
    if (edit.remove) {
      object->erase(key);
    } else if (!(edit.ifAbsent && object->contains(key))) {
      (*object)[key] = *edit.value;
    }
  }
  return answer(before, std::move(m));
}

ManifestUpdate activateTarget(std::string_view text, const std::string& target) {
  const Json before = parseManifest(text);
  Json m = before;
  const std::vector<std::string> current =
      projectTargets(m["target"].get<std::string>(), stringsOf(m.value("targets", Json::array())));
  // Already selected and first, so nothing is rewritten. A manifest without a targets list also
  // ends here and does not gain one.
  if (m["target"] == target && !current.empty() && current.front() == target) {
    return answer(before, std::move(m));
  }
  // Moves the target to the front and keeps the others in order: activating "nes" in ["c64",
  // "nes"] gives ["nes", "c64"]. The loop also drops repeats of the target.
  std::vector<std::string> targets{target};
  for (const auto& t : current) {
    if (t != target) targets.push_back(t);
  }
  m["target"] = target;
  m["targets"] = targets;
  return answer(before, std::move(m));
}

Json defaultManifest() {
  Json m = Json::object();
  m["format"] = "marrow-project";
  m["version"] = 1;
  m["name"] = "Untitled Project";
  m["target"] = "c64";
  m["targets"] = Json::array({"c64"});
  m["main"] = "src/main.mbs";
  Json assets = Json::object();
  for (const char* list : {"sprites", "charsets", "tilemaps", "shapes", "sounds", "music"}) {
    assets[list] = Json::array();
  }
  m["assets"] = std::move(assets);
  return m;
}

Json newManifest(const std::string& name, const std::string& target, const std::string& folder,
                 bool empty) {
  Json m = defaultManifest();
  m["name"] = name;
  m["target"] = target;
  m["targets"] = Json::array({target});
  m["main"] = empty ? "" : "src/main.mbs";
  m["folder"] = folder;
  return m;
}

// Besides being the default, this supplies the rows that a short atari7800Palettes list leaves
// open.
const ColourTable& atari7800DefaultTable() {
  static const ColourTable table{{{0, 0, 36, 14},
                                  {0, 0, 142, 14},
                                  {0, 0, 30, 14},
                                  {0, 0, 206, 14},
                                  {0, 0, 78, 14},
                                  {0, 0, 14, 14},
                                  {0, 0, 52, 14},
                                  {0, 0, 10, 14}}};
  return table;
}

// Demands exactly 8 rows of 4 byte values. One bad cell rejects the whole table, so a caller never
// gets a partly filled one.
std::optional<ColourTable> colourTableOf(const Json& value) {
  if (!value.is_array() || value.size() != 8) return std::nullopt;
  ColourTable table{};
  for (std::size_t r = 0; r < 8; ++r) {
    const Json& row = value[r];
    if (!row.is_array() || row.size() != 4) return std::nullopt;
    for (std::size_t c = 0; c < 4; ++c) {
      if (!isByte(row[c])) return std::nullopt;
      table[r][c] = byteOf(row[c]);
    }
  }
  return table;
}

std::optional<ColourTable> readAtari7800Table(const Json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  // This key wins if it holds a valid table. A malformed one is passed over, and the palettes
  // below are tried.
  if (const auto it = manifest.find("atari7800ColourRam"); it != manifest.end()) {
    if (auto table = colourTableOf(*it)) return table;
  }
  const auto it = manifest.find("atari7800Palettes");
  if (it == manifest.end() || !it->is_array() || it->empty() || it->size() > 8) return std::nullopt;
  // Palette rows have three values, which go into columns 1 to 3, with column 0 set to 0. A single
  // row [10, 20, 30] gives {0, 10, 20, 30} in row 0, and rows 1 to 7 keep their defaults.
  ColourTable table = atari7800DefaultTable();
  for (std::size_t r = 0; r < it->size(); ++r) {
    const Json& row = (*it)[r];
    if (!row.is_array() || row.size() != 3) return std::nullopt;
    table[r][0] = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      if (!isByte(row[c])) return std::nullopt;
      table[r][c + 1] = byteOf(row[c]);
    }
  }
  return table;
}

ManifestUpdate writeAtari7800Table(std::string_view text, const ColourTable& table) {
  const Json before = parseManifestObject(text);
  Json m = before;
  m["atari7800ColourRam"] = table;
  // The palettes are dropped so that the manifest holds the colours in one form only.
  m.erase("atari7800Palettes");
  return answer(before, std::move(m));
}

}  // namespace marrow::core::project
