// Calls into core through the same JSON door the screen uses, for the tests of an area's call
// table: `value` expects success and answers the value, `error` expects a refusal and answers
// its sentence.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "marrow/core/common/api.hpp"

namespace marrow::test {

using marrow::core::Json;

inline Json call(std::string_view name, const Json& args = Json::object()) {
  return Json::parse(marrow::core::callApi(name, args.dump()));
}

inline Json value(std::string_view name, const Json& args = Json::object()) {
  Json r = call(name, args);
  EXPECT_TRUE(r["ok"].get<bool>()) << name << ": " << r.dump().substr(0, 300);
  return r["value"];
}

inline std::string error(std::string_view name, const Json& args) {
  Json r = call(name, args);
  EXPECT_FALSE(r["ok"].get<bool>()) << name;
  return r.value("error", "");
}

}  // namespace marrow::test
