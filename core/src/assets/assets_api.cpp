// The asset calls of core.wasm: the generated-include framework and the sprite workshop's rules.
#include <utility>

#include "marrow/core/common/api.hpp"
#include "marrow/core/graphics/c64_sprite.hpp"
#include "marrow/core/assets/generated_include.hpp"

namespace marrow::core {
namespace {

using namespace assets;

// Unmarked leaves the switch by its break, so the final return serves it as well as a value
// outside the enum.
std::string_view stateName(OverwriteState s) {
  switch (s) {
    case OverwriteState::New: return "new";
    case OverwriteState::Safe: return "safe";
    case OverwriteState::Mismatch: return "mismatch";
    case OverwriteState::TargetMismatch: return "target-mismatch";
    case OverwriteState::Unmarked: break;
  }
  return "unmarked";
}

// The match is exact, letter case included. This function and the readers below rely on `fail` not
// returning: here the end would be reached without a value, and below a null pointer would be
// read.
SpriteMode modeOf(const Args& a, std::string_view key) {
  const std::string m = a.string(key);
  if (m == "standard") return SpriteMode::Standard;
  if (m == "multicolor") return SpriteMode::Multicolor;
  a.fail(key, "is not `standard` or `multicolor`");
}

// Puts the file's format and version beside the fields, because a project handed out by spriteNew
// or spriteRead comes back through projectOf, which reads it as a whole sprite document.
Json projectJson(const SpriteProject& p) {
  return Json{{"format", "marrowstudio-c64-sprite"}, {"version", 1},          {"mode", modeName(p.mode)},
              {"frames", p.frames},                  {"spriteColor", p.spriteColor}, {"shared0", p.shared0},
              {"shared1", p.shared1},                {"expandX", p.expandX},  {"expandY", p.expandY}};
}

// A project as the workshop holds it: the file's own shape, read by the strict rules.
SpriteProject projectOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_object()) a.fail(key, "is not a sprite project");
  return readSpriteDocument(*v);
}

// Checks only that the value is an array. Its contents are left to the JSON conversion, whose
// exception reaches callApi and becomes a failure answer.
SpriteFrame frameOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_array()) a.fail(key, "is not a frame");
  return v->get<SpriteFrame>();
}

std::vector<SpriteFrame> framesOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_array()) a.fail(key, "is not a frame list");
  return v->get<std::vector<SpriteFrame>>();
}

// The JSON library marks a parsed integer as unsigned only when it has no minus sign, so -1 and
// 2.0 are both refused. No upper limit is applied here; that belongs to the code that uses the
// index.
std::size_t indexOf(const Args& a, std::string_view key) {
  const Json* v = a.find(key);
  if (!v || !v->is_number_unsigned()) a.fail(key, "is not an index");
  return v->get<std::size_t>();
}

