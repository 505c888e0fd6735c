/*
 * Runs a core call by name and answers JSON text whether it works or not: `ok` true with a
 * `value`, or `ok` false with an `error`. callApi finds the entry, parses the arguments and runs
 * it. A std::exception from parsing or running becomes the failure text.
 */
#include "marrow/core/api.hpp"

#include <array>

namespace marrow::core {
namespace {

const ApiCall* findCall(std::string_view name) {
  const std::array tables{machineCalls(), dialogFolderCalls(), projectCalls(), documentCalls(),
                          helpCalls(),    settingsCalls(),     buildCalls(), languageCalls(), assetCalls(), sidCalls()};
  for (const auto& table : tables) {
    for (const ApiCall& call : table) {
      if (call.name == name) return &call;
    }
  }
  return nullptr;
}

std::string failure(std::string_view message) {
  Json out = Json::object();
  out["ok"] = false;
  out["error"] = message;
  // The replace handler substitutes invalid UTF-8; the default one would throw, and callApi calls
  // this outside its try.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string callApi(std::string_view name, std::string_view argsJson) {
  const ApiCall* call = findCall(name);
  if (!call) return failure("Unknown core call `" + std::string(name) + "`");
  try {
    const Json args = argsJson.empty() ? Json::object() : Json::parse(argsJson);
    Json out = Json::object();
    out["ok"] = true;
    out["value"] = call->run(Args(args, name));
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return failure(e.what());
  }
}

}  // namespace marrow::core
