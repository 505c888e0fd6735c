// The named commands the front end calls, and how a call becomes one answer: a JSON result or
// one human-readable error string. Each service area registers its commands into the table.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "marrow/core/common/json_args.hpp"

namespace marrow::backend {

using core::Args;
using core::Json;

// A failure written for the user: the sentence is shown as it stands.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using CommandBody = std::function<Json(const Args& args)>;

struct Command {
  std::string name;
  CommandBody body;
};

// The answer to one call: on success the result as JSON text, on failure the error sentence
// as a JSON string.
struct Outcome {
  bool ok = false;
  std::string payloadJson;
};

class CommandTable {
 public:
  void add(std::string name, CommandBody body);
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::vector<Command> commands_;
};

// Decodes the arguments, runs the body and serialises its result or its error. Never throws.
Outcome runCommand(const Command& command, std::string_view argsJson);

}  // namespace marrow::backend
