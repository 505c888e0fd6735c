// Decoding of named JSON arguments, shared by the back end's commands and core's own calls, so
// that a missing or ill-typed argument always reads the same way: it names the key and the
// call, for example "invalid arguments for `read_source_file`: missing field `path`".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace marrow::core {

using Json = nlohmann::ordered_json;

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  // `args` must outlive the reader. A value that is not an object is reported as such.
  Args(const Json& args, std::string_view call);

  std::string string(std::string_view key) const;
  std::optional<std::string> optionalString(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optionalBoolean(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  std::vector<std::string> strings(std::string_view key) const;
  std::optional<std::vector<std::string>> optionalStrings(std::string_view key) const;
  // A nested record; its errors name the key and the record ("missing field `sourcePath` in
  // `request`").
  Args object(std::string_view key) const;
  const Json* find(std::string_view key) const;  // null when absent (null counts as absent)
  const Json& raw() const { return args_; }

  [[noreturn]] void fail(std::string_view key, std::string_view what) const;

 private:
  Args(const Json& args, std::string call, std::string prefix);
  const Json& require(std::string_view key) const;

  const Json& args_;
  std::string call_;
  std::string prefix_;
};

}  // namespace marrow::core
