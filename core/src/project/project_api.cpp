// core.wasm calls of the project area: the manifest as canonical text, the path rules, the
// startup file, the asset lists, the recent list and the texts of creating and opening.
#include <array>
#include <cmath>

#include "marrow/core/common/api.hpp"
#include "marrow/core/project/explorer_tree.hpp"
#include "marrow/core/project/manifest.hpp"
#include "marrow/core/project/project_paths.hpp"
#include "marrow/core/project/project_rules.hpp"

namespace marrow::core {
namespace {

using namespace project;

// The calls that read or change a manifest share this answer: the parsed manifest, its text and
// whether it changed.
Json updateJson(const ManifestUpdate& u) {
  Json out = Json::object();
  out["manifest"] = u.manifest;
  out["text"] = u.text;
  out["changed"] = u.changed;
  return out;
}

// Null keeps "no value" apart from an empty string, which is passed on as it is.
Json optionalJson(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Gives a reference into the call's own arguments, so it must not outlive them. The code relies on
// args.fail not returning, since v is dereferenced right after the null test.
const Json& arrayOf(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) args.fail(key, "missing field");
  if (!v->is_array()) args.fail(key, "expected an array for");
  return *v;
}

// Reads a count from a JSON number. 3 and 3.0 both pass; -1 and 2.5 fail with the field's name.
std::size_t countOf(const Args& args, std::string_view key) {
  const Json* v = args.find(key);
  if (!v) args.fail(key, "missing field");
  // The type test must stay first, because get<double>() throws its own error on a value that is
  // not a number.
  if (!v->is_number() || v->get<double>() < 0 || v->get<double>() != std::floor(v->get<double>())) {
    args.fail(key, "expected a whole number 0 or more for");
  }
  return static_cast<std::size_t>(v->get<double>());
}

// The edits keep the order of the JSON array.
std::vector<ManifestEdit> editsOf(const Args& args) {
  std::vector<ManifestEdit> edits;
  for (const Json& e : arrayOf(args, "edits")) {
    // Each element gets its own Args, so its fields pass through the same checked readers as the
    // fields of a call.
    const Args edit(e, "manifestEdit");
    ManifestEdit out;
    out.path = edit.strings("path");
    // The value is taken without a type check, since a manifest field may hold any kind of JSON.
    if (e.contains("value")) out.value = e["value"];
    // Both flags are optional and count as false when left out.
    out.remove = edit.optionalBoolean("remove").value_or(false);
    out.ifAbsent = edit.optionalBoolean("ifAbsent").value_or(false);
    edits.push_back(std::move(out));
  }
  return edits;
}

// A missing table and a badly shaped one fail with different messages. colourTableOf decides the
// shape, and its empty result is what triggers the second.
ColourTable tableOf(const Args& args) {
  const Json* v = args.find("table");
  if (!v) args.fail("table", "missing field");
  const auto table = colourTableOf(*v);
  if (!table) args.fail("table", "expected 8 rows of 4 integers 0 to 255 for");
  return *table;
}

// The list itself must be an array or the call fails, but recentFromJson silently skips malformed
// entries inside it.
std::vector<RecentProject> recentListOf(const Args& args) {
  return recentFromJson(arrayOf(args, "list"));
}

// Each entry ties a call's name to a function that reads the arguments, runs the rule and shapes
// the answer as JSON. The rules themselves live in the project functions, so these wrappers should
// stay thin.
constexpr std::array kCalls{
    ApiCall{"manifestRead",
            [](const Args& a) {
              // Without a manifestPath the reader gets an empty string.
              return updateJson(
                  readManifest(a.string("text"), a.optionalString("manifestPath").value_or("")));
            }},
    ApiCall{"manifestEdit",
            [](const Args& a) { return updateJson(editManifest(a.string("text"), editsOf(a))); }},
    ApiCall{"manifestNew",
            [](const Args& a) {
              // Only the text goes back here, not the manifest, text and changed answer that an
              // edit gives.
              return Json(manifestText(newManifest(a.string("name"), a.string("target"),
                                                   a.string("folder"), a.boolean("empty"))));
            }},
    ApiCall{"manifestDefault", [](const Args&) { return Json(manifestText(defaultManifest())); }},
    ApiCall{"manifestActivateTarget",
            [](const Args& a) {
              return updateJson(activateTarget(a.string("text"), a.string("target")));
            }},
    ApiCall{"projectTargets",
            [](const Args& a) {
              // A missing targets field counts as an empty list, so the rule sees one case instead
              // of two.
              return Json(projectTargets(a.string("target"), a.optionalStrings("targets").value_or(
                                                                 std::vector<std::string>{})));
            }},
    ApiCall{"starterSource", [](const Args& a) { return Json(starterSource(a.string("target"))); }},
    ApiCall{"newProjectCheck",
            [](const Args& a) {
              // Null means the name and folder pass; otherwise the answer is the message to show.
              return optionalJson(
                  newProjectCheck(a.string("name"), a.string("parent"), a.boolean("desktop")));
            }},
    ApiCall{"newProjectPaths",
            [](const Args& a) {
              const auto paths = newProjectPaths(a.string("parent"), a.string("name"));
              Json out = Json::object();
              out["folder"] = paths.folder;
              out["manifestPath"] = paths.manifestPath;
              return out;
            }},
    ApiCall{"projectFileName",
            [](const Args& a) { return Json(projectFileName(a.string("name"))); }},
    ApiCall{"isAbsolutePath", [](const Args& a) { return Json(isAbsolutePath(a.string("path"))); }},
    ApiCall{"pathSeparator",
            [](const Args& a) { return Json(std::string(1, pathSeparator(a.string("path")))); }},
    ApiCall{"projectFolder",
            [](const Args& a) { return Json(projectFolder(a.string("manifestPath"))); }},
    ApiCall{"resolveProjectPath",
            [](const Args& a) {
              // Both arguments may be missing and are handed on as such, leaving that case to the
              // path rule.
              return optionalJson(
                  resolveProjectPath(a.optionalString("manifestPath"), a.optionalString("path")));
            }},
    ApiCall{"relativisePath",
            [](const Args& a) {
              // insideOnly counts as false when left out, whereas planImport passes true for the
              // same parameter.
              return optionalJson(relativisePath(a.string("manifestPath"), a.string("path"),
                                                 a.optionalBoolean("insideOnly").value_or(false)));
            }},
    ApiCall{"recentIdentity", [](const Args& a) { return Json(recentIdentity(a.string("path"))); }},
    ApiCall{"isSourceFile", [](const Args& a) { return Json(isSourceFile(a.string("path"))); }},
    ApiCall{"isStartupFile", [](const Args& a) { return Json(isStartupFile(a.string("path"))); }},
    ApiCall{"fileName", [](const Args& a) { return Json(fileName(a.string("path"))); }},
    ApiCall{"resolveStartupFile",
            [](const Args& a) {
              const auto found = resolveStartupFile(a.string("main"), a.strings("files"),
                                                    a.optionalString("manifestPath"));
              Json out = Json::object();
              // Both paths are null when no startup file could be found, and needsRepair is then
              // true.
              out["relativePath"] = optionalJson(found.relativePath);
              out["absolutePath"] = optionalJson(found.absolutePath);
              out["declared"] = found.declared;
              out["needsRepair"] = found.needsRepair;
              return out;
            }},
    ApiCall{
        "startupRepairMessage",
        [](const Args& a) { return Json(startupRepairMessage(a.string("old"), a.string("new"))); }},
    ApiCall{"startupAfterDelete",
            [](const Args& a) {
              const auto after =
                  startupAfterDelete(a.string("main"), a.strings("deleted"), a.strings("files"));
              Json out = Json::object();
              out["affected"] = after.affected;
              // When no startup file remains, main is an empty string rather than null. The
              // message is null when the deletion did not touch the startup file.
              out["main"] = after.main;
              out["message"] = optionalJson(after.message);
              return out;
            }},
    ApiCall{"rebuildAssetLists",
            [](const Args& a) { return rebuildAssetLists(a.strings("paths")); }},
    ApiCall{"recentRead",
            [](const Args& a) { return recentToJson(recentRead(a.optionalString("text"))); }},
    ApiCall{"recentAdd",
            [](const Args& a) {
              // No recent list is kept on this side: the caller sends its list and must store the
              // one that comes back.
              return recentToJson(recentAdd(recentListOf(a), a.string("path"), a.string("name")));
            }},
    ApiCall{"recentRename",
            [](const Args& a) {
              // A rename leaves the entry at its place in the list, while recentAdd moves it to
              // the front.
              return recentToJson(
                  recentRename(recentListOf(a), a.string("path"), a.string("name")));
            }},
    ApiCall{"recentRemove",
            [](const Args& a) {
              return recentToJson(recentRemove(recentListOf(a), a.string("path")));
            }},
    ApiCall{"atari7800DefaultTable", [](const Args&) { return Json(atari7800DefaultTable()); }},
    ApiCall{"atari7800ReadTable",
            [](const Args& a) {
              // The text is parsed afresh on each call, and a manifest from which no table can be
              // read gives null.
              const auto table = readAtari7800Table(parseManifestObject(a.string("text")));
              return table ? Json(*table) : Json(nullptr);
            }},
    ApiCall{"atari7800WriteTable",
            [](const Args& a) {
              // tableOf runs before the write starts, so a malformed table fails the call without
              // producing any new text.
              return updateJson(writeAtari7800Table(a.string("text"), tableOf(a)));
            }},
    ApiCall{"explorerTree",
            [](const Args& a) {
              Json rows = Json::array();
              // A missing field and an empty list mean different things: without "expanded" every
              // folder is open, while [] shows only the top level.
              std::optional<std::set<std::string>> expanded;
              if (auto list = a.optionalStrings("expanded")) expanded.emplace(list->begin(), list->end());
              for (const auto& r : explorerTree(a.strings("paths"), a.string("manifestFile"), expanded)) {
                // Each inner pair is a key and a value, which the JSON library turns into one
                // object per row. Row order carries meaning, since a folder's contents follow it
                // at depth + 1.
                rows.push_back({{"folder", r.folder}, {"path", r.path}, {"name", r.name}, {"depth", r.depth}});
              }
              return rows;
            }},
    ApiCall{"openProjectReport",
            [](const Args& a) {
              // An empty array is a normal answer, meaning there is nothing to tell the user.
              Json out = Json::array();
              for (const auto& r :
                   openProjectReport(a.string("name"), a.optionalString("listingError"),
                                     countOf(a, "sourceCount"), a.strings("failures"))) {
                Json entry = Json::object();
                entry["kind"] = r.kind;
                entry["text"] = r.text;
                out.push_back(std::move(entry));
              }
              return out;
            }},
};

}  // namespace

// The table lives as long as the program, so the span may be kept.
std::span<const ApiCall> projectCalls() { return kCalls; }

}  // namespace marrow::core