// Each function converts its arguments, runs the matching rule and returns Json. findCall takes
// the first exact name match across the module tables, so a name added here must not be used in
// another one, or one of the two entries is never reached.
const ApiCall kCalls[] = {
    ApiCall{"assetMarkerRead",
            [](const Args& a) -> Json {
              auto m = readMarker(a.optionalString("text"));
              // Text without a marker is a normal answer: the call succeeds with a null value.
              if (!m) return nullptr;
              return Json{{"kind", m->kind}, {"name", m->name}, {"target", m->target}};
            }},
    ApiCall{"assetMarkerWrite",
            [](const Args& a) -> Json { return writeMarker(a.string("kind"), a.string("name"), a.string("target")); }},
    ApiCall{"assetOverwriteVerdict",
            [](const Args& a) -> Json {
              const auto existing = a.optionalString("existing");
              const auto target = a.optionalString("target");
              const std::string kind = a.string("kind");
              // The views point into `existing` and `target` above, so those strings must outlive
              // both calls. An absent `existing` means a new file and is allowed, while empty text
              // means a file that is there without a marker, which is refused.
              const auto state = classify(existing ? std::optional<std::string_view>(*existing) : std::nullopt, kind,
                                          target ? std::optional<std::string_view>(*target) : std::nullopt);
              const auto v = verdict(state, kind, a.string("path"),
                                     target ? std::optional<std::string_view>(*target) : std::nullopt);
              return Json{{"state", stateName(state)}, {"allowed", v.allowed}, {"message", v.message}};
            }},
    ApiCall{"assetIncludeCandidates", [](const Args& a) -> Json { return includeCandidates(a.strings("paths")); }},
    ApiCall{"assetIncludesOfKind",
            [](const Args& a) -> Json {
              const Json* files = a.find("files");
              if (!files || !files->is_array()) a.fail("files", "is not a list of files");
              std::vector<ReadInclude> read;
              for (const Json& f : *files) {
                // One entry without a path fails the whole call. An entry whose text is missing or
                // not a string is kept with no text, and includesOfKind then passes over it.
                if (!f.is_object() || !f.contains("path") || !f["path"].is_string()) a.fail("files", "holds a file without a path");
                ReadInclude r{f["path"].get<std::string>(), std::nullopt};
                if (f.contains("text") && f["text"].is_string()) r.text = f["text"].get<std::string>();
                read.push_back(std::move(r));
              }
              return includesOfKind(read, a.string("kind"));
            }},
    ApiCall{"assetIncludesUnderSrc", [](const Args& a) -> Json { return includesUnderSrc(a.strings("paths")); }},
    ApiCall{"assetFirstSave",
            [](const Args& a) -> Json {
              const auto name = a.optionalString("name");
              // A missing name is handed on as empty text; workshops with a fixed file stem do not
              // look at it.
              auto save = firstSave(a.string("workshop"), name ? *name : std::string());
              if (!save) a.fail("workshop", "is not a workshop that saves assets");
              return Json{{"path", save->path}, {"dialogKey", save->dialogKey}};
            }},
    ApiCall{"assetIncludeName",
            [](const Args& a) -> Json {
              const std::string rule = a.string("rule");
              // Only the exact word `separator` picks the Separator rule. Any other text selects
              // Traversal, which lets a name keep its subfolders, as in `gfx/hero`.
              auto name = includeName(a.string("name"), rule == "separator" ? IncludeNameRule::Separator
                                                                            : IncludeNameRule::Traversal);
              // Both arms are spelled as Json so that a refused name becomes JSON null and is not
              // taken for a string.
              return name ? Json(*name) : Json(nullptr);
            }},
    ApiCall{"assetFileName",
            [](const Args& a) -> Json {
              auto name = assetFileName(a.string("name"), a.string("suffix"));
              return name ? Json(*name) : Json(nullptr);
            }},
    ApiCall{"spriteMaxFrames", [](const Args&) -> Json { return kMaxSpriteFrames; }},
    ApiCall{"spriteNew", [](const Args&) -> Json { return projectJson(newSpriteProject()); }},
    ApiCall{"spriteRead", [](const Args& a) -> Json { return projectJson(readSpriteProject(a.string("text"))); }},
    ApiCall{"spriteWrite", [](const Args& a) -> Json { return writeSpriteProject(projectOf(a, "project")); }},
    ApiCall{"spriteFrameBytes",
            [](const Args& a) -> Json {
              auto bytes = packFrame(frameOf(a, "frame"), modeOf(a, "mode"));
              return Json{{"bytes", std::vector<int>(bytes.begin(), bytes.end())},
                          {"text", formatC64Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))}};
            }},
    ApiCall{"spriteConvertMode",
            [](const Args& a) -> Json { return convertMode(framesOf(a, "frames"), modeOf(a, "from"), modeOf(a, "to")); }},
    ApiCall{"spriteFlipX", [](const Args& a) -> Json { return flipX(frameOf(a, "frame")); }},
    ApiCall{"spriteFill",
            [](const Args& a) -> Json {
              const std::size_t value = indexOf(a, "value");
              // The range has to be tested before the cast to a byte below, which would wrap 256
              // to 0 and let it pass as a cell value.
              if (value > 3) a.fail("value", "is not a cell value 0 to 3");
              return floodFill(frameOf(a, "frame"), indexOf(a, "row"), indexOf(a, "col"),
                               static_cast<std::uint8_t>(value));
            }},
    ApiCall{"spriteInclude",
            [](const Args& a) -> Json {
              const Json* list = a.find("sprites");
              if (!list || !list->is_array()) a.fail("sprites", "is not a list of sprites");
              std::vector<SpriteSource> sources;
              for (const Json& s : *list) {
                // Giving each entry its own Args lets `string` and projectOf read a list element
                // just as they read top-level arguments. The sprites keep the order of the list,
                // and an entry whose project is not an object fails the whole call.
                const Args one(s, "spriteInclude");
                sources.push_back({one.string("fileName"), projectOf(one, "project")});
              }
              return spriteInclude(sources);
            }},
    ApiCall{"spriteExportName", [](const Args& a) -> Json { return spriteExportName(a.string("name")); }},
    ApiCall{"spriteIncludeName",
            [](const Args& a) -> Json {
              auto name = spriteIncludeName(a.string("name"));
              return name ? Json(*name) : Json(nullptr);
            }},
};

}  // namespace

// The span refers to a static table, so it stays valid for the whole run. findCall depends on
// that, because it returns a pointer to an entry after its own array of spans is gone.
std::span<const ApiCall> assetCalls() { return kCalls; }

}  // namespace marrow::core
