// Fujisan's control protocol as pure rules: the machine type a target asks for, the artifact
// each family expects, request lines (compact JSON, keys sorted, one per line), which response
// line answers a request, and the .car wrapper a 5200 cartridge image needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "marrow/core/common/json_args.hpp"

namespace marrow::core {

inline constexpr std::uint16_t kFujisanPort = 6502;

// "5200", "xegs", "xe", "800", "400" or "xl", from the target id.
std::string_view fujisanMachineType(std::string_view target);

struct FujisanExpectation {
  std::string_view extension;    // "a52" or "xex"
  std::string_view description;  // "an .a52 cartridge" or "an .xex program"
};
FujisanExpectation fujisanExpectation(std::string_view family);

// "Fujisan expected an .xex program for atari800, but the build produced game.a52."
std::string fujisanWrongArtifactMessage(std::string_view target, std::string_view artifact);

// One request line: {"command":...,"id":...,"params":...} with every object's keys in
// alphabetical order, no spaces, ending in a line feed. `params` is left out when null.
std::string fujisanRequestLine(std::string_view command, std::string_view id,
                               const nlohmann::json& params = nullptr);

struct FujisanAnswer {
  bool success = false;
  Json result;        // null when absent; meaningful on success
  std::string error;  // on failure
};

// The answer a line gives to the request `id`: none when the line is not JSON, not a
// response or answers another id (an event, say).
std::optional<FujisanAnswer> fujisanAnswerFor(std::string_view line, std::string_view id);

// The 5200 image wrapped for Fujisan: "CART", type 4 and the byte sum, both big-endian, four
// zero bytes, then the image. Only 32 KB images are wrapped.
inline constexpr std::size_t kFujisan5200ImageSize = 32768;
std::uint32_t fujisanCartridgeChecksum(std::string_view image);
std::string fujisanCarImage(std::string_view image);
// "{stem}-{checksum as 8 lower-case hex digits}.car"; the stem "atari5200" stands in for a
// missing or non-UTF-8 one.
std::string fujisanCarFileName(std::optional<std::string_view> stem, std::uint32_t checksum);
std::string fujisanWrongImageSizeMessage(std::string_view image, std::size_t size);

}  // namespace marrow::core
