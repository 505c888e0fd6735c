// The message of the exception a call throws, or "(no error)" when it throws none: lets a
// test compare a failure's sentence with one EXPECT_EQ.
#pragma once

#include <exception>
#include <string>

namespace marrow::test {

template <typename Error = std::exception, typename Fn>
std::string errorOf(Fn&& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace marrow::test
