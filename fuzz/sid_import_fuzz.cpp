// A .sid file: header, refusals, the 6502 running whatever the file holds, capture and
// transcription. The capture is cut to a few frames so each run stays short; the 6502's own
// budgets still bound every call.
#include "marrow/core/sid/import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  try {
    marrow::core::sid::CaptureOptions options;
    options.maxFrames = 8;
    (void)marrow::core::sid::importSid(bytes, options);
  } catch (const marrow::core::sid::ImportError&) {
  }
  return 0;
}
