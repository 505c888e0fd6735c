// core.wasm calls of importing and dropping files: file classes, drag routes, New File's name
// and the plan of one imported file.
#include <array>

#include "marrow/core/common/api.hpp"
#include "marrow/core/project/file_classes.hpp"

namespace marrow::core {
namespace {
using namespace project;

// Both fileClass and planImport build on this object, so a field added here appears in both
// answers. The predicates run whatever the class is, so spriteKind is filled even for a file that
// is no sprite.
Json classJson(std::string_view path) {
  const FileClassInfo info = classifyFile(path);
  Json out = Json::object();
  out["class"] = info.name;
  out["folder"] = info.folder;
  out["list"] = info.list;
  out["moduleOrSample"] = isModuleOrSample(path);
  out["sidTune"] = isSidTune(path);
  out["spriteKind"] = spriteKind(path);
  out["genericSprite"] = spriteKindIsGeneric(path);
  out["tileSet"] = isAtariTileSet(path);
  return out;
}

// The test asks whether an index is present, not whether it is nonzero: 0 is a valid first path,
// and only absence becomes null.
Json optionalIndex(const std::optional<std::size_t>& i) { return i ? Json(*i) : Json(nullptr); }

// The array's length is deduced from its entries, so a new call needs no count changed.
const std::array kCalls{
    ApiCall{"fileClass", [](const Args& a) { return classJson(a.string("path")); }},
    ApiCall{"dragCandidates",
            [](const Args& a) {
              const DragCandidates c = dragCandidates(a.strings("paths"));
              Json out = Json::object();
              out["project"] = optionalIndex(c.project);
              out["tune"] = optionalIndex(c.tune);
              out["charset"] = optionalIndex(c.charset);
              return out;
            }},
    ApiCall{"newFileName", [](const Args& a) { return Json(newFileName(a.strings("taken"))); }},
    ApiCall{"planImport",
            [](const Args& a) {
              const ImportStep s = planImport(a.string("manifestPath"), a.string("path"), a.strings("files"));
              // The plan starts from the class fields and adds its own, which saves the caller a
              // separate fileClass call.
              Json out = classJson(a.string("path"));
              out["inside"] = s.inside;
              out["relativePath"] = s.relativePath;
              out["destination"] = s.destination;
              out["copy"] = s.copy;
              out["convert"] = s.convert;
              // Null means there is no move to ask about.
              out["moveQuestion"] = s.moveQuestion ? Json(*s.moveQuestion) : Json(nullptr);
              out["moveRefused"] = s.moveRefused;
              out["replacesOnMove"] = s.replacesOnMove;
              return out;
            }},
};

}  // namespace

// The span points at a table with static lifetime, so it stays valid after the return.
std::span<const ApiCall> importCalls() { return kCalls; }

}  // namespace marrow::core
