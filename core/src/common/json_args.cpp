/*
 * Reads typed arguments out of a JSON object and throws ArgumentError, naming the call and the
 * key, when one is missing or has the wrong type. Lookups go through find, which treats a null
 * value like an absent key. The required readers put require on top of it, while the optional ones
 * return nullopt for absence but still fail on a wrong type. A nested record gets its own Args,
 * carrying a dotted prefix for the messages.
 */
#include "marrow/core/common/json_args.hpp"

namespace marrow::core {
namespace {

// Static, so a reference to it stays valid after the constructor returns.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

}  // namespace

Args::Args(const Json& args, std::string_view call) : Args(args, std::string(call), "") {}

Args::Args(const Json& args, std::string call, std::string prefix)
    : args_(args.is_object() ? args : emptyObject()),
      call_(std::move(call)),
      prefix_(std::move(prefix)) {
  // Null counts as having no arguments. The message is built from the members because the call and
  // prefix parameters have been moved from by now.
  if (!args.is_object() && !args.is_null()) {
    throw ArgumentError("invalid arguments for `" + call_ + "`: " +
                        (prefix_.empty() ? std::string("the arguments") : "`" + prefix_ + "`") +
                        " must be an object");
  }
}

// Must throw on every path: require dereferences its pointer right after calling this.
void Args::fail(std::string_view key, std::string_view what) const {
  // A key of a nested record is named as the front end writes it, with its record after it.
  throw ArgumentError("invalid arguments for `" + call_ + "`: " + std::string(what) + " `" +
                      std::string(key) + "`" + (prefix_.empty() ? "" : " in `" + prefix_ + "`"));
}

const Json* Args::find(std::string_view key) const {
  const auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& Args::require(std::string_view key) const {
  const Json* value = find(key);
  if (!value) fail(key, "missing field");
  return *value;
}

std::string Args::string(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_string()) fail(key, "expected a string for");
  return v.get<std::string>();
}

std::optional<std::string> Args::optionalString(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) fail(key, "expected a string for");
  return v->get<std::string>();
}

bool Args::boolean(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_boolean()) fail(key, "expected a boolean for");
  return v.get<bool>();
}

std::optional<bool> Args::optionalBoolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) fail(key, "expected a boolean for");
  return v->get<bool>();
}

std::vector<std::uint8_t> Args::bytes(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_array()) fail(key, "expected an array of bytes for");
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const Json& e : v) {
    if (!e.is_number_integer()) fail(key, "expected integers 0 to 255 in");
    // An unsigned value too big for int64 turns negative here and is refused by the range check;
    // 255.0 has already failed above, being a float.
    const auto n = e.get<std::int64_t>();
    if (n < 0 || n > 255) fail(key, "expected integers 0 to 255 in");
    out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

std::vector<std::string> Args::strings(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_array()) fail(key, "expected an array of strings for");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const Json& e : v) {
    if (!e.is_string()) fail(key, "expected an array of strings for");
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::optional<std::vector<std::string>> Args::optionalStrings(std::string_view key) const {
  // An absent key gives nullopt, whereas an empty array gives a vector with no entries.
  if (!find(key)) return std::nullopt;
  return strings(key);
}

Args Args::object(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_object()) fail(key, "expected an object for");
  // Key b under prefix a becomes a.b, so an error deep in the arguments shows the whole way down
  // to its record.
  return Args(v, call_, prefix_.empty() ? std::string(key) : prefix_ + "." + std::string(key));
}

}  // namespace marrow::core
