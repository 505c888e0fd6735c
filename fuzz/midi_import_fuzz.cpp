/*
 * Hands raw fuzzer bytes to the MIDI importer; ImportError is the one exception tolerated.
 */
#include "marrow/core/sid/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  try {
    (void)marrow::core::sid::importMidi(bytes, "fuzz");
  } catch (const marrow::core::sid::ImportError&) {
  }
  return 0;
}
