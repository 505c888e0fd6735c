/*
 * Builds and reads the single-line JSON messages exchanged with Fujisan, and wraps Atari 5200
 * images in a .car header. A request carries an id chosen by the caller, and an answer is accepted
 * only when it repeats that id, so the caller has to keep it until the reply arrives. The
 * remaining functions choose the machine type and word the errors shown when a build result
 * doesn't fit.
 */
#include "marrow/core/emulators/fujisan_protocol.hpp"

#include <cstdio>

#include "marrow/core/emulators/emulator_names.hpp"
#include "marrow/core/common/utf8.hpp"

namespace marrow::core {

// The family decides first. "xegs" may then stand anywhere in the id, while the other models must
// be its ending; whatever is left runs as an XL.
std::string_view fujisanMachineType(std::string_view target) {
  const std::string id = asciiLower(target);
  if (emulatorTargetFamily(target) == "atari5200") return "5200";
  if (id.find("xegs") != std::string::npos) return "xegs";
  if (id.ends_with(".xe")) return "xe";
  if (id.ends_with(".800")) return "800";
  if (id.ends_with(".400")) return "400";
  return "xl";
}

FujisanExpectation fujisanExpectation(std::string_view family) {
  if (family == "atari5200") return {"a52", "an .a52 cartridge"};
  return {"xex", "an .xex program"};
}

std::string fujisanWrongArtifactMessage(std::string_view target, std::string_view artifact) {
  return "Fujisan expected " +
         std::string(fujisanExpectation(emulatorTargetFamily(target)).description) + " for " +
         std::string(target) + ", but the build produced " + std::string(artifact) + ".";
}

std::string fujisanRequestLine(std::string_view command, std::string_view id,
                               const nlohmann::json& params) {
  // nlohmann::json keeps object keys sorted, which is the order Fujisan's requests use.
  nlohmann::json request = {{"command", toLossyUtf8(command)}, {"id", toLossyUtf8(id)}};
  if (!params.is_null()) request["params"] = params;
  // Indent -1 keeps the object on one line, and newlines inside strings are escaped, so the added
  // newline is the only one and ends the message. Invalid UTF-8 within params is replaced instead
  // of throwing.
  return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// No value means the line isn't the reply to this request and the caller may read on; a reply that
// reports failure is still returned, with success false.
std::optional<FujisanAnswer> fujisanAnswerFor(std::string_view line, std::string_view id) {
  const Json answer = Json::parse(line, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  const auto type = answer.find("type");
  const auto answered = answer.find("id");
  if (type == answer.end() || !type->is_string() || *type != "response") return std::nullopt;
  if (answered == answer.end() || !answered->is_string() || *answered != id) return std::nullopt;
  FujisanAnswer out;
  const auto status = answer.find("status");
  out.success = status != answer.end() && status->is_string() && *status == "success";
  if (out.success) {
    const auto result = answer.find("result");
    out.result = result == answer.end() ? Json(nullptr) : *result;
  } else {
    const auto error = answer.find("error");
    out.error = error != answer.end() && error->is_string()
                    ? error->get<std::string>()
                    : "Fujisan returned an unknown loading error";
  }
  return out;
}

std::uint32_t fujisanCartridgeChecksum(std::string_view image) {
  std::uint32_t sum = 0;
  // The cast stops a signed char from subtracting: four 0xFF bytes add up to 1020, not -4.
  for (const char c : image) sum += static_cast<unsigned char>(c);
  return sum;
}

std::string fujisanCarImage(std::string_view image) {
  const auto be32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  std::string out = "CART";
  // Three big-endian words follow "CART", which makes a 16-byte header. The type is written
  // whatever the image's length, so the caller must check the size first.
  be32(out, 4);  // 5200, 32 KB
  be32(out, fujisanCartridgeChecksum(image));
  be32(out, 0);
  out.append(image);
  return out;
}

std::string fujisanCarFileName(std::optional<std::string_view> stem, std::uint32_t checksum) {
  // Eight digits and the terminator. A checksum of 1020 gives "000003fc".
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", checksum);
  const bool usable = stem && !stem->empty() && isValidUtf8(*stem);
  return (usable ? std::string(*stem) : std::string("atari5200")) + "-" + hex + ".car";
}

std::string fujisanWrongImageSizeMessage(std::string_view image, std::size_t size) {
  return "Fujisan needs a typed .car wrapper for this Atari 5200 image; MarrowStudio currently "
         "supports 32 KB .a52 files, but " +
         std::string(image) + " is " + std::to_string(size) + " bytes.";
}

}  // namespace marrow::core
