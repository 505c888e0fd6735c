/*
 * Stores named command bodies and turns a call into an Outcome. Commands are added first, then
 * looked up by name and run by runCommand(), which turns exceptions into error answers.
 */
#include "app/command_table.hpp"

#include <algorithm>

namespace marrow::backend {
namespace {

std::string dumpJson(const Json& value) {
  // Paths and outputs may carry bytes that are not UTF-8; they become U+FFFD here at the latest.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Outcome failure(std::string_view message) { return {false, dumpJson(Json(message))}; }

}  // namespace

void CommandTable::add(std::string name, CommandBody body) {
  if (find(name)) throw std::logic_error("command registered twice: " + name);
  commands_.push_back({std::move(name), std::move(body)});
}

// The pointer goes stale when a later add() makes the vector grow, so registration must be
// finished before a result is kept.
const Command* CommandTable::find(std::string_view name) const {
  const auto it = std::find_if(commands_.begin(), commands_.end(),
                               [&](const Command& c) { return c.name == name; });
  return it == commands_.end() ? nullptr : &*it;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& c : commands_) out.push_back(c.name);
  return out;
}

Outcome runCommand(const Command& command, std::string_view argsJson) {
  Json args;
  try {
    // A call without arguments counts as an empty object.
    args = argsJson.empty() ? Json::object() : Json::parse(argsJson);
  } catch (const std::exception&) {
    return failure("invalid arguments for `" + command.name + "`: the arguments are not JSON");
  }
  try {
    // Serialising happens inside the try, so a failure there becomes an answer too.
    return {true, dumpJson(command.body(Args(args, command.name)))};
  } catch (const std::exception& e) {
    return failure(e.what());
  } catch (...) {
    return failure("`" + command.name + "` failed unexpectedly");
  }
}

}  // namespace marrow::backend
