// core.wasm calls for the machine list and support levels.
#include <array>

#include "marrow/core/common/api.hpp"
#include "marrow/core/machines/machines.hpp"

namespace marrow::core {
namespace {

// `badge` is an empty string for supported targets, so the key is present at each level.
Json levelJson(const LevelInfo& info) {
  Json out = Json::object();
  out["level"] = info.name;
  out["badge"] = info.badge;
  out["tooltip"] = info.tooltip;
  return out;
}

// A missing "verified" argument means nothing is verified, which leaves preview families at
// preview.
std::vector<std::string> verifiedOf(const Args& args) {
  return args.optionalStrings("verified").value_or(std::vector<std::string>{});
}

// Each entry pairs a call name with a captureless lambda that unpacks the arguments and forwards
// to the machine functions.
constexpr std::array kCalls{
    ApiCall{"machines",
            [](const Args& args) {
              // Read once, ahead of the loop, as the same list applies to every machine.
              const auto verified = verifiedOf(args);
              Json list = Json::array();
              for (const Machine& m : machines()) {
                Json entry = Json::object();
                entry["id"] = m.id;
                entry["label"] = m.label;
                // The bare id serves as the target. For msx with nothing verified, the entry has
                // the label "MSX", the level "preview" and a levelLabel ending in "not yet
                // supported".
                entry["levelLabel"] = labelWithLevel(m.id, verified);
                entry["level"] = levelJson(targetLevel(m.id, verified));
                list.push_back(std::move(entry));
              }
              return list;
            }},
    ApiCall{"targetFamily",
            [](const Args& args) { return Json(targetFamily(args.string("target"))); }},
    ApiCall{"adapterText",
            [](const Args& args) { return Json(adapterText(args.string("target"))); }},
    ApiCall{"targetLabel",
            [](const Args& args) { return Json(targetLabel(args.string("target"))); }},
    ApiCall{"targetLevel",
            [](const Args& args) {
              return levelJson(targetLevel(args.string("target"), verifiedOf(args)));
            }},
    ApiCall{"labelWithLevel",
            [](const Args& args) {
              return Json(labelWithLevel(args.string("target"), verifiedOf(args)));
            }},
    ApiCall{"previewFamilies",
            [](const Args&) {
              Json list = Json::array();
              for (auto f : previewFamilies()) list.push_back(f);
              return list;
            }},
};

}  // namespace

// The span refers to a table with static lifetime, so callers can keep it.
std::span<const ApiCall> machineCalls() { return kCalls; }

}  // namespace marrow::core
