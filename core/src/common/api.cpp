/*
 * Dispatches a named call with JSON text arguments and answers with a JSON envelope. callApi looks
 * the name up in the area tables; runCall then parses the arguments, wraps them in Args, runs the
 * handler and turns a std::exception into an ok:false reply. Handlers that return Json go through
 * dumpValue, while those that produce text have it placed in the envelope as it is.
 */
#include "marrow/core/common/api.hpp"

#include <array>

namespace marrow::core {
namespace {

const ApiCall* findCall(std::string_view name) {
  // One table per area, one a line.
  const std::array tables{
      machineCalls(),
      dialogFolderCalls(),
      projectCalls(),
      documentCalls(),
      helpCalls(),
      settingsCalls(),
      buildCalls(),
      languageCalls(),
      assetCalls(),
      sidCalls(),
      musicCalls(),
      importCalls(),
      soundCalls(),
      machineSpriteCalls(),
      tilemapCalls(),
      graphicsCalls(),
      charsetCalls(),
      musicPlayerCalls(),
  };
  for (const auto& table : tables) {
    for (const ApiCall& call : table) {
      // The first match wins, so a name used in two areas resolves to the earlier table.
      if (call.name == name) return &call;
    }
  }
  return nullptr;
}

// Called from runCall's catch block, where a second throw would escape, so invalid UTF-8 in the
// message is replaced rather than raising an error.
std::string failure(std::string_view message) {
  Json out = Json::object();
  out["ok"] = false;
  out["error"] = message;
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string runCall(std::string_view name, std::string_view argsJson,
                    const std::function<std::string(const Args&)>& run) {
  try {
    const Json args = argsJson.empty() ? Json::object() : Json::parse(argsJson);
    std::string value = run(Args(args, name));
    // The envelope as dumping {"ok": true, "value": …} writes it.
    std::string out;
    // The wrapper adds exactly 20 characters: 19 before the value and the closing brace.
    out.reserve(value.size() + 20);
    out += "{\"ok\":true,\"value\":";
    // Pasted in unparsed, so run must return valid JSON text.
    out += value;
    out += '}';
    return out;
  } catch (const std::exception& e) {
    return failure(e.what());
  }
}

std::string dumpValue(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string callApi(std::string_view name, std::string_view argsJson) {
  const ApiCall* call = findCall(name);
  if (!call) return failure("Unknown core call `" + std::string(name) + "`");
  if (call->runText) return runCall(name, argsJson, call->runText);
  return runCall(name, argsJson, [&](const Args& a) { return dumpValue(call->run(a)); });
}

}  // namespace marrow::core
