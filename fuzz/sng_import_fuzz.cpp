/*
 * Imports fuzzer bytes as a GoatTracker song and writes the resulting tune; ImportError alone is
 * tolerated.
 */
#include "marrow/core/sid/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  try {
    auto r = marrow::core::sid::importGoatTracker(bytes);
    (void)marrow::core::sid::writeTune(r.tune);
  } catch (const marrow::core::sid::ImportError&) {
  }
  return 0;
}
