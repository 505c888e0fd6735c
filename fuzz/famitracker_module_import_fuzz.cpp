/*
 * Feeds raw bytes to the FamiTracker importer; ImportError is the one exception accepted as a
 * refusal.
 */
#include "marrow/core/music/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)marrow::core::music::importFamiTrackerModule(std::vector<std::uint8_t>(data, data + size), "fuzz");
  } catch (const marrow::core::music::ImportError&) {
  }
  return 0;
}
